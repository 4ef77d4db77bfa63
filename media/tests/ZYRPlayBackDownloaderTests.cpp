// The media download session against the test camera: the handshake and
// its time-out, the announcements, and whole sessions of one or two files.

#include <gtest/gtest.h>

#include <latch>
#include <utility>

#include <thread>

#include "fnd/NotificationCenter.h"
#include "media/ZYRPlayBackDownloadFileSession.h"
#include "media/ZYRPlaybackFileMetaManager.h"
#include "media/tests/MediaTestCamera.h"
#include "photos/PhotoLibrary.h"

namespace downloadertest {

using mediatest::fileBytes;
using mediatest::md5Of;

class DownloaderTest : public mediatest::MediaDownloadTest {
protected:
    // Sends a whole file after its announcement and waits until it is saved
    // (or its save failed): the downloader then asks for the next one.
    void serveFile(const std::string& path, const fnd::Data& bytes, std::size_t pieceSize = 1000) {
        const auto seq = camera->announce(path, bytes.size(), md5Of(bytes));
        ASSERT_EQ(camera->answerTo(seq), 0);
        camera->pieces(bytes, pieceSize);
        ASSERT_TRUE(waitFor([&] {
            const auto s = fileState();
            return s == DownloadFileSessionStateSaved || s == DownloadFileSessionStateSaveFailed;
        })) << "file state " << fileState();
        fnd::testing::pumpMain();
    }
    bool delegateSaw(std::uint32_t state) const {
        return std::find(delegate->states.begin(), delegate->states.end(), state) != delegate->states.end();
    }
};

TEST_F(DownloaderTest, HandshakeWritesDownloadModeAndRoutesOnceTheCameraConfirms) {
    start(1);
    EXPECT_EQ(camera->cameraModeWrites(), std::vector<int>{6});
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    EXPECT_EQ(delegate->states, std::vector<std::uint32_t>{1});

    camera->pushStatus(2);  // still in playback: nothing yet
    advance(5);
    EXPECT_TRUE(camera->requests(2, 5).empty());
    EXPECT_FALSE(ZYRServiceManager::sharedInstance()->isDownload());

    camera->pushStatus(6);
    auto buttons = camera->requests(2, 5);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].body, fnd::Data{18});
    EXPECT_TRUE(ZYRServiceManager::sharedInstance()->isDownload());
    EXPECT_EQ(sink->paused, 1);
    EXPECT_EQ(sink->cleared, 1);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    EXPECT_TRUE(camera->requests(0, 34).empty()) << "the camera announces the first file by itself";

    // Confirmed: the 10 s wait is cancelled, a second push changes nothing.
    camera->pushStatus(6);
    advance(6);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    EXPECT_EQ(camera->requests(2, 5).size(), 1u);
}

TEST_F(DownloaderTest, NoDownloadModeWithinTenSecondsEndsInFourAndCannotRestart) {
    start(1);
    advance(9.9);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    advance(0.2);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateModeTimeout);
    fnd::testing::pumpMain();
    EXPECT_EQ(delegate->states, (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(camera->cameraModeWrites(), (std::vector<int>{6, 2}));
    EXPECT_FALSE(ZYRServiceManager::sharedInstance()->isDownload());

    downloader->startDownloadSession();  // state 4: nothing
    EXPECT_EQ(camera->cameraModeWrites().size(), 2u);
    camera->pushStatus(6);
    EXPECT_TRUE(camera->requests(2, 5).empty());
    downloader->setState(0);
    downloader->startDownloadSession();
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
}

TEST_F(DownloaderTest, TheWaitTimerStillFiresAfterAnEarlyClose) {
    start(1);
    advance(3);
    downloader->endDownloadSession();  // the pilot closed the progress view
    downloader->setDelegate({});
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    advance(6.9);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
    advance(0.2);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateModeTimeout);
    EXPECT_EQ(delegate->states, std::vector<std::uint32_t>{1});
}

TEST_F(DownloaderTest, NoMoreFilesBeforeAnyFile) {
    struct Case {
        int need;
        std::uint32_t after;
    };
    for (const Case c : {Case{0, PlayBackDownloaderStateFinished}, Case{1, PlayBackDownloaderStateWaitingMode}}) {
        SCOPED_TRACE(c.need);
        startConfirmed(c.need);
        const auto seq = camera->announce("", 0);
        EXPECT_EQ(camera->answerTo(seq), 0);
        advance(0.9);
        EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
        advance(0.2);
        EXPECT_EQ(downloader->state(), c.after);
        advance(5);
        EXPECT_EQ(downloader->state(), c.after);
        downloader->endDownloadSession();
        downloader.reset();
        fnd::testing::pumpMain();
        camera->clear();
    }
}

TEST_F(DownloaderTest, RefusedPathsAreSkippedAndLeaveNoFile) {
    startConfirmed(1);
    const auto before = fnd::files::list(fnd::container::tmpPath());
    const std::string tooLong(256, 'a');
    const std::vector<std::string> refused = {"", "/DCIM/100MEDIA/", "/DCIM/.", "/DCIM/..", "/DCIM/" + tooLong + ".JPG",
                                              std::string("/DCIM/ZYR\x01_0001.JPG"), "/DCIM/ZYR\x7f.MOV",
                                              std::string("/DCIM/a\nb.JPG")};
    for (const auto& path : refused) {
        SCOPED_TRACE(fnd::printable(path));
        const auto seq = camera->announce(path, 100);
        EXPECT_EQ(camera->answerTo(seq), 34);
        EXPECT_EQ(downloader->state(), PlayBackDownloaderStateWaitingMode);
        EXPECT_FALSE(downloader->currentDownloadFileSession());
    }
    EXPECT_EQ(fnd::files::list(fnd::container::tmpPath()), before);
    // A path that climbs is reduced to its last component, inside the folder.
    const auto seq = camera->announce("/DCIM/../../../evil.JPG", 100);
    EXPECT_EQ(camera->answerTo(seq), 0);
    auto session = downloader->currentDownloadFileSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->downloadFilePath(), tmpFile("evil.JPG"));
}

TEST_F(DownloaderTest, AnnouncementsWhileAFileIsInProgress) {
    startConfirmed(2);
    const fnd::Data bytes = fileBytes(3000);
    const auto first = camera->announce("/DCIM/ZYR_0001.JPG", bytes.size());
    ASSERT_EQ(camera->answerTo(first), 0);
    auto session = downloader->currentDownloadFileSession();
    // Started, no data yet: the same file again and another file are both
    // answered 0, and no second transfer starts.
    EXPECT_EQ(camera->answerTo(camera->announce("/DCIM/ZYR_0001.JPG", bytes.size())), 0);
    EXPECT_EQ(camera->answerTo(camera->announce("/DCIM/ZYR_0002.JPG", 10)), 0);
    EXPECT_EQ(downloader->currentDownloadFileSession(), session);
    // Receiving: no answer at all.
    camera->piece(0, bytes.subdata(0, 1000));
    ASSERT_TRUE(waitFor([&] { return downloader->state() == PlayBackDownloaderStateReceiving; }));
    const auto during = camera->announce("/DCIM/ZYR_0002.JPG", 10);
    EXPECT_EQ(camera->answerTo(during), -1);
    EXPECT_EQ(downloader->currentDownloadFileSession(), session);
}

TEST_F(DownloaderTest, APhotoSessionFromAnnouncementToCompletion) {
    startConfirmed(1);
    const fnd::Data bytes = fileBytes(5500, 3);
    serveFile("/DCIM/100MEDIA/ZYR_0001.JPG", bytes);
    EXPECT_EQ(fileState(), DownloadFileSessionStateSaved);
    EXPECT_EQ(downloader->hasDownloadCount(), 1);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateAskingNext);
    // The next-file request goes out at once and then every second.
    auto asks = camera->requests(0, 34);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].body, fnd::Data{1});
    EXPECT_EQ(asks[0].ext.receiverType(), 1);
    advance(1.0);
    EXPECT_EQ(camera->requests(0, 34).size(), 2u);

    EXPECT_EQ(camera->answerTo(camera->announce("", 0)), 0);
    advance(1.1);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFinished);
    fnd::testing::pumpMain();
    EXPECT_EQ(delegate->states.front(), 1u);
    EXPECT_TRUE(delegateSaw(3));
    EXPECT_TRUE(delegateSaw(2));
    EXPECT_EQ(delegate->states.back(), 7u);
    // Ended: camera back to playback, routing off, no more requests.
    EXPECT_EQ(camera->cameraModeWrites().back(), 2);
    EXPECT_FALSE(ZYRServiceManager::sharedInstance()->isDownload());
    EXPECT_EQ(sink->resumed, 1);
    const auto asked = camera->requests(0, 34).size();
    advance(3);
    EXPECT_EQ(camera->requests(0, 34).size(), asked);

    // In the import album, recorded in the store; the photo's file stays.
    auto library = photos::Library::shared();
    auto album = library->albumNamed("ZYR Import");
    ASSERT_TRUE(album);
    auto assets = library->assetsInAlbum(album->id);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(fnd::files::readAll(assets[0].path), bytes);
    EXPECT_TRUE(ZYRPlaybackFileMetaManager::defaultManager()->isFileExist(
        ZYRPlayBackFileMetaData("/DCIM/100MEDIA/ZYR_0001.JPG", bytes.size())));
    EXPECT_TRUE(fnd::files::exists(tmpFile("ZYR_0001.JPG")));
}

TEST_F(DownloaderTest, TwoFilesCountAndReportProgress) {
    startConfirmed(2);
    const fnd::Data first = fileBytes(4000, 1), second = fileBytes(4000, 2);
    serveFile("/DCIM/ZYR_0001.MOV", first);
    EXPECT_FLOAT_EQ(downloader->downloadPercent(), 1.0f);  // the finished file is still current: clamped
    const auto seq = camera->announce("/DCIM/ZYR_0002.JPG", second.size(), md5Of(second));
    EXPECT_EQ(camera->answerTo(seq), 0);
    EXPECT_FLOAT_EQ(downloader->downloadPercent(), 0.5f);
    camera->pieces(second.subdata(0, 2000), 1000);
    ASSERT_TRUE(waitFor([&] { return downloader->currentDownloadFileSession()->downloadedFileSize() == 2000; }));
    EXPECT_FLOAT_EQ(downloader->downloadPercent(), 0.75f);
    camera->pieces(second, 1000, 2);
    ASSERT_TRUE(waitSaved());
    camera->announce("", 0);
    advance(1.1);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFinished);
    EXPECT_EQ(downloader->hasDownloadCount(), 2);
    // The video went to "video" while it came and is gone once saved.
    EXPECT_FALSE(fnd::files::exists(videoFile("ZYR_0001.MOV")));
    EXPECT_EQ(photos::Library::shared()->allAssets().size(), 2u);
}

TEST_F(DownloaderTest, ASaveFailureEndsTheSessionInFiveAfterTheOtherFiles) {
    startConfirmed(2);
    auto library = photos::Library::shared();
    library->setCapacity(0);  // the phone is full: the library writes nothing
    const fnd::Data first = fileBytes(2000, 5), second = fileBytes(2000, 6);
    serveFile("/DCIM/ZYR_0001.JPG", first);
    EXPECT_EQ(fileState(), DownloadFileSessionStateSaveFailed);
    // The report comes through the main queue once the library has answered.
    ASSERT_TRUE(waitFor([&] { return downloader->saveFailedCount() == 1; }));
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateAskingNext) << "the session goes on";
    library->setCapacity(std::nullopt);
    serveFile("/DCIM/ZYR_0002.JPG", second);
    EXPECT_EQ(fileState(), DownloadFileSessionStateSaved);
    camera->announce("", 0);
    advance(1.1);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFailed);
    EXPECT_EQ(library->allAssets().size(), 1u);
}

TEST_F(DownloaderTest, TheLastSaveEndsTheSessionWhenTheCameraHasSaidItIsDone) {
    // The camera says "no more" while the only file is still arriving is
    // impossible (it gets no answer in state 3); here it says so between the
    // last data and the end of the save, which then ends the session.
    startConfirmed(1);
    const fnd::Data bytes = fileBytes(1500, 7);
    const auto seq = camera->announce("/DCIM/ZYR_0003.MOV", bytes.size());
    ASSERT_EQ(camera->answerTo(seq), 0);
    // The library is busy: the save waits while the camera finishes.
    // Opened once, at the latest when the test ends, so the queue never stays blocked.
    struct Gate {
        std::latch latch{1};
        bool opened = false;
        void open() {
            if (!std::exchange(opened, true)) latch.count_down();
        }
        ~Gate() { open(); }
    } gate;
    photos::Library::shared()->queue()->async([&gate] { gate.latch.wait(); });
    camera->pieces(bytes, 1000);
    ASSERT_TRUE(waitFor([&] { return fileState() == DownloadFileSessionStateDownloaded; }));
    fnd::testing::pumpMain();
    camera->announce("", 0);
    advance(1.1);
    EXPECT_NE(downloader->state(), PlayBackDownloaderStateFinished) << "not before the save has reported";
    gate.open();
    ASSERT_TRUE(waitSaved());
    advance(1.1);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFinished);
}

TEST_F(DownloaderTest, ClosingOrABrokenLinkMidFileLeavesNoPartialFile) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken link" : "closed view");
        startConfirmed(1);
        const fnd::Data bytes = fileBytes(4000, 8);
        camera->announce("/DCIM/ZYR_0009.MOV", bytes.size());
        camera->pieces(bytes.subdata(0, 2000), 1000);
        ASSERT_TRUE(waitFor([&] { return downloader->currentDownloadFileSession()->downloadedFileSize() == 2000; }));
        EXPECT_TRUE(fnd::files::exists(videoFile("ZYR_0009.MOV")));
        if (broken) {
            // Posted on a link thread.
            std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); }).join();
            ASSERT_TRUE(waitFor([&] { return downloader->state() == PlayBackDownloaderStateFailed; }));
        } else {
            downloader->endDownloadSession();
        }
        EXPECT_FALSE(downloader->currentDownloadFileSession());
        EXPECT_FALSE(fnd::files::exists(videoFile("ZYR_0009.MOV")));
        EXPECT_FALSE(ZYRServiceManager::sharedInstance()->isDownload());
        downloader.reset();
        fnd::testing::pumpMain();
    }
}

TEST_F(DownloaderTest, ATimedOutFileFailsTheSession) {
    startConfirmed(1);
    camera->announce("/DCIM/ZYR_0004.JPG", 5000);
    camera->piece(0, fileBytes(1000));
    ASSERT_TRUE(waitFor([&] { return downloader->state() == PlayBackDownloaderStateReceiving; }));
    advance(11);
    EXPECT_EQ(downloader->state(), PlayBackDownloaderStateFailed);
    EXPECT_FALSE(fnd::files::exists(tmpFile("ZYR_0004.JPG")));
    EXPECT_EQ(camera->cameraModeWrites().back(), 2);
    EXPECT_FALSE(ZYRServiceManager::sharedInstance()->isDownload());
}

}  // namespace downloadertest
