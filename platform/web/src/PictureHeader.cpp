/*
 * Finds the width and height of a PNG, JPEG, GIF or BMP picture from its leading bytes, without
 * decoding pixels. The format is chosen by signature, then a reader for that format checks the
 * length before it touches a field. Unknown, truncated or non-positive sizes all come back as
 * nullopt.
 */
#include "web/PictureHeader.h"

#include <cstring>

namespace web {

namespace {

// These four don't check lengths; the callers do. The bytes 00 00 01 00 read as 256 by be32 and as
// 65536 by le32.
std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[1]) << 8 | p[0]; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p + 2) << 16 | le16(p); }

// The 24 bytes are 8 of signature, 4 of chunk length, 4 of chunk type, then 4 each of width and
// height.
std::optional<PixelSize> pngSize(const std::uint8_t* b, std::size_t n) {
    // The signature, then IHDR first: its width and height.
    if (n < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return std::nullopt;
    return PixelSize{be32(b + 16), be32(b + 20)};
}

// Walks the segments after the two-byte start marker until one is a frame header; each round must
// begin on 0xFF.
std::optional<PixelSize> jpegSize(const std::uint8_t* b, std::size_t n) {
    std::size_t i = 2;
    while (i + 1 < n) {
        if (b[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the image's end or its scan, no frame header
        if (i + 2 > n) return std::nullopt;
        // The length counts its own two bytes, so adding it to i lands on the next marker: a
        // marker at 2 with length 16 leads from 4 to 20. Less than 2 is malformed.
        const std::size_t length = be16(b + i);
        if (length < 2) return std::nullopt;
        // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC): precision, height, width.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || i + 7 > n) return std::nullopt;
            // Height is stored before width, hence the crossed offsets.
            return PixelSize{be16(b + i + 5), be16(b + i + 3)};
        }
        i += length;
    }
    return std::nullopt;
}

std::optional<PixelSize> gifSize(const std::uint8_t* b, std::size_t n) {
    if (n < 10) return std::nullopt;
    return PixelSize{le16(b + 6), le16(b + 8)};
}

std::optional<PixelSize> bmpSize(const std::uint8_t* b, std::size_t n) {
    if (n < 26) return std::nullopt;
    const std::uint32_t header = le32(b + 14);
    if (header == 12) return PixelSize{le16(b + 18), le16(b + 20)};  // the old core header
    if (header < 40) return std::nullopt;
    // Negated in 64 bits below, since -2^31 has no positive counterpart in 32.
    const auto height = static_cast<std::int32_t>(le32(b + 22));  // negative: rows top down
    return PixelSize{static_cast<std::int32_t>(le32(b + 18)), height < 0 ? -std::int64_t(height) : height};
}

}  // namespace

std::optional<PixelSize> pictureSizeOfData(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes) return std::nullopt;
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::optional<PixelSize> size;
    if (length >= 8 && std::memcmp(bytes, png, 8) == 0) size = pngSize(bytes, length);
    else if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) size = jpegSize(bytes, length);
    else if (length >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
        size = gifSize(bytes, length);
    else if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') size = bmpSize(bytes, length);
    if (size && (size->width <= 0 || size->height <= 0)) return std::nullopt;
    return size;
}

}  // namespace web
