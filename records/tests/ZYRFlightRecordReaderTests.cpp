// The record reader over record files in a temporary container: listing,
// totals, the trailer rebuild (unclosed, resumed with pictures, too short),
// the owner filter, the serial fix-up, server totals, trailers that lie, the
// place names and the delete list; the models; the replay read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFileReaderBuffer.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/tests/RecordTestSupport.h"

namespace {

using recordtest::at;
using recordtest::osd;
using recordtest::RecordFile;

constexpr const char* kEmail = "pilot@zyr.example";
constexpr const char* kName1 = "2015-06-01_[10-00-00]";
constexpr const char* kName2 = "2015-06-02_[10-00-00]";

// A one-colour picture; the tests tell a large picture from its crop by the width alone.
std::vector<std::uint8_t> jpeg(int w, int h) {
    std::vector<std::uint8_t> rgba(std::size_t(w * h * 4), 120);
    return ui::Image::fromRGBA(rgba.data(), w, h)->jpegData(0.3);
}

DetailInfo trailer(const char* aircraft = "Halvern", const char* board = "AB12345678", float distance = 100,
                   int time = 600, std::uint8_t needUpload = 1) {
    DetailInfo info = freshDetailInfo();
    info.recordLineCount = 3;
    info.recordTimeStamp = 1433152800;
    info.longitude = 113.9;
    info.latitude = 22.5;
    info.totalDistance = distance;
    info.flightTime = time;
    info.needUpload = needUpload;
    setDetailInfoText(info.aircraftName, sizeof info.aircraftName, aircraft);
    // Copies at most ten bytes and no terminating zero; the default serial has exactly ten
    // characters.
    std::memcpy(info.boardNum, board, std::min<std::size_t>(10, std::strlen(board)));
    info.droneType = 3;
    return info;
}

// The values are picked so that a rebuild can be checked: speeds 30 and 40 make 50 over the
// ground, and ten frames end at height 190 and time 140. Until close() is called the prefix keeps
// trailer offset 0, which a scan takes as an unclosed file.
RecordFile frames(int n, bool withPhoto = false) {
    RecordFile f;
    for (int i = 0; i < n; ++i)
        f.telemetry(osd(true, true, 22.5 + 0.001 * i, 113.9 + 0.002 * i, std::int16_t(100 + 10 * i), 30, 40, std::int16_t(-i),
                        std::uint16_t(50 + 10 * i)),
                    withPhoto && i == 1 ? 1 : 0);
    return f;
}

// Each reader() is a new object, so a second one shows what the first scan left on disk. The place
// lookup is replaced: coordinates collect in asked and completions in answers, and no place is
// known until a test calls a completion itself.
class RecordReaderTest : public fnd::testing::AppTest {
protected:
    std::unique_ptr<ZYRFlightRecordReaderBinary> reader(std::optional<std::string> email = kEmail) {
        return std::make_unique<ZYRFlightRecordReaderBinary>(
            email, std::string("Pilot"), [this](const geo::Coordinate& c, auto completion) {
                asked.push_back(c);
                answers.push_back(std::move(completion));
            });
    }
    std::vector<geo::Coordinate> asked;
    std::vector<std::function<void(const ZYRFlightRecordReaderBinary::Placemarks&, const std::optional<fnd::Error>&)>> answers;
};

TEST_F(RecordReaderTest, ListsAClosedRecordWithItsModelAndTotals) {
    auto f = frames(4);
    f.close(trailer(), {jpeg(16, 8)}, {jpeg(8, 8)});
    f.write(kName1);
    auto r = reader();
    r->scanFile();
    ASSERT_EQ(r->getFlightRecordNumber(), 1);
    const auto& m = *r->flightHistoryModelArray().at(0);
    EXPECT_EQ(m.detailFileName(), kName1);
    EXPECT_EQ(m.aircraftName(), "Halvern");
    EXPECT_EQ(m.aircraftSN(), "AB12345678");
    EXPECT_EQ(m.droneType(), 3);
    EXPECT_EQ(m.productName(), "Halvern 2 Quessa");
    EXPECT_EQ(m.detailFileLineNum(), 3);
    EXPECT_EQ(m.needUpload(), 1);
    EXPECT_FALSE(m.isFavourite());
    EXPECT_TRUE(m.isNew());
    EXPECT_FLOAT_EQ(m.flightDistance(), 100);
    ASSERT_TRUE(m.momentPic0());
    // The list model carries the crop, 8 pixels wide. The 16-pixel picture is read from the file
    // separately, with the offset and lengths the model gives.
    EXPECT_EQ(m.momentPic0()->pixelWidth(), 8);
    EXPECT_FALSE(m.getMomentIsNull(0));
    EXPECT_TRUE(m.getMomentIsNull(1));
    const auto large = r->getALLLargeMomentPic(kName1, m.getLargeMomentOffsetFromHead(), m.getAllMomentLen());
    ASSERT_EQ(large.size(), 1u);
    ASSERT_TRUE(large[0]);
    EXPECT_EQ(large[0]->pixelWidth(), 16);
    // Entry 0 sums up all aircraft under the user name given to the reader; entry 1 is the single
    // aircraft. The flight time of 600 comes out as one minute, so it counts tenths of a second.
    ASSERT_EQ(r->overviewModelArray().size(), 2u);
    EXPECT_EQ(r->overviewModelArray()[0]->aircraftName, "Pilot");
    EXPECT_EQ(r->overviewModelArray()[0]->flightTimes, 1);
    EXPECT_EQ(r->overviewModelArray()[1]->boardNum, "AB12345678");
    EXPECT_EQ(r->getOverviewTotalTimeMin(0), 1);
    EXPECT_EQ(r->getOverviewFlightTimes(1), "1");
    // "Map Loading": the place is asked for, once.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0].latitude, 22.5);
}

TEST_F(RecordReaderTest, RebuildsAnUnclosedFileOnceAndDeletesOneTooShort) {
    // Neither file is closed. Two telemetry frames are too few to rebuild a trailer from; three
    // are enough, as the scan-thread test relies on.
    const std::string open = frames(10).write(kName1);
    const std::string shortOne = frames(2).write(kName2);
    reader()->scanFile();
    EXPECT_FALSE(fnd::files::exists(shortOne));
    const auto bytes = recordtest::readBytes(open);
    // The rebuilt trailer is the last 400 bytes, and the prefix has to point at it: offset at byte
    // 0, length at byte 8, version at byte 10. A rebuild writes version 1, which tells it from the
    // 3 that other tests put into the prefix.
    const std::size_t t = bytes.size() - 400;
    EXPECT_EQ(at<std::int64_t>(bytes, 0), std::int64_t(t));
    EXPECT_EQ(at<std::int16_t>(bytes, 8), 400);
    EXPECT_EQ(at<std::int16_t>(bytes, 10), 1);
    // Ten telemetry frames give a line count of nine.
    EXPECT_EQ(at<std::int32_t>(bytes, t + 83), 9);
    EXPECT_EQ(at<std::int32_t>(bytes, t + 87), 12345);
    EXPECT_EQ(at<std::int32_t>(bytes, t + 119), 140);  // the last lastFlightTime
    EXPECT_EQ(at<std::int32_t>(bytes, t + 123), 190);
    EXPECT_NEAR(at<float>(bytes, t + 115), 5.0, 1e-4);  // 10 × 50 × 0.01
    EXPECT_EQ(at<std::uint8_t>(bytes, t + 243), 0xFF);
    EXPECT_EQ(at<std::int64_t>(bytes, t + 91), *flightRecordTimeStampFromDate(kName1));
    // This scan finds a valid trailer. Were the file rebuilt again, another 400 bytes would show
    // in its size.
    auto again = reader();
    again->scanFile();
    ASSERT_EQ(again->getFlightRecordNumber(), 1);
    EXPECT_EQ(again->flightHistoryModelArray()[0]->aircraftName(), "lower_version_boardnum");
    EXPECT_EQ(recordtest::readBytes(open).size(), bytes.size());  // not rebuilt twice
}

TEST_F(RecordReaderTest, RebuildsACrashedResumedFlightWithItsPictureBlock) {
    // A flight closed with a picture (whose bytes hold many 0xFF), resumed, then killed.
    auto f = frames(3);
    f.close(trailer(), {jpeg(64, 64)}, {jpeg(32, 32)});
    // Drops the trailer but leaves the marker, picture and crop, so the resumed frames follow
    // image bytes in the stream.
    f.bytes.resize(f.bytes.size() - 400);
    for (int i = 0; i < 4; ++i) f.telemetry(osd(true, true, 22.6, 114.0, 300, 0, 0, 0, std::uint16_t(500 + i)));
    // Offset 0 makes the file count as unclosed again; without it the prefix would still point at
    // the place of the removed trailer.
    f.prefix({0, 400, 3});
    const std::string path = f.write(kName1);
    auto r = reader();
    r->scanFile();
    ASSERT_EQ(r->getFlightRecordNumber(), 1);
    // Seven telemetry frames; resynchronising after the JPEG bytes may cost the first resumed one.
    EXPECT_GE(r->flightHistoryModelArray()[0]->detailFileLineNum(), 5);
    // Seven telemetry frames count as six, just as ten count as nine in the test above; losing one
    // to the resynchronisation leaves five.
    EXPECT_LE(r->flightHistoryModelArray()[0]->detailFileLineNum(), 6);
    // The frames before the picture reach only 120, so 300 proves that the resumed part was read.
    EXPECT_EQ(r->flightHistoryModelArray()[0]->maxHeight(), 300);
}

// Five files with intact streams, each bending one part of the trailer. A record that is refused
// is left out of the list but stays on disk, unlike a file too short to rebuild.
TEST_F(RecordReaderTest, FiltersOwnersFixesSerialsAndSkipsWhatLies) {
    auto foreign = trailer();
    std::memcpy(foreign.ownerTag, "0123456789abcdef", 16);
    auto f1 = frames(3);
    f1.close(foreign);
    const std::string foreignPath = f1.write("2015-06-01_[10-00-01]");

    auto mine = trailer();
    const std::string tag = flightRecordOwnerTag(kEmail);
    std::memcpy(mine.ownerTag, tag.data(), 16);
    // An all-zero serial is to be replaced by ten '0' characters, both in the model and in the
    // file.
    std::memset(mine.boardNum, 0, sizeof mine.boardNum);
    auto f2 = frames(3);
    f2.close(mine);
    const std::string minePath = f2.write("2015-06-01_[10-00-02]");

    auto negative = trailer();
    auto f3 = frames(3);
    f3.close(negative);
    auto& b = f3.bytes;
    const std::int32_t bad = -5;
    // Patched after close(), so that the prefix and the rest of the trailer stay right and this
    // one value is wrong.
    std::memcpy(b.data() + b.size() - 400 + 147, &bad, 4);
    const std::string negativePath = f3.write("2015-06-01_[10-00-03]");

    auto tooLong = trailer();
    auto f4 = frames(3);
    f4.close(tooLong);
    const std::int32_t huge = 1 << 30;
    // A positive value, but far beyond the size of the file.
    std::memcpy(f4.bytes.data() + f4.bytes.size() - 400 + 163, &huge, 4);
    const std::string tooLongPath = f4.write("2015-06-01_[10-00-04]");

    auto manyLines = trailer();
    // An overstated line count does not cost the record its place in the list; it is only cut
    // down.
    manyLines.recordLineCount = 1 << 30;
    auto f5 = frames(3);
    f5.close(manyLines);
    f5.write("2015-06-01_[10-00-05]");

    auto r = reader();
    r->scanFile();
    std::vector<std::string> listed;
    for (const auto& m : r->flightHistoryModelArray()) listed.push_back(m->detailFileName());
    EXPECT_EQ(listed, (std::vector<std::string>{"2015-06-01_[10-00-02]", "2015-06-01_[10-00-05]"}));
    for (const auto& p : {foreignPath, negativePath, tooLongPath}) EXPECT_TRUE(fnd::files::exists(p)) << p;
    EXPECT_EQ(r->flightHistoryModelArray()[0]->aircraftSN(), "0000000000");
    const auto fixed = recordtest::readBytes(minePath);
    // The fix-up is written back at byte 267 of the trailer, so the file agrees with the model.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fixed[fixed.size() - 400 + 267]), 10), "0000000000");
    // The count is clamped to what the stream holds: (offset - 12) / 52.
    EXPECT_EQ(r->flightHistoryModelArray()[1]->detailFileLineNum(), int((12 + 3 * 73 + 4 - 12) / 52));

    // Without an e-mail the record tagged for kEmail drops out too, which leaves only the untagged
    // one with the overstated count.
    auto anonymous = reader(std::nullopt);
    anonymous->scanFile();
    EXPECT_EQ(anonymous->getFlightRecordNumber(), 1);  // owner-tagged records need an account
}

TEST_F(RecordReaderTest, ATrailerOffsetOutsideTheFileIsRebuilt) {
    // Each offset fails in its own way: -388 is negative, yet adding the length 400 gives a
    // harmless-looking 12; 5 lies inside the 12-byte prefix; 1 << 40 is far past the end.
    for (std::int64_t offset : {std::int64_t(-388), std::int64_t(5), std::int64_t(1) << 40}) {
        auto f = frames(4);
        f.prefix({offset, 400, 3});
        const std::string path = f.write(kName1);
        auto r = reader();
        r->scanFile();
        ASSERT_EQ(r->getFlightRecordNumber(), 1) << offset;
        // The prefix went in with version 3, so a 1 here shows that the trailer was rebuilt and
        // not merely accepted.
        EXPECT_EQ(at<std::int16_t>(recordtest::readBytes(path), 10), 1) << offset;
        fnd::files::remove(path);
    }
}

TEST_F(RecordReaderTest, ServerTotalsKeepUploadedRecordsOutAndMarkNonTexts) {
    // The locality is a number where a text belongs, and must come out as the failure text. The
    // board number matches the serial of both local records.
    fnd::Dictionary known{{"boardnum", fnd::Value("AB12345678")}, {"locality", fnd::Value(12)},
                          {"totaltime", fnd::Value(6000)}, {"totaldistance", fnd::Value(1000.0)},
                          {"totalflighttime", fnd::Value(10)}};
    fnd::Dictionary nameless{{"boardnum", fnd::Value("ZZ")}, {"totalflighttime", fnd::Value(2)}};
    fnd::UserDefaults::standard().setObject(kFlightRecordOverviewKey,
                                            fnd::Value(fnd::Array{fnd::Value(known), fnd::Value(nameless), fnd::Value(nameless)}));
    auto uploaded = frames(3);
    // needUpload 0 means the server's totals already contain this flight; adding it again would
    // count it twice.
    uploaded.close(trailer("Halvern", "AB12345678", 100, 600, 0));
    uploaded.write(kName1);
    auto fresh = frames(3);
    fresh.close(trailer("Halvern", "AB12345678", 50, 300, 1));
    fresh.write(kName2);
    auto r = reader();
    r->scanFile();
    ASSERT_EQ(r->overviewModelArray().size(), 2u);  // the two without a name are gone
    const auto& entry = *r->overviewModelArray()[1];
    EXPECT_EQ(entry.locality, "Sync data Failed");
    // Ten flights from the server plus the one still to be uploaded; likewise the distance is 1000
    // + 50, without the uploaded record's 100.
    EXPECT_EQ(entry.flightTimes, 11);
    EXPECT_FLOAT_EQ(entry.totalDistance, 1050);
    // 11 for the known aircraft plus 2 for each nameless entry.
    EXPECT_EQ(r->overviewModelArray()[0]->flightTimes, 15);  // both nameless ones still counted
}

TEST_F(RecordReaderTest, PlaceNamesAreWrittenIntoTheFile) {
    auto f = frames(3);
    f.close(trailer());
    const std::string path = f.write(kName1);
    auto r = reader();
    r->scanFile();
    ASSERT_EQ(answers.size(), 1u);
    // The completion is called while r is alive, since it updates that reader's model as well as
    // the file.
    answers[0]({geo::Placemark{"", "A street name longer than twenty", "Shenzhen", "Guangdong", "CN"}}, std::nullopt);
    EXPECT_EQ(r->flightHistoryModelArray()[0]->flightLocation(), "Shenzhen");
    const auto bytes = recordtest::readBytes(path);
    const std::size_t t = bytes.size() - 400;
    // The first part of the placemark is empty, so the field at the start of the trailer keeps its
    // earlier text.
    EXPECT_EQ(detailInfoText(reinterpret_cast<const char*>(&bytes[t]), 20), "Map Loading");
    // The street is cut to the 20 bytes of its field. That leaves no terminating zero, so the raw
    // bytes are compared here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[t + 20]), 20), "A street name longer");
    EXPECT_EQ(detailInfoText(reinterpret_cast<const char*>(&bytes[t + 40]), 20), "Shenzhen");
    auto again = reader();
    again->scanFile();
    // The place now comes from the file, so the second scan asks for nothing.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(again->flightHistoryModelArray()[0]->flightLocation(), "Shenzhen");
}

TEST_F(RecordReaderTest, DeleteListNeedsAnAccount) {
    auto r = reader();
    ASSERT_TRUE(r->deletListFile());
    // The name ends in a 16-character suffix.
    EXPECT_EQ(r->deletListFile()->size(), std::string(".ZYRFlightRecordDeletList").size() + 16);
    r->addDeleteFileToList(kName1);
    r->addDeleteFileToList(kName2);
    const auto list = recordtest::readBytes(fnd::files::join(fnd::container::documentsPath(), *r->deletListFile()));
    // Names are appended in call order, each with prefix and extension, in quotes and followed by
    // a comma; the last comma stays.
    EXPECT_EQ(std::string(list.begin(), list.end()),
              "\"ZYRFlightRecord_2015-06-01_[10-00-00].txt\",\"ZYRFlightRecord_2015-06-02_[10-00-00].txt\",");
    auto anonymous = reader(std::nullopt);
    EXPECT_FALSE(anonymous->deletListFile());
    anonymous->addDeleteFileToList(kName1);  // nothing, and no crash
}

TEST_F(RecordReaderTest, TheScanThreadPostsWhenDone) {
    frames(3).write(kName1);
    // Atomic because the observer runs on whichever thread posts, while this thread polls the
    // value.
    std::atomic<int> posted{0};
    auto seen = fnd::NotificationCenter::defaultCenter().addObserver(
        kFlightRecordLoadAccomplished, [&](const fnd::Notification&) { ++posted; }, fnd::Delivery::PostingThread);
    auto r = reader();
    // The status is 1 before the scan thread has started and 3 once it has posted.
    EXPECT_EQ(r->loadFlightRecordThreadStatus(), 1);
    r->runScanFileThread();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return posted == 1; }));
    EXPECT_EQ(r->loadFlightRecordThreadStatus(), 3);
    EXPECT_EQ(r->getFlightRecordNumber(), 1);
}

TEST(FlightHistoryModel, SlotsOutsideTheFourAreRefused) {
    ZYRFlightHistoryModel m;
    m.setLargeMomentOffsetFromHead(1000);
    for (int i = 0; i < 4; ++i) m.setMomentLen(10 * (i + 1), i);
    m.setMomentLen(99, 4);
    EXPECT_EQ(m.getIndexedMomentPostion(0), 1000);
    // A picture starts where the ones before it end: 1000 + 10 + 20 + 30 = 1060. The length 40 of
    // slot 3 itself does not count.
    EXPECT_EQ(m.getIndexedMomentPostion(3), 1060);
    EXPECT_EQ(m.getIndexedMomentPostion(4), -1);
    EXPECT_EQ(m.getMomentLen(-1), -1);
    m.updateMomentIsNull();
    // A length alone does not fill a slot: with no picture set, slot 0 is null. Indexes outside 0
    // to 3 answer false, so false does not prove that a picture is there.
    EXPECT_TRUE(m.getMomentIsNull(0));
    EXPECT_FALSE(m.getMomentIsNull(4));
    EXPECT_FALSE(m.getMomentIsNull(-1));
    m.setNeedUpload(2);
    // The upload state is kept as a number; 2 must not collapse to 1.
    EXPECT_EQ(m.needUpload(), 2);
    ZYRFlightRecordOverviewModel overview;
    EXPECT_EQ(overview.flightTimes, 0);
    EXPECT_FALSE(overview.aircraftName);
}

// ---------------------------------------------------------------- replay

class ReplayTest : public RecordReaderTest {};

TEST_F(ReplayTest, FillsExactlyTheCapacityAndReturnsTheRegion) {
    RecordFile f;
    f.frame(FrameTypeTips, "early", 5);  // before any point: listed, referred to by none
    OsdHomeData home{};
    f.telemetry(osd(true, true, 22.5, 113.9, 105, 1, 2, 3, 100), 0);
    // A photo taken after the first point and before the second. It is listed at the first point's
    // coordinate, and its mileage of 7 carries over to the second point.
    CustomInfoData photo{1, 0, 2.5f, 7.0f, 0};
    f.frame(FrameTypeCustomInfo, photo);
    home.latitude = 22.4 / kFlightRecordDegreesPerRadian;
    home.longitude = 113.8 / kFlightRecordDegreesPerRadian;
    f.frame(FrameTypeHome, home);
    GimbalData gimbal{};
    gimbal.yawAngleOppositeDrone = 305;
    f.frame(FrameTypeGimbal, gimbal);
    f.frame(FrameTypeWarning, "warn", 4);
    // 0x30 is 48, while a telemetry payload has 49 bytes. The reader has to skip to the 0xFF and
    // find the next telemetry frame intact.
    f.raw("\x01\x30garbage\xFF", 10);  // a frame whose length is not its type's
    f.telemetry(osd(true, true, 22.7, 114.3, 215, 0, 0, -4, 130));
    f.telemetry(osd(true, true, 22.6, 114.1, 50, 0, 0, 0, 160));
    f.close(trailer());
    f.write(kName1);
    auto r = reader();

    // Room for four of each, filled with a pattern; the read is given two.
    alignas(RecordDetailData) std::uint8_t pointBytes[4 * sizeof(RecordDetailData)];
    // Raw storage lets the pattern cover the unused slots completely, so a single byte written
    // past the second point shows. The alignment is needed because the bytes are then used as the
    // two struct types.
    alignas(geo::Coordinate) std::uint8_t coordBytes[4 * sizeof(geo::Coordinate)];
    std::memset(pointBytes, 0xAB, sizeof pointBytes);
    std::memset(coordBytes, 0xAB, sizeof coordBytes);
    struct {
        RecordDetailData* points;
        geo::Coordinate* coords;
    } g{reinterpret_cast<RecordDetailData*>(pointBytes), reinterpret_cast<geo::Coordinate*>(coordBytes)};
    // Goes in as the capacity and comes back as the number of points filled. The third point of
    // the file must not be stored.
    int count = 2;
    const auto region = r->recordDetailDataGenerate(count, g.points, g.coords, kName1);
    EXPECT_EQ(count, 2);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&g.points[2]);
    for (std::size_t i = 0; i < 2 * sizeof(RecordDetailData); ++i) ASSERT_EQ(raw[i], 0xAB) << "written past the capacity";
    const auto* rawCoords = reinterpret_cast<const std::uint8_t*>(&g.coords[2]);
    for (std::size_t i = 0; i < 2 * sizeof(geo::Coordinate); ++i) ASSERT_EQ(rawCoords[i], 0xAB);
    // Heights are stored in tenths and cut to whole units: 105 gives 10 and, further down, 215
    // gives 21.
    EXPECT_FLOAT_EQ(g.points[0].height, 10);
    EXPECT_EQ(g.points[0].tips, nullptr);
    // The home frame comes after this point. 100 cannot be a latitude, so it marks a home that is
    // not known yet.
    EXPECT_DOUBLE_EQ(g.points[0].homeLatitude, 100);
    // The vertical speed changes sign: -4 in the record is 4 in the point. The gimbal yaw of 305
    // is cut to 30 in the same way as the heights.
    EXPECT_FLOAT_EQ(g.points[1].speedZ, 4);
    EXPECT_FLOAT_EQ(g.points[1].gimbalYaw, 30);
    // The second point's own custom info, all zero, follows its telemetry frame and so does not
    // reach it.
    EXPECT_FLOAT_EQ(g.points[1].mileage, 7);  // the last custom info before point 1
    // Times count from the first point: 130 - 100.
    EXPECT_EQ(g.points[1].time, 30);
    EXPECT_NEAR(g.points[1].homeLatitude, 22.4, 1e-9);
    ASSERT_NE(g.points[1].tips, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g.points[1].tips->text), 4), "warn");
    ASSERT_NE(r->getTipsList_head(), nullptr);
    EXPECT_EQ(r->getTipsList_head()->recordIndex, 0);
    ASSERT_NE(r->getPhotoRecordList_head(), nullptr);
    EXPECT_NEAR(r->getPhotoRecordList_head()->coordinate.latitude, 22.5, 1e-9);
    // The centre lies midway between the extremes, and each span is twice the distance covered:
    // latitudes 22.5 to 22.7 give 0.4, longitudes 113.9 to 114.3 give 0.8.
    EXPECT_NEAR(region.centerLatitude, 22.6, 1e-9);
    EXPECT_NEAR(region.centerLongitude, 114.1, 1e-9);
    EXPECT_NEAR(region.latitudeSpan, 0.4, 1e-9);
    EXPECT_NEAR(region.longitudeSpan, 0.8, 1e-9);
    EXPECT_FLOAT_EQ(r->getDetailAltitudeHighest(), 21);

    int more = 10;
    RecordDetailData points[10];
    geo::Coordinate coords[10];
    r->recordDetailDataGenerate(more, points, coords, kName1);
    EXPECT_EQ(more, 3);
    // Only with room for all three points is the one at raw height 50 read, which lowers the
    // minimum from 10 to 5.
    EXPECT_FLOAT_EQ(r->getDetailAltitudeLowest(), 5);

    int none = 10;
    const auto missing = r->recordDetailDataGenerate(none, points, coords, "2000-01-01_[00-00-00]");
    // A missing record gives no points and a region of -1 values, which a caller has to check
    // before moving a map.
    EXPECT_EQ(none, 0);
    EXPECT_EQ(missing.centerLatitude, -1);
    EXPECT_EQ(missing.longitudeSpan, -1);
}

// Frames through a small block, shifted by 0 to 63 stray end bytes so that
// every frame and both resynchronisations meet a block edge at every offset;
// the in-place reads (one at a time, and the cursor) give what a byte-wise
// reader gives.
TEST_F(ReplayTest, FramesReadTheSameAtEveryBlockEdge) {
    constexpr int kBlock = 64;
    RecordFile body;
    // Drops the prefix the constructor wrote, so that body holds frames only and can be placed at
    // any shift.
    body.bytes.clear();
    for (int i = 0; i < 6; ++i) body.telemetry(osd(true, true, 22.5, 113.9, std::int16_t(i), 0, 0, 0, std::uint16_t(i)));
    body.frame(FrameTypeTips, "tip", 3);
    // A telemetry frame whose end byte is wrong, then filler up to the resync point.
    std::vector<std::uint8_t> damaged(body.bytes.begin(), body.bytes.begin() + 52);
    // Type and length are still right, so only the check of the end byte can reject this frame.
    damaged.back() = 0x00;
    body.raw(damaged.data(), damaged.size());
    const std::vector<std::uint8_t> filler(40, 0x11);
    body.raw(filler.data(), filler.size());
    body.raw("\xFF", 1);
    body.raw("\x01\x30\x22\x22\xFF", 5);  // a length that is not the type's: skipped to the next end byte
    body.telemetry(osd(true, true, 22.5, 113.9, 99, 0, 0, 0, 99));
    body.frame(FrameTypeWarning, "", 0);

    struct Seen {
        int result, type, length;
        std::vector<std::uint8_t> payload;
        bool operator==(const Seen&) const = default;
    };
    // The payload is copied out because frames are read in place and the next read may reuse the
    // block. For other results the type and length are set to 0, so leftovers cannot upset the
    // comparison.
    auto good = [](const FlightRecordFrameRead& f) {
        return f.result == FlightRecordFrameRead::Good
                   ? Seen{f.result, f.type, f.length, std::vector<std::uint8_t>(f.payload, f.payload + f.length)}
                   : Seen{f.result, 0, 0, {}};
    };
    std::vector<Seen> expected;
    for (int shift = 0; shift < kBlock; ++shift) {
        RecordFile f;
        // Replaces the prefix as well: these files start directly with the stray bytes, and both
        // readers begin at file offset 0.
        f.bytes.assign(static_cast<std::size_t>(shift), 0xFF);
        f.raw(body.bytes.data(), body.bytes.size());
        const std::string path = f.write(kName1);
        std::vector<Seen> one, cursor;
        {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            ZYRFileReaderBuffer buffer(kBlock);
            FlightRecordFrameRead frame;
            do {
                readFlightRecordFrame(buffer, file, frame);
                // Bad results stay out of both lists, since the stray bytes in front may add some
                // and their number changes with the shift.
                if (frame.result != FlightRecordFrameRead::Bad) one.push_back(good(frame));
            } while (frame.result != FlightRecordFrameRead::End);
            std::fclose(file);
        }
        {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            ZYRFileReaderBuffer buffer(kBlock);
            FlightRecordFrameCursor frames(buffer, file);
            // The end is recorded before the loop stops, as in the loop above, so both lists close
            // with the same entry.
            for (FlightRecordFrameRead frame = frames.next();; frame = frames.next()) {
                if (frame.result != FlightRecordFrameRead::Bad) cursor.push_back(good(frame));
                if (frame.result == FlightRecordFrameRead::End) break;
            }
            std::fclose(file);
        }
        if (shift == 0) {
            // The pass without a shift is pinned down by the checks below and then serves as the
            // reference for the cursor and for the other 63 shifts.
            expected = one;
            // 12 frames, the tips, the last telemetry and its custom info, the empty warning, the end.
            ASSERT_EQ(expected.size(), 17u);
            EXPECT_EQ(expected[12].type, FrameTypeTips);
            // Only the last telemetry was given the value 99; the intact ones before it carry 0 to
            // 5.
            EXPECT_EQ(expected[13].payload[16], 99);  // the telemetry after both skips
            EXPECT_EQ(expected[15].type, FrameTypeWarning);
            EXPECT_EQ(expected[15].length, 0);
        }
        EXPECT_EQ(one, expected) << "shift " << shift;
        EXPECT_EQ(cursor, expected) << "shift " << shift;
    }
}

// The replay read across its 32 KiB blocks: frames split by the block edge, and
// a damaged frame whose resynchronisation runs over the edge, lose no point.
TEST_F(ReplayTest, PointsAcrossBlockEdgesAreAllRead) {
    constexpr int kPoints = 1000;  // 73 bytes each: about two blocks
    for (const int shift : {0, 1, 25, 51}) {
        RecordFile f;
        f.raw(std::vector<std::uint8_t>(static_cast<std::size_t>(shift), 0xFF).data(), static_cast<std::size_t>(shift));
        // The first block ends at file offset 12 + 32768. Damaged custom info
        // at 32730 (its wrong end byte at 32750), and the filler that the
        // resync skips runs over the edge to its end byte at 32792.
        constexpr std::size_t kDamagedAt = 32730;
        bool damaged = false;
        for (int i = 0; i < kPoints; ++i) {
            // True once the next 73-byte pair would run past the chosen place, so the size is
            // still at most 32730 and the subtraction below cannot wrap. With shift 0, 448 pairs
            // end at 32716 and 14 bytes of padding follow.
            if (!damaged && f.bytes.size() + 73 > kDamagedAt) {
                f.raw(std::vector<std::uint8_t>(kDamagedAt - f.bytes.size(), 0xFF).data(), kDamagedAt - f.bytes.size());
                const std::vector<std::uint8_t> filler(60, 0x00);
                // Type 5 with length 18 puts the end byte at 32730 + 2 + 18 = 32750, where the
                // filler holds 0. The 0xFF after the 60 filler bytes lands at 32792, beyond the
                // block edge at 32780.
                f.raw("\x05\x12", 2);
                f.raw(filler.data(), filler.size());
                f.raw("\xFF", 1);
                damaged = true;
            }
            f.telemetry(osd(true, true, 22.5 + 1e-4 * i, 113.9, std::int16_t(10 * i), 0, 0, 0, std::uint16_t(i)));
        }
        f.close(trailer());
        f.write(kName1);
        auto r = reader();
        // One slot more than there are points, so that a false point made from the damaged bytes
        // would raise the count instead of being cut off by the capacity.
        std::vector<RecordDetailData> points(kPoints + 1);
        std::vector<geo::Coordinate> coords(kPoints + 1);
        int count = kPoints + 1;
        r->recordDetailDataGenerate(count, points.data(), coords.data(), kName1);
        ASSERT_EQ(count, kPoints) << "shift " << shift;
        for (int i = 0; i < kPoints; ++i) {
            // Time and height both equal the index, so a lost or doubled point shows at the exact
            // place where it happens.
            ASSERT_EQ(points[std::size_t(i)].time, i) << "shift " << shift;
            ASSERT_FLOAT_EQ(points[std::size_t(i)].height, float(i));
            ASSERT_NEAR(coords[std::size_t(i)].latitude, 22.5 + 1e-4 * i, 1e-9);
        }
        // The spare slot is still as the vector initialised it.
        EXPECT_EQ(points[kPoints].tips, nullptr);
    }
}

TEST(FlightRecordFile, TenthsAreTheFloatDivisionForEverySixteenBitValue) {
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop. The
    // comparison is exact, with no tolerance, over all 65536 values.
    for (int v = -32768; v <= 32767; ++v)
        ASSERT_EQ(flightRecordTenths(static_cast<std::int16_t>(v)), static_cast<float>(v) / 10.0f) << v;
}

}  // namespace
