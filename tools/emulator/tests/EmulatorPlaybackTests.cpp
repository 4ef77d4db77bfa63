// The camera's playback on the manual clock: the state machine by camera
// words (once per new word or data), the push's fields, the settle of zoom
// and centre, delete with the busy byte, the grid's pages and selection, the
// clip's play, pause, seek and end, and "Camera_Mode" 2 and 0.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/commands/ZYRControlSetRecords.h"
#include "tools/emulator/tests/PlaybackFixture.h"

namespace {

// A packed record's field by value: a reference to it would be misaligned.
template <class T>
T pushedField(T value) {
    return value;
}

using emulator::EmulatorPlayback;
using emulator::playback_testing::PlaybackTest;

constexpr std::uint32_t kNext = 1u << 21, kPrevious = 1u << 22, kZoomIn = 1u << 26, kZoomOut = 1u << 25;
constexpr std::uint32_t kScale = 1u << 30, kCentre = 1u << 31, kGrid = 1u << 27, kPageUp = 1u << 20,
                        kPageDown = 1u << 19;
constexpr std::uint32_t kEdit = 1u << 18, kBack = 1u << 16, kSelect = 1u << 29, kOpen = 1u << 28, kPlay = 1u << 17,
                        kSeek = 1u << 13, kLeaveVideo = 1u << 24;

class EmulatorPlaybackTest : public PlaybackTest {
protected:
    // The push once zoom and centre have settled.
    PlaybackParamInfo settled() {
        runSeconds(EmulatorPlayback::kSettleSeconds);
        return push();
    }
};

TEST_F(EmulatorPlaybackTest, ThePushGoesOutInPlaybackOnlyWithEveryField) {
    start();
    runSeconds(0.6);
    EXPECT_TRUE(emulator::testing::pushedRecords<PlaybackParamInfo>(frames, 2, 130).empty()) << "none in capture";
    enterPlayback();
    const std::size_t before = frames.size();
    runSeconds(1.0);
    EXPECT_EQ(emulator::testing::pushedRecords<PlaybackParamInfo>(
                  std::vector<emulator::testing::DeviceFrame>(frames.begin() + static_cast<long>(before), frames.end()), 2,
                  130, 1)
                  .size(),
              5u)
        << "5 a second";
    const PlaybackParamInfo p = push();
    EXPECT_EQ(pushedField(p.modeType), 0);
    EXPECT_EQ(pushedField(p.fileType), 0);
    EXPECT_EQ(pushedField(p.filesOnPage), 4);
    EXPECT_EQ(pushedField(p.totalFileNum), 4);
    EXPECT_EQ(pushedField(p.currentFileIndex), 1);
    EXPECT_EQ(pushedField(p.photoNum), 3) << "the raw photo counts as a photo";
    EXPECT_EQ(pushedField(p.videoNum), 1);
    EXPECT_EQ(pushedField(p.zoomRatio), 100);
    EXPECT_EQ(pushedField(p.selectedNum), 0);
    EXPECT_EQ(pushedField(p.busyState), 0);
    EXPECT_EQ(pushedField(p.downloadedMark), 0);
    EXPECT_EQ(stateAt("playback.file"), "\"/DCIM/100MEDIA/ZYR_0001.JPG\"");

    // The clip: file type 2, its length (unknown to the card: the default).
    word(kNext);
    const PlaybackParamInfo clip = push();
    EXPECT_EQ(pushedField(clip.currentFileIndex), 2);
    EXPECT_EQ(pushedField(clip.fileType), 2);
    EXPECT_EQ(pushedField(clip.totalLifeTime), static_cast<int>(EmulatorPlayback::kUnknownClipSeconds));

    // Leaving playback stops the push.
    word(kControllWordExitPlayback);
    runSeconds(0.2);
    const std::size_t after = frames.size();
    runSeconds(1.0);
    EXPECT_TRUE(emulator::testing::pushedRecords<PlaybackParamInfo>(
                    std::vector<emulator::testing::DeviceFrame>(frames.begin() + static_cast<long>(after), frames.end()),
                    2, 130)
                    .empty());
}

TEST_F(EmulatorPlaybackTest, WordsAreTakenOncePerNewWordOrData) {
    start();
    enterPlayback();
    // The channel repeats a record: the repeats are one press.
    record(kNext, 0);
    record(kNext, 0);
    record(kNext, 0);
    EXPECT_EQ(pushedField(push().currentFileIndex), 2);
    record(0, 0);
    record(kNext, 0);
    EXPECT_EQ(pushedField(push().currentFileIndex), 3);
    // Next and previous go round the card.
    record(0, 0);
    word(kNext);
    word(kNext);
    EXPECT_EQ(pushedField(push().currentFileIndex), 1);
    word(kPrevious);
    EXPECT_EQ(pushedField(push().currentFileIndex), 4);

    // The same word with new data is a new command: two thumbnails selected.
    word(kGrid);
    word(kEdit);
    record(kSelect, 0);
    record(kSelect, 2);
    record(kSelect, 2);
    EXPECT_EQ(playback->selection(), (std::vector<std::size_t>{0, 2}));
}

TEST_F(EmulatorPlaybackTest, ZoomAndCentreAreReportedAfterTheSettleTime) {
    start();
    enterPlayback();
    // The card does not know these photos' size: the centre stays at 0.
    word(kZoomIn);
    PlaybackParamInfo p = settled();
    EXPECT_EQ(pushedField(p.modeType), 1) << "one photo zoomed";
    EXPECT_EQ(pushedField(p.zoomRatio), 200);
    word(kZoomIn);
    word(kZoomIn);
    EXPECT_EQ(pushedField(settled().zoomRatio), 300) << "no further than 300";
    word(kZoomOut);
    EXPECT_EQ(pushedField(settled().zoomRatio), 200);

    // The scale word: reported only once settled.
    word(kScale, 150);
    runSeconds(0.1);
    EXPECT_EQ(pushedField(playback->pushRecord().zoomRatio), 200);
    runSeconds(0.3);
    EXPECT_EQ(pushedField(playback->pushRecord().zoomRatio), 150);
    word(kZoomOut);
    EXPECT_EQ(pushedField(settled().zoomRatio), 100);
    EXPECT_EQ(pushedField(push().modeType), 0);
    word(kScale, 50);
    EXPECT_EQ(pushedField(settled().zoomRatio), 100) << "not below 100";

    // A clip does not zoom.
    word(kNext);
    word(kZoomIn);
    EXPECT_EQ(pushedField(settled().zoomRatio), 100);
    EXPECT_EQ(pushedField(push().modeType), 0);
}

TEST_F(EmulatorPlaybackTest, DeleteHoldsTheBusyByteAndTakesNoWordMeanwhile) {
    start();
    enterPlayback();
    word(kNext);
    word(kEdit);  // in the single view: deletes the current file
    PlaybackParamInfo p = playback->pushRecord();
    EXPECT_EQ(pushedField(p.busyState), 2);
    EXPECT_EQ(pushedField(p.totalFileNum), 3);
    EXPECT_EQ(pushedField(p.currentFileIndex), 2);
    EXPECT_EQ(card->file(1)->cameraPath, "/DCIM/100MEDIA/ZYR_0003.JPG");
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(folder->path(), "ZYR_0002.MP4"))) << "a given folder is left as it is";
    word(kNext);
    EXPECT_EQ(pushedField(playback->pushRecord().currentFileIndex), 2) << "no word while busy";
    runSeconds(EmulatorPlayback::kDeleteBusySeconds);
    EXPECT_EQ(pushedField(push().busyState), 0);
    word(kNext);
    EXPECT_EQ(pushedField(push().currentFileIndex), 3);

    // The last file goes: the one before it is shown; an empty card says 0 files.
    word(kEdit);
    runSeconds(EmulatorPlayback::kDeleteBusySeconds);
    p = push();
    EXPECT_EQ(pushedField(p.totalFileNum), 2);
    EXPECT_EQ(pushedField(p.currentFileIndex), 2);
    EXPECT_EQ(run("card empty"), "emulator: card emptied (no files)");
    p = push();
    EXPECT_EQ(pushedField(p.totalFileNum), 0);
    EXPECT_EQ(pushedField(p.currentFileIndex), 0);
    EXPECT_EQ(pushedField(p.filesOnPage), 0);
    word(kNext);  // nothing to act on
    EXPECT_EQ(pushedField(push().totalFileNum), 0);

    // `playback-busy` holds the byte too.
    EXPECT_EQ(run("playback-busy 1"), "emulator: playback busy for 1 s");
    EXPECT_EQ(pushedField(push().busyState), 2);
    runSeconds(1.0);
    EXPECT_EQ(pushedField(push().busyState), 0);
}

TEST_F(EmulatorPlaybackTest, TheGridHasPagesOfEightAndASelection) {
    start(PlaybackTest::photos(19));
    enterPlayback();
    word(kGrid);
    PlaybackParamInfo p = push();
    EXPECT_EQ(pushedField(p.modeType), 5);
    EXPECT_EQ(pushedField(p.filesOnPage), 8);
    word(kPageUp);
    EXPECT_EQ(pushedField(push().currentFileIndex), 1) << "no page before the first";
    word(kPageDown);
    word(kPageDown);
    p = push();
    EXPECT_EQ(pushedField(p.currentFileIndex), 17);
    EXPECT_EQ(pushedField(p.filesOnPage), 3);
    word(kPageDown);
    EXPECT_EQ(pushedField(push().currentFileIndex), 17) << "no page after the last";
    word(kPageUp);
    EXPECT_EQ(pushedField(push().currentFileIndex), 9);

    // Selecting: one file on and off, the page, all, none of the page, none.
    word(kEdit);
    EXPECT_EQ(pushedField(push().modeType), 4);
    word(kSelect, 3);
    EXPECT_EQ(playback->selection(), (std::vector<std::size_t>{11}));
    word(kSelect, 3);
    EXPECT_TRUE(playback->selection().empty());
    word(kSelect, 255);
    p = push();
    EXPECT_EQ(pushedField(p.selectedNum), 8);
    EXPECT_EQ(pushedField(p.isSelectAll), 0);
    word(kSelect, 253);
    p = push();
    EXPECT_EQ(pushedField(p.selectedNum), 19);
    EXPECT_EQ(pushedField(p.isSelectAll), 1);
    word(kSelect, 254);
    EXPECT_EQ(pushedField(push().selectedNum), 11);
    word(kSelect, 252);
    EXPECT_EQ(pushedField(push().selectedNum), 0);
    word(kPageDown);
    word(kSelect, 5);  // beyond the last page's three files
    EXPECT_TRUE(playback->selection().empty());

    // Deleting the selection in the grid; leaving selection, then the grid.
    word(kSelect, 0);
    word(kSelect, 2);
    word(kPlay);
    p = playback->pushRecord();
    EXPECT_EQ(pushedField(p.busyState), 2);
    EXPECT_EQ(pushedField(p.totalFileNum), 17);
    EXPECT_EQ(pushedField(p.selectedNum), 0);
    EXPECT_EQ(pushedField(p.modeType), 4);
    runSeconds(EmulatorPlayback::kDeleteBusySeconds);
    word(kSelect, 1);
    word(kBack);
    p = push();
    EXPECT_EQ(pushedField(p.modeType), 5);
    EXPECT_EQ(pushedField(p.selectedNum), 0) << "leaving selection lets it go";
    word(kBack);
    EXPECT_EQ(pushedField(push().modeType), 0);

    // Opening a file by its place on the page.
    word(kGrid);
    word(kPageUp);
    word(kOpen, 4);
    p = push();
    EXPECT_EQ(pushedField(p.modeType), 0);
    EXPECT_EQ(pushedField(p.currentFileIndex), 13);
    EXPECT_EQ(stateAt("playback.current"), "13");
}

TEST_F(EmulatorPlaybackTest, AClipPlaysPausesSeeksAndEnds) {
    start();
    enterPlayback();
    word(kPlay);
    EXPECT_EQ(pushedField(push().modeType), 0) << "a photo does not play";
    word(kNext);
    word(kPlay);
    EXPECT_EQ(pushedField(push().modeType), 2);
    runSeconds(2.0);
    PlaybackParamInfo p = push();
    EXPECT_EQ(pushedField(p.currentTime), 2);
    EXPECT_EQ(pushedField(p.progress), 24) << "2.4 s of 10";
    word(kPlay);
    runSeconds(1.0);
    p = push();
    EXPECT_EQ(pushedField(p.modeType), 3);
    EXPECT_EQ(pushedField(p.currentTime), 2) << "paused";
    word(kSeek, 50);
    p = push();
    EXPECT_EQ(pushedField(p.currentTime), 5);
    EXPECT_EQ(pushedField(p.progress), 50);
    word(kPlay);
    runSeconds(1.0);
    EXPECT_EQ(pushedField(push().currentTime), 6);
    word(kLeaveVideo);
    p = push();
    EXPECT_EQ(pushedField(p.modeType), 0);
    EXPECT_EQ(pushedField(p.currentTime), 0);
    // Played to its end it stops.
    word(kPlay);
    runSeconds(EmulatorPlayback::kUnknownClipSeconds + 0.5);
    EXPECT_EQ(pushedField(push().modeType), 0);
}

TEST_F(EmulatorPlaybackTest, CameraModeWritesMoveTheWorkMode) {
    start();
    writeCameraMode(2);
    EXPECT_EQ(pushedWorkMode(), 2);
    EXPECT_EQ(stateAt("playback.workMode"), "2");
    word(kNext);
    EXPECT_EQ(pushedField(push().currentFileIndex), 2);
    writeCameraMode(0);
    EXPECT_EQ(pushedWorkMode(), 0);
    // In capture the playback's words do nothing.
    word(kNext);
    EXPECT_EQ(playback->currentIndex(), 1u);
    // Entering again shows the first view of the same file.
    word(kControllWordEnterPlayback);
    const PlaybackParamInfo p = push();
    EXPECT_EQ(pushedField(p.modeType), 0);
    EXPECT_EQ(pushedField(p.currentFileIndex), 2);
}

}  // namespace
