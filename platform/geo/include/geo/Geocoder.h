#pragma once
// Reverse geocoding from the bundle resource "Gazetteer.json": a list of
// cities {"name", "admin", "country", "lat", "lon"} under "cities".

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "geo/Location.h"

namespace geo {

struct Placemark {
    std::string subThoroughfare, thoroughfare, locality, administrativeArea, country;
};

inline constexpr double kGeocodeRadiusMetres = 50'000;

// The nearest city within 50 km. Completion on the main queue (later turn);
// error (domain "geo", code 8) when nothing is near, code 2 when the
// gazetteer is missing or malformed.
void reverseGeocode(const Coordinate& c,
                    std::function<void(const std::vector<Placemark>&, const std::optional<fnd::Error>&)> completion);

}  // namespace geo
