// The quick-clip screen: its model's rules (the cut, the mark label, the
// loop, the alerts), and the screen on the manual clock over small real
// videos of the test's photo library: cuts at the cursor, selecting,
// adjusting and removing clips with their marks, the mark label, playback
// and its loop, each alert, exports run end to end, a source under 1 s and
// the screen types 1, 3 and 5.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "audio/Audio.h"
#include "av/Asset.h"
#include "av/Player.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipCollectionCellView.h"
#include "editor/ZYRVEClipExportView.h"
#include "editor/ZYRVEClipSingleModel.h"
#include "editor/ZYRVEClipSingleViewController.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/TaggedClipFiles.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace clipsingletest {

namespace model = ZYRVEClipSingleModel;
namespace keys = ZYRVEClipSingleText;
using Span = model::Span;

// ---- The model

TEST(ZYRVEClipSingleModel, CutsTenSecondsAtTheCursorAndAtLeastOne) {
    struct Case {
        double t, duration;
        Span span;
    };
    // With less than 10 s left the end is capped at the source's end, and if that leaves under 1 s
    // the start moves back. At 59.6 of 60 the end is capped at 60, which leaves 0.4 s, so the
    // start becomes 60 - 1 = 59. At 50 of 60 exactly 10 s remain and nothing is adjusted.
    for (const Case& c : {Case{3, 60, {3, 13}}, Case{55, 60, {55, 60}}, Case{59.6, 60, {59, 60}},
                          Case{60, 60, {59, 60}}, Case{0, 60, {0, 10}}, Case{1.2, 1.5, {0.5, 1.5}},
                          Case{0.3, 1, {0, 1}}, Case{0, 1, {0, 1}}, Case{50, 60, {50, 60}}}) {
        // Compared with a tolerance because the pulled-back start is the result of a
        // floating-point subtraction.
        const Span got = model::cutAt(c.t, c.duration);
        EXPECT_NEAR(got.start, c.span.start, 1e-9) << c.t << " of " << c.duration;
        EXPECT_NEAR(got.end, c.span.end, 1e-9) << c.t << " of " << c.duration;
    }
}

// Order matters here: 59.96 split into minutes first would leave 59.96 seconds, which print as
// 60.0 under minute 00. Rounded first it is 60.0 s, hence 01:00.0.
TEST(ZYRVEClipSingleModel, TheMarkLabelRoundsToTheTenthBeforeTakingTheMinutes) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The minutes grow to three digits from 100 minutes on (6000 s is 100:00.0), and a negative
    // length reads as zero. 599.96 and 5999.96 check the carry at 10 and at 100 minutes, where the
    // minutes also change their digits.
    for (const Case& c : {Case{59.96, "01:00.0"}, Case{75.3, "01:15.3"}, Case{6000, "100:00.0"}, Case{0, "00:00.0"},
                          Case{9.94, "00:09.9"}, Case{10, "00:10.0"}, Case{599.96, "10:00.0"},
                          Case{5999.96, "100:00.0"}, Case{5999.9, "99:59.9"}, Case{-1, "00:00.0"}})
        EXPECT_EQ(model::markLabelText(c.seconds), c.text) << c.seconds;
}

TEST(ZYRVEClipSingleModel, TheMarkLabelSitsRightOfTheCursorOrLeftNearTheEdge) {
    // The rectangle is x, y, width, height, and the last argument of markLabelFrame is the cursor
    // measured from the timeline's left edge. For the cursor at 222 that gives x = 0 + 222 + 20 =
    // 242 and y = 210 + 6 = 216, with a size of 40 + 16 by 14 + 4.
    const ui::Rect timeline{0, 210, 667, 86};
    // 16 and 4 points larger than the text, 6 below the timeline's top.
    EXPECT_EQ(model::markLabelFrame({40, 14}, timeline, 222), (ui::Rect{242, 216, 56, 18}));
    // 600 + 56 + 20 runs past 667: left of the cursor.
    EXPECT_EQ(model::markLabelFrame({40, 14}, timeline, 600), (ui::Rect{524, 216, 56, 18}));
    // Exactly at the width still fits.
    EXPECT_EQ(model::markLabelFrame({40, 14}, timeline, 591), (ui::Rect{611, 216, 56, 18}));
    // In a timeline placed elsewhere, in the screen's points.
    EXPECT_EQ(model::markLabelFrame({40, 14}, {100, 50, 400, 80}, 100), (ui::Rect{220, 56, 56, 18}));
}

TEST(ZYRVEClipSingleModel, PlaybackLoopsTheSelectedClipAndStopsAtTheEndWithoutOne) {
    using model::Tick;
    // An empty `selected` means that no clip is selected, which turns the end of the source from a
    // loop point into a stop.
    struct Case {
        double t;
        std::optional<Span> selected;
        Tick tick;
    };
    // The start has a tenth of a second of slack: 9.9 still follows, 9.85 jumps. A player that
    // lands slightly before the start is therefore not sent back again. The end has no slack, so
    // 20 itself jumps.
    const Span clip{10, 20};
    // A span that runs past the source, such as 55–65 in 60 s, loops at the source's end: 59.9
    // follows and 60 jumps. Waiting for 65 would never trigger the loop, since the time cannot get
    // there.
    for (const Case& c : {Case{9.95, clip, Tick::Follow}, Case{9.9, clip, Tick::Follow}, Case{9.85, clip, Tick::JumpToStart},
                          Case{15, clip, Tick::Follow}, Case{19.99, clip, Tick::Follow}, Case{20, clip, Tick::JumpToStart},
                          Case{3, clip, Tick::JumpToStart}, Case{59.9, Span{55, 65}, Tick::Follow},
                          Case{60, Span{55, 65}, Tick::JumpToStart}, Case{59.9, std::nullopt, Tick::Follow},
                          Case{60, std::nullopt, Tick::Stop}, Case{61, std::nullopt, Tick::Stop}})
        EXPECT_EQ(model::tick(c.t, c.selected, 60), c.tick) << c.t;
    // Selecting uses a different rule from playback: both ends count as inside and there is no
    // slack. At 20 the cursor may stay, although a playback tick at 20 jumps.
    EXPECT_FALSE(model::selectionSeeks(10, clip));
    EXPECT_FALSE(model::selectionSeeks(20, clip));
    EXPECT_TRUE(model::selectionSeeks(9.99, clip));
    EXPECT_TRUE(model::selectionSeeks(20.01, clip));
}

TEST(ZYRVEClipSingleModel, TheFourAlertsAndWhatTheirButtonsDo) {
    using model::AlertAction;
    // The flag picks the message, true for a source that is too short and false for one that could
    // not be loaded. Both alerts share tag 1, so their single button is handled alike.
    const auto tooShort = model::startFailedAlert(true), lost = model::startFailedAlert(false);
    EXPECT_EQ(tooShort.tag, 1);
    EXPECT_EQ(tooShort.titleKey, keys::kStartFailedTitleKey);
    EXPECT_EQ(tooShort.message, ui::localizedString("ve_quickclip_sorce_duration_msg"));
    EXPECT_EQ(lost.message, ui::localizedString("ve_quickclip_load_asset_failed_msg"));
    EXPECT_EQ(tooShort.buttonKeys, (std::vector<std::string>{"ve_quickclip_ok"}));
    const auto exit = model::exitSaveAlert();
    EXPECT_EQ(exit.tag, 2);
    EXPECT_EQ(exit.titleKey, "ve_quickclip_exit_save_title");
    EXPECT_EQ(exit.buttonKeys,
              (std::vector<std::string>{"ve_quickclip_cancel", "ve_quickclip_export", "ve_quickclip_exit"}));
    EXPECT_EQ(model::exportAlert(1).message, ui::localizedString("ve_quickclip_export_one_msg"));
    EXPECT_EQ(model::exportAlert(3).message, fnd::format(ui::localizedString("ve_quickclip_export_more_msg"), 3));
    // The comparison above formats both sides from the same text and would hold even if that text
    // had no place for the number. This line makes sure the count really appears.
    EXPECT_NE(model::exportAlert(3).message.find('3'), std::string::npos);
    EXPECT_EQ(model::exportAlert(2).buttonKeys, (std::vector<std::string>{"ve_quickclip_cancel", "ve_quickclip_export"}));
    // The counts are given as saved first and total second, in the order the message prints them.
    EXPECT_EQ(model::exportErrorAlert(1, 3).tag, 4);
    EXPECT_EQ(model::exportErrorAlert(1, 3).message, fnd::format(ui::localizedString("ve_quickclip_export_error_msg"), 1, 3));

    // The alert's tag and the index of the tapped button together choose the action, so the order
    // of the button keys checked above and this table have to change together.
    struct Case {
        int tag, index;
        AlertAction action;
    };
    // In the exit alert index 1 exports and index 2 closes. In the export alert both 1 and 2
    // export, and just the cancel at 0 stays. Tags 0 and 5 belong to no alert of this screen and
    // are ignored.
    for (const Case& c : {Case{1, 0, AlertAction::Close}, Case{2, 0, AlertAction::Stay}, Case{2, 1, AlertAction::Export},
                          Case{2, 2, AlertAction::Close}, Case{3, 0, AlertAction::Stay}, Case{3, 1, AlertAction::Export},
                          Case{3, 2, AlertAction::Export}, Case{4, 0, AlertAction::Close}, Case{5, 0, AlertAction::Ignore},
                          Case{0, 1, AlertAction::Ignore}})
        EXPECT_EQ(model::alertAction(c.tag, c.index), c.action) << c.tag << "/" << c.index;

    // An error outranks the counts: even with 2 of 2 it is shown. Without an error, equal counts
    // close the screen, and a shortfall such as 1 of 3 counts as a cancelled run and stays.
    EXPECT_EQ(model::exportEnd(true, 2, 0), model::ExportEnd::ShowError);
    EXPECT_EQ(model::exportEnd(true, 2, 2), model::ExportEnd::ShowError);
    EXPECT_EQ(model::exportEnd(false, 3, 3), model::ExportEnd::Close);
    EXPECT_EQ(model::exportEnd(false, 3, 1), model::ExportEnd::Stay);

    // Every text the screen shows has an English text.
    for (const char* key : {keys::kBackKey, keys::kClipKey, keys::kExportButtonKey, keys::kPlayKey, keys::kPauseKey,
                            keys::kOkKey, keys::kCancelKey, keys::kExportKey, keys::kExitKey, keys::kStartFailedTitleKey,
                            keys::kLoadFailedKey, keys::kSourceDurationKey, keys::kExitSaveTitleKey, keys::kExitSaveKey,
                            keys::kExportTitleKey, keys::kExportOneKey, keys::kExportMoreKey,
                            keys::kExportErrorTitleKey, keys::kExportErrorKey})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
}

// ---- The screen

// Small and sparse so that loading, thumbnails and exports stay quick.
constexpr int kWidth = 96, kHeight = 54, kFps = 10;

bool exists(const std::string& path) {
    // The braces zero the structure. Its contents are not used, just the result of the call.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A source with sound of that length, written once per run; each test's
// library copies it.
std::string sourceFile(double seconds) {
    // Being static, the directory lasts until the program ends, so the files in it serve every
    // later test of the same run.
    static fnd::testing::TempDir dir;
    // The length is part of the name, so each length has its own file: 0.8 gives source-0.8.mov
    // and 60 gives source-60.mov.
    const std::string path = fnd::files::join(dir.path(), fnd::format("source-%g.mov", seconds));
    if (!exists(path)) {
        avtaggedclips::ClipSpec spec{kWidth, kHeight, 0, false, true, false};
        // Rounded rather than cut off, so that a product a hair under a whole number does not lose
        // a frame. 1.5 s at 10 frames per second gives 15 frames.
        spec.frames = int(std::lround(seconds * kFps));
        spec.fps = kFps;
        // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used
        // in a function that returns a string.
        EXPECT_TRUE(avtaggedclips::writeRoadClip(path, spec));
    }
    return path;
}

class QuickClipTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        audio::selectOutput("null");
    }
    void TearDown() override {
        // Playback is stopped while the screen still exists. The check covers a test that ended
        // before a screen was created.
        if (screen) screen->pauseAction();
        // The screen and its host are released before the base fixture takes down what they were
        // shown in.
        screen.reset();
        host.reset();
        ScreenTest::TearDown();
        // Clears what was cached for this test's screen type, so the next test starts from its
        // own.
        UIDeviceZYRUIKit::resetCaches();
    }

    // The screen on a library video of that length; it waits for the library's answer.
    void open(double seconds, ui::ScreenType type = ui::ScreenType::IPhone6) {
        // The type has to be set and the cached measures dropped before the screen is built, since
        // its layout depends on the type.
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        fnd::OptionalError error;
        auto asset = photos::Library::shared()->writeVideoAtPath(sourceFile(seconds), &error);
        // ASSERT leaves just the function it stands in, so a failure here returns to the calling
        // test, which goes on from the line after open().
        ASSERT_TRUE(asset) << (error ? error->description() : "");
        openItem(std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, asset->url, seconds));
    }
    void openItem(std::shared_ptr<ZYRVEInResource> item) {
        host = std::make_shared<ZYRViewController>();
        show(host);
        // The save function captures the fixture, which outlives the screen because TearDown
        // releases the screen first. Replacing the album this way lets a test decide which saves
        // fail.
        screen = std::make_shared<ZYRVEClipSingleViewController>(
            std::move(item), [this](const std::string& path, const std::string& album,
                                    ZYRVEClipExportView::SaveCompletion done) { save(path, album, std::move(done)); });
        host->present(screen, false);
        settle();
        // Loading ends in one of two ways: the source appears in the main track, or an alert says
        // why it could not. Waiting for either keeps the failing cases from running into the time
        // limit.
        ASSERT_TRUE(fnd::testing::pumpMainUntil(
            [&] { return !timeline().mainTrack().empty() || ui::AlertView::visibleAlert(); }));
        layout();
    }
    // The album's side: every save answered on the main queue, the ones `refuse` names (by order) refused.
    void save(const std::string& path, const std::string& album, ZYRVEClipExportView::SaveCompletion done) {
        // The index is taken before the path is added, so the first save is number 0. Refused
        // saves are recorded as well and use up a number.
        const int index = int(saves.size());
        saves.push_back(path);
        albums.push_back(album);
        const bool refused = std::find(refuse.begin(), refuse.end(), index) != refuse.end();
        // Answered later on the main queue and not within the call, so the export view gets its
        // answer after its own call has returned. The lambda copies what it needs, as it runs when
        // this function's locals are gone.
        dispatch::asyncMain([done, refused, index] {
            // A refusal is an empty URL with an error, a success is a URL with no error.
            done(refused ? std::string() : "assets-library://asset/" + std::to_string(index),
                 refused ? fnd::OptionalError(fnd::Error{"ZYRAlbumErrorDomain", 2, "refused"}) : fnd::OptionalError());
        });
    }

    ZYRVETimeLineView& timeline() const { return *screen->timelineView(); }
    ZYRVEClipCollectionView& strip() const { return *screen->clipCollectionView(); }
    std::shared_ptr<ZYRVETimeLineFragmentObject> section() const {
        // Looked up anew at each call by the source's identifier. The result is null when the
        // timeline has no such object or it is of another type.
        return std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(timeline().objectForUuid(screen->startupResourceUUID()));
    }
    av::Player& player() const { return *screen->playbackView()->avPlayer(); }
    // The screen counts as closed once its host presents nothing, even though the fixture still
    // holds the screen and can ask it questions.
    bool closed() const { return !host->presentedViewController(); }

    // Scrolls the timeline so that `t` lies under the cursor, as a finger leaves it.
    void cursorTo(double t) {
        auto& tl = timeline();
        // A time t lies t × scale points into the track, and the cursor stands at a fixed distance
        // from the left edge. The offset is the difference of the two. At 35 points per second, 3
        // s is 105 points less the cursor's distance, and near the start the offset is negative.
        tl.editScroller()->setContentOffset({t * tl.currentTimeSacle() - tl.default_timelinemark_xpos(), 0});
        layout();
        // Checks that the timeline itself arrived at the time, since the tests that follow compare
        // cuts and seeks with it to a millionth of a second.
        ASSERT_NEAR(tl.currentTime(), t, 1e-6);
    }
    void cut(double t) {
        cursorTo(t);
        tap(*screen->clipBtn());
        // Lets the new cell finish its flight, so that a following tap on it finds it in its
        // place.
        settle();
    }
    // Reads the times from the strip's clips in strip order, which the tests rely on to match each
    // span to the cut that made it.
    std::vector<Span> spans() const {
        std::vector<Span> out;
        for (const auto& c : strip().getClips()) out.push_back({c->clipStartTime(), c->clipEndTime()});
        return out;
    }
    // Computed at each use, because cells move when clips are added, removed or dragged.
    ui::Point cellCentre(std::size_t index) const { return centerOf(*strip().clipArray().at(index)); }
    // Waits (real time, the clock still) until the player is ready and no seek is under way.
    bool playerSettled() const {
        // The scroll sends the player to a new time and that seek finishes on its own, so a test
        // has to wait here before it plays or reads the player's time. The result is false when
        // the wait times out, which is why callers assert it.
        return fnd::testing::pumpMainUntil([&] {
            return player().status() == av::PlayerStatus::ReadyToPlay && !player().isSeeking();
        });
    }
    std::shared_ptr<ui::AlertView> alert() const { return ui::AlertView::visibleAlert(); }
    void tapAlertButton(int index) {
        // Holding the alert keeps its buttons alive while the tap dismisses it.
        auto a = alert();
        ASSERT_TRUE(a);
        ASSERT_LT(index, int(a->buttons().size()));
        tap(*a->buttons()[std::size_t(index)]);
        // Runs the dismissal to its end, so the action that belongs to the button has taken effect
        // when this returns.
        settle();
    }

    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRVEClipSingleViewController> screen;
    // The two lists grow together, one entry for each save asked for: the file's path and the
    // album's name.
    std::vector<std::string> saves, albums;
    // Positions in `saves`, counted from 0. Set it before the export starts, as it is read when
    // each save arrives.
    std::vector<int> refuse;
};

TEST_F(QuickClipTest, ASourceUnderOneSecondOrOneNotFoundGivesAlertOneAndItsDismissalCloses) {
    // 0.8 s is 8 frames, a valid film that loads but is shorter than the smallest clip the screen
    // can cut.
    open(0.8);
    auto a = alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(screen->alertTag(), 1);
    EXPECT_EQ(a->title(), ui::localizedString("ve_quickclip_start_failed_title"));
    EXPECT_EQ(a->message(), ui::localizedString("ve_quickclip_sorce_duration_msg"));
    // A text that is not in the table would come back as its own key on both sides of the
    // comparison above. This line rules that out.
    EXPECT_NE(a->message(), "ve_quickclip_sorce_duration_msg");
    EXPECT_EQ(a->numberOfButtons(), 1);
    EXPECT_EQ(a->buttonTitleAtIndex(0), ui::localizedString("ve_quickclip_ok"));
    // Nothing else was set up.
    EXPECT_TRUE(timeline().mainTrack().empty());
    EXPECT_TRUE(screen->startupResourceUUID().empty());
    tap(*screen->clipBtn());
    // With no source in the timeline a tap on the clip button must add nothing to the strip.
    EXPECT_EQ(strip().getCount(), 0u);
    tapAlertButton(0);
    EXPECT_TRUE(closed());

    // A URL the library does not know, and no item at all.
    for (auto item : {std::shared_ptr<ZYRVEInResource>(std::make_shared<ZYRVEModel>(
                          ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, "assets-library://asset/asset.mov?id=none&ext=mov", 30)),
                      std::shared_ptr<ZYRVEInResource>()}) {
        // Bypasses open(), because these items have no film behind them. The second is a null
        // pointer, which the screen has to treat like a source that failed to load.
        openItem(item);
        ASSERT_TRUE(alert());
        EXPECT_EQ(screen->alertTag(), 1);
        EXPECT_EQ(alert()->message(), ui::localizedString("ve_quickclip_load_asset_failed_msg"));
        tapAlertButton(0);
        EXPECT_TRUE(closed());
    }
}

TEST_F(QuickClipTest, CutsAtTheCursorNearTheStartAndTheEndOfTheSource) {
    open(60);
    ASSERT_TRUE(section());
    EXPECT_DOUBLE_EQ(screen->totalPlaybackDuration(), 60);
    // Export depends on there being at least one clip, so it starts disabled and the first cut
    // enables it.
    EXPECT_FALSE(screen->exportBtn()->isEnabled());
    EXPECT_FALSE(alert());
    // The cell flies in from the cursor at the timeline's top edge.
    cursorTo(3);
    // Tapped directly and not through cut(), whose settling would end the flight before it can be
    // measured.
    tap(*screen->clipBtn());
    ASSERT_EQ(strip().getCount(), 1u);
    {
        const auto& cell = strip().clipArray()[0];
        // The start point is converted to the coordinates of the cell's parent, so that it can be
        // compared with the cell's frame, which is already given in them.
        const ui::Point from = screen->view()->convertPointTo(
            {timeline().frame().x() + timeline().currentTimeLineCGPos(), timeline().frame().y()}, cell->superview().get());
        // The presentation layer holds what is on the screen in the middle of the animation, while
        // the cell's frame is already the final place. Comparing the two shows the flight.
        const auto& p = cell->layer()->presentation();
        // The layer's position is its centre, so half the size is taken off to get the top left
        // corner.
        const double left = p.position.x - p.bounds.width() * 0.5, top = p.position.y - p.bounds.height() * 0.5;
        // A few frames into the 0.4 s flight: still near where it started, far from its place.
        EXPECT_LT(std::hypot(left - from.x, top - from.y), std::hypot(cell->frame().x() - from.x, cell->frame().y() - from.y));
        EXPECT_GT(std::hypot(left - cell->frame().x(), top - cell->frame().y()), 20);
    }
    settle();
    EXPECT_TRUE(screen->exportBtn()->isEnabled());
    cut(55);
    // Only 0.4 s are left after 59.6, so this clip becomes 59–60 and lies within the one before
    // it. Clips may overlap.
    cut(59.6);
    const auto got = spans();
    ASSERT_EQ(got.size(), 3u);
    const Span want[] = {{3, 13}, {55, 60}, {59, 60}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].start, want[i].start, 1e-6);
        EXPECT_NEAR(got[i].end, want[i].end, 1e-6);
    }
    // Each clip: the source, one 320 × 180 snapshot at the cursor, its mark's number.
    const double cursors[] = {3, 55, 59.6};
    // The snapshot shows the moment under the cursor and not the start of the clip. The third clip
    // begins at 59 s but its picture is from 59.6 s.
    const auto clips = strip().getClips();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& c = clips[i];
        EXPECT_TRUE(c->sourceObject());
        ASSERT_EQ(c->thumbnails().size(), 1u);
        const auto& shot = c->thumbnails()[0];
        ASSERT_TRUE(shot->image());
        // 320 × 180 is an upper limit. The test film is just 96 × 54, so an exact size would be
        // wrong to ask for.
        EXPECT_LE(shot->image()->pixelWidth(), 320);
        EXPECT_LE(shot->image()->pixelHeight(), 180);
        EXPECT_EQ(shot->index(), 0);
        EXPECT_EQ(shot->uuid(), screen->startupResourceUUID());
        EXPECT_NEAR(shot->timeSec(), cursors[i], 1e-3);
        // The clip's timelineID is what ties it to its mark in the section. Both must carry the
        // same times.
        auto mark = section()->timeMark(c->timelineID());
        ASSERT_TRUE(mark);
        EXPECT_NEAR(mark->startTime(), c->clipStartTime(), 1e-6);
        EXPECT_NEAR(mark->endTime(), c->clipEndTime(), 1e-6);
        EXPECT_EQ(strip().clipArray()[i]->thumbnailView()->image(), shot->image());
    }
    EXPECT_EQ(strip().clipArray()[0]->durationLabel()->text(), "00:10");
    EXPECT_EQ(strip().clipArray()[2]->durationLabel()->text(), "00:01");

    // A short source: the start is pulled back to keep 1 s.
    open(1.5);
    // From 1.2 s just 0.3 s remain, so the end is the source's 1.5 s and the start moves back to
    // 0.5 s.
    cut(1.2);
    ASSERT_EQ(spans().size(), 1u);
    EXPECT_NEAR(spans()[0].start, 0.5, 1e-6);
    EXPECT_NEAR(spans()[0].end, 1.5, 1e-6);
}

TEST_F(QuickClipTest, SelectingMovesTheRangeHandleAndTheMarks) {
    open(60);
    cut(3);
    cut(30);
    auto clips = strip().getClips();
    ASSERT_EQ(clips.size(), 2u);
    const auto first = clips[0], second = clips[1];
    // Kept as plain numbers, because a mark that is taken away and put back gets a new number and
    // the clip's own field changes with it.
    const int firstMark = first->timelineID(), secondMark = second->timelineID();
    // Tapping beside every cell with nothing selected changes no mark.
    tap(strip().convertPointTo({strip().bounds().width() - 4, 4}, nullptr));
    settle();
    EXPECT_FALSE(screen->selectedClip());
    EXPECT_TRUE(section()->timeMark(firstMark));
    EXPECT_TRUE(section()->timeMark(secondMark));

    // The cursor (30 s) lies inside 30–40: no seek.
    tap(cellCentre(1));
    settle();
    EXPECT_EQ(screen->selectedClip(), second);
    EXPECT_NEAR(section()->selectStartTime(), 30, 1e-6);
    EXPECT_NEAR(section()->selectDuration(), 10, 1e-6);
    ASSERT_TRUE(section()->rangeSelectView());
    EXPECT_EQ(section()->rangeSelectView()->alpha(), 1);
    // A selected clip has no mark. The range handle takes its place over the same times, while the
    // other clip keeps its mark.
    EXPECT_FALSE(section()->timeMark(secondMark));
    EXPECT_TRUE(section()->timeMark(firstMark));
    // The cursor stays where the second cut left it, since 30 lies inside the clip and both ends
    // count as inside.
    EXPECT_NEAR(timeline().currentTime(), 30, 1e-6);

    // The other clip: the second's mark comes back, the cursor (outside 3–13) goes to 3 and the player with it.
    tap(cellCentre(0));
    settle();
    EXPECT_EQ(screen->selectedClip(), first);
    EXPECT_FALSE(section()->timeMark(firstMark));
    // The number has to be read from the clip again here. The old one belongs to the mark that was
    // removed when the clip was selected.
    ASSERT_TRUE(section()->timeMark(second->timelineID()));
    EXPECT_NE(second->timelineID(), secondMark);
    EXPECT_NEAR(section()->timeMark(second->timelineID())->startTime(), 30, 1e-6);
    EXPECT_NEAR(section()->selectStartTime(), 3, 1e-6);
    EXPECT_NEAR(timeline().currentTime(), 3, 1e-6);
    // The reported time alone could be right without any scrolling, so the offset is checked too:
    // offset plus the cursor's distance must equal 3 s in points.
    EXPECT_NEAR(timeline().editScroller()->contentOffset().x + timeline().default_timelinemark_xpos(),
                3 * timeline().currentTimeSacle(), 1e-6);
    ASSERT_TRUE(playerSettled());
    EXPECT_NEAR(player().currentTimeSeconds(), 3, 1e-3);

    // Tapping it again deselects: the handle fades, its mark is back.
    tap(cellCentre(0));
    settle();
    EXPECT_FALSE(screen->selectedClip());
    // Deselecting leaves the handle's view in place and makes it transparent, so the tests look at
    // its alpha and not at whether it exists.
    EXPECT_EQ(section()->rangeSelectView()->alpha(), 0);
    ASSERT_TRUE(section()->timeMark(first->timelineID()));
    EXPECT_NEAR(section()->timeMark(first->timelineID())->endTime(), 13, 1e-6);
    EXPECT_TRUE(section()->timeMark(second->timelineID()));
}

TEST_F(QuickClipTest, TheHandleAdjustsTheSelectedClipWhileDraggingAndOnRelease) {
    open(60);
    cut(10);
    tap(cellCentre(0));
    settle();
    const auto clip = screen->selectedClip();
    ASSERT_TRUE(clip);
    // Keeping this pointer also keeps the old snapshot alive, so the new one cannot have the same
    // address and the later comparison is reliable.
    const auto before = clip->thumbnails().at(0);
    auto label = screen->currentMarkTimeLabel();
    EXPECT_EQ(label->alpha(), 0);

    // The left handle one second (35 points) to the right; the finger then rests.
    const double startCursor = timeline().frame().x() + timeline().currentTimeLineCGPos();
    auto handle = section()->rangeSelectView()->leftHandleView();
    const ui::Point p = centerOf(*handle);
    touchDown(p);
    step(0.15);
    // Five moves of 7 points make 35 points, which is one second at this screen's 35 points per
    // second. The start goes from 10 to 11 and the end stays at 20.
    for (int i = 1; i <= 5; ++i) {
        touchMove({p.x + 7.0 * i, p.y});
        step(1.0 / 60);
    }
    touchMove({p.x + 35, p.y});
    EXPECT_NEAR(clip->clipStartTime(), 11, 1e-3);
    EXPECT_NEAR(clip->clipEndTime(), 20, 1e-6);
    EXPECT_EQ(strip().clipArray()[0]->durationLabel()->text(), "00:09");
    // The finger is still down here. The wait is for the label's fade-in, which must not need the
    // release.
    settle(0.3);
    EXPECT_EQ(label->alpha(), 1);
    // The label shows the length of the range and not the position of the handle: 20 - 11 = 9 s.
    EXPECT_EQ(label->text(), "00:09.0");
    // 20 right of the cursor (at the new start), 6 below the timeline's top, 16 and 4 larger than the text.
    const double cursor = timeline().frame().x() + timeline().currentTimeLineCGPos();
    // During the drag the cursor travels with the handle, by the same 35 points, and the label is
    // placed from the cursor's new position.
    EXPECT_NEAR(cursor, startCursor + 35, 1e-3);
    EXPECT_NEAR(label->frame().x(), cursor + 20, 1e-6);
    EXPECT_NEAR(label->frame().y(), timeline().frame().y() + 6, 1e-6);
    // A size limit far beyond any label gives the natural size of the text, to which the margins
    // are added.
    const ui::Size text = label->sizeThatFits({1e6, 1e6});
    EXPECT_NEAR(label->frame().width(), text.width + 16, 1e-6);
    EXPECT_NEAR(label->frame().height(), text.height + 4, 1e-6);

    // Let go: the same times, a new snapshot at the new start, the label fades out.
    touchUp({p.x + 35, p.y});
    EXPECT_NEAR(clip->clipStartTime(), 11, 1e-3);
    ASSERT_EQ(clip->thumbnails().size(), 1u);
    // The clip's start has moved, so the picture from the old cursor time is replaced when the
    // finger lifts. The cell must then show the same new image.
    EXPECT_NE(clip->thumbnails()[0], before);
    EXPECT_NEAR(clip->thumbnails()[0]->timeSec(), clip->clipStartTime(), 1e-3);
    EXPECT_EQ(strip().clipArray()[0]->thumbnailView()->image(), clip->thumbnails()[0]->image());
    settle();
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_NEAR(section()->selectStartTime(), clip->clipStartTime(), 1e-6);

    // With the cursor near the right edge, 75.3 s reads 01:15.3 left of it.
    const double nearEdge = timeline().frame().width() - 30;
    // The function takes a position in the track's container, which is scrolled, so the point is
    // first converted from the timeline's coordinates.
    timeline().moveCurrentMarkUIinMainTrack(
        float(timeline().mainTrackContainer()->convertPointFrom({nearEdge, 0}, &timeline()).x));
    ASSERT_NEAR(timeline().currentTimeLineCGPos(), nearEdge, 1e-3);
    // Calls the delegate directly with the source, a start and a length. That gives a label text
    // that dragging in a 60 s film could not produce. The clip takes the report as it comes: 10 +
    // 75.3 = 85.3.
    screen->objectOnRangeSelectBegin(screen->startupResourceUUID(), 10, 75.3);
    EXPECT_EQ(label->text(), "01:15.3");
    // With 30 points left and a gap of 20 the label cannot fit on the right, so its right edge is
    // 20 points left of the cursor.
    EXPECT_NEAR(label->frame().maxX(), timeline().frame().x() + nearEdge - 20, 1e-3);
    EXPECT_NEAR(clip->clipEndTime(), 85.3, 1e-6);
    // Leaves the clip starting at 0 s, the value that the last check of this test compares with.
    screen->objectOnRangeSelectBegin(screen->startupResourceUUID(), 0, 59.96);
    EXPECT_EQ(label->text(), "01:00.0");
    timeline().moveCurrentMarkUItoDefault();
    // Without a selected clip the handle's reports change nothing.
    tap(cellCentre(0));
    settle();
    // Both reports name a start of 2 s. If either one reached the clip after deselecting, its
    // start would no longer be 0.
    screen->objectOnRangeSelectBegin(screen->startupResourceUUID(), 2, 3);
    screen->objectEndRangleSelectBegin(screen->startupResourceUUID(), 2, 3);
    EXPECT_NEAR(clip->clipStartTime(), 0, 1e-6);
}

TEST_F(QuickClipTest, RemovingAClipTakesItsMarkAndTheLastOneTheExportButton) {
    open(60);
    cut(3);
    cut(20);
    const auto clips = strip().getClips();
    tap(cellCentre(1));
    settle();
    ASSERT_EQ(screen->selectedClip(), clips[1]);
    // Drag the selected cell above the strip and let go.
    for (std::size_t index : {std::size_t(1), std::size_t(0)}) {
        // The selected cell goes first and the unselected one second, which covers both cases.
        // Going from the back also keeps index 0 valid after the first removal.
        SCOPED_TRACE(index);
        const ui::Point from = cellCentre(index);
        touchDown(from);
        // The finger rests a little longer than the long-press time, so the touch becomes a drag.
        // A shorter touch would be a tap and would change the selection.
        step(ZYRVEClipCollectionView::kLongPressSeconds + 0.05);
        touchMove({from.x, from.y - 60});
        touchMove({from.x, from.y - 120});
        touchUp({from.x, from.y - 120});
        settle();
    }
    EXPECT_EQ(strip().getCount(), 0u);
    EXPECT_FALSE(screen->selectedClip());
    // The local list still owns the clips after the strip has dropped them, so their mark numbers
    // can be read here.
    EXPECT_FALSE(section()->timeMark(clips[0]->timelineID()));
    EXPECT_FALSE(section()->timeMark(clips[1]->timelineID()));
    // Looks by time as well as by number: 5 s lies in the removed 3–13 and 25 s in the removed
    // 20–30. A mark left behind under another number would show up here.
    EXPECT_FALSE(section()->isTimeMarked(5));
    EXPECT_FALSE(section()->isTimeMarked(25));
    EXPECT_EQ(section()->rangeSelectView()->alpha(), 0);
    EXPECT_FALSE(screen->exportBtn()->isEnabled());
    // Cutting again enables it.
    cut(40);
    EXPECT_TRUE(screen->exportBtn()->isEnabled());
}

TEST_F(QuickClipTest, PlaybackLoopsTheSelectedClipAndStopsAtTheEndWithoutOne) {
    open(60);
    ASSERT_TRUE(playerSettled());
    auto play = screen->playBtn();
    // The button keeps both titles and its selected state chooses one, so isSelected() stands for
    // playing in the checks below.
    EXPECT_EQ(play->titleForState(ui::ControlStateNormal), ui::localizedString("ve_quickclip_play_btn"));
    EXPECT_EQ(play->titleForState(ui::ControlStateSelected), ui::localizedString("ve_quickclip_pause_btn"));

    // Without a selection playback stops at the end with the cursor there.
    cursorTo(59.5);
    // Playing before the seek caused by the scroll has finished would start from the wrong time.
    ASSERT_TRUE(playerSettled());
    tap(*play);
    EXPECT_TRUE(screen->playbackView()->playing());
    EXPECT_TRUE(play->isSelected());
    EXPECT_TRUE(screen->playerObserverAttached());
    EXPECT_EQ(timeline().timeLineStatus(), ZYRVETimeLineStatusPlaying);
    // Half a second is left to play. 40 steps of 0.05 s allow two seconds, so a player that does
    // not stop fails the next line and does not hang the test.
    for (int i = 0; i < 40 && screen->playbackView()->playing(); ++i) step(0.05);
    EXPECT_FALSE(screen->playbackView()->playing());
    EXPECT_FALSE(play->isSelected());
    // The observer that moves the cursor is attached while playing and has to go when playback
    // stops, at the end as well as on a pause.
    EXPECT_FALSE(screen->playerObserverAttached());
    EXPECT_EQ(timeline().timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_NEAR(timeline().currentTime(), 60, 0.05);

    // With 10–20 s selected: from 19.5 s it jumps back to 10 s and plays on.
    cut(10);
    tap(cellCentre(0));
    settle();
    cursorTo(19.5);
    ASSERT_TRUE(playerSettled());
    tap(*play);
    double highest = 0;
    bool jumped = false;
    for (int i = 0; i < 30 && !jumped; ++i) {
        step(0.05);
        highest = std::max(highest, timeline().currentTime());
        // Playback starts at 19.5 s and runs forward, so a time under 19 can come just from a jump
        // back.
        jumped = timeline().currentTime() < 19;
    }
    ASSERT_TRUE(jumped);
    // The loop is noticed on a tick and not at the exact moment, so one step of 0.05 s past the
    // end of 20 is allowed, plus a small margin.
    EXPECT_LT(highest, 20.06);
    EXPECT_NEAR(timeline().currentTime(), 10, 1e-6);
    // The timeline shows 10 s at once, while the player gets there when its seek ends. Its time is
    // read after that.
    ASSERT_TRUE(playerSettled());
    EXPECT_NEAR(player().currentTimeSeconds(), 10, 0.01);
    EXPECT_TRUE(screen->playbackView()->playing());
    step(0.5);
    EXPECT_NEAR(timeline().currentTime(), 10.5, 0.06);
    EXPECT_EQ(player().rate(), 1);

    // Paused, and started again from 9.95 s: it plays on to 10 s without a jump.
    tap(*play);
    EXPECT_FALSE(screen->playbackView()->playing());
    EXPECT_FALSE(screen->playerObserverAttached());
    cursorTo(9.95);
    ASSERT_TRUE(playerSettled());
    tap(*play);
    step(0.2);
    // A jump to 10 s would leave the cursor within the same bounds as playing on from 9.95 s, so
    // the absence of a seek is checked as well. 9.95 is within the tenth of slack before the
    // start.
    EXPECT_FALSE(player().isSeeking());
    EXPECT_GT(timeline().currentTime(), 10.05);
    EXPECT_LT(timeline().currentTime(), 10.3);
    // A tap on the picture pauses too.
    tap(*screen->playbackView());
    EXPECT_FALSE(screen->playbackView()->playing());
}

// Here the clip's end and the film's end are the same moment, 60 s. The player stops by itself
// there, so the loop has to start it again as well as move it back.
TEST_F(QuickClipTest, AClipEndingWithTheSourceLoopsPastThePlayersEnd) {
    open(60);
    cut(55);
    tap(cellCentre(0));
    settle();
    ASSERT_TRUE(screen->selectedClip());
    cursorTo(59.5);
    ASSERT_TRUE(playerSettled());
    tap(*screen->playBtn());
    bool jumped = false;
    for (int i = 0; i < 30 && !jumped; ++i) {
        step(0.05);
        // From 59.5 s a time below 58 can be reached just by the jump to the clip's start at 55.
        jumped = timeline().currentTime() < 58;
    }
    ASSERT_TRUE(jumped);
    EXPECT_NEAR(timeline().currentTime(), 55, 1e-6);
    ASSERT_TRUE(playerSettled());
    // The player had stopped at its end; it plays on from the clip's start.
    EXPECT_EQ(player().rate(), 1);
    // Half a second later both the player and the cursor have to be at 55.5, which shows that the
    // player runs again and the timeline still follows it.
    step(0.5);
    EXPECT_NEAR(player().currentTimeSeconds(), 55.5, 0.06);
    EXPECT_NEAR(timeline().currentTime(), 55.5, 0.06);
    EXPECT_TRUE(screen->playBtn()->isSelected());
}

TEST_F(QuickClipTest, BackClosesAtOnceWithNoClipsAndAsksWithSome) {
    open(60);
    cut(3);
    tap(*screen->backBtn());
    auto a = alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(screen->alertTag(), 2);
    EXPECT_EQ(a->title(), ui::localizedString("ve_quickclip_exit_save_title"));
    EXPECT_EQ(a->message(), ui::localizedString("ve_quickclip_exit_save_msg"));
    ASSERT_EQ(a->numberOfButtons(), 3);
    EXPECT_EQ(a->buttonTitleAtIndex(0), ui::localizedString("ve_quickclip_cancel"));
    EXPECT_EQ(a->buttonTitleAtIndex(1), ui::localizedString("ve_quickclip_export"));
    EXPECT_EQ(a->buttonTitleAtIndex(2), ui::localizedString("ve_quickclip_exit"));
    // Button 0 is the cancel: the screen stays and the clip with it. Index 2 further down is the
    // exit, which closes without exporting.
    tapAlertButton(0);
    EXPECT_FALSE(closed());
    EXPECT_EQ(strip().getCount(), 1u);
    tap(*screen->backBtn());
    tapAlertButton(2);
    EXPECT_TRUE(closed());

    open(60);
    tap(*screen->backBtn());
    // With no clips there is nothing to lose, so no question is asked and settling just runs the
    // dismissal.
    settle();
    EXPECT_FALSE(alert());
    EXPECT_TRUE(closed());
}

TEST_F(QuickClipTest, ExportAsksThenExportsEveryClipAndCloses) {
    open(3);
    // The source is shorter than 10 s, so this clip is all of it, 0–3.
    cut(0);
    // The export alert names one clip; its cancel stays.
    tap(*screen->exportBtn());
    ASSERT_TRUE(alert());
    EXPECT_EQ(screen->alertTag(), 3);
    EXPECT_EQ(alert()->title(), ui::localizedString("ve_quickclip_export_title"));
    EXPECT_EQ(alert()->message(), ui::localizedString("ve_quickclip_export_one_msg"));
    tapAlertButton(0);
    EXPECT_FALSE(screen->exportView());
    // 2.5 leaves half a second, so the clip becomes 2–3. With two clips the alert uses the message
    // with a count.
    cut(2.5);
    ASSERT_EQ(spans().size(), 2u);
    EXPECT_NEAR(spans()[1].start, 2, 1e-6);
    tap(*screen->exportBtn());
    EXPECT_EQ(alert()->message(), fnd::format(ui::localizedString("ve_quickclip_export_more_msg"), 2));
    ASSERT_EQ(alert()->numberOfButtons(), 2);
    tapAlertButton(1);
    ASSERT_TRUE(screen->exportView());
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), screen->exportView());
    // The run ends on its own threads; the dismissal animates on the manual clock.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !screen->exportView(); }, fnd::testing::scaledBound(30.0)));
    // The export view is already gone here. What is left is the screen's own dismissal, which
    // needs the manual clock to move.
    settle();
    EXPECT_TRUE(closed());
    // The clips are saved one by one in strip order, each from the file that belongs to its index.
    EXPECT_EQ(saves, (std::vector<std::string>{ZYRVEClipExportView::clipPath(0), ZYRVEClipExportView::clipPath(1)}));
    EXPECT_EQ(albums, (std::vector<std::string>(2, "ZYR Moments")));
    // The lengths follow from the cuts 0–3 and 2–3. The tolerance of 0.15 s below is one and a
    // half frames of the source.
    const double lengths[] = {3, 1};
    for (int i = 0; i < 2; ++i) {
        auto film = av::Asset::open(ZYRVEClipExportView::clipPath(i));
        ASSERT_TRUE(film);
        EXPECT_NEAR(film->duration().seconds(), lengths[i], 0.15);
    }
    EXPECT_FALSE(alert());
}

TEST_F(QuickClipTest, AnExportThatFailsShowsAlertFourAndACancelledOneStaysWithTheClips) {
    open(3);
    cut(0);
    cut(2.5);
    // Cancelled at once: the screen stays with both clips.
    tap(*screen->exportBtn());
    tapAlertButton(1);
    auto view = screen->exportView();
    ASSERT_TRUE(view);
    // Cancelling ends the run without an error and with fewer clips saved than there are, which is
    // the case that stays on the screen with no alert.
    view->cancelAction();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !screen->exportView(); }, fnd::testing::scaledBound(30.0)));
    settle();
    EXPECT_FALSE(closed());
    EXPECT_FALSE(alert());
    EXPECT_EQ(strip().getCount(), 2u);
    EXPECT_TRUE(screen->exportBtn()->isEnabled());
    // This also matters for what follows: since no save was counted, number 0 is still the first
    // save of the next run.
    EXPECT_TRUE(saves.empty());

    // The album refuses the first: alert 4 with the counts; its button closes.
    refuse = {0};
    tap(*screen->backBtn());
    tapAlertButton(1);  // export from the back alert
    // The export started from the back alert asks no further question, so the next alert to appear
    // is the one about the error.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return bool(alert()); }, fnd::testing::scaledBound(30.0)));
    EXPECT_EQ(screen->alertTag(), 4);
    EXPECT_EQ(alert()->title(), ui::localizedString("ve_quickclip_export_error_title"));
    // The counts are 0 saved of 2 clips.
    EXPECT_EQ(alert()->message(), fnd::format(ui::localizedString("ve_quickclip_export_error_msg"), 0, 2));
    // The refusal ends the run, so the second clip is not offered to the album.
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_FALSE(closed());
    tapAlertButton(0);
    EXPECT_TRUE(closed());
}

// Runs the same fixture once for each screen type in the list at the end. The type is passed to
// open(), which applies it before it builds the screen.
class QuickClipScreenTypes : public QuickClipTest, public ::testing::WithParamInterface<ui::ScreenType> {};

TEST_P(QuickClipScreenTypes, TheSetUp) {
    const ui::ScreenType type = GetParam();
    open(60, type);
    const bool pad = type == ui::ScreenType::IPad;
    // `this->` is needed for the call, because the local variable of the same name hides the
    // member function from its own declaration onwards.
    const ui::Rect window = this->window().bounds();
    // Everything on the screen.
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>{
             screen->playbackView(), screen->timelineView(), screen->clipCollectionContainerView(), screen->backBtn(),
             screen->playBtn(), screen->exportBtn(), screen->clipBtn()}) {
        ASSERT_TRUE(v);
        const ui::Rect f = frameInWindow(*v);
        // The small tolerance allows for rounding in the layout. The size checks below are needed
        // because an empty view would pass the four edge checks.
        EXPECT_GE(f.minX(), -1e-6) << v->accessibilityIdentifier();
        EXPECT_GE(f.minY(), -1e-6) << v->accessibilityIdentifier();
        EXPECT_LE(f.maxX(), window.maxX() + 1e-6) << v->accessibilityIdentifier();
        EXPECT_LE(f.maxY(), window.maxY() + 1e-6) << v->accessibilityIdentifier();
        EXPECT_GT(f.width(), 0);
        EXPECT_GT(f.height(), 0);
    }
    // The timeline: centred, its scale, the shortest range, the delegate.
    auto& tl = timeline();
    // Points per second. The 60 s section is therefore 3000 points wide on the iPad and 2100 on
    // the phones, which the width check below relies on.
    EXPECT_FLOAT_EQ(tl.currentTimeSacle(), pad ? 50 : 35);
    EXPECT_FLOAT_EQ(tl.default_track_hight(), pad ? 87 : 55);
    EXPECT_NEAR(tl.default_maintrack_ypos(), tl.frame().height() / 2 - tl.default_track_hight() / 2, 1e-6);
    // The handle's shortest range equals the 1 s minimum of a cut, so a drag cannot make a clip
    // shorter than the clip button does.
    EXPECT_DOUBLE_EQ(tl.default_rangeselect_min_duration(), 1);
    EXPECT_EQ(tl.timelineDelegate(), screen);
    EXPECT_EQ(tl.mainTrack().size(), 1u);
    EXPECT_TRUE(section()->canRangeSelect());
    EXPECT_EQ(section()->frame().width(), 60 * tl.currentTimeSacle());
    // The strip fills its container, which is in front.
    auto container = screen->clipCollectionContainerView();
    EXPECT_EQ(strip().superview(), container);
    EXPECT_EQ(strip().frame(), container->bounds());
    // The last subview is drawn on top of the others.
    EXPECT_EQ(screen->view()->subviews().back(), container);
    // The buttons' titles and looks, the mark label's.
    EXPECT_EQ(screen->backBtn()->titleForState(ui::ControlStateNormal), ui::localizedString("ve_quickclip_back_btn"));
    EXPECT_EQ(screen->clipBtn()->titleForState(ui::ControlStateNormal), ui::localizedString("ve_quickclip_clip_btn"));
    EXPECT_EQ(screen->exportBtn()->titleForState(ui::ControlStateNormal), ui::localizedString("ve_quickclip_export_btn"));
    EXPECT_NE(ui::localizedString("ve_quickclip_back_btn"), "ve_quickclip_back_btn");
    for (const auto& b : {screen->playBtn(), screen->clipBtn()}) {
        EXPECT_EQ(b->layer()->cornerRadius(), 5);
        EXPECT_EQ(b->layer()->borderWidth(), 1);
        EXPECT_EQ(b->layer()->borderColor(), ui::Color(1, 1, 1, 0.3));
    }
    EXPECT_EQ(screen->backBtn()->layer()->borderWidth(), 0);
    EXPECT_FALSE(screen->exportBtn()->isEnabled());
    auto label = screen->currentMarkTimeLabel();
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_EQ(label->backgroundColor(), ui::Color(0, 0, 0, 0.4));
    EXPECT_EQ(label->layer()->cornerRadius(), 5);
    EXPECT_TRUE(label->layer()->masksToBounds());
    EXPECT_EQ(screen->playbackView()->playbackDelegate(), screen);
    // The thumbnails reach the section.
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] {
        // The pointer is checked first, as there may be no thumbnails yet. 100 over 60 s means
        // about one for each 0.6 s or closer.
        auto t = tl.getThumbnails(screen->startupResourceUUID(), 0, 60);
        return t && t->size() >= 100;
    }, fnd::testing::scaledBound(10.0)));
    // Puts a clip with its cell and mark into the picture that is written below.
    cut(20);
    settle();
    layout();
    // The type's number in the name keeps the pictures of the three runs from overwriting each
    // other.
    writeScreenshot(fnd::format("quick-clip-%d", int(type)));
}

INSTANTIATE_TEST_SUITE_P(Types, QuickClipScreenTypes,
                         ::testing::Values(ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad));

}  // namespace clipsingletest
