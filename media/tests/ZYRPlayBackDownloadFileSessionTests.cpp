// One file's transfer against the test camera's data pieces: order, gaps and
// resends, the cut at the announced length, the watchdog, the MD5, the save
// by media type, and files that cannot be written.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "media/ZYRPlayBackDownloadFileSession.h"
#include "media/ZYRPlaybackFileMetaManager.h"
#include "media/tests/MediaTestCamera.h"
#include "photos/PhotoLibrary.h"

namespace filesessiontest {

using mediatest::fileBytes;
using mediatest::md5Of;

// Keeps the reported states in the order they came, repeats included, so a test can prove that a
// state was told exactly once. The session tells from its data thread while the test thread
// counts, hence the lock on both sides.
class RecordingSessionDelegate final : public ZYRPlayBackDownloadFileSessionDelegate {
public:
    void downloadSessionChangeState(ZYRPlayBackDownloadFileSession&, std::uint32_t state) override {
        std::lock_guard lock(mutex);
        states.push_back(state);
    }
    // Takes the mutex itself, and std::mutex is not recursive, so a caller must not already hold
    // it.
    int count(std::uint32_t state) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(states.begin(), states.end(), state));
    }
    std::mutex mutex;
    std::vector<std::uint32_t> states;
};

class FileSessionTest : public mediatest::MediaDownloadTest {
protected:
    void SetUp() override {
        MediaDownloadTest::SetUp();
        // No downloader runs in these tests to switch the download flag on, so the fixture does it
        // before a session exists.
        ZYRServiceManager::sharedInstance()->setIsDownload(true);
    }
    // The order matters: the transfer is stopped and released while the base fixture still stands.
    // The session may be null here, when a test has already dropped it.
    void TearDown() override {
        if (session) session->stopDownload();
        session.reset();
        MediaDownloadTest::TearDown();
    }
    // A transfer of the camera path, prepared and started.
    void begin(const std::string& path, const fnd::Data& bytes, bool withMD5 = true) {
        const auto md5 = md5Of(bytes);
        auto meta = ZYRPlayBackFileMetaData::metaDataWithFilePath(path, bytes.size(),
                                                                  withMD5 ? fnd::Data(md5.data(), md5.size()) : fnd::Data());
        session = ZYRPlayBackDownloadFileSession::create(meta);
        // Set before preparing, so that the recorder also hears the first state changes.
        session->setDelegate(recorder);
        // A failed ASSERT returns from begin alone, and the test body carries on after the call.
        ASSERT_TRUE(session->prepareToDownload());
        EXPECT_EQ(session->state(), DownloadFileSessionStateStarted);
    }
    // Polls for one exact state, so it suits a state that lasts; one that passes quickly can be
    // missed between two looks.
    bool waitForState(std::uint32_t state) {
        return waitFor([&] { return session->state() == state; });
    }
    // The end state, and the delegate told of it: the data thread sets the state
    // before it tells, so a test that ended at the state alone could tear the
    // container down under the thread's last call.
    bool waitForEnd() {
        return waitFor([&] {
            // Read once, so that the end check and the recorder's count speak of the same state.
            // Failures count as ends too: the caller still has to check which end it was.
            const auto s = session->state();
            const bool ended = s == DownloadFileSessionStateSaved || s == DownloadFileSessionStateSaveFailed ||
                               s == DownloadFileSessionStateFailed;
            return ended && recorder->count(s) >= 1;
        });
    }

    std::shared_ptr<ZYRPlayBackDownloadFileSession> session;
    // One recorder serves all the sessions a test begins, so its counts add up across them.
    std::shared_ptr<RecordingSessionDelegate> recorder = std::make_shared<RecordingSessionDelegate>();
};

TEST_F(FileSessionTest, AGapAsksForAResendAtOnceThenAtMostEveryTwoSecondsAndTheWatchdogRepeats) {
    const fnd::Data bytes = fileBytes(3000);
    begin("/DCIM/ZYR_0001.JPG", bytes);
    // Piece 0 is expected, so piece 5 is dropped and the request names piece 0, not the piece that
    // came.
    camera->piece(5, bytes.subdata(0, 100));  // not the first piece
    ASSERT_TRUE(waitFor([&] { return camera->resendRequests().size() == 1; }));
    EXPECT_EQ(camera->resendRequests(), std::vector<std::uint32_t>{0});
    EXPECT_EQ(camera->sent(0, 37)[0].ext.receiverType(), 1);

    advance(1.5);  // the watchdog's tick at 1.0 s: exactly 1 s since the resend, not more
    camera->piece(7, bytes.subdata(0, 100));
    camera->piece(0, bytes.subdata(0, 1000));  // in order: written
    // Piece 7 was sent before piece 0, so waiting for piece 0's bytes gives the gap time to be
    // handled before the requests are counted.
    ASSERT_TRUE(waitFor([&] { return session->downloadedFileSize() == 1000; }));
    EXPECT_EQ(camera->resendRequests().size(), 1u) << "the second gap within 2 s is only dropped";

    advance(0.5);  // tick at 2.0 s: the watchdog repeats, also while data flows
    // The repeat asks for piece 1, since piece 0 has been written meanwhile: a request names the
    // piece expected now, not the one first missed.
    EXPECT_EQ(camera->resendRequests(), (std::vector<std::uint32_t>{0, 1}));
    advance(1.0);  // exactly 1 s since: not yet
    EXPECT_EQ(camera->resendRequests().size(), 2u);
    advance(1.0);
    EXPECT_EQ(camera->resendRequests(), (std::vector<std::uint32_t>{0, 1, 1}));

    // The two pieces still missing, 1 and 2, carry bytes 1000 to 2999.
    camera->pieces(bytes, 1000, 1);
    ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();
    EXPECT_EQ(session->state(), DownloadFileSessionStateSaved);
    auto assets = photos::Library::shared()->allAssets();
    ASSERT_EQ(assets.size(), 1u);
    // Equal bytes also show that the dropped pieces 5 and 7, which both carried bytes 0 to 99,
    // left nothing in the file.
    EXPECT_EQ(fnd::files::readAll(assets[0].path), bytes);
}

TEST_F(FileSessionTest, PiecesPastTheAnnouncedLengthAreCutAndTheFileIsSavedOnce) {
    const fnd::Data bytes = fileBytes(1500, 2);
    begin("/DCIM/ZYR_0002.JPG", bytes);
    // 1800 bytes, of which the first 1500 are the announced file. The MD5 covers just those, so
    // the save succeeds only if the tail is cut first: 1000 bytes from piece 0 and 500 of the 800
    // in piece 1.
    fnd::Data longer = bytes;
    longer.append(fileBytes(300, 9).view());
    camera->piece(0, longer.subdata(0, 1000));
    camera->piece(1, longer.subdata(1000, 800));  // 300 bytes too many
    ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();
    camera->piece(2, fileBytes(100));  // after the end: no listener, nothing
    // Lets anything the late piece might have put on the main queue run before the counts are
    // checked.
    fnd::testing::pumpMain();
    EXPECT_EQ(session->state(), DownloadFileSessionStateSaved);
    EXPECT_EQ(session->downloadedFileSize(), 1500u);
    EXPECT_EQ(recorder->count(DownloadFileSessionStateDownloaded), 1);
    EXPECT_EQ(recorder->count(DownloadFileSessionStateSaved), 1);
    ASSERT_EQ(photos::Library::shared()->allAssets().size(), 1u);
    EXPECT_EQ(fnd::files::readAll(photos::Library::shared()->allAssets()[0].path), bytes);
    EXPECT_EQ(fnd::files::size(tmpFile("ZYR_0002.JPG")), 1500u);
}

TEST_F(FileSessionTest, TheWatchdogGivesUpAfterTenSecondsWithoutInOrderData) {
    const fnd::Data bytes = fileBytes(3000, 3);
    begin("/DCIM/ZYR_0003.MOV", bytes);
    // Puts the data halfway between two ticks. The silence then measures 9.5 s and 10.5 s, never
    // exactly 10 s, so the test does not depend on whether the limit itself is included.
    advance(0.5);
    camera->piece(0, bytes.subdata(0, 1000));
    // The piece has to be taken in before the clock moves on, or its arrival would count from a
    // later time and the sums below would not hold.
    ASSERT_TRUE(waitForState(DownloadFileSessionStateReceiving));
    advance(9.5);  // tick at 10 s: 9.5 s since the data
    EXPECT_EQ(session->state(), DownloadFileSessionStateReceiving);
    EXPECT_TRUE(fnd::files::exists(videoFile("ZYR_0003.MOV")));
    advance(1.0);  // tick at 11 s: 10.5 s
    EXPECT_EQ(session->state(), DownloadFileSessionStateFailed);
    EXPECT_FALSE(fnd::files::exists(videoFile("ZYR_0003.MOV"))) << "no partial file";
    EXPECT_TRUE(photos::Library::shared()->allAssets().empty());
}

TEST_F(FileSessionTest, SavesEachMediaTypeWhereItBelongs) {
    struct Case {
        const char* path;
        photos::AssetType type;
        const char* ext;
        // Whether the local file outlives the save: the pictures' files stay, the video's is
        // deleted once the library has it.
        bool localKept;
    };
    const Case cases[] = {
        {"/DCIM/ZYR_0010.JPG", photos::AssetType::Photo, "JPG", true},
        {"/DCIM/ZYR_0011.MP4", photos::AssetType::Video, "MP4", false},
        {"/DCIM/ZYR_0012.DNG", photos::AssetType::Photo, "DNG", true},  // the image writer, its extension kept
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fnd::Data bytes = fileBytes(2500, 20 + n++);
        begin(c.path, bytes);
        // The folder depends on the media type, so the path is asked of the session and kept for
        // the check after the end.
        const std::string local = session->downloadFilePath();
        camera->pieces(bytes, 1000);
        ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();
        EXPECT_EQ(session->state(), DownloadFileSessionStateSaved);
        // Read after the end, because the save is what gives the file its library URL.
        const auto url = session->fileMeta()->assetURL();
        auto asset = photos::Library::shared()->assetForURL(url);
        ASSERT_TRUE(asset) << url;
        EXPECT_EQ(asset->type, c.type);
        EXPECT_NE(url.find(std::string("&ext=") + c.ext), std::string::npos) << url;
        EXPECT_EQ(fnd::files::readAll(asset->path), bytes);
        EXPECT_EQ(fnd::files::exists(local), c.localKept) << local;
        EXPECT_EQ(session->fileMeta()->fileState(), 1u);
        // A saved file is listed, which is what lets a later transfer of it skip the library.
        EXPECT_TRUE(ZYRPlaybackFileMetaManager::defaultManager()->isFileExist(*session->fileMeta()));
        session.reset();
    }
    auto album = photos::Library::shared()->albumNamed("ZYR Import");
    ASSERT_TRUE(album);
    EXPECT_EQ(album->count, 3);
}

TEST_F(FileSessionTest, AFileAlreadyListedGoesFromFourToFiveAndLeavesNothing) {
    const fnd::Data bytes = fileBytes(1200, 4);
    // Listed by path and size alone. The session's own meta data carries an MD5 as well and still
    // counts as the same file.
    ZYRPlaybackFileMetaManager::defaultManager()->addFileMeta(ZYRPlayBackFileMetaData("/DCIM/ZYR_0005.MOV", bytes.size()));
    begin("/DCIM/ZYR_0005.MOV", bytes);
    camera->pieces(bytes, 1000);
    ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();
    EXPECT_EQ(session->state(), DownloadFileSessionStateSaved);
    // The state just before the last one: Saved follows Downloaded directly, with nothing in
    // between.
    EXPECT_EQ(session->preState(), DownloadFileSessionStateDownloaded);
    EXPECT_TRUE(photos::Library::shared()->allAssets().empty()) << "not written to the library again";
    EXPECT_FALSE(fnd::files::exists(videoFile("ZYR_0005.MOV")));
}

TEST_F(FileSessionTest, AVideoWhoseSaveFailsIsDeletedAndEndsInEight) {
    // The transfer itself is unaffected; the refusal comes when the finished file is handed to the
    // library.
    photos::Library::shared()->setAuthorizationStatus(photos::Denied);
    const fnd::Data bytes = fileBytes(1200, 5);
    begin("/DCIM/ZYR_0006.MOV", bytes);
    camera->pieces(bytes, 1000);
    ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();
    EXPECT_EQ(session->state(), DownloadFileSessionStateSaveFailed);
    EXPECT_FALSE(fnd::files::exists(videoFile("ZYR_0006.MOV")));
    // A file whose save failed must stay unlisted, or the next attempt would take it for one
    // already in the library.
    EXPECT_FALSE(ZYRPlaybackFileMetaManager::defaultManager()->isFileExist(*session->fileMeta()));
}

TEST_F(FileSessionTest, AnMD5MismatchFailsLikeAWriteErrorAndDeletesTheFile) {
    fnd::testing::ConsoleCapture console;
    const fnd::Data bytes = fileBytes(2000, 6);
    begin("/DCIM/ZYR_0007.JPG", bytes);
    fnd::Data damaged = bytes;
    // Flips one bit in the second piece (byte 500 of piece 1). Length and order stay right, so the
    // MD5 alone can tell.
    damaged[1500] ^= 0x40;
    camera->pieces(damaged, 1000);
    ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();
    EXPECT_EQ(session->state(), DownloadFileSessionStateFailed);
    EXPECT_FALSE(fnd::files::exists(tmpFile("ZYR_0007.JPG")));
    EXPECT_TRUE(photos::Library::shared()->allAssets().empty());
    fnd::consoleFlush();
    EXPECT_EQ(console.linesWith("ZYR_0007.JPG does not match its MD5"), 1) << console.text();
}

TEST_F(FileSessionTest, WithoutAnAnnouncedMD5TheBytesAreTakenAsTheyCome) {
    const fnd::Data bytes = fileBytes(1000, 7);
    begin("/DCIM/ZYR_0008.JPG", bytes, false);
    EXPECT_FALSE(session->fileMeta()->hasMD5());
    // Pieces of 400, 400 and 200 bytes: with no MD5 to compare, reaching the announced 1000 bytes
    // is enough to go on to the save.
    camera->pieces(bytes, 400);
    ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();
    EXPECT_EQ(session->state(), DownloadFileSessionStateSaved);
}

TEST_F(FileSessionTest, ATargetThatCannotBeWrittenFailsCleanlyWithTheReason) {
    fnd::testing::ConsoleCapture console;
    // On Linux /dev/full opens normally but fails writes with ENOSPC. So begin still succeeds
    // through the link, and the error first appears on the data thread.
    ASSERT_EQ(::symlink("/dev/full", tmpFile("ZYR_0013.JPG").c_str()), 0);
    const fnd::Data bytes = fileBytes(2000, 8);
    begin("/DCIM/ZYR_0013.JPG", bytes);
    camera->pieces(bytes, 1000);
    ASSERT_TRUE(waitForEnd()) << "state " << session->state() << ", written " << session->downloadedFileSize();  // the data thread stops itself without waiting for itself
    EXPECT_EQ(session->state(), DownloadFileSessionStateFailed);
    // The state is set before the delegate hears of it, on the data thread.
    EXPECT_TRUE(waitFor([&] { return recorder->count(DownloadFileSessionStateFailed) == 1; }));
    EXPECT_FALSE(fnd::files::exists(tmpFile("ZYR_0013.JPG")));
    // lstat looks at the link itself, not at what it points to, so a link left behind would be
    // found even though its target exists.
    struct stat st {};
    EXPECT_EQ(::lstat(tmpFile("ZYR_0013.JPG").c_str(), &st), -1) << "the link itself is gone";
    EXPECT_TRUE(fnd::files::exists("/dev/full"));
    fnd::consoleFlush();
    // Two pieces were sent, yet the failure is reported once: the first error ends the transfer.
    EXPECT_EQ(console.linesWith("media download: writing ZYR_0013.JPG failed: No space left on device"), 1)
        << console.text();
}

TEST_F(FileSessionTest, AFileThatCannotBeOpenedIsNotPrepared) {
    // A folder where the file would go.
    ASSERT_TRUE(fnd::files::createDirectories(tmpFile("ZYR_0014.JPG")));
    auto meta = ZYRPlayBackFileMetaData::metaDataWithFilePath("/DCIM/ZYR_0014.JPG", 10);
    // Built by hand because begin asserts that preparing succeeds.
    session = ZYRPlayBackDownloadFileSession::create(meta);
    EXPECT_FALSE(session->prepareToDownload());
    EXPECT_EQ(session->state(), DownloadFileSessionStatePrepareFailed);
    // Stopping must be harmless after a failed preparation and must leave alone what already stood
    // at the path. TearDown then stops the same session a second time.
    session->stopDownload();
    EXPECT_TRUE(fnd::files::isDirectory(tmpFile("ZYR_0014.JPG")));
}

}  // namespace filesessiontest
