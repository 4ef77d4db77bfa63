/*
 * Finds the city nearest to a coordinate in a bundled JSON list and reports it as a placemark, or
 * an error when none lies within the radius. reverseGeocode searches on the calling thread through
 * nearestCity, which takes the list from gazetteer, and then posts the result to the main queue,
 * so the completion runs there later. The parsed list sits in one process-wide cache behind a
 * mutex. It is handed out as a shared pointer to const data, so a search keeps its own list alive
 * while another thread replaces the cached one.
 */
#include "geo/Geocoder.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>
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

struct City {
    std::string name, admin, country;
    Coordinate coordinate;
};
using Cities = std::vector<City>;

// The gazetteer as last read, kept while its file stays the same: a fix
// arrives every second, and the list is read and parsed once, not per fix.
struct GazetteerCache {
    std::mutex mutex;
    std::string path;
    std::uint64_t size = 0;
    std::filesystem::file_time_type written{};
    std::shared_ptr<const Cities> cities;
    std::optional<fnd::Error> error;
};

GazetteerCache& gazetteerCache() {
    static auto* cache = new GazetteerCache();  // lives until exit
    return *cache;
}

std::pair<std::shared_ptr<const Cities>, std::optional<fnd::Error>> readGazetteer(const std::string& path) {
    auto size = fnd::files::size(path);
    // The size is tested before the read, so a file over 4 MiB (4,194,304 bytes) is never loaded
    // into memory.
    if (!size || *size > kGazetteerMaxBytes) return {nullptr, gazetteerError("unreadable or too large")};
    auto bytes = fnd::files::readAll(path);
    if (!bytes) return {nullptr, gazetteerError("unreadable")};
    auto root = fnd::json::parse(bytes->toString());
    if (!root || !(*root)["cities"].isArray()) return {nullptr, gazetteerError("not a list of cities")};
    auto cities = std::make_shared<Cities>();
    for (const auto& city : (*root)["cities"].array()) {
        const auto& lat = city["lat"];
        const auto& lon = city["lon"];
        // Skipping one entry keeps the rest of the list usable. A latitude written as the string
        // "22.5" is enough to drop it, while admin and country are taken without a type check.
        if (!city["name"].isString() || !lat.isNumber() || !lon.isNumber()) continue;  // a damaged entry
        cities->push_back({city["name"].string(), city["admin"].toString(), city["country"].toString(),
                           Coordinate{lat.toDouble(), lon.toDouble()}});
    }
    return {cities, std::nullopt};
}

std::pair<std::shared_ptr<const Cities>, std::optional<fnd::Error>> gazetteer() {
    auto path = fnd::bundle::pathForResource("Gazetteer", "json");
    if (path.empty()) return {nullptr, gazetteerError("missing")};
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    const auto size = fnd::files::size(path).value_or(0);
    auto& cache = gazetteerCache();
    // Held through the read as well, so threads that arrive together wait for one parse instead of
    // each doing their own.
    std::lock_guard lock(cache.mutex);
    if (ec || cache.path != path || cache.size != size || cache.written != written) {
        // A failure is stored like a success: a damaged file leaves a null list and its error
        // here, and is not parsed again until its path, size or time changes.
        std::tie(cache.cities, cache.error) = readGazetteer(path);
        cache.path = ec ? std::string() : path;  // a file whose time cannot be read is read again
        cache.size = size;
        cache.written = written;
    }
    return {cache.cities, cache.error};
}

// The nearest entry within the radius, or why there is none.
std::pair<std::optional<Placemark>, std::optional<fnd::Error>> nearestCity(const Coordinate& c) {
    if (!isValid(c)) return {std::nullopt, fnd::Error{kErrorDomain, kErrorGeocodeFoundNoResult, "invalid coordinate"}};
    auto [cities, error] = gazetteer();
    if (!cities) return {std::nullopt, error};

    const City* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& city : *cities) {
        double d = distance(c, city.coordinate);
        // distance gives -1 for an entry whose coordinate is invalid, and without the first test
        // such an entry would win as the nearest.
        if (d >= 0 && d < bestDistance) {
            bestDistance = d;
            best = &city;
        }
    }
    if (!best || bestDistance > kGeocodeRadiusMetres)
        return {std::nullopt, fnd::Error{kErrorDomain, kErrorGeocodeFoundNoResult, "no city within 50 km"}};
    Placemark p;
    p.locality = best->name;
    p.administrativeArea = best->admin;
    p.country = best->country;
    return {p, std::nullopt};
}

}  // namespace

void reverseGeocode(const Coordinate& c,
                    std::function<void(const std::vector<Placemark>&, const std::optional<fnd::Error>&)> completion) {
    auto [placemark, error] = nearestCity(c);
    std::vector<Placemark> found;
    if (placemark) found.push_back(std::move(*placemark));
    // The lambda owns the results, because the locals are gone by the time the main queue runs it.
    dispatch::asyncMain([completion = std::move(completion), found = std::move(found), error = std::move(error)] {
        if (completion) completion(found, error);
    });
}

}  // namespace geo
