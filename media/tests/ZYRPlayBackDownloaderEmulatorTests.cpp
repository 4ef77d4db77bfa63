// The media download session against the emulator's camera in process: the
// handshake and its time-out, a faulty link, a stalled and a corrupted
// file, a grid selection of two files and the camera's repeated
// announcement, on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>

#include "crypto/Md5.h"
#include "media/tests/MediaEmulatorFixture.h"
#include "photos/PhotoLibrary.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"

namespace downloaderemutest {

class DownloaderEmulatorTest : public mediaemu::MediaEmulatorTest {
protected:
    bool isRouting() const { return ZYRServiceManager::sharedInstance()->isDownload(); }
    std::size_t buttons() const { return device->requestCount(2, 5); }
    bool fileEnded() const {
        const auto s = fileState();
        return s == DownloadFileSessionStateSaved || s == DownloadFileSessionStateSaveFailed ||
               s == DownloadFileSessionStateFailed;
    }
    bool sessionEnded() const {
        const auto s = downloader->state();
        return s == PlayBackDownloaderStateFinished || s == PlayBackDownloaderStateFailed ||
               s == PlayBackDownloaderStateModeTimeout;
    }
    static std::vector<photos::Asset> albumAssets() {
        auto library = photos::Library::shared();
        auto album = library->albumNamed("ZYR Import");
        return album ? library->assetsInAlbum(album->id) : std::vector<photos::Asset>{};
    }
    // The answers the emulator recorded, as (code, file).
    std::vector<std::pair<int, std::string>> answers() {
        std::vector<std::pair<int, std::string>> out;
        const fnd::Value pb = playbackState();
        for (const auto& a : pb["answers"].array())
            out.emplace_back(static_cast<int>(a["code"].toInt(-1)), a["file"].toString());
        return out;
    }
};

TEST_F(DownloaderEmulatorTest, HandshakeFileAndReturnToPlayback) {
    startCamera({{"ZYR_0001.JPG", 5500}});
    const auto file = cardFile(0);
    const fnd::Data bytes = cardBytes(0);
    ASSERT_EQ(crypto::md5(bytes.view()), file.md5);

    startDownloader(1);
    EXPECT_EQ(cameraModeWrites(), std::vector<int>{6});
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    // The camera takes half a second to report its download mode.
    runFor(0.4);
    EXPECT_EQ(control->camera().workMode(), emulator::EmulatorCamera::kWorkModePlayback);
    EXPECT_EQ(buttons(), 0u);
    EXPECT_FALSE(isRouting());
    ASSERT_TRUE(runUntil([&] { return isRouting(); }, 0.5));
    EXPECT_EQ(control->camera().workMode(), emulator::EmulatorCamera::kWorkModeDownload);
    ASSERT_EQ(buttons(), 1u);
    for (const auto& r : device->requests())
        if (r.ext.cmdSet == 2 && r.ext.cmdID == 5) {
            EXPECT_EQ(r.body, fnd::Data{18});
        }
    EXPECT_EQ(sink->paused, 1);
    EXPECT_EQ(sink->cleared, 1);

    // The camera announces its file by itself; it comes whole.
    ASSERT_TRUE(runUntil([&] { return fileState() == DownloadFileSessionStateSaved; }, 5)) << fileState();
    EXPECT_EQ(downloader->currentDownloadFileSession()->fileMeta()->filePath(), file.cameraPath);
    const auto local = fnd::files::readAll(tmpFile("ZYR_0001.JPG"));
    ASSERT_TRUE(local);
    EXPECT_EQ(*local, bytes);
    EXPECT_EQ(crypto::md5(local->view()), file.md5);
    EXPECT_EQ(streamPauses, std::vector<bool>{true});

    // Asked for the next, the camera has none: 7 a second later.
    ASSERT_TRUE(runUntil([&] { return sessionEnded(); }, 3));
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFinished);
    EXPECT_EQ(downloader->hasDownloadCount(), 1);
    EXPECT_TRUE(delegateSaw(3));
    EXPECT_TRUE(delegateSaw(2));
    EXPECT_EQ(delegate->states.back(), 7u);
    EXPECT_EQ(cameraModeWrites(), (std::vector<int>{6, 2}));
    EXPECT_FALSE(isRouting());
    EXPECT_EQ(sink->resumed, 1);
    runFor(0.2);
    EXPECT_EQ(control->camera().workMode(), emulator::EmulatorCamera::kWorkModePlayback);
    EXPECT_EQ(streamPauses, (std::vector<bool>{true, false}));

    // What the camera heard: its file answered 0, then "none left" answered 0
    // (asked for again each second until the session ends), in order.
    const fnd::Value pb = playbackState();
    const auto& heard = pb["answers"].array();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0]["code"].toInt(-1), 0);
    EXPECT_EQ(heard[0]["file"].toString(), file.cameraPath);
    for (std::size_t i = 1; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i]["code"].toInt(-1), 0);
        EXPECT_EQ(heard[i]["file"].toString(), "");
        EXPECT_LT(heard[i - 1]["seq"].toInt(), heard[i]["seq"].toInt());
    }
    EXPECT_GE(pb["announcements"].toInt(), static_cast<std::int64_t>(heard.size()));
    EXPECT_EQ(pb["resendCount"].toInt(-1), 0);
    EXPECT_TRUE(pb["finished"].toBool());
    ASSERT_EQ(pb["downloaded"].array().size(), 1u);
    EXPECT_EQ(pb["downloaded"][std::size_t{0}].toString(), file.cameraPath);

    const auto assets = albumAssets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(fnd::files::readAll(assets[0].path), bytes);
}

TEST_F(DownloaderEmulatorTest, ACameraThatNeverReportsDownloadModeEndsInFour) {
    startCamera({{"ZYR_0001.JPG", 2000}});
    EXPECT_EQ(run("download-mode-delay never"), "emulator: the camera never reports download mode");
    startDownloader(1);
    runFor(9.9);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    runFor(0.2);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateModeTimeout);
    EXPECT_EQ(delegate->states, (std::vector<std::uint32_t>{1, 4}));
    // The camera's status push still says playback (the store's
    // "Camera_Mode" is 2): nothing to write back.
    EXPECT_EQ(cameraModeWrites(), std::vector<int>{6});
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_Camera_Mode)->numberValue().toInt(), 2);
    EXPECT_FALSE(isRouting());
    EXPECT_EQ(buttons(), 0u);
    EXPECT_EQ(control->camera().workMode(), emulator::EmulatorCamera::kWorkModePlayback);
    EXPECT_EQ(playbackState()["announcements"].toInt(-1), 0);
}

// Pieces lost, repeated or swapped: the transfer asks again from the piece
// it expects and the file comes whole all the same.
TEST_F(DownloaderEmulatorTest, AFaultyLinkIsMendedByResends) {
    struct Case {
        const char* command;
        std::uint32_t firstResend;  // the piece the transfer asks for first
    };
    for (const Case c : {Case{"dl-drop 5", 0}, Case{"dl-repeat 3", 1}, Case{"dl-reorder", 0}}) {
        SCOPED_TRACE(c.command);
        startCamera({{"ZYR_0001.JPG", 8000}});
        run(c.command);
        startDownloader(1);
        ASSERT_TRUE(runUntil([&] { return fileEnded(); }, 5)) << fileState();
        EXPECT_EQ(fileState(), DownloadFileSessionStateSaved);
        EXPECT_EQ(fnd::files::readAll(tmpFile("ZYR_0001.JPG")), cardBytes(0));
        const fnd::Value pb = playbackState();
        EXPECT_GE(pb["resendCount"].toInt(), 1);
        ASSERT_FALSE(pb["resends"].array().empty());
        EXPECT_EQ(pb["resends"][std::size_t{0}].toInt(-1), c.firstResend);
        ASSERT_TRUE(runUntil([&] { return sessionEnded(); }, 3));
        EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFinished);
        // The next case on a camera and card of its own.
        downloader.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(DownloaderEmulatorTest, AStalledFileTimesOutAndLeavesNoFile) {
    startCamera({{"ZYR_0001.JPG", 20000}});
    run("dl-rate 10");  // a piece every 0.1 s
    startDownloader(1);
    ASSERT_TRUE(runUntil([&] { return session() != nullptr; }, 2));
    const fnd::Micros started = fnd::Clock::monotonicNow();  // the watchdog beats from here
    const auto since = [&] { return fnd::microsToSeconds(fnd::Clock::monotonicNow() - started); };
    // Pieces for half a second, then none: 9.5 s without data at the watchdog's
    // tenth beat, 10.5 s at its eleventh.
    ASSERT_TRUE(runUntil([&] { return since() >= 0.5; }));
    run("dl-stall 12");
    const auto written = session()->downloadedFileSize();
    EXPECT_GE(written, 3000u);
    EXPECT_TRUE(fnd::files::exists(tmpFile("ZYR_0001.JPG")));
    ASSERT_TRUE(runUntil([&] { return since() >= 10.05; }));
    EXPECT_EQ(fileState(), DownloadFileSessionStateReceiving);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateReceiving);
    EXPECT_EQ(session()->downloadedFileSize(), written);
    ASSERT_TRUE(runUntil([&] { return since() >= 11.05; }));
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFailed);
    EXPECT_EQ(delegate->states.back(), 5u);
    EXPECT_FALSE(downloader->currentDownloadFileSession()) << "ending the session drops the transfer";
    EXPECT_FALSE(fnd::files::exists(tmpFile("ZYR_0001.JPG")));
    EXPECT_EQ(cameraModeWrites().back(), 2);
    EXPECT_FALSE(isRouting());
    EXPECT_TRUE(albumAssets().empty());
}

// The announced MD5 is checked when there is one; all zeros skips the check.
TEST_F(DownloaderEmulatorTest, TheAnnouncedMd5DecidesOverAChangedFile) {
    struct Case {
        bool zeroMd5;
        std::uint32_t fileEnd, sessionEnd;
    };
    for (const Case c : {Case{false, DownloadFileSessionStateFailed, PlayBackDownloaderStateFailed},
                         Case{true, DownloadFileSessionStateSaved, PlayBackDownloaderStateFinished}}) {
        SCOPED_TRACE(c.zeroMd5 ? "zero MD5" : "true MD5");
        startCamera({{"ZYR_0001.JPG", 4500}});
        run("dl-corrupt");
        if (c.zeroMd5) run("dl-zero-md5");
        startDownloader(1);
        std::shared_ptr<ZYRPlayBackDownloadFileSession> transfer;
        ASSERT_TRUE(runUntil([&] {
            if (session()) transfer = session();
            return transfer && transfer->state() >= DownloadFileSessionStateSaved;
        }, 5));
        EXPECT_EQ(transfer->state(), c.fileEnd);
        ASSERT_TRUE(runUntil([&] { return sessionEnded(); }, 3));
        EXPECT_EQ(downloader->state(), c.sessionEnd);
        EXPECT_FALSE(isRouting());
        const auto local = fnd::files::readAll(tmpFile("ZYR_0001.JPG"));
        const auto assets = albumAssets();
        if (c.zeroMd5) {
            ASSERT_TRUE(local);
            EXPECT_NE(*local, cardBytes(0)) << "saved with the changed byte";
            EXPECT_EQ(local->size(), cardBytes(0).size());
            EXPECT_EQ(assets.size(), 1u);
        } else {
            EXPECT_FALSE(local) << "no file is left of a mismatch";
            EXPECT_TRUE(assets.empty());
        }
        downloader.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(DownloaderEmulatorTest, TwoFilesOfAGridSelection) {
    startCamera({{"ZYR_0001.JPG", 4000}, {"ZYR_0002.MP4", 6000}, {"ZYR_0003.JPG", 3000}});
    word(1u << 27);     // the grid
    word(1u << 18);     // selecting
    word(1u << 29, 0);  // the first file of the page
    word(1u << 29, 1);  // and the second
    ASSERT_EQ(playback->selection(), (std::vector<std::size_t>{0, 1}));
    run("dl-rate 100");  // a piece every 10 ms: progress between the pieces
    startDownloader(2);
    std::vector<float> percents;
    std::vector<std::string> paths;
    ASSERT_TRUE(runUntil([&] {
        percents.push_back(downloader->downloadPercent());
        if (auto s = session(); s && (paths.empty() || paths.back() != s->fileMeta()->filePath()))
            paths.push_back(s->fileMeta()->filePath());
        return sessionEnded();
    }, 10));
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFinished);
    EXPECT_EQ(downloader->hasDownloadCount(), 2);
    EXPECT_EQ(paths, (std::vector<std::string>{cardFile(0).cameraPath, cardFile(1).cameraPath}));
    // Within each file the progress only rises: the first file's half, then the second's.
    const auto between = [&](float lo, float hi) {
        return std::any_of(percents.begin(), percents.end(), [&](float p) { return p > lo && p < hi; });
    };
    EXPECT_TRUE(between(0.0f, 0.5f));
    EXPECT_TRUE(between(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(percents.back(), 1.0f);
    EXPECT_FALSE(fnd::files::exists(videoFile("ZYR_0002.MP4"))) << "a saved video's local file goes";
    // The library may take the last file after the session reports its end: wait for it, not for the machine's speed.
    ASSERT_TRUE(runUntil([&] { return albumAssets().size() >= 2; }, 10)) << albumAssets().size();
    const auto assets = albumAssets();
    ASSERT_EQ(assets.size(), 2u);
    std::vector<fnd::Data> saved;
    for (const auto& a : assets) saved.push_back(*fnd::files::readAll(a.path));
    EXPECT_NE(std::find(saved.begin(), saved.end(), cardBytes(0)), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(), cardBytes(1)), saved.end());
    const fnd::Value pb = playbackState();
    EXPECT_EQ(pb["downloaded"].array().size(), 2u) << "the unselected file stays on the card";
    EXPECT_EQ(pb["answers"].array().size(), 3u);
    EXPECT_EQ(pb["resendCount"].toInt(-1), 0);
}

TEST_F(DownloaderEmulatorTest, AReannouncedFileInProgressIsAnsweredWithoutASecondTransfer) {
    startCamera({{"ZYR_0001.JPG", 5000}});
    run("dl-stall 3");  // accepted, but no pieces yet
    startDownloader(1);
    ASSERT_TRUE(runUntil([&] { return session() != nullptr; }, 2));
    const auto transfer = session();
    runFor(0.5);
    EXPECT_EQ(transfer->state(), DownloadFileSessionStateStarted);
    EXPECT_EQ(run("dl-reannounce"), "emulator: the current file announced again");
    runFor(0.1);
    const auto path = cardFile(0).cameraPath;
    EXPECT_EQ(answers(), (std::vector<std::pair<int, std::string>>{{0, path}, {0, path}}));
    EXPECT_EQ(session(), transfer);
    ASSERT_TRUE(runUntil([&] { return sessionEnded(); }, 6));
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFinished);
    EXPECT_EQ(transfer->state(), DownloadFileSessionStateSaved);
    EXPECT_EQ(fnd::files::readAll(tmpFile("ZYR_0001.JPG")), cardBytes(0));
    EXPECT_EQ(albumAssets().size(), 1u);
    const auto all = answers();
    ASSERT_GE(all.size(), 3u);
    for (std::size_t i = 2; i < all.size(); ++i) EXPECT_EQ(all[i], (std::pair<int, std::string>{0, ""}));
}

}  // namespace downloaderemutest
