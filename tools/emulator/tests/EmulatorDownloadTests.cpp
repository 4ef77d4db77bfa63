// The camera's side of the media download on the manual clock: the
// handshake through "Camera_Mode" 6 and button 18, the announcements in card
// order and their answers, the pieces, the resend restart, length 0 at the
// end, the stream paused and resumed, and each dl-* command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/Md5.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "tools/emulator/tests/PlaybackFixture.h"

namespace {

using emulator::EmulatorPlayback;
using emulator::playback_testing::PlaybackTest;

// Single-bit masks for the fixture's word() helper. Select also takes an argument: a file's place
// on the card counted from 0, so 1 is ZYR_0002, while 253 takes both files of a two-photo card.
constexpr std::uint32_t kDlNext = 1u << 21, kDlGrid = 1u << 27, kDlEdit = 1u << 18, kDlSelect = 1u << 29;

class EmulatorDownloadTest : public PlaybackTest {
protected:
    fnd::Data md5Of(std::size_t index) const {
        const auto digest = crypto::md5(contents[index].view());
        return fnd::Data(digest.data(), digest.size());
    }
    // Accepts the last announcement and lets the pieces go out.
    void acceptAndRun(double seconds = 0.1) {
        // An answer names its announcement by sequence number, and a repeated announcement gets a
        // new one, so the newest is looked up here. 0.1 s is enough for the small files at full
        // rate.
        answer(lastAnnouncement().seq, EmulatorPlayback::kCodeAccept);
        runSeconds(seconds);
    }
};

TEST_F(EmulatorDownloadTest, DownloadModeIsReportedAfterItsDelayOrNever) {
    start();
    enterPlayback();
    // Asking for 6 does not change the pushed mode at once; it is reported after a delay that 0.4
    // s covers, while a write of 2 shows straight away.
    writeCameraMode(6);
    EXPECT_EQ(pushedWorkMode(), 2) << "not yet";
    runSeconds(0.4);
    EXPECT_EQ(pushedWorkMode(), 6);
    EXPECT_EQ(push().totalFileNum, 4) << "the playback push goes on in download mode";
    writeCameraMode(2);
    EXPECT_EQ(pushedWorkMode(), 2);

    // A playback write before the delay is over wins.
    writeCameraMode(6);
    runSeconds(0.2);
    writeCameraMode(2);
    // Runs well past the moment the pending switch to 6 would have come, so a switch that was not
    // cancelled would show here.
    runSeconds(1.0);
    EXPECT_EQ(pushedWorkMode(), 2);

    EXPECT_EQ(run("download-mode-delay never"), "emulator: the camera never reports download mode");
    writeCameraMode(6);
    runSeconds(11);
    EXPECT_EQ(pushedWorkMode(), 2);
    EXPECT_EQ(stateAt("playback.downloadModeDelay"), "\"never\"");
    EXPECT_EQ(run("download-mode-delay 2"), "emulator: download mode reported 2 s after it is asked for");
    writeCameraMode(6);
    runSeconds(2.0);
    EXPECT_EQ(pushedWorkMode(), 6);
    EXPECT_EQ(run("download-mode-delay -1").rfind("emulator: download-mode-delay needs", 0), 0u);
}

TEST_F(EmulatorDownloadTest, ButtonEighteenSendsTheCurrentFileInPiecesThenLengthZero) {
    start();
    enterPlayback();
    press(18);
    EXPECT_TRUE(linkFrames.empty()) << "button 18 outside download mode does nothing";
    startDownload();
    EXPECT_EQ(streamPauses, std::vector<bool>{true}) << "the H.264 stream stops first";
    auto a = lastAnnouncement();
    EXPECT_EQ(a.length, 2500u);
    EXPECT_EQ(a.md5, md5Of(0));
    EXPECT_EQ(a.path, "/DCIM/100MEDIA/ZYR_0001.JPG");
    EXPECT_TRUE(pieces().empty()) << "nothing before the answer";

    acceptAndRun();
    // 2 500 bytes in pieces of 1 000 make pieces 0 and 1 in full and piece 2 with the last 500.
    EXPECT_EQ(pieceNumbers(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(pieces()[0].second.size(), 1000u);
    EXPECT_EQ(pieces()[2].second.size(), 500u);
    EXPECT_EQ(assembled(), contents[0]);
    EXPECT_EQ(push().downloadedMark, 1) << "sent in full";
    EXPECT_EQ(stateAt("playback.transfer.bytesSent"), "2500");
    EXPECT_EQ(stateAt("playback.transfer.pieces"), "3");

    // The application asks for the next: none is left.
    requestNextFile();
    a = lastAnnouncement();
    EXPECT_EQ(a.length, 0u);
    EXPECT_EQ(a.path, "");
    answer(a.seq, 0);
    EXPECT_TRUE(playback->progress().finished);
    const auto answers = playback->answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].code, 0);
    EXPECT_EQ(answers[0].seq, announcements()[0].seq);
    EXPECT_EQ(answers[0].path, "/DCIM/100MEDIA/ZYR_0001.JPG");

    // Once all was sent, button 18 starts again.
    const std::size_t announced = announcements().size();
    press(18);
    ASSERT_EQ(announcements().size(), announced + 1);
    EXPECT_EQ(lastAnnouncement().path, "/DCIM/100MEDIA/ZYR_0001.JPG");
    press(18);
    EXPECT_EQ(announcements().size(), announced + 1) << "not while one runs";

    // Back in playback mode: the stream comes back.
    writeCameraMode(2);
    // The first true is from the first start, the second from button 18 pressed after the end, and
    // false from leaving download mode. The press made while a download ran added no entry.
    EXPECT_EQ(streamPauses, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(playback->progress().active);
    word(kDlNext);
    EXPECT_EQ(push().downloadedMark, 0) << "the next file was not sent";
}

TEST_F(EmulatorDownloadTest, TheGridsSelectionGoesInCardOrderAndASkipMovesOn) {
    start();
    enterPlayback();
    // The grid and its edit state come first, then the places are picked as 3, 1, 2. The
    // announcements must still come as 1, 2, 3, which are ZYR_0002 to ZYR_0004.
    word(kDlGrid);
    word(kDlEdit);
    word(kDlSelect, 3);
    word(kDlSelect, 1);
    word(kDlSelect, 2);
    startDownload();
    EXPECT_EQ(lastAnnouncement().path, "/DCIM/100MEDIA/ZYR_0002.MP4");
    // A repeated request before the answer announces nothing new.
    requestNextFile();
    EXPECT_EQ(announcements().size(), 1u);
    acceptAndRun();
    EXPECT_EQ(assembled(), contents[1]);
    requestNextFile();
    requestNextFile();  // repeated each second until the next file flows
    EXPECT_EQ(announcements().size(), 2u);
    EXPECT_EQ(lastAnnouncement().path, "/DCIM/100MEDIA/ZYR_0003.JPG");
    // Skipped: the next one at once.
    answer(lastAnnouncement().seq, EmulatorPlayback::kCodeSkip);
    EXPECT_EQ(lastAnnouncement().path, "/DCIM/100MEDIA/ZYR_0004.DNG");
    // Piece numbers start again at 0 with each file, so assembled() is given the place in
    // linkFrames where this file's pieces begin; otherwise those of ZYR_0002 would be mixed in.
    const std::size_t from = linkFrames.size();
    acceptAndRun();
    EXPECT_EQ(assembled(from), contents[3]);
    requestNextFile();
    EXPECT_EQ(lastAnnouncement().length, 0u);
    ASSERT_EQ(playback->answers().size(), 3u);
    EXPECT_EQ(playback->answers()[1].code, EmulatorPlayback::kCodeSkip);
    EXPECT_EQ(playback->downloaded(),
              (std::vector<std::string>{"/DCIM/100MEDIA/ZYR_0002.MP4", "/DCIM/100MEDIA/ZYR_0004.DNG"}));
}

TEST_F(EmulatorDownloadTest, AnUnansweredAnnouncementComesAgainEveryTwoSeconds) {
    start();
    enterPlayback();
    startDownload();
    // 1.9 s stops just short of the two-second repeat and the next 0.2 s crosses it. The repeat
    // has a new sequence number, yet the older one can still be answered.
    runSeconds(1.9);
    EXPECT_EQ(announcements().size(), 1u);
    runSeconds(0.2);
    ASSERT_EQ(announcements().size(), 2u);
    EXPECT_NE(announcements()[0].seq, announcements()[1].seq);
    // An answer to the first of them counts.
    answer(announcements()[0].seq, 0);
    // Longer than a repeat interval, so the count staying at 2 shows that the answer ended the
    // repeats.
    runSeconds(2.5);
    EXPECT_EQ(announcements().size(), 2u);
    EXPECT_EQ(assembled(), contents[0]);
    // An answer to nothing announced is recorded and changes nothing.
    answer(999, 0);
    EXPECT_EQ(playback->answers().back().seq, 999);
    EXPECT_EQ(playback->answers().back().path, "");
    // An empty selection announces none at once.
    writeCameraMode(2);
    word(kDlGrid);
    word(kDlEdit);
    // Edit with nothing selected is an empty list, not the current file: the first announcement is
    // already the one that ends the download.
    startDownload();
    EXPECT_EQ(lastAnnouncement().length, 0u);
}

TEST_F(EmulatorDownloadTest, AResendRequestStartsAgainFromItsNumber) {
    start(PlaybackTest::photos(1));  // 1 500 bytes: pieces 0 and 1
    enterPlayback();
    startDownload();
    acceptAndRun();
    EXPECT_EQ(pieceNumbers(), (std::vector<std::uint32_t>{0, 1}));
    // The number means "from here to the end": 1 sends piece 1 alone because it is the last, 0
    // sends both again. This works even after the last piece has left.
    requestResend(1);
    runSeconds(0.1);
    EXPECT_EQ(pieceNumbers(), (std::vector<std::uint32_t>{0, 1, 1}));
    requestResend(0);
    runSeconds(0.1);
    EXPECT_EQ(pieceNumbers(), (std::vector<std::uint32_t>{0, 1, 1, 0, 1}));
    requestResend(7);  // beyond the file: nothing
    runSeconds(0.1);
    EXPECT_EQ(pieceNumbers().size(), 5u);
    EXPECT_EQ(playback->resends(), (std::vector<std::uint32_t>{1, 0, 7}));
    EXPECT_EQ(stateAt("playback.resendCount"), "3");
    EXPECT_EQ(device->requestCount(0, 37), 3u);
    // Resend requests get no reply.
    for (const auto& f : frames) EXPECT_FALSE(f.reply && f.cmdSet == 0 && f.cmdID == 37);
}

TEST_F(EmulatorDownloadTest, TheHooksDropRepeatReorderAndStallPieces) {
    start(PlaybackTest::photos(1));
    // Runs one download with one hook. Writing mode 2 first ends the download before it, and
    // `from` is taken before the start so that the numbers returned are this run's alone.
    const auto numbersAfter = [&](const char* hook, double seconds) {
        writeCameraMode(2);
        const std::size_t from = linkFrames.size();
        EXPECT_EQ(run(hook).rfind("emulator: ", 0), 0u) << hook;
        startDownload();
        acceptAndRun(seconds);
        return pieceNumbers(from);
    };
    enterPlayback();
    // The argument is not a piece number: `dl-drop 1` loses the first piece, 0. The next run sends
    // 0 again, so the drop was used up by its own download.
    EXPECT_EQ(numbersAfter("dl-drop 1", 0.1), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(numbersAfter("dl-repeat 1", 0.1), (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(numbersAfter("dl-reorder", 0.1), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_TRUE(numbersAfter("dl-stall 1", 0.5).empty());
    runSeconds(0.6);
    // The stall holds the pieces back without losing them: 1.1 s after the answer both are out, as
    // the last two frames on the link.
    EXPECT_EQ(pieceNumbers(linkFrames.size() - 2), (std::vector<std::uint32_t>{0, 1}));
    for (const char* bad : {"dl-drop", "dl-repeat x", "dl-stall -2", "dl-rate 0", "dl-zero-md5 maybe"})
        EXPECT_NE(run(bad).find("needs"), std::string::npos) << bad;
    EXPECT_EQ(run("dl-reorder now"), "emulator: dl-reorder takes no arguments");
}

TEST_F(EmulatorDownloadTest, CorruptZeroMd5ReannounceAndRate) {
    start(PlaybackTest::photos(2));
    enterPlayback();
    word(kDlGrid);
    word(kDlEdit);
    word(kDlSelect, 253);  // both
    // One byte changed, the MD5 the true one.
    run("dl-corrupt");
    startDownload();
    EXPECT_EQ(lastAnnouncement().md5, md5Of(0));
    acceptAndRun();
    const fnd::Data got = assembled();
    // Asserted first because the loop below indexes contents[0] by the received length.
    ASSERT_EQ(got.size(), contents[0].size());
    EXPECT_NE(got, contents[0]);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] != contents[0][i];
    EXPECT_EQ(differing, 1u);

    // The announcement again, while the file is in progress: no restart.
    const std::size_t sent = pieces().size();
    EXPECT_EQ(run("dl-reannounce"), "emulator: the current file announced again");
    answer(lastAnnouncement().seq, 0);
    runSeconds(0.2);
    EXPECT_EQ(pieces().size(), sent);
    EXPECT_EQ(lastAnnouncement().path, announcements()[0].path);

    // Zero MD5s, and the next file whole again.
    run("dl-zero-md5");
    requestNextFile();
    EXPECT_EQ(lastAnnouncement().md5, fnd::Data(16));
    EXPECT_EQ(lastAnnouncement().path, "/DCIM/100MEDIA/ZYR_0002.JPG");

    // At 5 KB/s the 1 500 bytes take about 0.3 s.
    EXPECT_EQ(run("dl-rate 5"), "emulator: pieces at 5 KB/s");
    const std::size_t from = linkFrames.size();
    answer(lastAnnouncement().seq, 0);
    // At 5 000 bytes a second piece 0 with 1 000 bytes is due after 0.2 s and piece 1 with 500
    // after 0.3 s, so the three steps see none, one and two pieces.
    runSeconds(0.1);
    EXPECT_TRUE(pieceNumbers(from).empty());
    runSeconds(0.1);
    EXPECT_EQ(pieceNumbers(from), std::vector<std::uint32_t>{0});
    runSeconds(0.1);
    EXPECT_EQ(pieceNumbers(from), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(assembled(from), contents[1]) << "corrupting took the one file only";
    EXPECT_EQ(run("dl-rate off"), "emulator: pieces as fast as the link takes");
}

TEST_F(EmulatorDownloadTest, OneTurnSendsNoMoreThanItsShare) {
    // At 600 000 bytes the file has to be larger than one turn's share, so that the count after a
    // single tick is set by the limit and not by the end of the file.
    start({{"ZYR_0001.MP4", 600 * 1000}});
    enterPlayback();
    startDownload();
    answer(lastAnnouncement().seq, 0);
    advance(EmulatorPlayback::kTickSeconds);
    fnd::testing::pumpMain();
    EXPECT_EQ(pieces().size(), EmulatorPlayback::kTurnBytes / EmulatorPlayback::kPieceBytes);
    runSeconds(0.3);
    EXPECT_EQ(assembled(), contents[0]);
    // With the camera off nothing leaves, the announcement again neither.
    writeCameraMode(2);
    startDownload();
    // Taken after the first announcement. With module 1 off the two-second repeat falls due but is
    // not sent; once the module is on again it goes out within 0.1 s, as a single frame.
    const std::size_t before = linkFrames.size();
    device->setModuleOn(1, false);
    runSeconds(2.5);
    EXPECT_EQ(linkFrames.size(), before);
    device->setModuleOn(1, true);
    runSeconds(0.1);
    EXPECT_EQ(linkFrames.size(), before + 1);
}

}  // namespace
