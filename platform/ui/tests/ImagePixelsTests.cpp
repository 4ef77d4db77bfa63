// JPEG pictures from bytes: the kinds cameras and servers write, damaged and
// oversized files refused, big pictures kept safely; the eight turns; PNG files
// written at either compression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// After <cstdio>: libjpeg's header needs FILE and size_t declared.
#include <jpeglib.h>

#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "ui/Image.h"

namespace imagedecoding {

using Bytes = std::vector<std::uint8_t>;

enum class Kind { Rgb420, Rgb444, Progressive, Grey, Cmyk };

// A flat picture written with libjpeg: `sample` holds one pixel's stored
// components (1 for grey, 3 for RGB, 4 for Adobe's inverted CMYK).
Bytes encodeFlat(Kind kind, int width, int height, const std::vector<std::uint8_t>& sample) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = int(sample.size());
    info.in_color_space = kind == Kind::Grey ? JCS_GRAYSCALE : kind == Kind::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (kind == Kind::Rgb444) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (kind == Kind::Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), sample.begin(), sample.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A soft gradient, so every part of a picture differs from the others.
std::shared_ptr<ui::Image> gradient(int width, int height) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            p[0] = std::uint8_t(x * 255 / width);
            p[1] = std::uint8_t(y * 255 / height);
            p[2] = 128;
            p[3] = 255;
        }
    return ui::Image::fromRGBA(rgba.data(), width, height);
}

bool near(ui::Color a, int r, int g, int b, double tolerance = 3.5) {
    return std::fabs(a.r * 255 - r) <= tolerance && std::fabs(a.g * 255 - g) <= tolerance &&
           std::fabs(a.b * 255 - b) <= tolerance && a.a == 1.0;
}

std::string describe(ui::Color c) {
    return std::to_string(int(std::lround(c.r * 255))) + "," + std::to_string(int(std::lround(c.g * 255))) + "," +
           std::to_string(int(std::lround(c.b * 255))) + "," + std::to_string(int(std::lround(c.a * 255)));
}

TEST(ImageDecoding, EveryKindOfJpegGivesItsOpaqueColours) {
    struct Case {
        const char* name;
        Kind kind;
        std::vector<std::uint8_t> stored;
        int r, g, b;
    };
    const std::vector<Case> cases = {
        {"RGB, chroma halved", Kind::Rgb420, {200, 100, 50}, 200, 100, 50},
        {"RGB, full chroma", Kind::Rgb444, {20, 180, 240}, 20, 180, 240},
        {"progressive", Kind::Progressive, {90, 60, 210}, 90, 60, 210},
        {"grey", Kind::Grey, {77}, 77, 77, 77},
        // Inverted CMYK: each colour is scaled by the inverted black.
        {"CMYK", Kind::Cmyk, {255, 200, 100, 128}, 128, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = encodeFlat(c.kind, 37, 21, c.stored);
        const auto image = ui::Image::fromData(file.data(), file.size());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 37);
        EXPECT_EQ(image->pixelHeight(), 21);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{36, 20}, std::pair{18, 10}})
            EXPECT_TRUE(near(image->pixel(x, y), c.r, c.g, c.b)) << describe(image->pixel(x, y));
    }
}

TEST(ImageDecoding, BigPhotoKeepsItsPixelsThroughCopiesAndTurns) {
    // Past the size whose pixels are kept in memory of their own.
    const int w = 2400, h = 1600;
    const auto source = gradient(w, h);
    const Bytes file = source->jpegData(0.9);
    auto image = ui::Image::fromData(file.data(), file.size());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), w);
    ASSERT_EQ(image->pixelHeight(), h);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w / 2, h / 3}}) {
        const ui::Color want = source->pixel(x, y);
        EXPECT_TRUE(near(image->pixel(x, y), int(std::lround(want.r * 255)), int(std::lround(want.g * 255)),
                         int(std::lround(want.b * 255)), 4))
            << x << "," << y << ": " << describe(image->pixel(x, y));
    }
    const auto turned = image->withOrientation(ui::ImageOrientation::Right);
    const auto corner = image->cropped({{0, 0}, {10, 10}});
    const ui::Color topLeft = image->pixel(0, 0);
    image.reset();  // the copies outlive the decoded picture
    ASSERT_TRUE(turned && corner);
    EXPECT_EQ(turned->pixelWidth(), h);
    EXPECT_EQ(turned->pixelHeight(), w);
    EXPECT_EQ(turned->pixel(h - 1, 0).r, topLeft.r);  // a clockwise quarter turn takes the top left to the top right
    EXPECT_EQ(corner->pixel(0, 0).g, topLeft.g);
}

TEST(ImageDecoding, OrientationInTheFileIsLeftToTheCaller) {
    Bytes file = gradient(40, 30)->jpegData(0.9);
    // An EXIF block saying "stored a quarter turn from upright" (6).
    const Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    Bytes app1 = {0xFF, 0xE1, 0, std::uint8_t(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    file.insert(file.begin() + 2, app1.begin(), app1.end());
    const auto image = ui::Image::fromData(file.data(), file.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 40);
    EXPECT_EQ(image->pixelHeight(), 30);
}

TEST(ImageDecoding, DamagedOrOversizedFilesAreRefused) {
    const Bytes good = gradient(320, 240)->jpegData(0.9);
    ASSERT_TRUE(ui::Image::fromData(good.data(), good.size()));
    // Where the picture data begins: the bytes after the start-of-scan segment.
    std::size_t scan = 0;
    for (std::size_t i = 2; i + 3 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) {
            scan = i + 2 + (std::size_t(good[i + 2]) << 8 | good[i + 3]);
            break;
        }
    ASSERT_GT(scan, 0u);
    // The declared size of a small file raised (the frame header's height and width).
    auto declared = [&](int width, int height) {
        Bytes b = good;
        for (std::size_t i = 2; i + 8 < b.size(); ++i)
            if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
                b[i + 5] = std::uint8_t(height >> 8), b[i + 6] = std::uint8_t(height);
                b[i + 7] = std::uint8_t(width >> 8), b[i + 8] = std::uint8_t(width);
                break;
            }
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes scrambled = good;
    const Bytes progressive = encodeFlat(Kind::Progressive, 64, 48, {10, 200, 90});
    for (std::size_t i = scan + 200; i < scan + 600 && i < scrambled.size(); ++i) scrambled[i] = std::uint8_t(i * 37);
    const std::vector<Case> cases = {
        {"cut in the middle", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
        {"cut before the last bytes", Bytes(good.begin(), good.end() - 40)},
        {"headers only", Bytes(good.begin(), good.begin() + long(scan))},
        {"start of file only", Bytes(good.begin(), good.begin() + 3)},
        {"picture data scrambled", scrambled},
        {"progressive, cut in the middle", Bytes(progressive.begin(), progressive.begin() + long(progressive.size() / 2))},
        {"nothing after the start", {0xFF, 0xD8, 0xFF, 0, 0, 0, 0, 0}},
        {"past the pixel count", declared(60000, 60000)},
        {"past the memory budget", declared(12000, 12000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ui::Image::fromData(c.bytes.data(), c.bytes.size()));
    }
    // Only the end marker missing: every pixel is there.
    const Bytes unended(good.begin(), good.end() - 2);
    EXPECT_TRUE(ui::Image::fromData(unended.data(), unended.size()));
}

TEST(ImageTurns, EveryTurnMovesEachPixelWhereItsQuarterTurnsTakeIt) {
    // Sides that are not whole tiles; every pixel its own colour.
    const int w = 131, h = 67;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * w + std::size_t(x)) * 4;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x * 7 + y), p[3] = 255;
        }
    const auto stored = ui::Image::fromRGBA(rgba.data(), w, h);
    struct Case {
        ui::ImageOrientation orientation;
        bool sideways;
        // The stored pixel shown at (x, y) of the turned picture.
        std::pair<int, int> (*source)(int x, int y, int w, int h);
    };
    const Case cases[] = {
        {ui::ImageOrientation::Up, false, [](int x, int y, int, int) { return std::pair(x, y); }},
        {ui::ImageOrientation::Down, false, [](int x, int y, int sw, int sh) { return std::pair(sw - 1 - x, sh - 1 - y); }},
        {ui::ImageOrientation::Left, true, [](int x, int y, int sw, int) { return std::pair(sw - 1 - y, x); }},
        {ui::ImageOrientation::Right, true, [](int x, int y, int, int sh) { return std::pair(y, sh - 1 - x); }},
        {ui::ImageOrientation::UpMirrored, false, [](int x, int y, int sw, int) { return std::pair(sw - 1 - x, y); }},
        {ui::ImageOrientation::DownMirrored, false, [](int x, int y, int, int sh) { return std::pair(x, sh - 1 - y); }},
        {ui::ImageOrientation::LeftMirrored, true, [](int x, int y, int, int) { return std::pair(y, x); }},
        {ui::ImageOrientation::RightMirrored, true,
         [](int x, int y, int sw, int sh) { return std::pair(sw - 1 - y, sh - 1 - x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        const auto turned = stored->withOrientation(c.orientation);
        ASSERT_TRUE(turned);
        const int tw = c.sideways ? h : w, th = c.sideways ? w : h;
        ASSERT_EQ(turned->pixelWidth(), tw);
        ASSERT_EQ(turned->pixelHeight(), th);
        const auto out = turned->rgbaBytes();
        int wrong = 0;
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const auto [sx, sy] = c.source(x, y, w, h);
                wrong += std::memcmp(out.data() + (std::size_t(y) * tw + std::size_t(x)) * 4,
                                     rgba.data() + (std::size_t(sy) * w + std::size_t(sx)) * 4, 4) != 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Both compressions write a PNG that reads back as every pixel written.
TEST(PngFiles, BothCompressionsKeepEveryPixel) {
    fnd::testing::TempDir dir;
    const int w = 97, h = 41;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const auto k = std::uint8_t(i / 4);
        rgba[i] = k, rgba[i + 1] = std::uint8_t(k * 3), rgba[i + 2] = std::uint8_t(k * 7), rgba[i + 3] = 255;
    }
    const auto picture = ui::Image::fromRGBA(rgba.data(), w, h);
    for (auto compression : {ui::Image::PngCompression::Default, ui::Image::PngCompression::Fast}) {
        SCOPED_TRACE(int(compression));
        const std::string path = dir.path() + "/picture" + std::to_string(int(compression)) + ".png";
        ASSERT_TRUE(picture->writePng(path, compression));
        const auto read = ui::Image::fromFile(path, 1);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rgbaBytes(), rgba);
    }
}

}  // namespace imagedecoding

namespace imagecache {

// Named pictures: an icon is kept once loaded; a large picture only while
// someone holds it, then read again when asked for.
TEST(NamedImages, IconsAreKeptAndLargePicturesOnlyWhileHeld) {
    fnd::testing::TempDir dir;
    const auto write = [&](const std::string& name, double side) {
        const auto bytes = ui::Image::solid(ui::Color::red(), {side, side}, 1)->pngData();
        std::ofstream(dir.path() + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("icon", 32);      // 4 KiB of pixels
    write("picture", 400);  // 625 KiB
    ui::Image::setSearchPaths({dir.path()});
    std::weak_ptr<ui::Image> icon = ui::Image::named("icon");
    EXPECT_FALSE(icon.expired());
    EXPECT_EQ(ui::Image::named("icon"), icon.lock());
    auto picture = ui::Image::named("picture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(ui::Image::named("picture"), picture);
    const std::weak_ptr<ui::Image> first = picture;
    picture.reset();
    EXPECT_TRUE(first.expired());
    picture = ui::Image::named("picture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 400);
    ui::Image::setSearchPaths({});
    EXPECT_TRUE(icon.expired());
}

// A named picture is laid out by its size and decoded when its pixels are
// first needed: the same pixels as read at once; a file damaged in between
// gives a clear picture of the size it announced, never another size.
TEST(NamedImages, PixelsAreReadWhenFirstNeeded) {
    fnd::testing::TempDir dir;
    // Over the size kept for good: read again once let go.
    auto source = ui::Image::solid(ui::Color::red(), {200, 100}, 1);
    source = source->replacingPixels(*ui::Image::solid(ui::Color::blue(), {10, 10}, 1), 5, 5);
    const auto bytes = source->pngData();
    const std::string path = dir.path() + "/panel.png";
    ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size())));
    ui::Image::setSearchPaths({dir.path()});

    auto picture = ui::Image::named("panel");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 200);
    EXPECT_EQ(picture->pixelHeight(), 100);
    EXPECT_EQ(picture->name(), "panel");
    EXPECT_EQ(picture->rgbaBytes(), ui::Image::fromFile(path)->rgbaBytes());
    // Its stretchable form shares the one decode.
    EXPECT_EQ(picture->stretchable(4, 4)->pixel(7, 7), ui::Color::fromArgb32(0xff0000ff));
    picture.reset();

    picture = ui::Image::named("panel");
    ASSERT_TRUE(picture);
    ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size() / 2)));
    EXPECT_EQ(picture->pixelWidth(), 200);
    const auto pixels = picture->rgbaBytes();
    ASSERT_EQ(pixels.size(), 200u * 100u * 4u);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0; }));

    // An icon, kept for good, is read when first needed too.
    const auto iconBytes = ui::Image::solid(ui::Color::red(), {20, 10}, 1)->pngData();
    const std::string iconPath = dir.path() + "/icon.png";
    ASSERT_TRUE(fnd::files::writeAtomically(iconPath, fnd::ByteView(iconBytes.data(), iconBytes.size())));
    auto icon = ui::Image::named("icon");
    ASSERT_TRUE(icon);
    ASSERT_TRUE(fnd::files::writeAtomically(iconPath, fnd::ByteView(iconBytes.data(), 8)));
    EXPECT_EQ(icon->pixelWidth(), 20);
    EXPECT_EQ(icon->pixel(3, 3), ui::Color::fromArgb32(0));
    ui::Image::setSearchPaths({});
}

}  // namespace imagecache
