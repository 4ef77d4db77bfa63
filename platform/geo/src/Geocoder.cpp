#include "geo/Geocoder.h"

#include <cmath>
#include <limits>

#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"

namespace geo {

namespace {

constexpr std::size_t kGazetteerMaxBytes = 4u << 20;

fnd::Error gazetteerError(const std::string& why) {
    return fnd::Error{kErrorDomain, kErrorNetwork, "Gazetteer.json: " + why};
}

// The nearest entry within the radius, or why there is none.
std::pair<std::optional<Placemark>, std::optional<fnd::Error>> nearestCity(const Coordinate& c) {
    if (!isValid(c)) return {std::nullopt, fnd::Error{kErrorDomain, kErrorGeocodeFoundNoResult, "invalid coordinate"}};
    auto path = fnd::bundle::pathForResource("Gazetteer", "json");
    if (path.empty()) return {std::nullopt, gazetteerError("missing")};
    auto size = fnd::files::size(path);
    if (!size || *size > kGazetteerMaxBytes) return {std::nullopt, gazetteerError("unreadable or too large")};
    auto bytes = fnd::files::readAll(path);
    if (!bytes) return {std::nullopt, gazetteerError("unreadable")};
    auto root = fnd::json::parse(bytes->toString());
    if (!root || !(*root)["cities"].isArray()) return {std::nullopt, gazetteerError("not a list of cities")};

    const fnd::Value* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& city : (*root)["cities"].array()) {
        const auto& lat = city["lat"];
        const auto& lon = city["lon"];
        if (!city["name"].isString() || !lat.isNumber() || !lon.isNumber()) continue;  // a damaged entry
        double d = distance(c, Coordinate{lat.toDouble(), lon.toDouble()});
        if (d >= 0 && d < bestDistance) {
            bestDistance = d;
            best = &city;
        }
    }
    if (!best || bestDistance > kGeocodeRadiusMetres)
        return {std::nullopt, fnd::Error{kErrorDomain, kErrorGeocodeFoundNoResult, "no city within 50 km"}};
    Placemark p;
    p.locality = (*best)["name"].string();
    p.administrativeArea = (*best)["admin"].toString();
    p.country = (*best)["country"].toString();
    return {p, std::nullopt};
}

}  // namespace

void reverseGeocode(const Coordinate& c,
                    std::function<void(const std::vector<Placemark>&, const std::optional<fnd::Error>&)> completion) {
    auto [placemark, error] = nearestCity(c);
    std::vector<Placemark> found;
    if (placemark) found.push_back(std::move(*placemark));
    dispatch::asyncMain([completion = std::move(completion), found = std::move(found), error = std::move(error)] {
        if (completion) completion(found, error);
    });
}

}  // namespace geo
