// The export step: the output path, the poll on the manual clock with
// progress only on changes of 0.01 or more and only on the main queue, the
// three results, cancelling, and the exports that fail before writing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmComposition/VEMovieExportState.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"

namespace veexportstatetests {

using Status = av::AssetExportSessionStatus;

// An export session whose status and progress the test sets.
class FakeSession final : public av::AssetExportSession {
public:
    void setVideoComposition(std::shared_ptr<const av::MutableVideoComposition> c) override { videoComposition = c; }
    void setAudioMix(std::shared_ptr<const av::AudioMix> m) override { audioMix = m; }
    void setOutputURL(const std::string& path) override { outputPath = path; }
    void setOutputFileType(const std::string& type) override { fileType = type; }
    void setShouldOptimizeForNetworkUse(bool on) override { optimized = on; }
    // Keeps the completion, marks the session as exporting and then signals started. The signal
    // comes last, so a test that has waited on started can read the plain fields set before it.
    void exportAsynchronously(std::function<void()> completion) override {
        {
            std::lock_guard lock(mutex_);
            completion_ = std::move(completion);
        }
        // Noted at this moment, as the fake itself writes no file: true would mean the exporter
        // had left an older one at the path.
        outputExistedAtStart = std::filesystem::exists(outputPath);
        status_ = Status::Exporting;
        started.signal();
    }
    Status status() const override { return status_; }
    float progress() const override { return progress_; }
    fnd::Error error() const override { return {}; }
    void cancelExport() override {
        ++cancels;
        finish(Status::Cancelled);
    }
    void setProgress(float p) { progress_ = p; }
    // Ends it, the completion on a thread of its own as the real one does.
    void finish(Status status) {
        std::function<void()> completion;
        {
            std::lock_guard lock(mutex_);
            // Taking the completion out under the lock leaves an empty one behind, so it runs at
            // most once even if a test's finish() and a cancelExport() meet. It is started outside
            // the lock.
            completion.swap(completion_);
        }
        // Set before the completion's thread starts, so the completion sees the final status.
        status_ = status;
        if (completion) std::thread(std::move(completion)).detach();
    }

    std::shared_ptr<const av::MutableVideoComposition> videoComposition;
    std::shared_ptr<const av::AudioMix> audioMix;
    std::string outputPath, fileType;
    bool optimized = false, outputExistedAtStart = false;
    std::atomic<int> cancels{0};
    dispatch::Semaphore started;

private:
    std::mutex mutex_;
    std::function<void()> completion_;
    // Atomic, because the test sets status and progress while the export's poll reads them from
    // another thread.
    std::atomic<Status> status_{Status::Waiting};
    std::atomic<float> progress_{0};
};

// The context, the managers and the observers of one test.
struct Project {
    // Wires managers, compositor and messengers into a new context. The member initialisers below
    // run before this body, so the members are ready although they are declared later. With
    // fakeSession false no session factory is set, and the context uses its own.
    explicit Project(bool fakeSession) {
        context = VEMovieContext::make();
        context->setVideoCompositorFactory(vemovietest::plainCompositor());
        context->setVideoManager(video);
        context->setTextManager(text);
        context->setPIPManager(pip);
        context->setMusicManager(music);
        context->setComposing(composing);
        context->setExporting(messenger);
        messenger->addObserver(observer);
        if (fakeSession) {
            // The lambda reaches the struct through this, so the Project must stay where it is
            // while the context lives. It hands out the one fake session and notes what was asked
            // for; an exportedAsset that stays null is the sign that no session was requested.
            context->setExportSessionFactory([this](std::shared_ptr<const av::MutableComposition> asset,
                                                    const std::string& preset) {
                exportedAsset = asset;
                presetAsked = preset;
                return session;
            });
        }
    }
    // Lets go of the context while the session, the observers and the managers it was given still
    // exist.
    ~Project() { context.reset(); }

    std::shared_ptr<VEVideoManager> video = std::make_shared<VEVideoManager>();
    std::shared_ptr<VEFilmSegmentManager> text = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> pip = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> music = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<vemovietest::ComposingObserver> composing = std::make_shared<vemovietest::ComposingObserver>();
    std::shared_ptr<VEExportMessenger> messenger = std::make_shared<VEExportMessenger>();
    std::shared_ptr<vemovietest::ExportObserver> observer =
        std::make_shared<vemovietest::ExportObserver>(std::this_thread::get_id());
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<const av::MutableComposition> exportedAsset;
    std::string presetAsked;
    std::shared_ptr<VEMovieContext> context;
};

class ExportStateTest : public fnd::testing::AppTest {
protected:
    static void SetUpTestSuite() { vemovietest::clips(); }

    // Lets the poll run one pass: it sleeps 0.1 s on the manual clock.
    void passOnce() {
        // The poll has to be asleep before the clock moves: an advance made earlier would be
        // missed, and the poll would then sleep another 0.1 s. The second wait means the pass is
        // over; the pump then delivers progress it left on the main queue.
        waitForPollToSleep();
        advance(VEMovieExportState::kPollSeconds);
        waitForPollToSleep();
        fnd::testing::pumpMain();
    }
    void waitForPollToSleep() {
        // A poll that fell asleep at the present clock reading is due exactly 0.1 s later, so it
        // counts as a waiter up to this deadline. The manual clock does not move by itself, so the
        // deadline stays right while the main queue is pumped.
        const fnd::Micros deadline = clock().now() + fnd::secondsToMicros(VEMovieExportState::kPollSeconds);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return clock().waiterCountUntil(deadline) > 0; }, 10));
    }
};

TEST_F(ExportStateTest, ProgressOnChangesOfAHundredthOnTheMainQueueThenTheFileOfABlankedName) {
    Project p(true);
    p.video->addSegments({vemovietest::section(vemovietest::clips().grey, 0, 1)});
    const std::string path = fnd::container::tmpPath() + "/my_first_film.mov";
    std::ofstream(path) << "an older film";
    // The last reported value carries over from earlier exports of the process.
    const float base = VEMovieExportState::lastReportedProgress();
    // Picks the direction with more room, so the values stay within 0 and 1: from 0 the last step
    // goes up to 0.03, from 0.9 it goes down to 0.87.
    const float dir = base > 0.5f ? -1.0f : 1.0f;
    p.session->setProgress(base);
    p.context->exportWithName("my first film", av::AVAssetExportPreset1280x720);
    ASSERT_TRUE(p.session->started.wait(10));
    EXPECT_EQ(p.session->outputPath, path);
    EXPECT_FALSE(p.session->outputExistedAtStart) << "an older file is removed first";
    EXPECT_EQ(p.session->fileType, av::AVFileTypeQuickTimeMovie);
    EXPECT_TRUE(p.session->optimized);
    EXPECT_EQ(p.presetAsked, av::AVAssetExportPreset1280x720);
    ASSERT_TRUE(p.session->videoComposition);
    EXPECT_EQ(p.session->videoComposition->frameDuration(), av::Time::make(1, 30));
    // The section's 320×180 is smaller than the preset's 1280×720 and frames are not enlarged, so
    // the scale stays 1.
    EXPECT_EQ(p.session->videoComposition->renderScale(), 1.0);
    EXPECT_EQ(p.session->videoComposition->renderSize(), (av::Size{320, 180}));
    EXPECT_EQ(p.session->videoComposition->instructions().size(), 1u);
    EXPECT_FALSE(p.session->audioMix) << "no music: no mix";

    // Both steps are measured from the last report, which is still base, and not from the pass
    // before.
    for (float step : {0.004f, 0.009f}) {
        p.session->setProgress(base + dir * step);
        passOnce();
    }
    EXPECT_TRUE(p.observer->progresses.empty()) << "less than 0.01 from the last report";
    // 0.012 is reported and becomes the new reference. The next value, 0.02, is only 0.008 beyond
    // it and stays silent; 0.03 is 0.018 beyond it and is reported, which makes two.
    p.session->setProgress(base + dir * 0.012f);
    passOnce();
    ASSERT_EQ(p.observer->progresses.size(), 1u);
    EXPECT_FLOAT_EQ(p.observer->progresses[0], base + dir * 0.012f);
    p.session->setProgress(base + dir * 0.02f);
    passOnce();
    EXPECT_EQ(p.observer->progresses.size(), 1u);
    p.session->setProgress(base + dir * 0.03f);
    passOnce();
    EXPECT_EQ(p.observer->progresses.size(), 2u);
    EXPECT_EQ(p.observer->progressOffMain, 0);
    EXPECT_FLOAT_EQ(VEMovieExportState::lastReportedProgress(), base + dir * 0.03f);

    p.session->finish(Status::Completed);
    advance(VEMovieExportState::kPollSeconds);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !p.context->activeState(); }, 10));
    ASSERT_EQ(p.observer->resultCount(), 1u) << "the result comes before the chain ends";
    // 3 is the value of Status::Completed. The path follows from the session's status alone: the
    // fake wrote no file there.
    EXPECT_EQ(p.observer->results[0], (std::pair<std::int32_t, std::string>{3, path}));
    EXPECT_EQ(p.observer->willExportCount, 1);
    EXPECT_FALSE(p.context->composition) << "cleaned up";
    EXPECT_TRUE(p.composing->items.empty());
}

// Each end gets a fresh Project, so one result is expected each time. Its number is the session's
// status and its path is empty; a cancel that began in the session gives the observer the same 5
// as one asked of the context.
TEST_F(ExportStateTest, FailedAndCancelledBySessionReportNoFile) {
    for (Status end : {Status::Failed, Status::Cancelled}) {
        Project p(true);
        p.video->addSegments({vemovietest::section(vemovietest::clips().grey, 0, 1)});
        p.context->exportWithName("film", av::AVAssetExportPresetMediumQuality);
        ASSERT_TRUE(p.session->started.wait(10));
        waitForPollToSleep();
        p.session->finish(end);
        advance(VEMovieExportState::kPollSeconds);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !p.context->activeState(); }, 10));
        ASSERT_EQ(p.observer->resultCount(), 1u);
        EXPECT_EQ(p.observer->results[0], (std::pair<std::int32_t, std::string>{static_cast<std::int32_t>(end), ""}));
    }
}

// Cancels while the poll is asleep. As soon as cancelExport() returns, without a pump, the session
// has been cancelled once, the active state is gone and the observer has its result.
TEST_F(ExportStateTest, ACancelStopsTheSessionAndNoProgressFollows) {
    Project p(true);
    p.video->addSegments({vemovietest::section(vemovietest::clips().grey, 0, 1)});
    const float base = VEMovieExportState::lastReportedProgress();
    p.session->setProgress(base);
    p.context->exportWithName("cancelled", av::AVAssetExportPresetMediumQuality);
    ASSERT_TRUE(p.session->started.wait(10));
    waitForPollToSleep();
    // A change the next pass would report.
    p.session->setProgress(base > 0.5f ? base - 0.2f : base + 0.2f);
    p.context->cancelExport();  // wakes the poll: no clock advance needed
    EXPECT_EQ(p.session->cancels.load(), 1);
    EXPECT_FALSE(p.context->activeState());
    ASSERT_EQ(p.observer->resultCount(), 1u) << "told before the cancel returns";
    EXPECT_EQ(p.observer->results[0], (std::pair<std::int32_t, std::string>{5, ""}));
    fnd::testing::pumpMain();
    EXPECT_TRUE(p.observer->progresses.empty());
    EXPECT_TRUE(p.composing->items.empty());
}

// Both projects fail before a session exists, so started is never signalled and the test waits for
// the result instead. In the hole case the first file is missing and the valid section starts at 1
// s, which leaves the first second of the film empty.
TEST_F(ExportStateTest, ProjectsThatCannotBeWrittenReportFailedWithoutAFile) {
    // No sections at all; a section that cannot be opened leaves a hole.
    for (bool hole : {false, true}) {
        SCOPED_TRACE(hole ? "hole" : "no sections");
        Project p(true);
        if (hole)
            p.video->addSegments({vemovietest::section(fnd::container::tmpPath() + "/gone.mov", 0, 1),
                                  vemovietest::section(vemovietest::clips().grey, 1, 1)});
        p.context->exportWithName("nothing", av::AVAssetExportPresetMediumQuality);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return p.observer->resultCount() == 1; }, 10));
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !p.context->activeState(); }, 10));
        fnd::testing::pumpMain();
        // 4 is the value of Status::Failed. The start of the export is announced all the same, as
        // the count below shows.
        EXPECT_EQ(p.observer->results[0], (std::pair<std::int32_t, std::string>{4, ""}));
        EXPECT_EQ(p.observer->willExportCount, 1);
        EXPECT_FALSE(p.exportedAsset) << "no session is made";
        EXPECT_FALSE(std::filesystem::exists(fnd::container::tmpPath() + "/nothing.mov"));
        EXPECT_TRUE(p.composing->items.empty());
        const std::string log = ZYRLogCenter::defaultCenter()->logContent();
        EXPECT_NE(log.find("empty time range:"), std::string::npos);
        if (hole) {
            EXPECT_NE(log.find("videoOfAsset == nil"), std::string::npos);
        }
    }
}

// The render size keeps the film's coordinates; the scale brings its frames
// to the size the preset encodes, never larger.
TEST_F(ExportStateTest, TheFramesAreComposedAtThePresetsSize) {
    struct Case {
        const char* preset;
        av::Size renderSize;
        double scale;
    };
    // The scale is the smaller of the two side ratios, at most 1: 1920×1080 into 1280×720 gives
    // 2/3, and 320×180 stays at 1 instead of 4. Upright 1080×1920 is limited by its height:
    // 720/1920 gives a width of 405, made even as 404, so 404/1080. An unknown preset and an empty
    // size both give 1.
    const Case cases[] = {
        {av::AVAssetExportPreset1280x720, {1920, 1080}, 2.0 / 3},
        {av::AVAssetExportPreset1280x720, {1280, 720}, 1},
        {av::AVAssetExportPreset1280x720, {320, 180}, 1},
        {av::AVAssetExportPreset1280x720, {3840, 2160}, 1.0 / 3},
        {av::AVAssetExportPreset1280x720, {1080, 1920}, 404.0 / 1080},  // 404×720 fits, even
        {av::AVAssetExportPresetMediumQuality, {1920, 1080}, 2.0 / 3},
        {av::AVAssetExportPreset1920x1080, {1920, 1080}, 1},
        {av::AVAssetExportPreset1920x1080, {3840, 2160}, 0.5},
        {"no such preset", {1920, 1080}, 1},
        {av::AVAssetExportPreset1280x720, {0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VEMovieExportState::renderScaleForPreset(c.preset, c.renderSize), c.scale, 1e-9)
            << c.preset << " " << c.renderSize.width << "x" << c.renderSize.height;

    // Takes one case of the table through a whole export: the composition keeps the size 1920×1080
    // and carries the scale 2/3 beside it.
    Project p(true);
    auto wide = vemovietest::section(vemovietest::clips().grey, 0, 1);
    wide->setRenderSize({1920, 1080});
    p.video->addSegments({wide});
    p.context->exportWithName("wide", av::AVAssetExportPreset1280x720);
    ASSERT_TRUE(p.session->started.wait(10));
    ASSERT_TRUE(p.session->videoComposition);
    EXPECT_EQ(p.session->videoComposition->renderSize(), (av::Size{1920, 1080}));
    EXPECT_NEAR(p.session->videoComposition->renderScale(), 2.0 / 3, 1e-9);
    // Ends the export and waits for the chain, so no poll is left running when the Project is
    // destroyed.
    p.session->finish(Status::Completed);
    advance(VEMovieExportState::kPollSeconds);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !p.context->activeState(); }, 10));
}

// Each blank becomes one underscore and ".mov" is added; a name without blanks is kept as it is.
TEST_F(ExportStateTest, NameAndPath) {
    EXPECT_EQ(VEMovieExportState::outputPathForName("my first film"),
              fnd::container::tmpPath() + "/my_first_film.mov");
    EXPECT_EQ(VEMovieExportState::outputPathForName("x"), fnd::container::tmpPath() + "/x.mov");
}

// The real session behind the chain, on the steady clock.
class ExportChainTest : public fnd::testing::RealTimeAppTest {
protected:
    static void SetUpTestSuite() { vemovietest::clips(); }
};

// Uses the session the context makes itself, in real time: no clock is advanced, and the waits
// pump the main queue until the condition holds or the limit runs out. The first limit is long
// because the film is really encoded.
TEST_F(ExportChainTest, TwoSectionsAndMusicBecomeAFilmReplacingAnOlderOne) {
    Project p(false);
    p.video->addSegments({vemovietest::section(vemovietest::clips().sound, 0, 1),
                          vemovietest::section(vemovietest::clips().grey, 1, 1)});
    p.music->addSegments({vemovietest::music(vemovietest::clips().tone, 0, 2.5, 0.8)});
    const std::string path = fnd::container::tmpPath() + "/my_first_film.mov";
    std::ofstream(path) << "an older film";
    p.context->exportWithName("my first film", av::AVAssetExportPresetMediumQuality);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return p.observer->resultCount() == 1; }, 60));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !p.context->activeState(); }, 10));
    fnd::testing::pumpMain();
    ASSERT_EQ(p.observer->results[0], (std::pair<std::int32_t, std::string>{3, path}));
    EXPECT_EQ(p.observer->progressOffMain, 0);
    // Reports in a rising run lie at least 0.01 apart, so between 0 and 1 there is room for 101:
    // the first value and 100 steps.
    EXPECT_LE(p.observer->progresses.size(), 101u);
    EXPECT_TRUE(std::is_sorted(p.observer->progresses.begin(), p.observer->progresses.end()));
    const auto film = av::Asset::open(path);
    ASSERT_TRUE(film) << "the older file was replaced by a film";
    const auto videoTracks = film->tracksWithMediaType(av::MediaType::Video);
    ASSERT_EQ(videoTracks.size(), 1u);
    EXPECT_EQ(videoTracks[0].naturalSize, (av::Size{320, 180}));
    // The sections last 1 + 1 = 2 s and the music 2.5 s, so the picture track is prolonged past
    // its last section. The tolerance of 0.05 s is a little more than one frame of 1/30 s.
    EXPECT_NEAR(videoTracks[0].timeRange.duration.seconds(), 2.5, 0.05) << "to the music's end";
    EXPECT_EQ(film->tracksWithMediaType(av::MediaType::Audio).size(), 1u);
}

}  // namespace veexportstatetests
