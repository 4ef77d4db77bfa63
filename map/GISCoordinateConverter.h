#pragma once
// Positions shown on the map: inside mainland China the map's tiles are drawn
// in the shifted national datum, so a WGS-84 position is shifted before it is
// shown, when the user has switched the correction on ("map_coordinate_adjust",
// read on every call) and the point lies inside a coarse border polygon but
// not in the excluded rectangle. The region test runs on the point in single
// precision. No allocation per call; any thread.

#include <optional>

#include "geo/Location.h"

inline constexpr const char* kMapCoordinateAdjustKey = "map_coordinate_adjust";

class GISCoordinateConverter {
public:
    // The shifted point, or the input bit for bit (switch off, or outside the region).
    static geo::Coordinate gcjFromWGS84(const geo::Coordinate& wgs);
    // The point as the map shows it, or nothing when it is not valid after conversion.
    static std::optional<geo::Coordinate> displayPoint(const geo::Coordinate& wgs) {
        const geo::Coordinate c = gcjFromWGS84(wgs);
        if (!geo::isValid(c)) return std::nullopt;
        return c;
    }
    // The point minus the shift computed at that same point: one step, an approximate inverse.
    static geo::Coordinate wgsFromGCJ02(const geo::Coordinate& gcj);
    // The shift by the region alone, whatever the switch.
    static void converFromWGS84ToGCJ02(const geo::Coordinate& wgs, geo::Coordinate* gcj);

    // The border polygon: x latitude, y longitude, single precision, closed from the last vertex to the first.
    struct Vertex {
        float x, y;
    };
    static constexpr int kBorderVertexCount = 38;
    static const Vertex* getChinaBoundingPath();
    // True when the point is not converted: in the excluded rectangle, or outside the polygon (non-zero winding).
    static bool isOutsideConversionRegion(double latitude, double longitude);
};
