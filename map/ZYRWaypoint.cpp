#include "map/ZYRWaypoint.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

// The numeric prefix after leading blanks, 0 when there is none (as the
// stored texts have always been read).
template <class T>
T leadingNumber(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
    if (p != end && *p == '+') ++p;
    T value{};
    auto [_, ec] = std::from_chars(p, end, value);
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return T{};  // "nan", "inf" never reach the map's arithmetic
    return ec == std::errc() ? value : T{};
}

// A coordinate's text read whole (blanks around it allowed): anything else,
// or a value that is not finite, is no number.
std::optional<double> wholeNumber(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (p != end && blank(*p)) ++p;
    while (end != p && blank(end[-1])) --end;
    if (p != end && *p == '+') ++p;
    double value = 0;
    auto [stop, ec] = std::from_chars(p, end, value);
    if (p == end || ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "%lf": six decimals, whatever the process's locale.
std::string sixDecimals(double value) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0.000000");
}

// Whole metres, fraction dropped; below zero (or not a number) gives 0.
std::uint32_t wholeMetres(float height) {
    if (!(height > 0)) return 0;
    if (height >= float(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(height);
}

}  // namespace

ZYRWaypoint ZYRWaypoint::waypointWithWaypointEntity(const ZYRWaypointEntity& entity) {
    ZYRWaypoint waypoint;
    const auto latitude = wholeNumber(entity.latitude()), longitude = wholeNumber(entity.longitude());
    if (latitude && longitude && geo::isValid({*latitude, *longitude})) waypoint.coordinate = {*latitude, *longitude};
    waypoint.height = leadingNumber<float>(entity.height());
    auto index = leadingNumber<long long>(entity.index());
    waypoint.index = index < 0 ? 0 : std::uint32_t(std::min<long long>(index, std::numeric_limits<std::uint32_t>::max()));
    return waypoint;
}

void ZYRWaypoint::writeTo(ZYRWaypointEntity& entity) const {
    entity.setLatitude(sixDecimals(coordinate.latitude));
    entity.setLongitude(sixDecimals(coordinate.longitude));
    entity.setHeight(std::to_string(wholeMetres(height)));
    entity.setIndex(std::to_string(index));
}
