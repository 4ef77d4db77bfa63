/*
 * Turns flight record data into bytes and back: single frames, the detail block with its totals
 * and fixed-width texts, and the names derived from dates and emails. A frame is a type, a length
 * byte, the payload and an end byte; the encoder writes that order and the edge reader checks it
 * against the size table asserted below. Totals gather in a FlightRecordTrack, one OSD sample at a
 * time, and are then copied into a DetailInfo. The functions keep no state between calls beyond
 * what the caller passes in, including the file position and the reader's buffer.
 */
#include "records/FlightRecordFile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "crypto/Md5.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "records/ZYRFileReaderBuffer.h"

// The reader refuses a fixed-size frame whose length differs from this table, so a struct that
// changes size must stop the build here.
static_assert(flightRecordPayloadSize(FrameTypeOsd) == sizeof(ZYROsdStruct));
static_assert(flightRecordPayloadSize(FrameTypeHome) == sizeof(OsdHomeData));
static_assert(flightRecordPayloadSize(FrameTypeGimbal) == sizeof(GimbalData));
static_assert(flightRecordPayloadSize(FrameTypeRc) == sizeof(RcParamData));
static_assert(flightRecordPayloadSize(FrameTypeCustomInfo) == sizeof(CustomInfoData));
static_assert(flightRecordPayloadSize(FrameTypeTripod) == sizeof(TripodStateData));
static_assert(flightRecordPayloadSize(FrameTypeBattery) == sizeof(ZYRCenterPushBatteryCommonInfoStruct));
static_assert(flightRecordPayloadSize(FrameTypePushedBattery) == sizeof(PushedBatteryData));
// -1 marks a type whose length varies and 0 an unknown type; readFrameAtEdge branches on both.
static_assert(flightRecordPayloadSize(FrameTypeTips) == -1 && flightRecordPayloadSize(FrameTypeWarning) == -1);
static_assert(flightRecordPayloadSize(0) == 0 && flightRecordPayloadSize(11) == 0 && flightRecordPayloadSize(0xFF) == 0);

// The length must stay within 0 to 127, since the reader takes that byte as signed. A 5-byte
// payload gives an 8-byte frame.
fnd::Data encodeFlightRecordFrame(std::uint8_t type, const void* payload, int length) {
    fnd::Data frame;
    frame.append(type);
    frame.append(static_cast<std::uint8_t>(length));
    if (length > 0) frame.append(payload, static_cast<std::size_t>(length));
    frame.append(kFlightRecordFrameEnd);
    return frame;
}

// The result is a view into the caller's text. For bytes 61 C3 A9 C3 A9 and limit 4, the cut falls
// on A9, steps back to C3 and keeps 3 bytes.
std::string_view cutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    // Step back over continuation bytes to the start of the character cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

float flightRecordHorizontalSpeed(const ZYROsdStruct& osd) {
    const int sx = osd.speedX, sy = osd.speedY;
    return std::sqrt(static_cast<float>(sx * sx + sy * sy));
}

// Call once per sample, as each call adds distance. Speeds are in tenths (setDetailInfoTrack
// divides by 10), so a speed of 50 adds 0.5: 5 per time unit over a tenth of it.
float FlightRecordTrack::add(const ZYROsdStruct& osd) {
    const float hs = flightRecordHorizontalSpeed(osd);
    distance += hs * 0.01;
    if (osd.barometerHeight > maxHeight) maxHeight = osd.barometerHeight;
    if (hs > maxHorizontalSpeed) maxHorizontalSpeed = hs;
    if (osd.speedZ > maxVerticalSpeed) maxVerticalSpeed = osd.speedZ;
    return hs;
}

DetailInfo freshDetailInfo() {
    DetailInfo info;
    // Clears the padding and every field not set below, so no leftover memory ends up in the
    // block.
    std::memset(&info, 0, sizeof info);
    for (char* place : {info.subThoroughfare, info.thoroughfare, info.locality, info.administrativeArea})
        setDetailInfoText(place, 20, kFlightRecordMapLoading);
    info.isFavourite = kDetailInfoNotFavourite;
    info.isNew = kDetailInfoIsNew;
    info.needUpload = kDetailInfoNeedUpload;
    info.momentImageCheckSum = kMomentImageCheckSum;
    std::memcpy(info.ownerTag, kFlightRecordNoOwnerTag, sizeof info.ownerTag);
    return info;
}

void setDetailInfoTrack(DetailInfo& info, const FlightRecordTrack& track) {
    info.totalDistance = static_cast<float>(track.distance);
    info.maxHeight = track.maxHeight;
    info.maxHorizontalSpeed = track.maxHorizontalSpeed / 10;
    info.maxVerticalSpeed = track.maxVerticalSpeed / 10;
}

// A text that fills its field has no terminating zero, hence the bound by size.
std::string detailInfoText(const char* field, std::size_t size) {
    std::size_t n = 0;
    while (n < size && field[n] != 0) ++n;
    return {field, n};
}

// Text longer than the field is cut at a byte, which may split a character unless cutUtf8 ran
// first. The text must not lie inside the field, which is cleared before the copy.
void setDetailInfoText(char* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Uses local time, so the name reads back to the same moment only under the same time zone rules.
std::string flightRecordDateString(std::int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_[%H-%M-%S]", &local);
    return text;
}

std::optional<std::int64_t> flightRecordTimeStampFromDate(std::string_view name) {
    if (name.size() < static_cast<std::size_t>(kDetailFileNameLength)) return std::nullopt;
    std::tm local{};
    char tail = 0;
    const std::string text(name.substr(0, kDetailFileNameLength));
    // The seventh conversion catches the closing bracket, which sscanf would otherwise leave
    // unchecked.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d_[%2d-%2d-%2d%c", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &tail) != 7 || tail != ']')
        return std::nullopt;
    // tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // Lets mktime work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::string flightRecordFileName(std::string_view detailFileName) {
    return std::string(kFlightRecordFilePrefix) + std::string(detailFileName) + kFlightRecordFileExtension;
}

std::string flightRecordPath(std::string_view detailFileName) {
    return fnd::files::join(fnd::container::documentsPath(), flightRecordFileName(detailFileName));
}

namespace {
// Takes digest bytes 4 to 11, which gives 16 hex digits.
std::string digestMiddleHex(std::string_view text) {
    const auto digest = crypto::md5(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return fnd::Data(digest.data() + 4, 8).toHex();
}
}  // namespace

// The email is hashed byte for byte, so a different letter case gives another tag.
std::string flightRecordOwnerTag(std::string_view email) {
    return digestMiddleHex(std::string(email) + kFlightRecordOwnerTagSuffix);
}

std::string flightRecordDeleteListName(std::string_view email) {
    return std::string(kFlightRecordDeleteListPrefix) + digestMiddleHex(email);
}

// The detail block must start after the prefix and may end exactly at the end of the file.
bool flightRecordTrailerOffsetFits(std::int64_t offset, std::int64_t fileSize) {
    return offset >= static_cast<std::int64_t>(sizeof(DetailFilePrefix)) && offset <= fileSize - kDetailInfoLength;
}

namespace {
void readFrameAtEdge(ZYRFileReaderBuffer& buffer, std::FILE* file, FlightRecordFrameRead& frame) {
    auto bad = [&] {
        // Bad means reading can go on after the skip; End means the skip itself failed.
        frame.result = readUtillLineEnd(file, buffer) ? FlightRecordFrameRead::Bad : FlightRecordFrameRead::End;
    };
    frame.length = 0;
    const unsigned char* head = buffer.take(1, file);
    if (!head) {
        frame.result = FlightRecordFrameRead::End;
        return;
    }
    frame.type = head[0];
    // A stray end byte in the type's place already is the resynchronisation point.
    if (frame.type == kFlightRecordFrameEnd) {
        // Calling bad() here would skip on to the next end byte and lose the frame in between.
        frame.result = FlightRecordFrameRead::Bad;
        return;
    }
    const int expected = flightRecordPayloadSize(frame.type);
    if (expected == 0) return bad();
    const unsigned char* lengthByte = buffer.take(1, file);
    if (!lengthByte) {
        frame.result = FlightRecordFrameRead::End;
        return;
    }
    // Bytes from 0x80 up turn negative and are refused: 0xC8 becomes -56.
    const int length = static_cast<std::int8_t>(lengthByte[0]);
    if (length < 0 || (expected > 0 && length != expected)) return bad();
    // The payload and its end byte in one run of the block.
    const unsigned char* body = buffer.take(static_cast<std::size_t>(length) + 1, file);
    if (!body) {
        frame.result = FlightRecordFrameRead::End;
        return;
    }
    // The length alone places the end byte, so the payload may contain that value too.
    if (body[length] != kFlightRecordFrameEnd) return bad();
    // Points at the bytes take() returned, not at a copy.
    frame.payload = body;
    frame.length = length;
    frame.result = FlightRecordFrameRead::Good;
}
}  // namespace

FlightRecordFrameRead readFlightRecordFrameAtEdge(ZYRFileReaderBuffer& buffer, std::FILE* file) {
    FlightRecordFrameRead frame;
    readFrameAtEdge(buffer, file, frame);
    return frame;
}

// A short read counts as failure but may already have changed part of the output. The file
// position moves either way.
bool flightRecordReadAt(std::FILE* file, std::int64_t offset, void* bytes, std::size_t length) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(bytes, 1, length, file) == length;
}

// Leaves the file position alone, but does not count bytes still in the stream's write buffer. A
// failure looks like an empty file.
std::int64_t flightRecordFileSize(std::FILE* file) {
    struct stat st {};
    return ::fstat(::fileno(file), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}
