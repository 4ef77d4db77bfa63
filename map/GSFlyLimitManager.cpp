/*
 * Loads the table of circular zones once, checks it in full, and answers which zones lie near a
 * point. instance reads the resource through loadTable and parseTable; a failure at any step
 * leaves an empty table, so queries still work and find no table zones.
 * fetchAllLimitAreaWithSearchCenter runs the latitude search over the table and adds the fixed
 * zone when isBeijingArea says so. The search depends on the ascending latitudes that parseTable
 * enforces.
 */
#include "map/GSFlyLimitManager.h"

#include <cmath>
#include <mutex>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/Value.h"

namespace flylimit {

namespace {

constexpr double kPi = 3.141592653589793;
// Tiny beside distances in metres, so the comparisons below are in effect exact, and a length
// equal to the radius counts as touching.
constexpr double kEpsilon = 1e-20;
// Far beyond any real list; a bigger file is not a zone table.
constexpr std::size_t kMaxRecords = 100000;
// 16 MiB, compared with the file's size before any of it is read.
constexpr std::uint64_t kMaxFileBytes = 16u << 20;

double radians(double degrees) { return degrees * kPi / 180.0; }

struct Point {
    double x, y;
};

// Twice the signed area of the triangle u, v, w; the sign tells on which side of the line from w
// to v the point u lies.
double cross(Point u, Point v, Point w) { return (u.x - w.x) * (v.y - w.y) - (v.x - w.x) * (u.y - w.y); }
double length(Point u, Point v) { return std::hypot(u.x - v.x, u.y - v.y); }

}  // namespace

// One degree along a meridian comes to about 111,202 m, so the 60 km search radius spans about
// 0.54 degrees of latitude each way.
double greatCircleDistance(double longitude1, double latitude1, double longitude2, double latitude2) {
    const double lat1 = radians(latitude1), lat2 = radians(latitude2);
    const double s1 = std::sin((lat1 - lat2) / 2.0);
    const double s2 = std::sin((radians(longitude1) - radians(longitude2)) / 2.0);
    return 2.0 * std::asin(std::sqrt(s1 * s1 + std::cos(lat1) * std::cos(lat2) * s2 * s2)) * kEarthRadius;
}

std::vector<FlyLimitPoint> findLimitPointsInRadius(const FlyLimitPoint* table, int count, const FlyLimitPoint& center,
                                                   double radius) {
    if (!table || count < 1) return {};
    // The north-south distance along the centre's meridian: never more than the true distance.
    auto inBand = [&](int i) {
        return greatCircleDistance(center.longitude, center.latitude, center.longitude, table[i].latitude) <= radius;
    };
    // Looks for any one record in the latitude band, not its first. The order by latitude makes
    // the band a single unbroken stretch, so one hit is enough for the two scans below to reach
    // the rest.
    int lo = 0, hi = count - 1, start = -1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (inBand(mid)) {
            start = mid;
            break;
        }
        if (center.latitude < table[mid].latitude) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    // The loop stops at lo == hi without testing that record, and a table of one record never
    // enters the loop, so the last candidate is tested here.
    if (start < 0 && lo == hi && inBand(lo)) start = lo;
    if (start < 0) return {};

    std::vector<int> found;
    double best = 1e100;
    // Keeps the nearest index in front without sorting the others. Distances met in the order 30,
    // 40, 20 end as 20, 40, 30: the 20 takes the front and the 30 moves to the end. On a tie the
    // earlier find keeps the front.
    auto consider = [&](int j) {
        const double g = greatCircleDistance(center.longitude, center.latitude, table[j].longitude, table[j].latitude);
        if (g > radius) return;
        if (g < best && !found.empty()) {
            // The nearest goes first; the one it displaces to the end.
            found.push_back(found.front());
            found.front() = j;
            best = g;
        } else if (g < best) {
            found.push_back(j);
            best = g;
        } else {
            found.push_back(j);
        }
    };
    // Upwards from the hit, then downwards from the record before it, so the hit is not taken
    // twice. Each scan ends at the first record outside the band.
    for (int j = start; j < count && inBand(j); ++j) consider(j);
    for (int k = start - 1; k >= 0 && inBand(k); --k) consider(k);

    std::vector<FlyLimitPoint> out;
    out.reserve(found.size());
    for (int i : found) out.push_back(table[i]);
    return out;
}

// Puts the centre C at the origin and the end P at (c, 0), then finds the other end Q from the
// three side lengths. With a = 80, b = c = 50 and R = 30, Q is (-14, 48) and the segment passes
// exactly 30 from C, which counts as touching.
bool segmentTouchesCircle(double a, double R, double b, double c) {
    const Point C{0, 0};
    const Point P{c, 0};
    Point Q;
    // With P on the centre the direction of Q is free, and the general formula would divide by
    // zero.
    if (std::fabs(c) < kEpsilon) {
        Q = {0, b};
    } else if (std::fabs(a + b - c) < kEpsilon) {
        Q = {b, 0};
    } else if (std::fabs(b + c - a) < kEpsilon) {
        Q = {-b, 0};
    } else if (std::fabs(a + c - b) < kEpsilon) {
        Q = {b, 0};
    } else {
        const double x = (b * b + c * c - a * a) / c * 0.5;
        // Rounding can push b * b - x * x just below zero when the triangle is almost flat; fabs
        // keeps the root a number.
        Q = {x, std::sqrt(std::fabs(b * b - x * x))};
    }
    if (length(C, P) - R < kEpsilon || length(C, Q) - R < kEpsilon) return true;
    // The line from C to D is perpendicular to PQ. If P and Q lie on the same side of it, the
    // nearest point of the segment is one of its ends, and both were already found to be outside.
    const Point D{C.x + (P.y - Q.y), C.y + (Q.x - P.x)};
    if (cross(P, C, D) * cross(Q, C, D) >= kEpsilon) return false;
    const double pq = length(P, Q);
    // Both ends on the centre: the segment is a point, and that point was tested above.
    if (pq <= 0) return false;
    // Twice the triangle's area divided by its base PQ is the height, the distance from C to the
    // line.
    return std::fabs(cross(C, P, Q)) / pq - R < kEpsilon;
}

std::optional<std::vector<FlyLimitPoint>> parseTable(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::vector<FlyLimitPoint>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const auto root = fnd::json::parse(text);
    if (!root || !root->isArray()) return fail("not a JSON array");
    const fnd::Array& records = root->array();
    if (records.size() > kMaxRecords) return fail("more than 100000 records");
    std::vector<FlyLimitPoint> table;
    table.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const fnd::Value& r = records[i];
        const std::string where = "record " + std::to_string(i + 1);
        if (!r.isArray() || r.array().size() != 3) return fail(where + " is not [longitude, latitude, radius]");
        for (const auto& v : r.array())
            if (!v.isNumber()) return fail(where + " holds a value that is not a number");
        const FlyLimitPoint p{r.array()[0].toDouble(), r.array()[1].toDouble(), r.array()[2].toDouble()};
        // The comparisons are negated so that a NaN, which fails every comparison, is refused as
        // well.
        if (!(std::fabs(p.longitude) <= 180.0) || !(std::fabs(p.latitude) <= 90.0) || !(p.radius > 0) ||
            !std::isfinite(p.radius))
            return fail(where + " lies off the globe or has no radius");
        // Equal latitudes pass; a falling one would mislead the halving in
        // findLimitPointsInRadius.
        if (!table.empty() && p.latitude < table.back().latitude) return fail(where + " breaks the latitude order");
        table.push_back(p);
    }
    return table;
}

std::optional<std::vector<FlyLimitPoint>> loadTable(const std::string& path, std::string* error) {
    const auto size = fnd::files::size(path);
    if (!size) {
        if (error) *error = "missing";
        return std::nullopt;
    }
    if (*size > kMaxFileBytes) {
        if (error) *error = "too big";
        return std::nullopt;
    }
    const auto bytes = fnd::files::readAll(path);
    if (!bytes) {
        if (error) *error = "unreadable";
        return std::nullopt;
    }
    return parseTable(std::string_view(reinterpret_cast<const char*>(bytes->bytes()), bytes->size()), error);
}

}  // namespace flylimit

// The table is taken as given, without parseTable's checks, so the caller must supply it with
// latitudes ascending.
GSFlyLimitManager::GSFlyLimitManager(std::vector<FlyLimitPoint> table) : table_(std::move(table)) {}

std::shared_ptr<GSFlyLimitManager> GSFlyLimitManager::instance() {
    static std::once_flag once;
    static std::shared_ptr<GSFlyLimitManager> shared;
    std::call_once(once, [] {
        const std::string path = fnd::bundle::resourcePath() + "/maps/FlyLimitPoints.json";
        std::vector<FlyLimitPoint> table;
        std::string error;
        if (auto loaded = flylimit::loadTable(path, &error)) table = std::move(*loaded);
        // An empty array parses without an error, so it gets its own reason for the log.
        if (table.empty() && error.empty()) error = "no records";
        if (table.empty()) fnd::consoleLog("fly-limit zones: %@ (%@): no zones are shown", path, error);
        shared = std::make_shared<GSFlyLimitManager>(std::move(table));
    });
    return shared;
}

std::optional<std::vector<ZYRFlightLimitZone>> GSFlyLimitManager::fetchAllLimitAreaWithSearchCenter(
    const geo::Coordinate& center) const {
    if (!geo::isValid(center)) return std::nullopt;
    std::vector<ZYRFlightLimitZone> zones;
    const FlyLimitPoint c{center.longitude, center.latitude, 0};
    // Only the distance to a zone's centre counts here, not the zone's own radius. The pair is
    // turned round to latitude first.
    for (const auto& p : flylimit::findLimitPointsInRadius(limitPoints(), limitPointsNum(), c, flylimit::kSearchRadius))
        zones.push_back({{p.latitude, p.longitude}, p.radius});
    // The same point given twice makes a path of no length, so this asks whether the centre itself
    // is within 30 km.
    if (isBeijingArea(center, center)) zones.push_back({flylimit::kFixedZoneCenter, flylimit::kFixedZoneRadius});
    return zones;
}

bool GSFlyLimitManager::isBeijingArea(const geo::Coordinate& a, const geo::Coordinate& b) {
    if (!geo::isValid(a) || !geo::isValid(b)) return false;
    const double dA = geo::distance(a, flylimit::kFixedZoneCenter);
    const double dB = geo::distance(b, flylimit::kFixedZoneCenter);
    const double dAB = geo::distance(a, b);
    if (dA <= flylimit::kFixedZoneRadius || dB <= flylimit::kFixedZoneRadius) return true;
    // The three geodesic lengths are treated as the sides of a flat triangle, with the path dAB
    // opposite the zone's centre.
    return flylimit::segmentTouchesCircle(dAB, flylimit::kFixedZoneRadius, dA, dB);
}
