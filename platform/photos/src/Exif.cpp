/*
 * Reads the facts a JPEG carries ahead of its picture data: its size, its orientation and the
 * camera's metadata. readJpegInfo walks the segments and hands the first Exif block to
 * readTiffMetadata, which reads the main directory first and then the Exif and GPS directories it
 * points to. A TiffReader knows the byte order, and an IfdReader turns directory entries into
 * typed values. The range of a value is checked once, when its entry is accepted, and the typed
 * reads rely on that. Entries that cannot be read are left out and do not fail the rest.
 */
#include "photos/Exif.h"

#include <cstdint>
#include <string>

namespace photos {

namespace {

// Bounds-checked reads of a TIFF block in its byte order.
struct TiffReader {
    fnd::ByteView bytes;
    bool bigEndian = false;

    // Compares by subtraction, since offset + length could wrap round. In a block of 100 bytes,
    // offset 98 with length 4 fails because 4 is more than the 2 bytes left.
    bool has(std::size_t offset, std::size_t length) const {
        return offset <= bytes.size() && length <= bytes.size() - offset;
    }
    // Does no check of its own: the caller must have asked has() first. The bytes 01 12 read as
    // 0x0112 big-endian and 0x1201 little-endian.
    std::uint16_t u16(std::size_t at) const {
        const auto a = bytes[at], b = bytes[at + 1];
        return bigEndian ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
    }
    // Here hi and lo are only the first and second half as stored; a little-endian block swaps
    // them. The bytes 78 56 34 12 give 0x5678 and 0x1234, hence 0x12345678.
    std::uint32_t u32(std::size_t at) const {
        const std::uint32_t hi = u16(at), lo = u16(at + 2);
        return bigEndian ? (hi << 16 | lo) : (lo << 16 | hi);
    }
};

enum TiffType : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7,
                                kSLong = 9, kSRational = 10 };

std::size_t typeSize(std::uint16_t type) {
    switch (type) {
    case kByte: case kAscii: case kUndefined: return 1;
    case kShort: return 2;
    case kLong: case kSLong: return 4;
    case kRational: case kSRational: return 8;
    default: return 0;
    }
}

// One directory entry whose value lies wholly inside the block.
struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    // Where the value starts, counted from the start of the block: inside the entry itself or
    // wherever the entry points.
    std::size_t valueAt = 0;
};

// Keeps a reference to the reader, which must outlive it. The typed getters trust that the Entry
// came from entries(), where its whole range was checked.
class IfdReader {
public:
    explicit IfdReader(const TiffReader& r) : r_(r) {}

    // The entries of the directory at `offset`; an entry whose value falls
    // outside the block is dropped, a directory that does is empty.
    std::vector<Entry> entries(std::size_t offset) const {
        std::vector<Entry> out;
        if (!r_.has(offset, 2)) return out;
        const std::size_t n = r_.u16(offset);
        if (!r_.has(offset + 2, n * 12)) return out;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = offset + 2 + i * 12;
            Entry e{r_.u16(at), r_.u16(at + 2), r_.u32(at + 4), at + 8};
            const std::size_t size = typeSize(e.type);
            // Limiting the count by the block's size keeps size * count from overflowing. In a
            // block of 100 bytes at most 12 rationals pass.
            if (size == 0 || e.count == 0 || e.count > r_.bytes.size() / size) continue;
            const std::size_t total = size * e.count;
            // Up to four bytes sit in the entry itself, so two shorts stay at at + 8; three shorts
            // take six bytes, and the field then holds their offset.
            if (total > 4) e.valueAt = r_.u32(at + 8);
            if (!r_.has(e.valueAt, total)) continue;
            out.push_back(e);
        }
        return out;
    }

    std::optional<std::string> ascii(const Entry& e) const {
        if (e.type != kAscii) return std::nullopt;
        std::string s(reinterpret_cast<const char*>(r_.bytes.data() + e.valueAt), e.count);
        s = s.substr(0, s.find('\0'));
        return s;
    }
    std::optional<std::uint32_t> integer(const Entry& e, std::size_t i = 0) const {
        if (i >= e.count) return std::nullopt;
        switch (e.type) {
        case kByte: return r_.bytes[e.valueAt + i];
        case kShort: return r_.u16(e.valueAt + 2 * i);
        case kLong: return r_.u32(e.valueAt + 4 * i);
        default: return std::nullopt;
        }
    }
    // A rational with a zero denominator is no value.
    std::optional<double> rational(const Entry& e, std::size_t i = 0) const {
        if (i >= e.count || (e.type != kRational && e.type != kSRational)) return std::nullopt;
        const std::uint32_t num = r_.u32(e.valueAt + 8 * i), den = r_.u32(e.valueAt + 8 * i + 4);
        if (den == 0) return std::nullopt;
        // Both halves are signed here: 0xFFFFFFFF over 3 is -1/3, not 1431655765.
        if (e.type == kSRational) return double(std::int32_t(num)) / double(std::int32_t(den));
        return double(num) / double(den);
    }

private:
    const TiffReader& r_;
};

void setIf(fnd::Dictionary& d, const char* key, const std::optional<std::string>& v) {
    if (v) d.set(key, fnd::Value(*v));
}
void setIf(fnd::Dictionary& d, const char* key, const std::optional<std::uint32_t>& v) {
    if (v) d.set(key, fnd::Value(static_cast<long long>(*v)));
}
void setIf(fnd::Dictionary& d, const char* key, const std::optional<double>& v) {
    if (v) d.set(key, fnd::Value(*v));
}

// Degrees from degrees, minutes and seconds (fewer parts are allowed).
std::optional<double> degrees(const IfdReader& ifd, const Entry& e) {
    // The unit goes 1, 60, 3600: the parts 48, 51 and 30 give 48 + 0.85 + 0.00833, about 48.8583.
    // One unreadable part voids the whole coordinate.
    double value = 0, unit = 1;
    for (std::size_t i = 0; i < 3 && i < e.count; ++i, unit *= 60) {
        const auto part = ifd.rational(e, i);
        if (!part) return std::nullopt;
        value += *part / unit;
    }
    if (e.type != kRational) return std::nullopt;
    return value;
}

}  // namespace

fnd::Dictionary readTiffMetadata(fnd::ByteView tiff) {
    fnd::Dictionary out;
    TiffReader r{tiff};
    if (!r.has(0, 8)) return out;
    if (tiff[0] == 'M' && tiff[1] == 'M') r.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I')) return out;
    // 42 is read in the order just chosen, so a block whose mark does not match its numbers is
    // turned away here too.
    if (r.u16(2) != 42) return out;
    IfdReader ifd(r);
    fnd::Dictionary tiffDict, exif, gps;
    std::optional<std::uint32_t> exifAt, gpsAt;
    for (const auto& e : ifd.entries(r.u32(4))) {
        switch (e.tag) {
        case 0x010E: setIf(tiffDict, "ImageDescription", ifd.ascii(e)); break;
        case 0x010F: setIf(tiffDict, "Make", ifd.ascii(e)); break;
        case 0x0110: setIf(tiffDict, "Model", ifd.ascii(e)); break;
        case 0x0131: setIf(tiffDict, "Software", ifd.ascii(e)); break;
        case 0x0132: setIf(tiffDict, "DateTime", ifd.ascii(e)); break;
        case 0x0112:
            if (e.type == kShort) setIf(tiffDict, "Orientation", ifd.integer(e));
            break;
        case 0x8769:
            if (e.type == kLong) exifAt = ifd.integer(e);
            break;
        case 0x8825:
            if (e.type == kLong) gpsAt = ifd.integer(e);
            break;
        default: break;
        }
    }
    if (exifAt) {
        for (const auto& e : ifd.entries(*exifAt)) {
            switch (e.tag) {
            case 0x829A: setIf(exif, "ExposureTime", ifd.rational(e)); break;
            case 0x829D: setIf(exif, "FNumber", ifd.rational(e)); break;
            case 0x920A: setIf(exif, "FocalLength", ifd.rational(e)); break;
            case 0x9204: setIf(exif, "ExposureBiasValue", ifd.rational(e)); break;
            case 0x9003: setIf(exif, "DateTimeOriginal", ifd.ascii(e)); break;
            case 0x9004: setIf(exif, "DateTimeDigitized", ifd.ascii(e)); break;
            case 0x8822:
                if (e.type == kShort) setIf(exif, "ExposureProgram", ifd.integer(e));
                break;
            case 0xA403:
                if (e.type == kShort) setIf(exif, "WhiteBalance", ifd.integer(e));
                break;
            case 0xA002: setIf(exif, "PixelXDimension", ifd.integer(e)); break;
            case 0xA003: setIf(exif, "PixelYDimension", ifd.integer(e)); break;
            case 0x8827:
                if (e.type == kShort) {
                    fnd::Array iso;
                    for (std::size_t i = 0; i < e.count && i < 16; ++i)
                        iso.emplace_back(static_cast<long long>(*ifd.integer(e, i)));
                    exif.set("ISOSpeedRatings", fnd::Value(std::move(iso)));
                }
                break;
            default: break;
            }
        }
    }
    if (gpsAt) {
        for (const auto& e : ifd.entries(*gpsAt)) {
            switch (e.tag) {
            case 0x0001: setIf(gps, "LatitudeRef", ifd.ascii(e)); break;
            // Stored without a sign; the hemisphere letter stays in the matching Ref key, and
            // whoever uses the coordinate has to combine them.
            case 0x0002: setIf(gps, "Latitude", degrees(ifd, e)); break;
            case 0x0003: setIf(gps, "LongitudeRef", ifd.ascii(e)); break;
            case 0x0004: setIf(gps, "Longitude", degrees(ifd, e)); break;
            case 0x0005:
                if (e.type == kByte) setIf(gps, "AltitudeRef", ifd.integer(e));
                break;
            case 0x0006:
                if (e.type == kRational) setIf(gps, "Altitude", ifd.rational(e));
                break;
            default: break;
            }
        }
    }
    if (!tiffDict.empty()) out.set(kTIFFDictionary, fnd::Value(std::move(tiffDict)));
    if (!exif.empty()) out.set(kExifDictionary, fnd::Value(std::move(exif)));
    if (!gps.empty()) out.set(kGPSDictionary, fnd::Value(std::move(gps)));
    return out;
}

std::optional<JpegInfo> readJpegInfo(fnd::ByteView jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    JpegInfo info;
    bool exifRead = false;
    std::size_t at = 2;
    // Segments up to the scan: each is FF, a marker, a length that counts itself.
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) break;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) { ++at; continue; }  // fill byte
        if (marker == 0xD9 || marker == 0xDA) break;
        // These markers stand alone, with no length after them; reading one would misplace the
        // segments that follow.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { at += 2; continue; }
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // A length under 2 could not even cover itself, and the subtraction below would wrap. The
        // other test keeps the body inside the file; the loop has checked at + 4, so its own
        // subtraction cannot wrap.
        if (length < 2 || length > jpeg.size() - at - 2) break;
        const fnd::ByteView body = jpeg.subspan(at + 4, length - 2);
        // Start-of-frame markers. C4, C8 and CC fall in the same range but carry other things, so
        // their bytes must not be read as a size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The first byte is the sample precision; then come height and width, in that order. Later
        // frames are ignored once a width is known.
        if (frame && body.size() >= 5 && info.width == 0) {
            info.height = int(body[1]) << 8 | body[2];
            info.width = int(body[3]) << 8 | body[4];
        } else if (marker == 0xE1 && !exifRead && body.size() >= 6 && body[0] == 'E' && body[1] == 'x' &&
                   body[2] == 'i' && body[3] == 'f' && body[4] == 0 && body[5] == 0) {
            exifRead = true;
            info.metadata = readTiffMetadata(body.subspan(6));
        }
        at += 2 + length;
    }
    const fnd::Value* tiff = info.metadata.find(kTIFFDictionary);
    const fnd::Value* orientation = tiff && tiff->isDictionary() ? tiff->dictionary().find("Orientation") : nullptr;
    if (orientation) {
        const auto value = orientation->toInt(1);
        // An orientation outside 1 to 8 counts as upright. The value put at the top level is the
        // corrected one; the TIFF dictionary keeps what the file said.
        info.exifOrientation = value >= 1 && value <= 8 ? int(value) : 1;
        info.metadata.set("Orientation", fnd::Value(info.exifOrientation));
    }
    if (info.width > 0 && info.height > 0) {
        info.metadata.set("PixelWidth", fnd::Value(info.width));
        info.metadata.set("PixelHeight", fnd::Value(info.height));
    }
    return info;
}

}  // namespace photos
