/*
 * Adds the GCJ-02 shift to WGS-84 coordinates and takes it off again. gcjFromWGS84 reads the
 * user's switch first and leaves the region test and the sum to converFromWGS84ToGCJ02, which
 * ignores the switch when called directly. wgsFromGCJ02 makes both checks itself, then subtracts.
 * Both directions get their offset from shiftAt, which tests no region, so a new caller has to do
 * that first. Nothing is kept between calls except the constants and the switch's key.
 */
#include "map/GISCoordinateConverter.h"

#include <cmath>
#include <string>

#include "fnd/UserDefaults.h"

namespace {

// Semi-major axis in metres and squared eccentricity of the ellipsoid that turns the shift from
// metres into degrees.
constexpr double kA = 6378245.0;
constexpr double kEE = 0.006693421622965943;
// a(1 - ee), kept as its own constant.
constexpr double kAOneMinusEE = 6335552.717000426;
constexpr double kPi = 3.141592653589793;

// Latitudes 21.5 to 25.5, longitudes 120.2 to 122.2 (the float nearest 120.2).
constexpr float kExcludedX = 21.5f, kExcludedY = 120.2f, kExcludedWidth = 4.0f, kExcludedHeight = 2.0f;

constexpr GISCoordinateConverter::Vertex kBorder[GISCoordinateConverter::kBorderVertexCount] = {
    {48.97851f, 87.09978f},   {46.72591f, 85.42404f},   {47.005238f, 83.225624f}, {44.862507f, 79.872734f},
    {42.110764f, 80.27731f},  {40.442505f, 74.87879f},  {38.77835f, 73.76321f},   {35.681538f, 77.29727f},
    {35.305447f, 80.417656f}, {33.797188f, 79.074814f}, {31.50347f, 78.45419f},   {29.942394f, 81.26235f},
    {27.19907f, 89.02878f},   {28.211586f, 97.46206f},  {25.89419f, 98.802414f},  {24.659458f, 97.47256f},
    {23.766659f, 97.66515f},  {21.108892f, 101.35867f}, {22.650442f, 103.43445f}, {20.281591f, 107.82974f},
    {15.785242f, 108.9054f},  {14.89825f, 114.643074f}, {21.079695f, 121.79031f}, {30.077652f, 125.778275f},
    {39.49177f, 123.19791f},  {42.775208f, 131.17738f}, {48.257618f, 134.78043f}, {49.49497f, 127.8393f},
    {53.1037f, 125.165054f},  {52.88238f, 119.87845f},  {48.091446f, 115.29315f}, {46.533447f, 119.741585f},
    {44.610817f, 111.694756f}, {42.219105f, 107.206764f}, {42.731583f, 96.436485f}, {44.745144f, 93.79167f},
    {45.311905f, 90.790924f}, {47.751785f, 90.168045f},
};

// Non-zero winding: the signed crossings of a ray towards +x.
bool polygonContains(float x, float y) {
    // An edge counts only when it crosses the point's y, with its lower end included and its upper
    // end excluded. A vertex exactly level with the point is therefore not counted twice, and a
    // level edge adds nothing. Upward edges with the point on their left add one, downward edges
    // with it on their right take one away, so the result does not depend on the direction in
    // which the border is listed.
    int winding = 0;
    for (int i = 0; i < GISCoordinateConverter::kBorderVertexCount; ++i) {
        const auto& a = kBorder[i];
        const auto& b = kBorder[(i + 1) % GISCoordinateConverter::kBorderVertexCount];
        // Which side of the edge a->b the point lies on (positive: left).
        const float side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
        if (a.y <= y) {
            if (b.y > y && side > 0) ++winding;
        } else if (b.y <= y && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}

struct Shift {
    double lat, lon;
};

// Works out the shift in metres from the offsets to longitude 105 and latitude 35, then converts
// it to degrees. At exactly (35, 105) each term with x or y vanishes, leaving -100 m north and 300
// m east, or about -0.00090 and 0.00329 degrees.
Shift shiftAt(double lat, double lon) {
    const double radLat = lat / 180.0 * kPi;
    const double sinLat = std::sin(radLat), cosLat = std::cos(radLat);
    const double x = lon - 105.0, y = lat - 35.0;
    const double wave = (20.0 * std::sin(6.0 * kPi * x) + 20.0 * std::sin(2.0 * kPi * x)) * 2.0 / 3.0;
    const double dLat = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x)) + wave +
                        (20.0 * std::sin(kPi * y) + 40.0 * std::sin(kPi * y / 3.0)) * 2.0 / 3.0 +
                        (160.0 * std::sin(kPi * y / 12.0) + 320.0 * std::sin(kPi * y / 30.0)) * 2.0 / 3.0;
    const double dLon = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x)) + wave +
                        (20.0 * std::sin(kPi * x) + 40.0 * std::sin(kPi * x / 3.0)) * 2.0 / 3.0 +
                        (150.0 * std::sin(kPi * x / 12.0) + 300.0 * std::sin(kPi * x / 30.0)) * 2.0 / 3.0;
    const double m = 1.0 - kEE * sinLat * sinLat;
    const double s = std::sqrt(m);
    // The latitude divisor uses the meridian's radius of curvature, the longitude divisor the
    // radius of the parallel. The latter shrinks to nothing at the poles, which the callers'
    // region test keeps out.
    return {dLat * 180.0 / ((kAOneMinusEE / (m * s)) * kPi), dLon * 180.0 / ((kA / s) * cosLat * kPi)};
}

// The key is made once: it is too long for a short string, and a call allocates nothing.
bool adjustOn() {
    static const std::string key = kMapCoordinateAdjustKey;
    return fnd::UserDefaults::standard().boolForKey(key);
}

}  // namespace

const GISCoordinateConverter::Vertex* GISCoordinateConverter::getChinaBoundingPath() { return kBorder; }

bool GISCoordinateConverter::isOutsideConversionRegion(double latitude, double longitude) {
    const float x = static_cast<float>(latitude), y = static_cast<float>(longitude);
    // Minimum edges in, maximum edges out.
    if (x >= kExcludedX && x < kExcludedX + kExcludedWidth && y >= kExcludedY && y < kExcludedY + kExcludedHeight)
        return true;
    return !polygonContains(x, y);
}

void GISCoordinateConverter::converFromWGS84ToGCJ02(const geo::Coordinate& wgs, geo::Coordinate* gcj) {
    if (!gcj) return;
    if (isOutsideConversionRegion(wgs.latitude, wgs.longitude)) {
        *gcj = wgs;
        return;
    }
    // Both sums are made before the assignment, so gcj may point at the same object as wgs.
    const Shift d = shiftAt(wgs.latitude, wgs.longitude);
    *gcj = {wgs.latitude + d.lat, wgs.longitude + d.lon};
}

geo::Coordinate GISCoordinateConverter::gcjFromWGS84(const geo::Coordinate& wgs) {
    if (!adjustOn()) return wgs;
    geo::Coordinate out;
    converFromWGS84ToGCJ02(wgs, &out);
    return out;
}

geo::Coordinate GISCoordinateConverter::wgsFromGCJ02(const geo::Coordinate& gcj) {
    // The region is tested on the shifted point, the only one at hand, so close to the border the
    // answer can differ from the one given for the original point.
    if (!adjustOn() || isOutsideConversionRegion(gcj.latitude, gcj.longitude)) return gcj;
    const Shift d = shiftAt(gcj.latitude, gcj.longitude);
    return {gcj.latitude - d.lat, gcj.longitude - d.lon};
}
