#pragma once
// The fly-limit zones the maps show: a latitude-sorted table of circular
// zones (read from the resource "maps/FlyLimitPoints.json"), one further fixed
// zone of 30 km that is not in the table, and the search for the zones whose
// centre lies within a distance of a point. The table never changes after
// loading, so searches run on any thread without locking; every result is a
// copy.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geo/Location.h"

// One zone: longitude first, as the table stores it.
struct FlyLimitPoint {
    double longitude;
    double latitude;
    double radius;  // metres
};
static_assert(sizeof(FlyLimitPoint) == 24);

// One zone of a query's answer.
struct ZYRFlightLimitZone {
    geo::Coordinate center;
    double radius = 0;  // metres
    bool operator==(const ZYRFlightLimitZone& o) const {
        return center.latitude == o.center.latitude && center.longitude == o.center.longitude && radius == o.radius;
    }
};

namespace flylimit {

inline constexpr double kEarthRadius = 6371393.0;
inline constexpr double kSearchRadius = 60000.0;
inline constexpr geo::Coordinate kFixedZoneCenter{39.90742874, 116.39137268};
inline constexpr double kFixedZoneRadius = 30000.0;

// Haversine on a sphere of kEarthRadius, degrees in, metres out.
double greatCircleDistance(double longitude1, double latitude1, double longitude2, double latitude2);
// The records of `table` (latitude ascending) whose centre lies within `radius` of `center`:
// the nearest first, the others in the order the two scans from the band's binary search find them.
std::vector<FlyLimitPoint> findLimitPointsInRadius(const FlyLimitPoint* table, int count, const FlyLimitPoint& center,
                                                   double radius);
// Whether the segment with length a, from an end b away from a circle's centre to an end c away,
// comes within the circle's radius R of its centre (the triangle laid flat).
bool segmentTouchesCircle(double a, double R, double b, double c);

// A table from the resource's text: a JSON array of [longitude, latitude, radius] records,
// latitude ascending. Nothing for a damaged text (with its reason): never a partial table.
std::optional<std::vector<FlyLimitPoint>> parseTable(std::string_view text, std::string* error = nullptr);
// The table of a file in that form (at most 16 MiB); nothing, with the reason, otherwise.
std::optional<std::vector<FlyLimitPoint>> loadTable(const std::string& path, std::string* error = nullptr);

}  // namespace flylimit

class GSFlyLimitManager {
public:
    // Made on the first call, from any thread, with the resource's table (empty when it is
    // missing or damaged, said once on the console).
    static std::shared_ptr<GSFlyLimitManager> instance();
    explicit GSFlyLimitManager(std::vector<FlyLimitPoint> table);

    const FlyLimitPoint* limitPoints() const { return table_.data(); }
    int limitPointsNum() const { return static_cast<int>(table_.size()); }

    // The zones within 60 km of the centre, the fixed zone last when the centre is within 30 km
    // of it; nothing for an invalid centre, an empty list when no zone is near.
    std::optional<std::vector<ZYRFlightLimitZone>> fetchAllLimitAreaWithSearchCenter(const geo::Coordinate& center) const;
    // Whether the straight path from a to b comes within 30 km of the fixed zone's centre
    // (geodesic distances); NO for an invalid end.
    static bool isBeijingArea(const geo::Coordinate& a, const geo::Coordinate& b);

private:
    std::vector<FlyLimitPoint> table_;
};
