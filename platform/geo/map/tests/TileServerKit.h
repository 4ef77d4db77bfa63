#pragma once
// What the tile tests' own servers share: the key a request names and the
// bytes of a solid tile.
#include <regex>
#include <string>

#include "geo/TileProvider.h"
#include "ui/Image.h"

namespace geo::testing {

// The z/x/y of a path ending in "z/x/y.png" (a route of that form matched it).
inline TileKey tileKeyInPath(const std::string& path) {
    static const std::regex pattern(R"((\d+)/(\d+)/(\d+)\.png$)");
    std::smatch m;
    if (!std::regex_search(path, m, pattern)) return {-1, 0, 0};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

inline std::string solidPngTile(ui::Color color) {
    auto png = ui::Image::solid(color, {256, 256})->pngData();
    return {png.begin(), png.end()};
}

}  // namespace geo::testing
