// The record writer as the application runs it: push packets through the real
// pack manager's listeners, the writer's own thread, and the manual clock for
// its 2 s finishing wait. The byte layout of a closed file is checked field by
// field; the motor machine (ground, air, slave, simulator, link loss and
// resume), the picture slots, text frames and a full queue or disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRDispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "records/tests/RecordTestSupport.h"
#include "remote/ZYRRCLogic.h"

namespace {

using recordtest::at;
using recordtest::osd;

// Everything up to the writer's queue runs on the test thread, while the file is written on the
// writer's own thread. A test may therefore check flags and paths right after a push, but must
// call finish() before it reads the file's bytes.
class RecordWriterTest : public fnd::testing::AppTest {
protected:
    // The order matters: the base class sets up the application first, then the device and product
    // must be there before the writer is fetched. The closing push has the motors off, so the next
    // push with motors on is seen as a change and can open a record.
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<paramtest::Device>();
        ZYRProductManager::sharedInstance()->changeToProduct(1);
        writer = ZYRFlightRecordReceiverBinary::sharedInstance();
        // The flight controller's first push makes it connected (which would end an open record).
        telemetry(osd(false, false));
    }
    // The fixture lets go of its writer and device before the base class takes the application
    // down, so neither reference outlives the environment it was made in.
    void TearDown() override {
        writer.reset();
        device.reset();
        AppTest::TearDown();
    }

    // The struct goes out as its raw bytes, so Record must have exactly the wire layout of the
    // pack. The sender defaults to the flight controller; telemetry() overrides it because OSD
    // packs come from the ground OFDM unit.
    template <class Pack, class Record>
    void push(const Record& r, std::uint8_t sender = DeviceTypeMC) {
        device->push(sender, Pack::kCmdSet, Pack::kCmdID, fnd::Data(&r, sizeof r));
    }
    void telemetry(const ZYROsdStruct& o) { push<ZYROFDMPushOsdPack>(o, DeviceTypeGroundOFDM); }
    // Runs the writer thread until it finished its file (each empty pull waits 2 s).
    void finish() {
        // Each turn moves the manual clock 2.1 s, just past the 2 s an empty pull waits, until the
        // writer gives up its queue. ASSERT leaves just this helper, so after a timeout the
        // calling test carries on with its own checks.
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
            if (!writer->detailQueueWrite()) return true;
            advance(2.1);
            return false;
        }));
    }
    // Motors up on the ground, `n` packets, motors down.
    std::string groundRecord(int n) {
        // With n = 3 the heights are 0, 10, 20, the vertical speeds 0, 1, 2 and the flight times
        // 100, 101, 102. The horizontal speed stays at 5, from components 3 and 4. The trailer's
        // maxima, its flight time of 2 (102 - 100) and its distance are derived from these.
        for (int i = 0; i < n; ++i) telemetry(osd(true, false, 22.5, 113.9, std::int16_t(10 * i), 3, 4, std::int16_t(i), std::uint16_t(100 + i)));
        const std::string path = writer->fileWritePathDetail();
        telemetry(osd(false, false));
        finish();
        return path;
    }

    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<ZYRFlightRecordReceiverBinary> writer;
};

TEST_F(RecordWriterTest, ClosedFileHasTheLayoutFieldByField) {
    // The manual clock stands still while the packets go in, so this one reading must match the
    // file name, the first custom info's time and the trailer's time. Only finish() moves the
    // clock, after the values were taken.
    const std::int64_t start = ZYRFlightRecordReceiverBinary::getNowTimeStamp();
    const std::string path = groundRecord(3);
    EXPECT_EQ(fnd::files::lastPathComponent(path),
              "ZYRFlightRecord_" + ZYRFlightRecordReceiverBinary::getDateFromTimeStamp(start) + ".txt");
    const auto bytes = recordtest::readBytes(path);
    // 412 is the 12-byte prefix plus the 400-byte trailer. Without this stop the unsigned
    // subtraction below could wrap and the fixed offsets could read past the end.
    ASSERT_GT(bytes.size(), 412u);
    // For three packets the trailer starts at 12 + 3 * 73 + 4 = 235. A frame is a type byte, a
    // length byte, the payload and an end byte 0xFF, which is why a length of 49 makes 52 bytes
    // and one of 18 makes 21.
    const std::size_t trailer = bytes.size() - 400;
    // Three telemetry frames (52 bytes) each with its custom info (21), then the marker.
    EXPECT_EQ(trailer, 12u + 3 * (52 + 21) + 4);
    const std::size_t c0 = 12 + 52;  // the first custom-info payload starts 2 bytes after its frame head
    // Both sides are doubles so that integers, floats and times of different widths fit one table.
    // The `got` values are read while the table is built, so the size check has to come first.
    struct Field {
        const char* name;
        std::size_t offset;
        double expected;
        double got;
    };
    const Field fields[] = {
        {"prefix offset", 0, double(trailer), double(at<std::int64_t>(bytes, 0))},
        {"prefix length", 8, 400, double(at<std::int16_t>(bytes, 8))},
        {"prefix version", 10, 3, double(at<std::int16_t>(bytes, 10))},
        {"frame 1 type", 12, 1, double(bytes[12])},
        {"frame 1 length", 13, 49, double(bytes[13])},
        {"frame 1 end", 63, 0xFF, double(bytes[63])},
        {"frame 5 type", c0, 5, double(bytes[c0])},
        {"frame 5 length", c0 + 1, 18, double(bytes[c0 + 1])},
        {"Hspeed", c0 + 4, 5, double(at<float>(bytes, c0 + 4))},
        {"Mileage", c0 + 8, 0.05, double(at<float>(bytes, c0 + 8))},
        {"updateTimeStamp", c0 + 12, double(start), double(at<std::int64_t>(bytes, c0 + 12))},
        {"frame 5 end", c0 + 20, 0xFF, double(bytes[c0 + 20])},
        {"marker", trailer - 4, 12345, double(at<std::int32_t>(bytes, trailer - 4))},
        {"isFavourite", trailer + 80, 2, double(bytes[trailer + 80])},
        {"isNew", trailer + 81, 1, double(bytes[trailer + 81])},
        {"needUpload", trailer + 82, 1, double(bytes[trailer + 82])},
        {"recordLineCount", trailer + 83, 3, double(at<std::int32_t>(bytes, trailer + 83))},
        {"momentImageCheckSum", trailer + 87, 12345, double(at<std::int32_t>(bytes, trailer + 87))},
        {"recordTimeStamp", trailer + 91, double(start), double(at<std::int64_t>(bytes, trailer + 91))},
        {"longitude", trailer + 99, 113.9, at<double>(bytes, trailer + 99)},
        {"latitude", trailer + 107, 22.5, at<double>(bytes, trailer + 107)},
        {"totalDistance", trailer + 115, 0.15, double(at<float>(bytes, trailer + 115))},
        {"flightTime", trailer + 119, 2, double(at<std::int32_t>(bytes, trailer + 119))},
        {"maxHeight", trailer + 123, 20, double(at<std::int32_t>(bytes, trailer + 123))},
        {"maxHorizontalSpeed", trailer + 127, 0.5, double(at<float>(bytes, trailer + 127))},
        {"maxVerticalSpeed", trailer + 131, 0.2, double(at<float>(bytes, trailer + 131))},
        {"captureNum", trailer + 135, 0, double(at<std::int32_t>(bytes, trailer + 135))},
        {"videoTime", trailer + 139, 0, double(at<std::int64_t>(bytes, trailer + 139))},
        {"picture length 0", trailer + 147, 0, double(at<std::int32_t>(bytes, trailer + 147))},
        {"crop length 3", trailer + 175, 0, double(at<std::int32_t>(bytes, trailer + 175))},
        {"droneType", trailer + 277, 3, double(std::int8_t(bytes[trailer + 277]))},
        {"appVersion[0]", trailer + 348, 1, double(bytes[trailer + 348])},
    };
    // The tolerance is for values stored as 32-bit floats: 0.05, 0.15, 0.5 and 0.2 have no exact
    // binary form. The integers in the table, times in seconds included, convert to double
    // exactly.
    for (const auto& f : fields) EXPECT_NEAR(f.got, f.expected, 1e-5) << f.name << " at " << f.offset;
    const auto text = [&](std::size_t offset, std::size_t n) { return std::string(reinterpret_cast<const char*>(&bytes[trailer + offset]), n); };
    EXPECT_EQ(text(0, 11), "Map Loading");
    EXPECT_EQ(text(40, 11), "Map Loading");
    // The unset owner tag is sixteen '0' characters, not zero bytes, unlike the eight bytes before
    // it and the 48 after the version, which must be plain zeros.
    EXPECT_EQ(text(251, 16), "0000000000000000");
    for (std::size_t i = 243; i < 251; ++i) EXPECT_EQ(bytes[trailer + i], 0) << i;
    for (std::size_t i = 352; i < 400; ++i) EXPECT_EQ(bytes[trailer + i], 0) << i;
    EXPECT_FALSE(writer->motorflag());
}

// everyMotor follows the motors in each mode, while motorflag stands for a record being written.
// The motors go off between the two halves so that the simulator case begins with a fresh start of
// the motors instead of a state left by the slave case.
TEST_F(RecordWriterTest, SlaveControllerOrSimulatorWritesNothingWhileEveryMotorFollows) {
    ZYRRCLogic::sharedInstance()->setRcType(1);
    telemetry(osd(true, false));
    EXPECT_TRUE(writer->everyMotor());
    EXPECT_FALSE(writer->motorflag());
    telemetry(osd(false, false));
    EXPECT_FALSE(writer->everyMotor());
    ZYRRCLogic::sharedInstance()->setRcType(0);
    writer->setSimulatorIsOn(true);
    telemetry(osd(true, true));
    EXPECT_TRUE(writer->everyMotor());
    EXPECT_FALSE(writer->motorflag());
    EXPECT_FALSE(writer->detailFileOpen());
    EXPECT_TRUE(recordtest::recordFiles().empty());
}

TEST_F(RecordWriterTest, LinkLossInTheAirClosesAndResumesInTheSameFile) {
    for (int i = 0; i < 3; ++i) telemetry(osd(true, true, 22.5, 113.9, 50, 0, 0, 0, std::uint16_t(i)));
    const std::string path = writer->fileWritePathDetail();
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::string("MC"),
                                                  fnd::Dictionary{{"isConnected", fnd::Value(false)}});
    // The main queue is run before the checks, so that handling of the disconnection which was
    // left to it has taken place. The file on disk is finished later, by the writer's thread,
    // which is why finish() comes further down.
    fnd::testing::pumpMain();
    EXPECT_FALSE(writer->detailFileOpen());
    ASSERT_TRUE(writer->errorFileName());
    // Motors again in the air before the thread finished: nothing until it has.
    telemetry(osd(false, true));
    telemetry(osd(true, true));
    EXPECT_FALSE(writer->detailFileOpen());
    finish();
    auto closed = recordtest::readBytes(path);
    const std::size_t trailer = closed.size() - 400;
    EXPECT_EQ(at<std::int64_t>(closed, 0), std::int64_t(trailer));
    EXPECT_EQ(at<std::int32_t>(closed, trailer + 87), 12345);
    // After an ordinary close the version at offset 348 begins with 1. Here the whole range from
    // 318 to 351 is zero, which tells a trailer written on link loss from a normal one.
    for (std::size_t i = 318; i < 352; ++i) EXPECT_EQ(closed[trailer + i], 0) << "serials and version zero at " << i;

    // Going on with a record takes a new change from motors off to on, in the air, after the old
    // file is finished. The count then goes from the 3 packets before the loss to 4, and the
    // packet that stops the motors is not counted.
    telemetry(osd(false, true));
    telemetry(osd(true, true, 22.5, 113.9, 60, 0, 0, 0, 9));
    ASSERT_TRUE(writer->detailFileOpen());
    EXPECT_EQ(writer->fileWritePathDetail(), path);
    EXPECT_EQ(writer->recordLineCount(), 4);  // the interrupted flight goes on
    telemetry(osd(false, true));
    finish();
    const auto resumed = recordtest::readBytes(path);
    ASSERT_GT(resumed.size(), closed.size());
    // The new frames start where the old trailer was.
    EXPECT_EQ(resumed[trailer], FrameTypeOsd);
    EXPECT_EQ(at<std::int32_t>(resumed, resumed.size() - 400 + 83), 4);
    EXPECT_EQ(recordtest::recordFiles().size(), 1u);
}

TEST_F(RecordWriterTest, AfterALinkLossMotorsOnTheGroundStartANewRecord) {
    telemetry(osd(true, true));
    const std::string first = writer->fileWritePathDetail();
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::string("MC"),
                                                  fnd::Dictionary{{"isConnected", fnd::Value(false)}});
    fnd::testing::pumpMain();
    finish();
    // File names carry the time to the second, so without moving the clock a new record could get
    // the name of the first and the inequality below would say nothing.
    advance(5);  // a new name
    telemetry(osd(false, false));
    telemetry(osd(true, false));
    ASSERT_TRUE(writer->detailFileOpen());
    EXPECT_NE(writer->fileWritePathDetail(), first);
    EXPECT_FALSE(writer->errorFileName());
}

// The writer has four slots and draws rand() % 6 for a further picture: 0 to 3 replace that slot,
// 4 and 5 drop the picture. So about one in three is dropped, and sixty seeds are enough to see
// both outcomes.
TEST_F(RecordWriterTest, AFifthPictureFollowsTheSlotRule) {
    telemetry(osd(true, false));
    auto picture = ui::Image::fromRGBA(std::vector<std::uint8_t>(8 * 4 * 4, 200).data(), 8, 4);
    for (int i = 0; i < 4; ++i) writer->setFlightRecordMomentPic(picture);
    int replaced = 0, dropped = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // The same seed is set twice: once to learn the number here, and once so that the writer
        // draws it again. This holds as long as the writer's draw is the next rand() call after
        // the second srand().
        std::srand(seed);
        const int slot = std::rand() % 6;
        std::srand(seed);
        auto fifth = ui::Image::fromRGBA(std::vector<std::uint8_t>(8 * 4 * 4, 10).data(), 8, 4);
        const auto before = writer->savedMomentPic();
        writer->setFlightRecordMomentPic(fifth);
        const auto after = writer->savedMomentPic();
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(after[std::size_t(s)], s == slot ? fifth : before[std::size_t(s)]) << "seed " << seed << " slot " << s;
        (slot < 4 ? replaced : dropped) += 1;
    }
    EXPECT_GT(replaced, 0);
    EXPECT_GT(dropped, 0);
}

TEST_F(RecordWriterTest, PicturesAndCropsPrecedeTheTrailer) {
    telemetry(osd(true, false));
    std::vector<std::uint8_t> rgba(16 * 8 * 4, 90);
    writer->setFlightRecordMomentPic(ui::Image::fromRGBA(rgba.data(), 16, 8));
    const std::string path = writer->fileWritePathDetail();
    telemetry(osd(false, false));
    finish();
    const auto bytes = recordtest::readBytes(path);
    const std::size_t trailer = bytes.size() - 400;
    const auto picture = at<std::int32_t>(bytes, trailer + 147);
    const auto crop = at<std::int32_t>(bytes, trailer + 163);
    ASSERT_GT(picture, 0);
    ASSERT_GT(crop, 0);
    // The file ends with marker, picture, crop, trailer, so the starts are found by walking back
    // from the trailer with the lengths stored in it. Picture lengths sit at 147 and crop lengths
    // at 163, four 32-bit values each.
    const std::size_t cropStart = trailer - std::size_t(crop);
    const std::size_t pictureStart = cropStart - std::size_t(picture);
    EXPECT_EQ(at<std::int32_t>(bytes, pictureStart - 4), 12345);
    auto decodedCrop = ui::Image::fromData(bytes.data() + cropStart, std::size_t(crop));
    ASSERT_TRUE(decodedCrop);
    // A 16 x 8 picture gives a square crop with the side of its shorter edge, 8 x 8. That the
    // bytes decode at all also shows that the crop's start was worked out correctly.
    EXPECT_EQ(decodedCrop->pixelWidth(), 8);
    EXPECT_EQ(decodedCrop->pixelHeight(), 8);
}

TEST_F(RecordWriterTest, LongTextsAreCutAtAWholeCharacter) {
    telemetry(osd(true, false));
    std::string warning;
    while (warning.size() < 200) warning += "\xE2\x82\xAC";  // three bytes each
    auto& centre = fnd::NotificationCenter::defaultCenter();
    centre.post(kShowWarningNotification, warning);
    centre.post(kShowTipsNotification, std::string(127, 'a'));
    const std::string path = writer->fileWritePathDetail();
    telemetry(osd(false, false));
    finish();
    const auto bytes = recordtest::readBytes(path);
    const std::size_t w = 12 + 52 + 21;
    ASSERT_EQ(bytes[w], FrameTypeWarning);
    EXPECT_EQ(bytes[w + 1], 126);  // 42 whole characters
    EXPECT_EQ(bytes[w + 2 + 126], 0xFF);
    const std::size_t t = w + 3 + 126;
    ASSERT_EQ(bytes[t], FrameTypeTips);
    EXPECT_EQ(bytes[t + 1], 127);
}

TEST_F(RecordWriterTest, AFullQueueAtTheCloseKeepsNoTrailerWithoutItsPictures) {
    // Hold the writer's serial queue: its thread starts only when let go.
    std::promise<void> release;
    auto queue = ZYRDispatch::sharedInstance()->getDispatchQueueWithName(
        ZYRDispatch::queueNameForClass("ZYRFlightRecordReceiverBinary"));
    // The shared future makes the closure copyable, as a plain future would not. The task blocks
    // the queue until release is set, so set_value() must come before finish(), or the writer's
    // thread could not start and the wait would run out.
    queue->async([gate = release.get_future().share()] { gate.wait(); });
    // Sixty packets make 120 frames, a telemetry frame and a custom info for each, and nothing is
    // pulled meanwhile. The queue takes 100 entries, the prefix and 99 frames: 50 telemetry and 49
    // custom, 12 + 2600 + 1029 = 3641 bytes.
    for (int i = 0; i < 60; ++i) telemetry(osd(true, false, 22.5, 113.9, 0, 0, 0, 0, std::uint16_t(i)));
    writer->setFlightRecordMomentPic(ui::Image::fromRGBA(std::vector<std::uint8_t>(64, 1).data(), 4, 4));
    const std::string path = writer->fileWritePathDetail();
    telemetry(osd(false, false));
    release.set_value();
    finish();
    const auto bytes = recordtest::readBytes(path);
    // Exactly the prefix and 99 frames made it; no marker, no picture and no trailer.
    EXPECT_EQ(bytes.size(), 12u + 50 * 52 + 49 * 21);
    // Frames have odd sizes, so a marker could begin at any byte; the search moves one byte at a
    // time, not four.
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        ASSERT_NE(at<std::int32_t>(bytes, i), 12345) << "a marker at " << i;
}

TEST_F(RecordWriterTest, AFullDiskIsLoggedOnceAndLeavesTheOffsetZero) {
    const std::int64_t now = ZYRFlightRecordReceiverBinary::getNowTimeStamp();
    const std::string path = flightRecordPath(ZYRFlightRecordReceiverBinary::getDateFromTimeStamp(now));
    // The link is put where the writer will open its file, which works because the clock does not
    // move between here and the first packet. Every write to /dev/full fails with "No space left
    // on device", while reads from it give zeros without end.
    ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
    fnd::testing::ConsoleCapture console;
    for (int i = 0; i < 5; ++i) telemetry(osd(true, false));
    telemetry(osd(false, false));
    finish();
    // Five packets put far more than one entry in the queue, yet a single line is expected, so a
    // full disk does not flood the log. The thread must still end and drop its queue.
    EXPECT_EQ(console.linesWith("flight record write failed: " + path + ": No space left on device"), 1);
    EXPECT_FALSE(writer->detailQueueWrite());
    // The next scan passes over the device under the record's name: no read without end.
    ZYRFlightRecordReaderBinary reader(std::nullopt, std::nullopt, nullptr);
    reader.scanFile();
    EXPECT_EQ(reader.getFlightRecordNumber(), 0);
}

}  // namespace
