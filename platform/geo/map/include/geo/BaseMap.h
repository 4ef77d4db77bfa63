#pragma once
// The built-in base map, so a map shows land and sea with no network and no
// configured tiles: equirectangular imagery reprojected into Web Mercator for
// satellite and hybrid, and the 1:110 m country outlines and place names,
// drawn as vectors for standard and as borders and names over hybrid.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "geo/MapMath.h"
#include "geo/TileProvider.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

namespace fnd::files {
class MappedFile;
}  // namespace fnd::files
namespace ui {
class Canvas;
class Image;
}  // namespace ui

namespace geo {

// The imagery Debian's xplanet-images installs (scripts/setup).
inline constexpr const char* kBaseMapImageryPath = "/usr/share/xplanet/images/earth.jpg";
// The bundle resource written by tools/basemap/import-naturalearth.
inline constexpr const char* kBaseMapVectorsResource = "maps/naturalearth110";

inline constexpr ui::Color kBaseMapSeaColor = ui::Color::hex(0xAAD3DF);
inline constexpr ui::Color kBaseMapLandColor = ui::Color::hex(0xF2EFE9);
inline constexpr ui::Color kBaseMapBorderColor = ui::Color::hex(0x9E9AA6);
// Place names from this zoom on.
inline constexpr int kBaseMapPlaceNamesZoom = 3;

// Country outlines and places in map points (see resources/maps/README.md for the file).
struct BaseMapVectors {
    struct Country {
        std::string name;
        std::vector<std::vector<MapPoint>> rings;
        MapRect bounds = kMapRectNull;
    };
    struct Place {
        std::string name;
        MapPoint point;
    };
    std::vector<Country> countries;
    std::vector<Place> places;

    // Null for anything that is not a whole, well-formed file.
    static std::optional<BaseMapVectors> parse(fnd::ByteView bytes);
    static std::optional<BaseMapVectors> load(const std::string& path);
};

// Equirectangular RGBA pixels covering −180…180 and 90…−90 degrees.
struct EquirectangularImage {
    int width = 0, height = 0;
    // width * height * 4 bytes, rows top-down, then each smaller level (half
    // the sides of the one before, down to a tile's width) the same way:
    // these, or a mapped file's.
    std::vector<std::uint8_t> rgba;
    std::shared_ptr<const fnd::files::MappedFile> mapped;
    // One level's pixels, looked up once for a tile's many samples.
    struct Level {
        const std::uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        // Bilinear, wrapping east-west; straight RGBA.
        void sample(double longitude, double latitude, std::uint8_t out[4]) const;
    };
    // Level `index` (0 the whole picture), or the smallest there is.
    Level level(int index) const;
    int levels() const;
    // How many smaller levels a picture of this size has, and the bytes of all.
    static int levelsOf(int width, int height);
    static std::size_t bytesOf(int width, int height);
    static std::optional<EquirectangularImage> load(const std::string& path);
    // The same, its decoded pixels written once into a file of `cacheFolder`
    // and mapped from it: a map shows a small part of the world, and only
    // that part's pages are read (about 8 MiB decoded otherwise). Decoded
    // into memory when the folder cannot take the file.
    static std::optional<EquirectangularImage> loadMapped(const std::string& path, const std::string& cacheFolder);
    void sample(double longitude, double latitude, std::uint8_t out[4], int index = 0) const {
        level(index).sample(longitude, latitude, out);
    }
};

class BaseMap {
public:
    // Either may be missing: without imagery satellite draws the vectors in
    // darker colours; without vectors standard is sea only.
    BaseMap(std::optional<EquirectangularImage> imagery, std::optional<BaseMapVectors> vectors);
    // The imagery loaded by `loadImagery` when a satellite or hybrid tile
    // first needs it (on that tile's thread): a standard map never holds its
    // megabytes.
    BaseMap(std::function<std::optional<EquirectangularImage>()> loadImagery, std::optional<BaseMapVectors> vectors);
    // From kBaseMapImageryPath (when first needed) and the bundle resource.
    static std::shared_ptr<BaseMap> createDefault();

    // A 256 × 256 tile; null for an invalid key. Main thread (the names).
    std::shared_ptr<ui::Image> render(MapType type, TileKey key) const;
    // The same in two steps: everything but the names on any thread, then the
    // names on the main thread, because text shares the font engine with the
    // screens' own labels.
    std::shared_ptr<ui::Image> renderWithoutNames(MapType type, TileKey key) const;
    bool hasNames(MapType type, TileKey key) const;
    std::shared_ptr<ui::Image> addingNames(const std::shared_ptr<ui::Image>& tile, MapType type, TileKey key) const;

    // Loads the imagery if it is not yet.
    bool hasImagery() const { return imagery() != nullptr; }
    bool hasVectors() const { return vectors_.has_value(); }

private:
    const EquirectangularImage* imagery() const;
    std::shared_ptr<ui::Image> renderImagery(const EquirectangularImage& imagery, TileKey key) const;
    void drawVectors(ui::Canvas& canvas, TileKey key, bool fill, ui::Color border, double borderWidth) const;
    void drawNames(ui::Canvas& canvas, TileKey key, ui::Color text, ui::Color halo) const;
    ui::Rect labelBox(std::size_t place, ui::Point at) const;
    const std::vector<bool>& placesShown(int z) const;

    std::function<std::optional<EquirectangularImage>()> loadImagery_;
    mutable std::once_flag imageryLoaded_;
    mutable std::optional<EquirectangularImage> imagery_;
    std::optional<BaseMapVectors> vectors_;
    ui::Font labelFont_;
    // Main thread only, with the names.
    mutable std::vector<double> labelWidths_;
    mutable std::map<int, std::vector<bool>> shownByZoom_;
};

}  // namespace geo
