#pragma once
// The flight-record file: a 12-byte prefix, a stream of small typed frames,
// the picture block (marker, pictures, crops) and a 400-byte trailer. All
// records are packed and little-endian. This is the one codec the writer, the
// reader, the trailer rebuild and the replay read share.

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fnd/Data.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "records/ZYRFileReaderBuffer.h"

static_assert(std::endian::native == std::endian::little, "the record layouts alias little-endian bytes");

inline constexpr const char* kFlightRecordFilePrefix = "ZYRFlightRecord_";
inline constexpr const char* kFlightRecordFileExtension = ".txt";
// Length of the "yyyy-MM-dd_[HH-mm-ss]" part of a record's file name.
inline constexpr int kDetailFileNameLength = 21;
inline constexpr const char* kFlightRecordDeleteListPrefix = ".ZYRFlightRecordDeletList";
inline constexpr std::int32_t kMomentImageCheckSum = 12345;
inline constexpr int kDetailInfoLength = 400;
inline constexpr std::int16_t kDetailInfoFormatVersionWriter = 3;
inline constexpr std::int16_t kDetailInfoFormatVersionRebuilt = 1;
inline constexpr const char* kFlightRecordMapLoading = "Map Loading";
inline constexpr const char* kFlightRecordNoOwnerTag = "0000000000000000";
inline constexpr const char* kFlightRecordNoBoardNum = "0000000000";
inline constexpr const char* kFlightRecordLowerVersionBoardNum = "lower_version_boardnum";
// Joined to the e-mail before hashing: the owner tag says whose record it is, it guards nothing.
inline constexpr const char* kFlightRecordOwnerTagSuffix = "ZYRrecord";
static_assert(std::string_view(kFlightRecordOwnerTagSuffix).size() == 9);
// A frame's payload is at most this long: readers take the length byte as signed.
inline constexpr int kFlightRecordMaxPayload = 127;
inline constexpr std::uint8_t kFlightRecordFrameEnd = 0xFF;
// Telemetry positions are radians; the trailer's start and the replay are degrees.
inline constexpr double kFlightRecordDegreesPerRadian = 57.295779513082320876798;
// isFavourite, isNew and needUpload as the writer writes them.
inline constexpr std::uint8_t kDetailInfoNotFavourite = 2;
inline constexpr std::uint8_t kDetailInfoIsNew = 1;
inline constexpr std::uint8_t kDetailInfoOpened = 2;
inline constexpr std::uint8_t kDetailInfoNeedUpload = 1;
// The other values the list and the sync write: a favourite; on the server and
// unchanged; on the server but changed on the phone since.
inline constexpr std::uint8_t kDetailInfoFavourite = 1;
inline constexpr std::uint8_t kDetailInfoUploadInSync = 0;
inline constexpr std::uint8_t kDetailInfoUploadChanged = 2;

enum FlightRecordFrameType : std::uint8_t {
    FrameTypeOsd = 1,
    FrameTypeHome = 2,
    FrameTypeGimbal = 3,
    FrameTypeRc = 4,
    FrameTypeCustomInfo = 5,
    FrameTypeTripod = 6,
    FrameTypeBattery = 7,
    FrameTypePushedBattery = 8,
    FrameTypeTips = 9,
    FrameTypeWarning = 10,
};

#pragma pack(push, 1)

struct DetailFilePrefix {
    std::int64_t detailInfoOffsetFromHead;  // 0 while the file is being written
    std::int16_t detailInfoLength;
    std::int16_t detailInfoFormatVersion;
};
static_assert(sizeof(DetailFilePrefix) == 12);

// A frame's head; the payload and the end byte 0xFF follow.
struct FlightRecordFrame {
    std::uint8_t type;
    std::int8_t length;
};
static_assert(sizeof(FlightRecordFrame) == 2);

struct CustomInfoData {
    std::int8_t camereShoot;
    std::int8_t videoShoot;  // 0 none, 1 started, 2 stopped
    float Hspeed;
    float Mileage;
    std::int64_t updateTimeStamp;
};
static_assert(sizeof(CustomInfoData) == 18);

struct DetailInfo {
    char subThoroughfare[20];
    char thoroughfare[20];
    char locality[20];
    char administrativeArea[20];
    std::uint8_t isFavourite;
    std::uint8_t isNew;
    std::uint8_t needUpload;
    std::int32_t recordLineCount;
    std::int32_t momentImageCheckSum;
    std::int64_t recordTimeStamp;
    double longitude;  // degrees
    double latitude;
    float totalDistance;
    std::int32_t flightTime;
    std::int32_t maxHeight;
    float maxHorizontalSpeed;
    float maxVerticalSpeed;
    std::int32_t captureNum;
    std::int64_t videoTime;
    std::int32_t momentPicImageBufferLen[4];
    std::int32_t momentPicShrinkImageBufferLen[4];
    double momentPicLongitude[4];  // radians
    double momentPicLatitude[4];
    std::uint8_t reserved0[8];
    char ownerTag[16];
    char boardNum[10];
    std::int8_t droneType;
    char aircraftName[32];
    std::uint8_t reserved1[8];
    char cameraSN[10];
    char rcSN[10];
    char batterySN[10];
    std::uint8_t appVersion[4];
    std::uint8_t reserved2[48];
};
static_assert(sizeof(DetailInfo) == kDetailInfoLength);

#pragma pack(pop)

// Byte offsets the screens and the reader patch.
inline constexpr int kDetailInfoPlaceBlockLength = 80;
inline constexpr int kDetailInfoIsFavouriteOffset = 80;
inline constexpr int kDetailInfoIsNewOffset = 81;
inline constexpr int kDetailInfoNeedUploadOffset = 82;
inline constexpr int kDetailInfoBoardNumOffset = 267;

// Payload sizes of the frame types 1 to 10 (the records' sizes, asserted
// where they are all known); -1 for the two text types.
inline constexpr std::int8_t kFlightRecordPayloadSizes[] = {0, 49, 26, 11, 13, 18, 1, 35, 29, -1, -1};
// The same for every byte value, so that a type byte indexes it unchecked.
inline constexpr auto kFlightRecordPayloadSizeByType = [] {
    std::array<std::int8_t, 256> sizes{};
    for (std::size_t type = 0; type < std::size(kFlightRecordPayloadSizes); ++type)
        sizes[type] = kFlightRecordPayloadSizes[type];
    return sizes;
}();
// Payload size of a typed frame; -1 for the two text types (0 to 127 bytes);
// 0 for a type outside 1 to 10.
constexpr int flightRecordPayloadSize(std::uint8_t type) { return kFlightRecordPayloadSizeByType[type]; }
// type, length, payload, 0xFF. The payload must be at most 127 bytes.
fnd::Data encodeFlightRecordFrame(std::uint8_t type, const void* payload, int length);
// The longest prefix of a UTF-8 text of at most `limit` bytes that ends on a
// whole character.
std::string_view cutUtf8(std::string_view text, std::size_t limit);

// Distance and speeds of a track, the same sums in the writer and the rebuild.
struct FlightRecordTrack {
    double distance = 0;  // metres
    std::int32_t maxHeight = -1;
    float maxHorizontalSpeed = -1;
    float maxVerticalSpeed = -1;
    // Adds one telemetry frame; returns its horizontal speed.
    float add(const ZYROsdStruct& osd);
};
float flightRecordHorizontalSpeed(const ZYROsdStruct& osd);
// A value in tenths as a float: the same float as value / 10.0f for every
// 16-bit value (checked for all of them), by a multiplication in double in
// place of the float division, whose latency held up the replay read.
constexpr float flightRecordTenths(std::int16_t value) { return static_cast<float>(value * 0.1); }

// A trailer as both writers start it: place names "Map Loading", not
// favourite, new, to upload, the marker and no owner.
DetailInfo freshDetailInfo();
// Fills the statistics of a track into a trailer (speeds divided by 10).
void setDetailInfoTrack(DetailInfo& info, const FlightRecordTrack& track);
// A field of at most `size` bytes up to its first zero.
std::string detailInfoText(const char* field, std::size_t size);
void setDetailInfoText(char* field, std::size_t size, std::string_view text);

// Local "yyyy-MM-dd_[HH-mm-ss]" of seconds since 1970, and back.
std::string flightRecordDateString(std::int64_t secondsSince1970);
std::optional<std::int64_t> flightRecordTimeStampFromDate(std::string_view detailFileName);
// "ZYRFlightRecord_" + name + ".txt".
std::string flightRecordFileName(std::string_view detailFileName);
// Documents folder + the file name.
std::string flightRecordPath(std::string_view detailFileName);

// Plain file operations on an open record file (the reader, the rebuild and the sync).
struct FlightRecordFileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FlightRecordFileHandle = std::unique_ptr<std::FILE, FlightRecordFileCloser>;
// Exactly `length` bytes at `offset`, or false.
bool flightRecordReadAt(std::FILE* file, std::int64_t offset, void* bytes, std::size_t length);
// 0 when the size cannot be read.
std::int64_t flightRecordFileSize(std::FILE* file);
// Bytes 4 to 11 of MD5(e-mail + suffix) as 16 lower-case hex digits.
std::string flightRecordOwnerTag(std::string_view email);
// ".ZYRFlightRecordDeletList" + bytes 4 to 11 of MD5(e-mail) in hex.
std::string flightRecordDeleteListName(std::string_view email);
// The trailer offset lies where a whole trailer fits after the prefix.
bool flightRecordTrailerOffsetFits(std::int64_t offset, std::int64_t fileSize);

// One frame read through a buffer.
struct FlightRecordFrameRead {
    enum Result { End, Bad, Good } result = End;
    std::uint8_t type = 0;
    int length = 0;
    // Into the reader's block: valid until the next read.
    const std::uint8_t* payload = nullptr;
};
// A good frame lying whole in the `available` bytes at `head`, taken in
// place (its payload points into them); false for anything else.
inline bool takeWholeFlightRecordFrame(const unsigned char* head, std::size_t available, FlightRecordFrameRead& frame) {
    if (available < 2) return false;
    const int expected = flightRecordPayloadSize(head[0]);
    const int length = static_cast<std::int8_t>(head[1]);
    const bool lengthFits = expected > 0 ? length == expected : expected < 0 && length >= 0;
    if (!lengthFits || available < static_cast<std::size_t>(length) + 3 || head[length + 2] != kFlightRecordFrameEnd)
        return false;
    frame.result = FlightRecordFrameRead::Good;
    frame.type = head[0];
    frame.length = length;
    frame.payload = head + 2;
    return true;
}
// The byte-wise read of one frame, for frames across a block edge and damaged ones.
FlightRecordFrameRead readFlightRecordFrameAtEdge(ZYRFileReaderBuffer& buffer, std::FILE* file);
// Reads the next frame. A type outside 1 to 10, a length that is negative or
// not its type's payload size, or a wrong end byte gives Bad with the reader
// moved past the next 0xFF (End when the file ends first).
inline void readFlightRecordFrame(ZYRFileReaderBuffer& buffer, std::FILE* file, FlightRecordFrameRead& frame) {
    // Anything but a whole good frame starts over byte-wise from the same byte.
    if (takeWholeFlightRecordFrame(buffer.unread(), buffer.unreadSize(), frame))
        buffer.consume(static_cast<std::size_t>(frame.length) + 3);
    else
        frame = readFlightRecordFrameAtEdge(buffer, file);
}

// The frames of a buffer, read as readFlightRecordFrame reads them, for a loop
// over a whole stream: the read position stays in the cursor (in registers)
// from frame to frame and goes back to the buffer only at a block edge or a
// damaged frame, and when the cursor goes.
class FlightRecordFrameCursor {
public:
    FlightRecordFrameCursor(ZYRFileReaderBuffer& buffer, std::FILE* file) : buffer_(buffer), file_(file) { load(); }
    ~FlightRecordFrameCursor() { store(); }
    FlightRecordFrameCursor(const FlightRecordFrameCursor&) = delete;
    FlightRecordFrameCursor& operator=(const FlightRecordFrameCursor&) = delete;

    FlightRecordFrameRead next() {
        FlightRecordFrameRead frame;
        if (takeWholeFlightRecordFrame(at_, static_cast<std::size_t>(end_ - at_), frame)) {
            at_ += frame.length + 3;
            return frame;
        }
        store();
        frame = readFlightRecordFrameAtEdge(buffer_, file_);
        load();
        return frame;
    }
    // The unread run of the block, for a caller that reads the frames lying
    // whole in it in place and then moves past what it used.
    const unsigned char* unread() const { return at_; }
    const unsigned char* unreadEnd() const { return end_; }
    void consumeTo(const unsigned char* at) { at_ = at; }

private:
    void load() {
        at_ = buffer_.unread();
        end_ = at_ + buffer_.unreadSize();
    }
    void store() { buffer_.consume(static_cast<std::size_t>(at_ - buffer_.unread())); }

    ZYRFileReaderBuffer& buffer_;
    std::FILE* file_;
    const unsigned char* at_ = nullptr;
    const unsigned char* end_ = nullptr;
};
