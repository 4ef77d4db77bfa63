/*
 * Checks photos::readJpegInfo and photos::readTiffMetadata against Exif data assembled in memory,
 * so a test knows the exact bytes it feeds in. TiffBuilder holds three lists of entries, build()
 * lays them out as one block, and jpegWith() wraps that block in a minimal JPEG. The tests start
 * from TiffBuilder::full(), then replace entries before build() or patch bytes after it. They
 * cover both byte orders, values of unsuitable types, and blocks that are cut short or altered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "photos/Exif.h"

namespace photos_exif_test {

using Bytes = std::vector<std::uint8_t>;

// Assembles a TIFF block: IFD0, then the Exif and GPS IFDs, then the values.
struct TiffBuilder {
    // The count is in values, not bytes, and build() writes it as given, so it must be kept in
    // step with value by hand: three rationals are count 3 but 24 bytes.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        Bytes value;  // in the block's byte order
    };
    // Set this before making any values: num(), shorts() and rationals() encode at once, and
    // build() copies their bytes unchanged.
    bool bigEndian = false;
    std::vector<Entry> ifd0, exif, gps;

    // Writes the low n bytes of v over existing bytes, so b must already reach at + n. For 0x0112
    // and n = 2, big-endian gives 01 12 and little-endian 12 01.
    void put(Bytes& b, std::size_t at, std::uint32_t v, int n) const {
        for (int i = 0; i < n; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (bigEndian ? n - 1 - i : i)));
    }
    Bytes num(std::uint32_t v, int n) const {
        Bytes b(static_cast<std::size_t>(n), 0);
        put(b, 0, v, n);
        return b;
    }
    Bytes shorts(std::initializer_list<std::uint32_t> vs) const {
        Bytes b;
        for (auto v : vs) for (auto x : num(v, 2)) b.push_back(x);
        return b;
    }
    Bytes rationals(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> vs) const {
        Bytes b;
        for (auto [n, d] : vs) {
            for (auto x : num(n, 4)) b.push_back(x);
            for (auto x : num(d, 4)) b.push_back(x);
        }
        return b;
    }
    // The terminating zero is part of the value, so an entry's count is one more than the visible
    // length: "N" has count 2.
    static Bytes text(const char* s) {
        Bytes b(s, s + std::char_traits<char>::length(s));
        b.push_back(0);
        return b;
    }

    // Every offset is worked out before a byte is written. For full(), IFD0 starts at 8, the Exif
    // IFD at 86, the GPS IFD at 176 and the values at 254.
    Bytes build() const {
        // A directory takes a 2-byte entry count, 12 bytes per entry and a 4-byte link to the next
        // one; an empty list is not written and takes nothing.
        auto size = [](const std::vector<Entry>& d) { return d.empty() ? 0 : 2 + 12 * d.size() + 4; };
        std::vector<Entry> first = ifd0;
        // The two pointer entries are not in the list yet, so their 12 bytes each are added here;
        // otherwise the directories would land later than the pointers say.
        const std::size_t exifAt = 8 + size(first) + (exif.empty() ? 0 : 12) + (gps.empty() ? 0 : 12);
        const std::size_t gpsAt = exifAt + size(exif);
        if (!exif.empty()) first.push_back({0x8769, 4, 1, num(std::uint32_t(exifAt), 4)});
        if (!gps.empty()) first.push_back({0x8825, 4, 1, num(std::uint32_t(gpsAt), 4)});
        Bytes b(8, 0);
        b[0] = b[1] = bigEndian ? 'M' : 'I';
        put(b, 2, 42, 2);
        put(b, 4, 8, 4);
        std::size_t data = gpsAt + size(gps);
        Bytes values;
        auto write = [&](const std::vector<Entry>& d) {
            if (d.empty()) return;
            const std::size_t at = b.size();
            // The zero fill also supplies the link that ends the directory and the padding of
            // short inline values.
            b.resize(at + size(d), 0);
            put(b, at, std::uint32_t(d.size()), 2);
            for (std::size_t i = 0; i < d.size(); ++i) {
                const std::size_t e = at + 2 + 12 * i;
                put(b, e, d[i].tag, 2);
                put(b, e + 2, d[i].type, 2);
                put(b, e + 4, d[i].count, 4);
                // Values of up to 4 bytes sit in the entry itself, left-aligned in either byte
                // order: a big-endian short 6 becomes 00 06 00 00.
                if (d[i].value.size() <= 4) {
                    std::copy(d[i].value.begin(), d[i].value.end(), b.begin() + std::ptrdiff_t(e + 8));
                } else {
                    // The offset is taken before the bytes are appended, so it names where this
                    // value begins; "ZyrCam" goes to 254 and the next long value, "dawn.", to 261.
                    put(b, e + 8, std::uint32_t(data + values.size()), 4);
                    values.insert(values.end(), d[i].value.begin(), d[i].value.end());
                }
            }
        };
        // This order must match exifAt and gpsAt, since write() appends at the current end of the
        // block.
        write(first);
        write(exif);
        write(gps);
        b.insert(b.end(), values.begin(), values.end());
        return b;
    }

    static TiffBuilder full(bool bigEndian) {
        TiffBuilder t;
        t.bigEndian = bigEndian;
        t.ifd0 = {{0x010F, 2, 7, text("ZyrCam")}, {0x0110, 2, 3, text("Z1")}, {0x0112, 3, 1, t.shorts({6})},
                  {0x010E, 2, 6, text("dawn.")}};
        // The two pixel dimensions use different integer types, long and short, and the two ISO
        // shorts exactly fill the 4 inline bytes.
        t.exif = {{0x829A, 5, 1, t.rationals({{1, 500}})},     {0x829D, 5, 1, t.rationals({{28, 10}})},
                  {0x8822, 3, 1, t.shorts({2})},                 {0x8827, 3, 2, t.shorts({100, 200})},
                  {0xA002, 4, 1, t.num(4000, 4)},                {0xA003, 3, 1, t.shorts({3000})},
                  {0x9003, 2, 20, text("2026:12:20 03:14:27")}};
        t.gps = {{0x0001, 2, 2, text("N")},
                 {0x0002, 5, 3, t.rationals({{22, 1}, {30, 1}, {36, 1}})},
                 {0x0003, 2, 2, text("E")},
                 {0x0004, 5, 3, t.rationals({{113, 1}, {56, 1}, {0, 1}})},
                 {0x0005, 1, 1, {1}},
                 {0x0006, 5, 1, t.rationals({{1205, 10}})}};
        return t;
    }
};

// A JPEG that is only segments: SOI, APP1 with the block, a frame header, EOI.
Bytes jpegWith(const Bytes& tiff, int width = 64, int height = 48) {
    Bytes j = {0xFF, 0xD8, 0xFF, 0xE1};
    // The segment length counts its own 2 bytes and the 6 of the Exif header, but not the marker.
    // It must fit 16 bits, so the block may hold at most 65527 bytes; the 359 of full() give 367,
    // or 01 6F.
    const std::size_t len = tiff.size() + 8;
    j.push_back(std::uint8_t(len >> 8));
    j.push_back(std::uint8_t(len));
    for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) j.push_back(std::uint8_t(c));
    j.insert(j.end(), tiff.begin(), tiff.end());
    // In a frame header the height comes before the width. The length 11 covers everything after
    // the marker, with one component of 3 bytes.
    const Bytes sof = {0xFF, 0xC0, 0, 11, 8, std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8),
                       std::uint8_t(width), 1, 1, 0x11, 0};
    j.insert(j.end(), sof.begin(), sof.end());
    j.push_back(0xFF);
    j.push_back(0xD9);
    return j;
}

}  // namespace photos_exif_test

TEST(ExifReader, ReadsTheKeysOfBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto jpeg = photos_exif_test::jpegWith(photos_exif_test::TiffBuilder::full(bigEndian).build());
        auto info = photos::readJpegInfo(jpeg);
        ASSERT_TRUE(info);
        // The size comes from the frame header, not from the Exif dimensions, which are set to
        // 4000 and 3000 so that a mix-up would show.
        EXPECT_EQ(info->width, 64);
        EXPECT_EQ(info->height, 48);
        EXPECT_EQ(info->exifOrientation, 6);
        const auto& m = info->metadata;
        EXPECT_EQ(m["PixelWidth"].toInt(), 64);
        EXPECT_EQ(m["Orientation"].toInt(), 6);
        const auto& tiff = m[photos::kTIFFDictionary];
        EXPECT_EQ(tiff["Make"].string(), "ZyrCam");
        EXPECT_EQ(tiff["Model"].string(), "Z1");
        EXPECT_EQ(tiff["ImageDescription"].string(), "dawn.");
        const auto& exif = m[photos::kExifDictionary];
        EXPECT_DOUBLE_EQ(exif["ExposureTime"].toDouble(), 0.002);
        EXPECT_DOUBLE_EQ(exif["FNumber"].toDouble(), 2.8);
        EXPECT_EQ(exif["ExposureProgram"].toInt(), 2);
        ASSERT_EQ(exif["ISOSpeedRatings"].array().size(), 2u);
        EXPECT_EQ(exif["ISOSpeedRatings"][0].toInt(), 100);
        EXPECT_EQ(exif["PixelXDimension"].toInt(), 4000);
        EXPECT_EQ(exif["PixelYDimension"].toInt(), 3000);
        EXPECT_EQ(exif["DateTimeOriginal"].string(), "2026:12:20 03:14:27");
        const auto& gps = m[photos::kGPSDictionary];
        EXPECT_EQ(gps["LatitudeRef"].string(), "N");
        // Degrees, minutes and seconds are folded into one number: 22 + 30/60 + 36/3600 = 22.51.
        EXPECT_NEAR(gps["Latitude"].toDouble(), 22.51, 1e-9);
        EXPECT_EQ(gps["LongitudeRef"].string(), "E");
        EXPECT_NEAR(gps["Longitude"].toDouble(), 113.0 + 56.0 / 60, 1e-9);
        EXPECT_EQ(gps["AltitudeRef"].toInt(), 1);
        EXPECT_DOUBLE_EQ(gps["Altitude"].toDouble(), 120.5);
    }
}

TEST(ExifReader, LeavesOutValuesOfTheWrongTypeAndZeroDenominators) {
    auto t = photos_exif_test::TiffBuilder::full(false);
    // Make is given as a short and Orientation as text. No usable entry remains in any directory,
    // so the dictionaries themselves must be missing, not just empty.
    t.ifd0 = {{0x010F, 3, 1, t.shorts({7})}, {0x0112, 2, 2, photos_exif_test::TiffBuilder::text("6")}};
    t.exif = {{0x829D, 5, 1, t.rationals({{28, 0}})}, {0x8827, 5, 1, t.rationals({{100, 1}})}};
    t.gps = {{0x0002, 3, 3, t.shorts({1, 2, 3})}};
    auto info = photos::readJpegInfo(photos_exif_test::jpegWith(t.build()));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->metadata.contains(photos::kTIFFDictionary));
    EXPECT_FALSE(info->metadata.contains(photos::kExifDictionary));
    EXPECT_FALSE(info->metadata.contains(photos::kGPSDictionary));
    // The text "6" must not be parsed as a number; the orientation falls back to 1, the upright
    // one.
    EXPECT_EQ(info->exifOrientation, 1);
}

TEST(ExifReader, SurvivesDamagedBlocks) {
    // The results in the loops below are ignored: the calls only have to return without crashing
    // or hanging.
    const auto tiff = photos_exif_test::TiffBuilder::full(true).build();
    // Every truncation of the block and of the whole file.
    for (std::size_t n = 0; n <= tiff.size(); ++n) photos::readTiffMetadata(fnd::ByteView(tiff.data(), n));
    const auto jpeg = photos_exif_test::jpegWith(tiff);
    for (std::size_t n = 0; n <= jpeg.size(); ++n) photos::readJpegInfo(fnd::ByteView(jpeg.data(), n));
    // Every byte flipped in turn: offsets and counts past the end, pointers into themselves.
    for (std::size_t i = 0; i < tiff.size(); ++i) {
        // 0x08 in the last byte of a big-endian pointer such as 00 00 00 56 turns it into 8, the
        // start of IFD0.
        for (std::uint8_t v : {std::uint8_t(0xFF), std::uint8_t(0x00), std::uint8_t(0x08)}) {
            auto broken = tiff;
            broken[i] = v;
            photos::readTiffMetadata(broken);
        }
    }
    // The Exif pointer aimed at IFD0 itself: read once, no loop.
    auto t = photos_exif_test::TiffBuilder::full(false);
    t.gps.clear();
    auto looped = t.build();
    // Header 8, entry count 2, four entries of 12, then 8 bytes of tag, type and count: 66. The
    // Exif pointer is fifth because build() appends it after the four entries of full().
    const std::size_t pointer = 8 + 2 + 12 * 4 + 8;  // value of the fifth IFD0 entry
    looped[pointer] = 8;
    looped[pointer + 1] = looped[pointer + 2] = looped[pointer + 3] = 0;
    auto m = photos::readTiffMetadata(looped);
    EXPECT_EQ(m[photos::kTIFFDictionary]["Make"].string(), "ZyrCam");
    // A directory count far past the end, a huge value count.
    photos_exif_test::Bytes huge = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF};
    // The directory claims 65535 entries, but the block ends right after that count.
    EXPECT_TRUE(photos::readTiffMetadata(huge).empty());
    // One complete Make entry, of text type, claims 0xFFFFFFFF bytes in a block of 22.
    photos_exif_test::Bytes count = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x0F, 0x01, 2, 0,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_TRUE(photos::readTiffMetadata(count).empty());
    EXPECT_FALSE(photos::readJpegInfo(photos_exif_test::Bytes{0x89, 'P', 'N', 'G'}));
}
