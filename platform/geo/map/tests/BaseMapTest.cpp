#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "geo/BaseMap.h"
#include "geo/LayeredTileProvider.h"
#include "ui/Image.h"

using geo::MapType;
using geo::TileKey;

namespace {

class BaseMapTest : public fnd::testing::RealTimeAppTest {};

std::string vectorsPath() { return fnd::files::join(fnd::bundle::resourcePath(), geo::kBaseMapVectorsResource); }

// The tile pixel of a coordinate at a zoom.
struct Spot {
    TileKey key;
    int px, py;
};
Spot spotOf(geo::Coordinate c, int z) {
    const auto p = geo::mapPointForCoordinate(c);
    const double world = geo::kTileSize * std::ldexp(1.0, z) / geo::kMapWorldSize;
    const double X = p.x * world, Y = p.y * world;
    const int tx = int(X / geo::kTileSize), ty = int(Y / geo::kTileSize);
    return {{z, tx, ty}, int(X) - tx * geo::kTileSize, int(Y) - ty * geo::kTileSize};
}

bool isSeaBlue(ui::Color c) { return c.b > c.r + 0.05 && c.b > 0.15; }

struct Place {
    const char* name;
    geo::Coordinate at;
    bool land;
};
// Well inside land or open sea at 1:110 m.
const Place kPlaces[] = {
    {"central Sahara", {23.0, 12.0}, true},
    {"Mato Grosso", {-12.0, -55.0}, true},
    {"Siberia", {62.0, 100.0}, true},
    {"central Australia", {-25.0, 134.0}, true},
    {"South Pacific", {-30.0, -130.0}, false},
    {"North Atlantic", {35.0, -40.0}, false},
    {"Indian Ocean", {-20.0, 80.0}, false},
};

}  // namespace

TEST_F(BaseMapTest, VectorsLoadWholeAndRefuseDamage) {
    auto vectors = geo::BaseMapVectors::load(vectorsPath());
    ASSERT_TRUE(vectors);
    EXPECT_EQ(vectors->countries.size(), 177u);
    EXPECT_EQ(vectors->places.size(), 243u);
    // The shapefiles' ISO-8859-1 names arrive as UTF-8.
    EXPECT_TRUE(std::any_of(vectors->places.begin(), vectors->places.end(),
                            [](const auto& p) { return p.name == "K\u00f8benhavn"; }));
    auto bytes = fnd::files::readAll(vectorsPath());
    ASSERT_TRUE(bytes);
    // Cut anywhere, a wrong magic, a trailing byte: refused without reading past the end.
    for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(20), bytes->size() / 2, bytes->size() - 1}) {
        EXPECT_FALSE(geo::BaseMapVectors::parse(bytes->subdata(0, cut).view())) << cut;
    }
    fnd::Data wrong = *bytes;
    wrong[0] = 'X';
    EXPECT_FALSE(geo::BaseMapVectors::parse(wrong.view()));
    fnd::Data longer = *bytes;
    longer.append(std::uint8_t(0));
    EXPECT_FALSE(geo::BaseMapVectors::parse(longer.view()));
    // Damage anywhere: refused or read, never past the end (the sanitizer build checks).
    std::mt19937 random(26);
    for (int i = 0; i < 300; ++i) {
        fnd::Data damaged = *bytes;
        damaged[random() % damaged.size()] ^= std::uint8_t(1u << (random() % 8));
        (void)geo::BaseMapVectors::parse(damaged.view());
    }
    // A huge point count with few bytes behind it allocates nothing.
    fnd::Data huge = bytes->subdata(0, 14);
    const std::uint8_t tail[] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};  // name "", 65535 rings, 2^31 points
    huge.append(tail, sizeof tail);
    EXPECT_FALSE(geo::BaseMapVectors::parse(huge.view()));
}

TEST_F(BaseMapTest, LandAndSeaInEveryType) {
    auto map = geo::BaseMap::createDefault();
    ASSERT_TRUE(map->hasVectors());
    for (int z : {2, 5, 16}) {  // 16: outlines far larger than the tile, clipped
        for (const auto& place : kPlaces) {
            const Spot s = spotOf(place.at, z);
            auto standard = map->render(MapType::Standard, s.key);
            ASSERT_TRUE(standard);
            EXPECT_EQ(standard->pixelWidth(), geo::kTileSize);
            const ui::Color c = standard->pixel(s.px, s.py);
            const ui::Color want = place.land ? geo::kBaseMapLandColor : geo::kBaseMapSeaColor;
            EXPECT_NEAR(c.r, want.r, 0.02) << place.name << " z" << z;
            EXPECT_NEAR(c.b, want.b, 0.02) << place.name << " z" << z;
            for (MapType t : {MapType::Satellite, MapType::Hybrid}) {
                auto image = map->render(t, s.key);
                ASSERT_TRUE(image);
                EXPECT_EQ(isSeaBlue(image->pixel(s.px, s.py)), !place.land) << place.name << " z" << z << " type "
                                                                              << int(t);
            }
        }
    }
    EXPECT_FALSE(map->render(MapType::Standard, {2, 4, 0}));
}

TEST_F(BaseMapTest, WithoutASourceEveryTileIsComplete) {
    geo::TileProviderOptions options;
    options.baseMap = geo::BaseMap::createDefault();
    auto provider = geo::LayeredTileProvider::create(options);
    EXPECT_FALSE(provider->tileIfReady(MapType::Hybrid, {3, 1, 1}));
    std::optional<geo::Tile> out;
    provider->requestTile(MapType::Hybrid, {3, 1, 1}, [&](geo::Tile t) { out = t; });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return out.has_value(); }));
    EXPECT_TRUE(out->complete);
    EXPECT_TRUE(out->image);
    auto again = provider->tileIfReady(MapType::Hybrid, {3, 1, 1});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->image, out->image);
    EXPECT_FALSE(provider->tileIfReady(MapType::Standard, {3, 1, 1}));  // each type draws its own

    // Names come on the main thread, on top of what the workers drew.
    const TileKey paris{5, 16, 11};
    out.reset();
    provider->requestTile(MapType::Hybrid, paris, [&](geo::Tile t) { out = t; });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return out.has_value(); }));
    ASSERT_TRUE(out->image);
    EXPECT_EQ(out->image->rgbaBytes(), options.baseMap->render(MapType::Hybrid, paris)->rgbaBytes());
    EXPECT_NE(out->image->rgbaBytes(), options.baseMap->renderWithoutNames(MapType::Hybrid, paris)->rgbaBytes());
}

// The imagery's megabytes are loaded only when a satellite or hybrid tile
// needs them, and once.
TEST_F(BaseMapTest, ImageryIsLoadedWhenFirstNeeded) {
    std::atomic<int> loads{0};
    geo::BaseMap map(
        [&]() -> std::optional<geo::EquirectangularImage> {
            ++loads;
            geo::EquirectangularImage green;
            green.width = 4;
            green.height = 2;
            for (int i = 0; i < 8; ++i) green.rgba.insert(green.rgba.end(), {0, 200, 0, 255});
            return green;
        },
        geo::BaseMapVectors::load(vectorsPath()));
    const Spot sahara = spotOf({23.0, 12.0}, 2);
    ASSERT_TRUE(map.render(MapType::Standard, sahara.key));
    EXPECT_EQ(loads, 0);
    for (int i = 0; i < 2; ++i) {
        auto image = map.render(MapType::Satellite, sahara.key);
        ASSERT_TRUE(image);
        EXPECT_GT(image->pixel(sahara.px, sahara.py).g, 0.7);
    }
    EXPECT_EQ(loads, 1);
}

// The imagery decoded once into the caches folder and mapped from there: the
// same pixels as decoded into memory, the copy reused while the source is
// unchanged, a damaged copy written again and one of an older source removed.
TEST_F(BaseMapTest, ImageryIsDecodedOnceIntoAMappedCopy) {
    fnd::testing::TempDir dir;
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 16 * 8; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i * 2), std::uint8_t(255 - i), std::uint8_t(i % 16 * 16), 255});
    const std::string source = dir.path() + "/earth.png";
    const auto png = ui::Image::fromRGBA(rgba.data(), 16, 8, 0, 1)->pngData();
    ASSERT_TRUE(fnd::files::writeAtomically(source, png));
    const std::string caches = dir.path() + "/caches";
    const auto decoded = geo::EquirectangularImage::load(source);
    ASSERT_TRUE(decoded);
    const auto sameSamples = [&](const geo::EquirectangularImage& e) {
        for (double lon : {-179.0, -20.5, 0.0, 33.3, 179.9})
            for (double lat : {89.0, 10.0, -45.5}) {
                std::uint8_t a[4], b[4];
                e.sample(lon, lat, a);
                decoded->sample(lon, lat, b);
                if (std::memcmp(a, b, 4) != 0) return false;
            }
        return true;
    };
    const auto cacheFiles = [&] { return fnd::files::list(caches); };
    auto mapped = geo::EquirectangularImage::loadMapped(source, caches);
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(mapped->mapped);
    EXPECT_TRUE(mapped->rgba.empty());
    EXPECT_TRUE(sameSamples(*mapped));
    ASSERT_EQ(cacheFiles().size(), 1u);
    const std::string copy = caches + "/" + cacheFiles()[0];
    const auto written = fnd::files::modificationTime(copy);
    mapped.reset();
    ASSERT_TRUE((mapped = geo::EquirectangularImage::loadMapped(source, caches)));
    EXPECT_EQ(fnd::files::modificationTime(copy), written);
    // Damaged: cut short.
    auto bytes = *fnd::files::readAll(copy);
    ASSERT_TRUE(fnd::files::writeAtomically(copy, fnd::ByteView(bytes.bytes(), bytes.size() - 5)));
    ASSERT_TRUE((mapped = geo::EquirectangularImage::loadMapped(source, caches)));
    EXPECT_TRUE(mapped->mapped);
    EXPECT_TRUE(sameSamples(*mapped));
    EXPECT_EQ(fnd::files::size(copy), bytes.size());
    // A changed source: a new copy, the old one gone.
    ASSERT_TRUE(fnd::files::append(source, fnd::ByteView(png.data(), 1)));
    ASSERT_TRUE((mapped = geo::EquirectangularImage::loadMapped(source, caches)));
    EXPECT_TRUE(sameSamples(*mapped));
    ASSERT_EQ(cacheFiles().size(), 1u);
    EXPECT_NE(caches + "/" + cacheFiles()[0], copy);
}

// Far out a tile covers many of the imagery's pixels: it reads a smaller level
// (each the mean of two by two of the one before) instead of every eighth
// pixel of the whole, which would show a fine pattern as black or white.
TEST_F(BaseMapTest, FarOutTilesReadASmallerLevelOfTheImagery) {
    fnd::testing::TempDir dir;
    const int w = 1024, h = 512;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    const std::string source = dir.path() + "/fine.png";
    ASSERT_TRUE(fnd::files::writeAtomically(source, ui::Image::fromRGBA(rgba.data(), w, h, 0, 1)->pngData()));
    auto inMemory = geo::EquirectangularImage::load(source);
    auto mapped = geo::EquirectangularImage::loadMapped(source, dir.path() + "/caches");
    ASSERT_TRUE(inMemory && mapped);
    ASSERT_TRUE(mapped->mapped);
    EXPECT_EQ(inMemory->levels(), 3);  // 1024, 512 and 256 wide
    EXPECT_EQ(mapped->levels(), 3);
    for (int level = 0; level < 3; ++level) {
        std::uint8_t a[4], b[4];
        inMemory->sample(10.1, 20.2, a, level);
        mapped->sample(10.1, 20.2, b, level);
        EXPECT_EQ(std::memcmp(a, b, 4), 0) << level;
        if (level > 0) {
            EXPECT_NEAR(a[1], 128, 1) << level;
        }
    }
    // Which level a tile reads: one coloured apart per level.
    geo::EquirectangularImage levels;
    levels.width = w;
    levels.height = h;
    const ui::Color colours[3] = {ui::Color::red(), ui::Color::green(), ui::Color::blue()};
    for (int level = 0; level < 3; ++level)
        for (int i = 0; i < (w >> level) * (h >> level); ++i)
            levels.rgba.insert(levels.rgba.end(), {std::uint8_t(colours[level].r * 255), std::uint8_t(colours[level].g * 255),
                                                   std::uint8_t(colours[level].b * 255), 255});
    ASSERT_EQ(levels.levels(), 3);
    geo::BaseMap map(std::move(levels), std::nullopt);
    // The world 256, 512, 1024 and 2048 pixels wide: the level of its width or the whole picture.
    const int expected[4] = {2, 1, 0, 0};
    for (int z = 0; z < 4; ++z) {
        const auto tile = map.render(MapType::Satellite, {z, 0, 0});
        ASSERT_TRUE(tile) << z;
        EXPECT_TRUE(tile->pixel(100, 100) == colours[expected[z]]) << z;
    }
}

// A tile far out reads much of the mapped imagery; once drawn, none of its
// pages stay in the process (the kernel's own count of them).
TEST_F(BaseMapTest, TheImageryPagesATileReadAreLetGoOnceItIsDrawn) {
    fnd::testing::TempDir dir;
    const int w = 1024, h = 512;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 200);
    const std::string source = dir.path() + "/earth.png";
    ASSERT_TRUE(fnd::files::writeAtomically(source, ui::Image::fromRGBA(rgba.data(), w, h, 0, 1)->pngData()));
    const std::string caches = dir.path() + "/caches";
    auto mapped = geo::EquirectangularImage::loadMapped(source, caches);
    ASSERT_TRUE(mapped && mapped->mapped);
    const std::string copy = caches + "/" + fnd::files::list(caches).at(0);
    // The resident kilobytes of the copy's mapping.
    const auto residentKiB = [&] {
        const auto smaps = fnd::files::readAll("/proc/self/smaps");
        EXPECT_TRUE(smaps);
        const std::string text(smaps->begin(), smaps->end());
        const auto at = text.find(copy);
        if (at == std::string::npos) return -1L;
        const auto rss = text.find("\nRss:", at);
        return rss == std::string::npos ? -1L : std::stol(text.substr(rss + 5));
    };
    std::uint8_t pixel[4];
    for (int y = 0; y < 90; y += 2) mapped->sample(0, y, pixel);
    ASSERT_GT(residentKiB(), 0) << "the samples read the copy";
    geo::BaseMap map(std::move(mapped), std::nullopt);
    for (int x = 0; x < 4; ++x) ASSERT_TRUE(map.render(MapType::Satellite, {2, x, 1}));
    EXPECT_EQ(residentKiB(), 0);
}
