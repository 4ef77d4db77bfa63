// The replay read against the frame-by-frame read it replaced (kept here as
// the reference): on the benchmark's one-hour record and on damaged copies of
// it, at capacities that end inside the track, the two give the same points
// bit for bit, the same texts and photos, bounds, heights, mileage and region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "records/ZYRFileReaderBuffer.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/tests/RecordTestSupport.h"

namespace replayreadtest {
namespace {

using recordtest::RecordFile;

// Both reads open the record by this name, so a test must write its file before it calls compare.
constexpr const char* kHourName = "2015-06-01_[10-00-00]";
constexpr int kHourPoints = 36000;

// What one replay read gives.
struct ReplayOutcome {
    // Points filled, which may be fewer than the capacity the vectors are sized to.
    int count = 0;
    RecordDetailRegion region{};
    std::vector<RecordDetailData> points;  // the whole capacity, filled with a pattern first
    std::vector<geo::Coordinate> coordinates;
    std::vector<int> pointTips;  // each slot's tips as an index into `tips`, -1 for none
    // A copy of a tips node with its own text, so it outlives the node and compares by content
    // rather than by address.
    struct Tip {
        int recordIndex, frameType;
        std::vector<std::uint8_t> text;
        bool operator==(const Tip&) const = default;
    };
    std::vector<Tip> tips;
    std::vector<geo::Coordinate> photos;
    double south = 0, north = 0, east = 0, west = 0;
    float highest = 0, lowest = 0, mileage = 0, hspeed = 0;
};

// Gives both reads the same starting bytes, padding included, so slots can be compared with memcmp
// and a stray write past the last point shows up.
void prefill(ReplayOutcome& out, int capacity) {
    out.points.resize(static_cast<std::size_t>(capacity));
    out.coordinates.resize(static_cast<std::size_t>(capacity));
    // An empty vector may return a null data pointer, which memset must not be given even for zero
    // bytes.
    if (capacity == 0) return;
    std::memset(static_cast<void*>(out.points.data()), 0xAB, out.points.size() * sizeof(RecordDetailData));
    std::memset(static_cast<void*>(out.coordinates.data()), 0xCD, out.coordinates.size() * sizeof(geo::Coordinate));
}

// Replaces node addresses, which differ between the two reads, with positions in the list, then
// nulls the pointer so the slots can be compared byte for byte. It copies the texts, so it has to
// run while the nodes are still alive.
void indexTips(ReplayOutcome& out, const std::vector<const TipsList*>& nodes) {
    for (const TipsList* t : nodes)
        out.tips.push_back({t->recordIndex, t->frameType, std::vector<std::uint8_t>(t->text, t->text + t->length)});
    for (auto& p : out.points) {
        const auto found = std::find(nodes.begin(), nodes.end(), p.tips);
        // -2 marks a pointer that belongs to no node. That is what an untouched slot gives, since
        // its tips still hold the 0xAB pattern; the pointer is compared but not dereferenced.
        out.pointTips.push_back(p.tips == nullptr ? -1 : found == nodes.end() ? -2 : int(found - nodes.begin()));
        p.tips = nullptr;
    }
}

// The read as it was: every frame through the cursor, one at a time, the
// running values in a struct; the bounds start as `initial`'s.
ReplayOutcome referenceRead(const std::string& name, int capacity, const ReplayOutcome& initial) {
    ReplayOutcome out;
    prefill(out, capacity);
    RecordDetailData* data = out.points.data();
    geo::Coordinate* coordinates = out.coordinates.data();
    std::vector<TipsList*> tips;
    // With capacity 0 or no telemetry frame these stay as passed in, and the region is then
    // computed from them.
    double south = initial.south, north = initial.north, east = initial.east, west = initial.west;
    float highest = initial.highest, lowest = initial.lowest;
    int filled = 0, startTime = 0;
    float gimbalYaw = 0, mileage = 0, hspeed = 0;
    std::int8_t powerPercent = -1;
    // 100 and 200 lie outside the ranges of latitude (±90) and longitude (±180); points carry them
    // until a home frame has been read.
    double homeLatitude = 100, homeLongitude = 200;
    TipsList* pending = nullptr;
    // Copies a value out of the payload with memcpy because a field there may be unaligned. The
    // third argument serves just to choose the type: 0.0 reads a double, std::int16_t() a short.
    auto field = [](const FlightRecordFrameRead& f, std::size_t offset, auto v) {
        std::memcpy(&v, f.payload + offset, sizeof v);
        return v;
    };
    std::FILE* file = std::fopen(flightRecordPath(name).c_str(), "rb");
    if (!file) return out;
    std::fseek(file, sizeof(DetailFilePrefix), SEEK_SET);
    ZYRFileReaderBuffer buffer;
    {
        // The enclosing block ends the cursor's life before the file is closed.
        FlightRecordFrameCursor frames(buffer, file);
        // Reading stops as soon as the last slot is filled, so frames behind that point have no
        // effect. With capacity 450 the last custom info read from the hour record is point 448's,
        // and the final mileage is 448.
        while (filled < capacity) {
            const FlightRecordFrameRead f = frames.next();
            if (f.result == FlightRecordFrameRead::End) break;
            // A frame that is neither good nor the end is passed over, and the cursor goes on to
            // the next one.
            if (f.result != FlightRecordFrameRead::Good) continue;
            switch (f.type) {
                case FrameTypeOsd: {
                    const geo::Coordinate c{
                        field(f, offsetof(ZYROsdStruct, latitude), 0.0) * kFlightRecordDegreesPerRadian,
                        field(f, offsetof(ZYROsdStruct, longitude), 0.0) * kFlightRecordDegreesPerRadian};
                    // The division is in integers and drops the remainder toward zero: raw 25
                    // gives 2, raw -25 gives -2.
                    const float height =
                        static_cast<float>(field(f, offsetof(ZYROsdStruct, barometerHeight), std::int16_t()) / 10);
                    const int time = field(f, offsetof(ZYROsdStruct, lastFlightTime), std::uint16_t());
                    // The first point restarts the running values, so home, battery, gimbal and
                    // text frames ahead of it do not reach any point. Such texts still stay in the
                    // list of tips.
                    if (filled == 0) {
                        south = north = c.latitude;
                        west = east = c.longitude;
                        highest = lowest = height;
                        startTime = time;
                        homeLatitude = 100;
                        homeLongitude = 200;
                        powerPercent = -1;
                        gimbalYaw = 0;
                        mileage = hspeed = 0;
                        pending = nullptr;
                    } else {
                        // The running value is the first argument on purpose to note: std::min and
                        // std::max return it when the comparison is false, so a NaN from a damaged
                        // frame leaves the bounds as they were, unless it came with the first
                        // point.
                        south = std::min(south, c.latitude);
                        north = std::max(north, c.latitude);
                        west = std::min(west, c.longitude);
                        east = std::max(east, c.longitude);
                        highest = std::max(highest, height);
                        lowest = std::min(lowest, height);
                    }
                    RecordDetailData& p = data[filled];
                    p.height = height;
                    p.pitch = flightRecordTenths(field(f, offsetof(ZYROsdStruct, pitch), std::int16_t()));
                    p.roll = flightRecordTenths(field(f, offsetof(ZYROsdStruct, roll), std::int16_t()));
                    p.yaw = flightRecordTenths(field(f, offsetof(ZYROsdStruct, yaw), std::int16_t()));
                    p.speedX = field(f, offsetof(ZYROsdStruct, speedX), std::int16_t());
                    p.speedY = field(f, offsetof(ZYROsdStruct, speedY), std::int16_t());
                    // Converted to float before the negation, so a raw 0 becomes -0.0f. The byte
                    // comparison tells that apart from 0.0f.
                    p.speedZ = -static_cast<float>(field(f, offsetof(ZYROsdStruct, speedZ), std::int16_t()));
                    // From here on the point takes the running values, which come from frames
                    // before it. In the hour record custom info i follows point i, so point 2
                    // carries mileage 1.
                    p.gimbalYaw = gimbalYaw;
                    p.mileage = mileage;
                    p.horizontalSpeed = hspeed;
                    p.time = time - startTime;
                    p.powerPercent = powerPercent;
                    p.homeLatitude = homeLatitude;
                    p.homeLongitude = homeLongitude;
                    p.tips = pending;
                    coordinates[filled++] = c;
                    pending = nullptr;
                    break;
                }
                case FrameTypeCustomInfo:
                    mileage = field(f, offsetof(CustomInfoData, Mileage), 0.0f);
                    hspeed = field(f, offsetof(CustomInfoData, Hspeed), 0.0f);
                    // A photo takes the position of the latest point; one that comes before the
                    // first point is dropped. The shot written after point 7 is therefore placed
                    // at coordinates[7].
                    if (field(f, offsetof(CustomInfoData, camereShoot), std::int8_t()) == 1 && filled > 0)
                        out.photos.push_back(coordinates[filled - 1]);
                    break;
                case FrameTypeHome:
                    homeLatitude = field(f, offsetof(OsdHomeData, latitude), 0.0) * kFlightRecordDegreesPerRadian;
                    homeLongitude = field(f, offsetof(OsdHomeData, longitude), 0.0) * kFlightRecordDegreesPerRadian;
                    break;
                case FrameTypeGimbal:
                    gimbalYaw = static_cast<float>(
                        field(f, offsetof(GimbalData, yawAngleOppositeDrone), std::int16_t()) / 10);
                    break;
                case FrameTypePushedBattery:
                    // Narrowing to a signed byte turns values above 127 negative: 200 becomes -56,
                    // and 255 becomes -1, the same as no battery frame yet.
                    powerPercent = static_cast<std::int8_t>(
                        field(f, offsetof(PushedBatteryData, powerPercent), std::uint8_t()));
                    break;
                case FrameTypeTips:
                case FrameTypeWarning: {
                    // The index is that of the next point, not the last one: the warning written
                    // after point 3 gets 4. The buffer has at least one byte, even for an empty
                    // text.
                    auto* node = new TipsList{filled, f.type, new std::uint8_t[std::size_t(std::max(f.length, 1))],
                                              f.length, nullptr};
                    std::memcpy(node->text, f.payload, std::size_t(f.length));
                    tips.push_back(node);
                    // A point refers to the first text since the previous point; later ones in the
                    // same gap are found through the list.
                    if (!pending) pending = node;
                    break;
                }
                default: break;
            }
        }
    }
    std::fclose(file);
    // Texts after the last point go to the slot behind it, if there is one. Without such texts the
    // slot still gets null, so its index is -1 and not the -2 of an untouched slot.
    if (filled < capacity) data[filled].tips = pending;
    out.count = filled;
    out.south = south, out.north = north, out.east = east, out.west = west;
    out.highest = highest, out.lowest = lowest, out.mileage = mileage, out.hspeed = hspeed;
    // Centre first, then twice the extent: south 22.5 and north 22.6 give 22.55 and 0.2.
    out.region = {(south + north) / 2, (east + west) / 2, (north - south) * 2, (east - west) * 2};
    // Must come before the nodes are deleted, as it reads their texts and addresses.
    indexTips(out, std::vector<const TipsList*>(tips.begin(), tips.end()));
    for (TipsList* t : tips) {
        delete[] t->text;
        delete t;
    }
    return out;
}

// Fills just the six bounds; the other members keep their defaults.
ReplayOutcome bounds(const ZYRFlightRecordReaderBinary& r) {
    ReplayOutcome b;
    b.south = r.getDetailSouthMost(), b.north = r.getDetailNorthMost();
    b.east = r.getDetailEastMost(), b.west = r.getDetailWestMost();
    b.highest = r.getDetailAltitudeHighest(), b.lowest = r.getDetailAltitudeLowest();
    return b;
}

ReplayOutcome readerRead(ZYRFlightRecordReaderBinary& r, const std::string& name, int capacity) {
    ReplayOutcome out;
    prefill(out, capacity);
    // The count goes in as the capacity and comes back as the number of points read.
    out.count = capacity;
    out.region = r.recordDetailDataGenerate(out.count, out.points.data(), out.coordinates.data(), name);
    std::vector<const TipsList*> nodes;
    // Nodes are numbered in list order, which has to match the order in which the reference met
    // the texts.
    for (const TipsList* t = r.getTipsList_head(); t; t = t->next) nodes.push_back(t);
    for (const PhotoRecordList* p = r.getPhotoRecordList_head(); p; p = p->next) out.photos.push_back(p->coordinate);
    const ReplayOutcome b = bounds(r);
    out.south = b.south, out.north = b.north, out.east = b.east, out.west = b.west;
    out.highest = b.highest, out.lowest = b.lowest;
    out.mileage = r.detailMileage(), out.hspeed = r.detailHspeed();
    indexTips(out, nodes);
    return out;
}

// Stricter than ==, since 0.0 and -0.0 differ, yet two NaNs with the same bits count as equal,
// which damaged records can produce.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The ASSERT checks leave this function at the first mismatch, so one bad slot does not report
// thousands, while the caller still goes on to its next capacity.
void expectSame(const ReplayOutcome& got, const ReplayOutcome& want, const std::string& what) {
    ASSERT_EQ(got.count, want.count) << what;
    // Whole slots, padding and the spare field too: what the read leaves alone keeps the pattern.
    for (std::size_t i = 0; i < want.points.size(); ++i) {
        ASSERT_TRUE(sameBytes(got.points[i], want.points[i])) << what << ": point " << i;
        ASSERT_TRUE(sameBytes(got.coordinates[i], want.coordinates[i])) << what << ": coordinate " << i;
    }
    EXPECT_EQ(got.pointTips, want.pointTips) << what;
    EXPECT_EQ(got.tips, want.tips) << what;
    // Equal sizes are required before the loop indexes both vectors.
    ASSERT_EQ(got.photos.size(), want.photos.size()) << what;
    for (std::size_t i = 0; i < want.photos.size(); ++i)
        EXPECT_TRUE(sameBytes(got.photos[i], want.photos[i])) << what << ": photo " << i;
    EXPECT_TRUE(sameBytes(got.region, want.region)) << what;
    EXPECT_TRUE(sameBytes(got.south, want.south) && sameBytes(got.north, want.north) && sameBytes(got.east, want.east) &&
                sameBytes(got.west, want.west))
        << what;
    EXPECT_TRUE(sameBytes(got.highest, want.highest) && sameBytes(got.lowest, want.lowest)) << what;
    EXPECT_TRUE(sameBytes(got.mileage, want.mileage) && sameBytes(got.hspeed, want.hspeed)) << what;
}

// The benchmark's hour: telemetry and custom info every point, home, gimbal
// and battery every tenth; varied attitude, speeds and heights (negative ones
// too), a photo, texts and frames of the types the replay skips.
RecordFile hourRecord() {
    RecordFile f;
    for (int i = 0; i < kHourPoints; ++i) {
        ZYROsdStruct o = recordtest::osd(true, true, 22.5 + 1e-5 * i, 113.9 + 1e-5 * i,
                                         std::int16_t((i % 1200) - 100), std::int16_t(i % 50 - 25), 20,
                                         std::int16_t(i % 7 - 3), std::uint16_t(i));
        o.pitch = std::int16_t(i * 37 % 3600 - 1800);
        o.roll = std::int16_t(-(i % 901));
        // Runs through the whole 16-bit range, from -32768 to 32767, so both signs and the
        // extremes occur.
        o.yaw = std::int16_t(i * 13 % 65536 - 32768);
        f.frame(FrameTypeOsd, o);
        CustomInfoData c{};
        // Shots follow points 7, 5007 and so on up to 35007, eight in all.
        c.camereShoot = i % 5000 == 7 ? 1 : 0;
        c.Mileage = static_cast<float>(i);
        c.Hspeed = static_cast<float>(i % 13) / 3;
        f.frame(FrameTypeCustomInfo, c);
        // Written after point i, so these values first appear in point i + 1: point 0 has no home
        // yet, and point 1 has point 0's position.
        if (i % 10 == 0) {
            OsdHomeData h{};
            h.latitude = o.latitude;
            h.longitude = o.longitude;
            f.frame(FrameTypeHome, h);
            GimbalData g{};
            g.yawAngleOppositeDrone = static_cast<std::int16_t>(i % 900 - 450);
            f.frame(FrameTypeGimbal, g);
            PushedBatteryData b{};
            // Falls from 100 to 11 over the hour, so it stays within a signed byte.
            b.powerPercent = static_cast<std::uint8_t>(100 - i / 400);
            f.frame(FrameTypePushedBattery, b);
        }
        if (i % 4000 == 3) f.frame(FrameTypeWarning, "low battery", 11);
        if (i % 4000 == 5) {
            // The rc, tripod and battery frames fall to the reference's default case and must
            // change nothing. The empty text after them tests a node of length 0.
            const std::uint8_t rc[13] = {};
            f.frame(FrameTypeRc, rc, sizeof rc);
            const std::uint8_t tripod[1] = {2};
            f.frame(FrameTypeTripod, tripod, 1);
            const std::uint8_t battery[35] = {};
            f.frame(FrameTypeBattery, battery, sizeof battery);
            f.frame(FrameTypeTips, "", 0);
        }
    }
    f.close(freshDetailInfo());
    return f;
}

class ReplayReadTest : public fnd::testing::AppTest {
protected:
    // One reader serves all reads of a test, so its bounds carry over from one capacity to the
    // next.
    ZYRFlightRecordReaderBinary reader{std::nullopt, std::nullopt, nullptr};

    void compare(const std::string& what, std::initializer_list<int> capacities) {
        for (const int capacity : capacities) {
            // The reference has to run first, because it needs the reader's bounds as they are
            // before the read replaces them. For capacity 0 in the hour test those are the bounds
            // left by the 4003-point read.
            const ReplayOutcome want = referenceRead(kHourName, capacity, bounds(reader));
            expectSame(readerRead(reader, kHourName, capacity), want, what + ", capacity " + std::to_string(capacity));
        }
    }
};

TEST_F(ReplayReadTest, TheHourReadsAsTheFrameByFrameRead) {
    // Capacity 4003 ends at point 4002, ahead of the warning after point 4003, so its list holds
    // just the two texts that follow points 3 and 5.
    RecordFile f = hourRecord();
    f.write(kHourName);
    // The whole track, one slot more (the texts after the last point), and
    // capacities that end on a point just before its custom info.
    compare("hour", {kHourPoints, kHourPoints + 1, 1, 2, 449, 450, 4003, 0});
}

// Damaged copies: bytes set at random places (end bytes in frames, types,
// lengths), so that the in-place run stops and resumes at every kind of
// frame, across block edges too.
TEST_F(ReplayReadTest, DamagedCopiesReadAsTheFrameByFrameRead) {
    const RecordFile hour = hourRecord();
    // A fixed seed, so a failing copy can be produced again with the same standard library.
    std::mt19937 random(44);
    for (int copy = 0; copy < 6; ++copy) {
        RecordFile f = hour;
        // Where the frames end: the detail info and checksum at the tail are left out of the range
        // for the single-byte damage, as is the prefix at the front.
        const std::size_t stream = f.bytes.size() - sizeof(DetailInfo) - sizeof(kMomentImageCheckSum);
        std::uniform_int_distribution<std::size_t> where(sizeof(DetailFilePrefix), stream - 1);
        static constexpr std::uint8_t kValues[] = {0xFF, 0x00, 0x01, 0x05, 0x09, 0x31, 0x12, 0x80};
        // The value is drawn before the position, because the right side of an assignment is
        // evaluated first; changing the order of draws changes the damage.
        for (int k = 0; k < 300; ++k) f.bytes[where(random)] = kValues[random() % std::size(kValues)];
        // A stretch of end bytes, a truncated last frame.
        std::fill_n(f.bytes.begin() + std::ptrdiff_t(where(random)), 100, 0xFF);
        // Copies 1, 3 and 5 lose the last 30 bytes of the frames together with the tail behind
        // them.
        if (copy % 2) f.bytes.resize(stream - 30);
        f.write(kHourName);
        // 20000 ends inside the track, while the full capacity may stay partly unfilled when
        // damage has destroyed telemetry frames.
        compare("copy " + std::to_string(copy), {kHourPoints, 20000});
    }
}

}  // namespace
}  // namespace replayreadtest
