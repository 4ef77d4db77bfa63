// The clip export view on real exports of small clips cut from sources made
// in the test's folder: the texts and the bar, the files written, the
// album's refusals, the cancel, the sources it cannot cut, and the one
// completion after the alert closed and the timer stopped.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/URLAsset.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipExportView.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TaggedClipFiles.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace clipexporttest {

// Small and short, so the exports stay quick: 96 × 54 at 10 pictures a second.
constexpr int kWidth = 96, kHeight = 54, kFps = 10;

// The three arguments of the view's completion held as one value, so a test compares them at once.
// total counts the entries handed in, exported or not: a list of three that stops after its first
// save reads {true, 3, 1}.
struct Outcome {
    bool error = false;
    int total = 0, saved = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// gtest finds this operator through the argument's namespace and prints a failed comparison as
// "(error, 3, 1)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "(" << (o.error ? "error" : "no error") << ", " << o.total << ", " << o.saved << ")";
}

// True for whatever stat can reach, a folder included; a stat that fails for another reason also
// reads as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A test makes a source file, cuts clips from it and hands them to run(), which drives the view to
// its completion. The callbacks given to the view record what they see in the members below, and
// the test checks those once run() has returned.
class ClipExportTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        show(std::make_shared<ZYRViewController>());
        folder_ = fnd::container::tmpPath();
    }

    // A source with sound of `seconds`, written once per test.
    std::string source(double seconds, bool sound = true) {
        // Length and sound are both in the name, so a silent source never stands in for one with
        // sound: 3 s give source-3-1.mov with sound and source-3-0.mov without.
        const std::string path = fnd::files::join(folder_, fnd::format("source-%g-%d.mov", seconds, int(sound)));
        if (!exists(path)) {
            avtaggedclips::ClipSpec spec{kWidth, kHeight, 0, false, sound, false};
            // 30 s make 300 pictures; a fraction of a picture is cut off by the cast.
            spec.frames = int(seconds * kFps);
            spec.fps = kFps;
            // EXPECT, since ASSERT cannot be used in a function that returns a value: after a
            // failed write the path is still returned.
            EXPECT_TRUE(avtaggedclips::writeRoadClip(path, spec));
        }
        return path;
    }
    // The model is given 30 whatever the file holds, so for the 3 s sources the file itself has to
    // show where the material ends.
    static std::shared_ptr<ZYRVEClipModel> clip(const std::string& path, double start, double end) {
        auto c = std::make_shared<ZYRVEClipModel>();
        c->setSourceObject(std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, path, 30));
        c->setClipStartTime(start);
        c->setClipEndTime(end);
        return c;
    }

    // Runs the view to its completion. The album answers every save on the
    // main queue, refusing the ones `refuse` names (by their order); it
    // notes the label's text at each save, and `onSave` runs after each answer.
    std::optional<Outcome> run(std::vector<std::shared_ptr<ZYRVEClipModel>> clips, std::vector<int> refuse = {},
                               std::function<void(int)> onSave = {}, std::function<void()> onPoll = {}) {
        // Only the count starts afresh here. saves, albums and textsAtSave go on growing, so a
        // test that calls run() more than once clears what it reads.
        completions = 0;
        std::optional<Outcome> outcome;
        // The completion reads the member view, so it must not run before this assignment is done.
        view = ZYRVEClipExportView::initWithExportClips(
            std::move(clips),
            [this, &outcome](bool error, int total, int saved) {
                // Counted, not flagged, so a second completion shows up as 2.
                ++completions;
                // Closed and the timer stopped before the completion.
                closedBeforeCompletion = ZYRAlertView::visibleAlertView() != view && !view->hasTimer();
                outcome = Outcome{error, total, saved};
            },
            [this, refuse, onSave](const std::string& path, const std::string& album,
                                   ZYRVEClipExportView::SaveCompletion done) {
                // Taken before the push, so the first save has index 0, and a refuse list of {0}
                // names the first save.
                const int index = int(saves.size());
                saves.push_back(path);
                albums.push_back(album);
                textsAtSave.push_back(view->exportLabel()->text());
                const bool refused = std::find(refuse.begin(), refuse.end(), index) != refuse.end();
                // The answer comes on a later turn of the main queue, after this callback has
                // returned. The captures are therefore copies: the locals and parameters here are
                // gone by then.
                dispatch::asyncMain([done, refused, onSave, index] {
                    // A refusal is an empty asset address together with an error; a success is an
                    // address and an empty error.
                    done(refused ? std::string() : "assets-library://asset/" + std::to_string(index),
                         refused ? fnd::OptionalError(fnd::Error{"ZYRAlbumErrorDomain", 2, "refused"})
                                 : fnd::OptionalError());
                    // Runs after done() has returned, so the view has already taken in the answer
                    // when the hook looks at it.
                    if (onSave) onSave(index);
                });
            });
        // Without a view there is nothing to wait for; the empty result stops the test at its
        // ASSERT_TRUE(outcome).
        if (!view) return std::nullopt;
        view->show();
        // Read before the main queue is pumped below, so no save has been answered yet.
        firstText = view->exportLabel()->text();
        // When the time bound runs out this fails the test without leaving the function, and the
        // caller gets an empty outcome.
        EXPECT_TRUE(fnd::testing::pumpMainUntil(
            [&] {
                if (onPoll && !outcome) onPoll();
                return outcome.has_value();
            },
            fnd::testing::scaledBound(60.0)));
        // One more round lets a completion that is already queued run while outcome is still
        // alive, so that it is counted.
        fnd::testing::pumpMain();
        return outcome;
    }

    std::string folder_;
    std::shared_ptr<ZYRVEClipExportView> view;
    std::vector<std::string> saves, albums, textsAtSave;
    std::string firstText;
    int completions = 0;
    bool closedBeforeCompletion = false;
};

}  // namespace clipexporttest

using clipexporttest::ClipExportTest;
using clipexporttest::Outcome;

TEST_F(ClipExportTest, ThreeClipsAreExportedAndSavedOneAfterAnother) {
    const std::string src = source(30);
    // An earlier run's file is replaced.
    {
        // If the export left this file alone, opening it as a film further down would fail on its
        // three letters.
        std::FILE* f = std::fopen(ZYRVEClipExportView::clipPath(0).c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("old", f);
        std::fclose(f);
    }
    const auto outcome = run({clip(src, 0, 10), clip(src, 10, 20), clip(src, 20, 30)});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (Outcome{false, 3, 3}));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(closedBeforeCompletion);
    const std::string format = ui::localizedString("ve_quickclip_on_exporting");
    EXPECT_EQ(firstText, fnd::format(format, 1, 3));
    // The label counts from 1 while the file names count from 0: clip_1.mp4 is saved under the
    // text for 2 of 3.
    EXPECT_EQ(textsAtSave, (std::vector<std::string>{fnd::format(format, 1, 3), fnd::format(format, 2, 3),
                                                     fnd::format(format, 3, 3)}));
    EXPECT_NE(format, "ve_quickclip_on_exporting");  // an English text
    EXPECT_EQ(albums, (std::vector<std::string>(3, "ZYR Moments")));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(saves[std::size_t(i)], ZYRVEClipExportView::clipPath(i));
        EXPECT_EQ(saves[std::size_t(i)].substr(saves[std::size_t(i)].rfind('/') + 1), fnd::format("clip_%d.mp4", i));
        auto film = av::Asset::open(saves[std::size_t(i)]);
        ASSERT_TRUE(film);
        // 0.2 s is two pictures at 10 a second.
        EXPECT_NEAR(film->duration().seconds(), 10, 0.2);
        EXPECT_EQ(film->tracksWithMediaType(av::MediaType::Video).size(), 1u);
        EXPECT_EQ(film->tracksWithMediaType(av::MediaType::Audio).size(), 1u);
    }
    // The look: rounded and clipped, the cancel button's title, the bar full.
    EXPECT_EQ(view->layer()->cornerRadius(), 5);
    EXPECT_TRUE(view->layer()->masksToBounds());
    EXPECT_EQ(view->cancelBtn()->titleForState(ui::ControlStateNormal), ui::localizedString("ve_quickclip_cancel"));
    // The line above compares two lookups of one key and would also hold if both gave back the key
    // itself; this rules that out.
    EXPECT_NE(ui::localizedString("ve_quickclip_cancel"), "ve_quickclip_cancel");
    // Two clips done and nothing added for the third: (2 + 0) / 3.
    EXPECT_FLOAT_EQ(view->exportProcessBar()->progress(), 2.0f / 3.0f);
    // Nothing more happens after the close.
    settle();
    fnd::testing::pumpMain();
    EXPECT_EQ(completions, 1);
}

TEST_F(ClipExportTest, OneClipReadsTheOneClipTextThroughout) {
    const std::string src = source(30);
    const auto outcome = run({clip(src, 12.5, 14)});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (Outcome{false, 1, 1}));
    const std::string one = ui::localizedString("ve_quickclip_on_exporting_one");
    EXPECT_NE(one, "ve_quickclip_on_exporting_one");
    EXPECT_EQ(firstText, one);
    EXPECT_EQ(textsAtSave, (std::vector<std::string>{one}));
    EXPECT_EQ(view->exportLabel()->text(), one);
    auto film = av::Asset::open(ZYRVEClipExportView::clipPath(0));
    ASSERT_TRUE(film);
    EXPECT_NEAR(film->duration().seconds(), 1.5, 0.15);
}

TEST_F(ClipExportTest, ACancelDuringTheSecondOfThreeKeepsTheFirst) {
    const std::string src = source(30);
    // Clears a file left by another run, so that its absence at the end speaks for this one.
    // Removing a file that is not there does no harm.
    std::remove(ZYRVEClipExportView::clipPath(1).c_str());
    // The first save answered, the second export starts; then the button.
    const auto outcome = run({clip(src, 0, 10), clip(src, 10, 20), clip(src, 20, 30)}, {}, [this](int index) {
        if (index != 0) return;
        // One more turn of the main queue lies between the first answer and the press; the two
        // checks then make sure the press meets the second export under way.
        dispatch::asyncMain([this] {
            ASSERT_TRUE(view->exportSession());
            EXPECT_EQ(view->currentExportIndex(), 1);
            view->cancelBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        });
    });
    ASSERT_TRUE(outcome);
    // A cancel is not an error: the flag stays false, and total still counts the two clips that
    // were not saved.
    EXPECT_EQ(*outcome, (Outcome{false, 3, 1}));
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_TRUE(view->cancelExport());
    EXPECT_FALSE(clipexporttest::exists(ZYRVEClipExportView::clipPath(1)));  // a cancelled export leaves no file
    EXPECT_EQ(completions, 1);
}

TEST_F(ClipExportTest, AnAlbumThatRefusesTheFirstEndsTheRun) {
    const std::string src = source(30);
    std::remove(ZYRVEClipExportView::clipPath(1).c_str());
    const auto outcome = run({clip(src, 0, 2), clip(src, 2, 4)}, {0});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (Outcome{true, 2, 0}));
    // The refusal ends the loop over the clips, so the album is not asked about the second.
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_FALSE(clipexporttest::exists(ZYRVEClipExportView::clipPath(1)));  // never exported
}

TEST_F(ClipExportTest, SourcesThatCannotBeCutSetTheErrorFlag) {
    // Three seconds long, which the ranges below rely on: 5 to 9 lies wholly outside, 2 to 9 holds
    // one second.
    const std::string video = source(3), silent = source(3, false);
    const std::string sound = fnd::files::join(folder_, "tone.wav");
    ASSERT_TRUE(avtest::writeToneWav(sound, 3));
    const std::string nothing = fnd::files::join(folder_, "words.srt");
    {
        std::FILE* f = std::fopen(nothing.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("1\n00:00:00,000 --> 00:00:01,000\nhello\n\n", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ZYRVEClipModel>> clips;
        Outcome outcome;
        std::size_t saves;
    };
    // Each outcome reads error, total, saved. An entry that cannot be cut ends the run: with
    // nullptr in the middle the first clip is saved, the good third one is not, and the result is
    // {true, 3, 1}.
    const std::vector<Case> cases = {
        {"sound and no video", {clip(sound, 0, 1)}, {true, 1, 0}, 0},
        // Neither picture nor sound: no longer skipped as if nothing happened.
        {"neither video nor sound", {clip(nothing, 0, 1)}, {true, 1, 0}, 0},
        {"a missing file", {clip(fnd::files::join(folder_, "gone.mov"), 0, 1)}, {true, 1, 0}, 0},
        {"an entry that is no clip", {clip(video, 0, 1), nullptr, clip(video, 1, 2)}, {true, 3, 1}, 1},
        // The second's source has no video: the first stays saved.
        {"a later source without video", {clip(video, 0, 1), clip(sound, 0, 1), clip(video, 1, 2)}, {true, 3, 1}, 1},
        {"a range wholly past the source's end", {clip(video, 5, 9)}, {true, 1, 0}, 0},
        {"a range with its end before its start", {clip(video, 2, 1)}, {true, 1, 0}, 0},
        // What the source holds of a range that runs past its end.
        {"a range running past the end", {clip(video, 2, 9)}, {false, 1, 1}, 1},
        {"a silent video", {clip(silent, 0, 1)}, {false, 1, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // run() appends to saves, so without this the sizes would add up from case to case.
        saves.clear();
        const auto outcome = run(c.clips);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, c.outcome);
        EXPECT_EQ(saves.size(), c.saves);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(closedBeforeCompletion);
    }
}

TEST_F(ClipExportTest, TheBarAddsTheRunningExportsShare) {
    // The clips done plus the running share, over the count: (1 + 0.5) / 4 = 0.375. A count of 0
    // gives 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(ZYRVEClipExportView::exportProgress(1, 4, 0.5f), 0.375f);
    EXPECT_FLOAT_EQ(ZYRVEClipExportView::exportProgress(0, 3, 0), 0);
    EXPECT_FLOAT_EQ(ZYRVEClipExportView::exportProgress(2, 3, 1), 1);
    EXPECT_FLOAT_EQ(ZYRVEClipExportView::exportProgress(0, 0, 1), 0);
    // The 0.05 s timer reads it while an export runs: within the second clip's share.
    const std::string src = source(30);
    std::vector<float> bars;
    const auto outcome = run({clip(src, 0, 1), clip(src, 0, 10)}, {}, {}, [this, &bars] {
        if (!view->exportSession() || view->currentExportIndex() != 1) return;
        // Moves the test's clock on by one timer period, so that the bar is read after a fresh
        // tick.
        advance(ZYRVEClipExportView::kProgressSeconds);
        bars.push_back(view->exportProcessBar()->progress());
    });
    ASSERT_TRUE(outcome);
    // With no reading taken, the loop below would pass without checking a thing.
    ASSERT_FALSE(bars.empty());
    for (float b : bars) {
        // As the second of two clips runs, the bar is (1 + share) / 2, which goes from 0.5 to 1.
        EXPECT_GE(b, 0.5f);
        EXPECT_LE(b, 1.0f);
    }
}

TEST_F(ClipExportTest, PortraitIsAQuarterTurnOfTheFirstVideoTrack) {
    struct Case {
        av::AffineTransform t;
        bool portrait;
    };
    // The first two swap the axes with opposite signs, which is a quarter turn either way. The
    // identity and the half turn keep the axes, and the last swaps them with equal signs: a
    // mirroring, not a turn.
    for (const Case& c : {Case{{0, 1, -1, 0, 0, 0}, true}, Case{{0, -1, 1, 0, 0, 0}, true},
                          Case{{1, 0, 0, 1, 0, 0}, false}, Case{{-1, 0, 0, -1, 0, 0}, false},
                          Case{{0, 1, 1, 0, 0, 0}, false}}) {
        av::AssetTrack track;
        track.preferredTransform = c.t;
        EXPECT_EQ(ZYRVEClipExportView::isVideoPortrait(std::vector<av::AssetTrack>{track}), c.portrait);
    }
    EXPECT_FALSE(ZYRVEClipExportView::isVideoPortrait(std::vector<av::AssetTrack>{}));
    // A turned file read through its asset's keys.
    const std::string turned = fnd::files::join(folder_, "turned.mov");
    ASSERT_TRUE(avtaggedclips::writeRoadClip(turned, {64, 36, 0, true, false, false}));
    auto asset = av::URLAsset::make(turned);
    bool loaded = false;
    // The handler passes the flag on through the main queue, so it is written on the same thread
    // that polls it and needs no lock.
    asset->loadValuesAsynchronouslyForKeys({av::kAssetKeyTracks}, [&loaded] { dispatch::asyncMain([&loaded] { loaded = true; }); });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return loaded; }, 30));
    EXPECT_TRUE(ZYRVEClipExportView::isVideoPortrait(*asset));
}
