/*
 * Runs whole exports from generated clips to a file on disk and checks the outcome: status, error,
 * progress, the files left behind and the decoded movie. The fixture makes one folder for the
 * clips and one for the output, and its session() joins composition, compositor, preset and
 * target. exportAndWait turns the asynchronous export into a blocking call, so each test can
 * inspect the folder and the session once the completion has come. Since the output folder holds
 * nothing else, listing it also reveals leftover temporaries.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "av/AssetExportSession.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/ExportFixtures.h"

namespace exportsessiontest {

// Runs the export and waits for its one completion; answers the completions seen.
int exportAndWait(const std::shared_ptr<av::AssetExportSession>& session, std::thread::id* completionThread = nullptr) {
    std::mutex mutex;
    std::condition_variable done;
    int completions = 0;
    session->exportAsynchronously([&] {
        // Count, thread id and notification all happen under the lock. The waiter cannot return,
        // and so destroy these locals, before notify_all is done.
        std::lock_guard<std::mutex> lock(mutex);
        if (completionThread) *completionThread = std::this_thread::get_id();
        ++completions;
        done.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also covers a completion that arrives before the wait starts.
    done.wait_for(lock, std::chrono::seconds(fnd::testing::scaledBound(60)), [&] { return completions > 0; });
    return completions;
}

// Names come in directory order, unsorted. A folder that cannot be opened gives an empty list,
// just like an empty one.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace exportsessiontest

class ExportSessionTest : public fnd::testing::RealTimeAppTest {
protected:
    // The base class sets up first, as the paths below are built on the container's temporary
    // folder.
    void SetUp() override {
        RealTimeAppTest::SetUp();
        clipsFolder_ = fnd::files::join(fnd::container::tmpPath(), "clips");
        outFolder_ = fnd::files::join(fnd::container::tmpPath(), "out");
        ::mkdir(clipsFolder_.c_str(), 0755);
        ::mkdir(outFolder_.c_str(), 0755);
    }

    std::shared_ptr<av::AssetExportSession> session(const avexport::TwoClips& clips,
                                                    std::shared_ptr<avexport::GreyCompositor> compositor,
                                                    const std::string& name, av::Size size = {avexport::kWidth, avexport::kHeight},
                                                    const char* preset = av::AVAssetExportPreset1280x720) {
        auto s = av::AssetExportSession::make(clips.composition, preset);
        if (!s) return s;
        // Without a compositor no video composition is set, and `size` has no effect.
        if (compositor) s->setVideoComposition(clips.videoComposition(std::move(compositor), size));
        // A name starting with a slash is passed on as a bare path, which lets a test aim outside
        // the output folder; others become file URLs inside it.
        s->setOutputURL(name.front() == '/' ? name : "file://" + fnd::files::join(outFolder_, name));
        s->setOutputFileType(av::AVFileTypeQuickTimeMovie);
        // Asks for the index ahead of the media data, which the box order check in the first test
        // relies on.
        s->setShouldOptimizeForNetworkUse(true);
        return s;
    }

    std::string clipsFolder_, outFolder_;
};

// Exports 30 dark and 15 bright frames three ways. The composed cases use the last-in-first-out
// compositor, so frames may finish out of order and must still be stored in order, with progress
// that never falls.
TEST_F(ExportSessionTest, WritesTheComposedFilmWithAndWithoutSound) {
    using namespace exportsessiontest;
    struct Case {
        const char* name;
        bool withTone, composed;
        const char* file;
    };
    const Case cases[] = {
        {"composed, without sound", false, true, "film.mov"},
        {"composed, with sound, an .mp4 name", true, true, "film.mp4"},
        {"the first track as it is", true, false, "plain.mov"},
    };
    // The cases write different names into the same folder, so the file count must grow by exactly
    // one each time.
    std::size_t written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool withTone = c.withTone;
        avexport::TwoClips clips;
        ASSERT_TRUE(clips.make(clipsFolder_, 30, 15, withTone));
        auto compositor = c.composed ? std::make_shared<avexport::GreyCompositor>(true) : nullptr;
        std::vector<float> progress;
        auto s = session(clips, compositor, c.file);
        ASSERT_TRUE(s);
        // Samples the progress at each request. The hook captures by reference, so the compositor
        // keeps no ownership of the session that uses it.
        if (compositor) compositor->onRequest = [&](int) { progress.push_back(s->progress()); };
        EXPECT_EQ(s->status(), av::AssetExportSessionStatus::Unknown);
        std::thread::id completionThread;
        ASSERT_EQ(exportAndWait(s, &completionThread), 1);
        // The completion must not run on the thread that started the export.
        EXPECT_NE(completionThread, std::this_thread::get_id());
        ASSERT_EQ(s->status(), av::AssetExportSessionStatus::Completed) << s->error().message;
        EXPECT_FLOAT_EQ(s->progress(), 1.0f);
        for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
        if (compositor) {
            // One request per frame: 30 + 15 = 45, with none skipped or repeated.
            ASSERT_EQ(progress.size(), 45u);
            EXPECT_GT(progress.back(), 0.5f);
        }

        const std::string path = fnd::files::join(outFolder_, c.file);
        EXPECT_EQ(filesIn(outFolder_).size(), ++written);  // no temporary left
        const auto boxes = avexport::topLevelBoxes(path);
        ASSERT_GE(boxes.size(), 3u);
        EXPECT_EQ(boxes[0], "ftyp");
        // If the index were absent, find would return the end and the comparison below would fail.
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        EXPECT_LT(moov, mdat);  // the index first
        const avexport::Decoded d = avexport::decodeMovie(path);
        ASSERT_TRUE(d.opened);
        EXPECT_EQ(d.width, avexport::kWidth);
        EXPECT_EQ(d.height, avexport::kHeight);
        ASSERT_EQ(d.frameTimes.size(), 45u);
        for (std::size_t i = 0; i < d.frameTimes.size(); ++i) {
            EXPECT_NEAR(d.frameTimes[i], double(i) / 30, 1e-3) << i;
            // Luma 40 in video range is about (40 - 16) * 255 / 219 = 28 in full range, which the
            // compositor copies as grey; encoding brings it back to about 28 * 219 / 255 + 16 =
            // 40. The margin of 4 allows for rounding and lossy coding.
            EXPECT_NEAR(d.centreLuma[i], i < 30 ? 40 : 200, 4) << i;  // the clips' grey, back in video range
        }
        EXPECT_NEAR(d.duration, 1.5, 0.05);
        EXPECT_EQ(d.hasAudio, withTone);
        if (withTone) {
            EXPECT_EQ(d.audioCodec, "aac");
            EXPECT_EQ(d.audioRate, 44100);
            EXPECT_EQ(d.audioChannels, 2);
            // The tone is written with a peak of 0.5; AAC is lossy, hence the wide margin.
            EXPECT_NEAR(d.audioPeak, 0.5, 0.1);
        }
    }
}

// Cancels from inside a request, on whichever thread the compositor is being called, and expects a
// single completion with the Cancelled status.
TEST_F(ExportSessionTest, ACancelMidwayStopsAtOnceAndLeavesNoFile) {
    using namespace exportsessiontest;
    avexport::TwoClips clips;
    ASSERT_TRUE(clips.make(clipsFolder_, 30, 30, true));
    auto compositor = std::make_shared<avexport::GreyCompositor>();
    auto s = session(clips, compositor, "cancelled.mov");
    compositor->onRequest = [&](int index) {
        // Index 20 is the 21st request and is already counted when the hook runs, so `started` may
        // reach 21 but not go beyond.
        if (index == 20) s->cancelExport();
    };
    ASSERT_EQ(exportAndWait(s), 1);
    EXPECT_EQ(s->status(), av::AssetExportSessionStatus::Cancelled);
    EXPECT_LE(compositor->started.load(), 21);  // nothing asked after the cancel
    EXPECT_GE(compositor->cancels.load(), 1);
    EXPECT_TRUE(filesIn(outFolder_).empty());
}

// Four exports that cannot succeed: no space, a compositor error, a folder that does not exist and
// a cancel before the start. Each must still complete exactly once and leave the output folder
// empty.
TEST_F(ExportSessionTest, FailuresLeaveNothing) {
    using namespace exportsessiontest;
    avexport::TwoClips clips;
    ASSERT_TRUE(clips.make(clipsFolder_, 15, 15, false));

    // On Linux each write to this device fails with ENOSPC, which gives a full disk without
    // filling one.
    auto full = session(clips, std::make_shared<avexport::GreyCompositor>(), "/dev/full");
    ASSERT_EQ(exportAndWait(full), 1);
    EXPECT_EQ(full->status(), av::AssetExportSessionStatus::Failed);
    EXPECT_EQ(full->error().message, "No space left on device");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    // Still a character device: the export neither deleted it nor put a regular file in its place.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // Looks for a temporary left beside the target, under a name containing the target's.
    for (const auto& name : filesIn("/dev")) EXPECT_EQ(name.find(".full"), std::string::npos) << name;

    auto broken = std::make_shared<avexport::GreyCompositor>();
    // The eleventh of 30 frames, so the error comes when part of the film has already been
    // through. The compositor's own message must reach the session.
    broken->failAt = 10;
    auto failing = session(clips, broken, "broken.mov");
    ASSERT_EQ(exportAndWait(failing), 1);
    EXPECT_EQ(failing->status(), av::AssetExportSessionStatus::Failed);
    EXPECT_EQ(failing->error().message, "the compositor broke");

    auto nowhere = session(clips, std::make_shared<avexport::GreyCompositor>(), "missing/folder.mov");
    ASSERT_EQ(exportAndWait(nowhere), 1);
    EXPECT_EQ(nowhere->status(), av::AssetExportSessionStatus::Failed);
    EXPECT_TRUE(filesIn(outFolder_).empty());

    auto early = session(clips, std::make_shared<avexport::GreyCompositor>(), "early.mov");
    // Cancelled before it starts, the export must still call its completion, or the wait would run
    // to its limit.
    early->cancelExport();
    ASSERT_EQ(exportAndWait(early), 1);
    EXPECT_EQ(early->status(), av::AssetExportSessionStatus::Cancelled);
    EXPECT_TRUE(filesIn(outFolder_).empty());
}

// Checks the size calculation by itself, then once through a real export.
TEST_F(ExportSessionTest, PresetsFitTheRenderSize) {
    EXPECT_EQ(av::AssetExportSession::make(nullptr, "AVAssetExportPresetPassthrough"), nullptr);
    av::ExportPresetSettings settings;
    EXPECT_FALSE(av::AssetExportSession::settingsForPreset("AVAssetExportPresetPassthrough", &settings));
    ASSERT_TRUE(av::AssetExportSession::settingsForPreset(av::AVAssetExportPreset1920x1080, &settings));
    EXPECT_EQ(settings.maxWidth, 1920);
    EXPECT_FALSE(settings.x264Preset.empty());
    struct Case {
        const char* preset;
        av::Size render, encoded;
    };
    // One factor scales both sides and never enlarges, and the expected sides are even. 1080×1920
    // limited to a height of 720 gives 405×720, hence 404; 4096×2160 limited to a width of 1920
    // gives 1012.5, hence 1012. An unknown preset gives 0×0.
    const Case cases[] = {
        {av::AVAssetExportPresetMediumQuality, {1920, 1080}, {1280, 720}},
        {av::AVAssetExportPresetMediumQuality, {320, 180}, {320, 180}},
        {av::AVAssetExportPresetMediumQuality, {1080, 1920}, {404, 720}},
        {av::AVAssetExportPreset1280x720, {1920, 1080}, {1280, 720}},
        {av::AVAssetExportPreset1920x1080, {1920, 1080}, {1920, 1080}},
        {av::AVAssetExportPreset1920x1080, {4096, 2160}, {1920, 1012}},
        {av::AVAssetExportPreset1920x1080, {321, 181}, {320, 180}},
        {"unknown", {1920, 1080}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(int(c.render.width)));
        EXPECT_EQ(av::AssetExportSession::outputSizeForPreset(c.preset, c.render), c.encoded);
    }

    // A real film at 1920×1080 through the medium preset comes out at 1280×720.
    avexport::TwoClips clips;
    ASSERT_TRUE(clips.make(clipsFolder_, 3, 3, false));
    // The small clips are scaled up to 1920×1080 by the compositor, then down by the preset.
    auto s = session(clips, std::make_shared<avexport::GreyCompositor>(), "medium.mov", {1920, 1080},
                     av::AVAssetExportPresetMediumQuality);
    ASSERT_EQ(exportsessiontest::exportAndWait(s), 1);
    ASSERT_EQ(s->status(), av::AssetExportSessionStatus::Completed) << s->error().message;
    const avexport::Decoded d = avexport::decodeMovie(fnd::files::join(outFolder_, "medium.mov"));
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, 720);
    // 3 + 3 frames: changing the size must not change the count.
    EXPECT_EQ(d.frameTimes.size(), 6u);
}
