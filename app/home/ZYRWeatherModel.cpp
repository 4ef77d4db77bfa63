/*
 * Turns the weather service's JSON into optional numbers, and those numbers into display texts and
 * names. reportFromReply reads each field by itself, so one bad field does not lose the others.
 * The text functions take these optionals and give a placeholder when there is nothing to show.
 * Nothing here keeps state between calls.
 */
#include "app/home/ZYRWeatherModel.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "ui/Strings.h"

namespace ZYRWeatherModel {

namespace {

// A JSON number (not a bool, not a numeric string), finite.
std::optional<double> weatherNumberField(const fnd::Value& v) {
    using T = fnd::Value::Type;
    if (v.type() != T::Int && v.type() != T::UInt && v.type() != T::Real) return std::nullopt;
    double d = v.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::int64_t> weatherIntegerField(const fnd::Value& v) {
    auto d = weatherNumberField(v);
    // Whole numbers only: 800.0 gives 800, 800.5 gives nothing. The limit keeps the cast within 64
    // bits and in the range where a double holds whole numbers exactly.
    if (!d || *d != std::trunc(*d) || std::fabs(*d) > 1e15) return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

}  // namespace

ZYRWeatherReport reportFromReply(const fnd::Value& json) {
    ZYRWeatherReport r;
    if (!json.isDictionary()) return r;
    if (auto k = weatherNumberField(json["main"]["temp"])) r.temperature = *k - kKelvinOffset;
    r.windSpeed = weatherNumberField(json["wind"]["speed"]);
    r.windDirection = weatherNumberField(json["wind"]["deg"]);
    // The index is used only on an array; any other form leaves the code missing.
    if (json["weather"].isArray()) r.conditionCode = weatherIntegerField(json["weather"][std::size_t{0}]["id"]);
    return r;
}

// The cut goes toward zero on both sides: 12.9 shows 12, -3.7 shows -3 and -0.5 shows 0.
std::string temperatureText(std::optional<double> celsius) {
    if (!celsius || !std::isfinite(*celsius)) return kMissingText;
    // Kelvin minus 273.15 lands a hair below whole degrees (285.15 K gives
    // 11.999999999999972): settle to a millionth before cutting toward zero.
    double cut = std::trunc(std::round(*celsius * 1e6) / 1e6);
    // Casting a double outside the range of int is undefined, so such a value counts as missing.
    if (cut < std::numeric_limits<int>::min() || cut > std::numeric_limits<int>::max()) return kMissingText;
    char text[32];
    std::snprintf(text, sizeof text, "%d\u02DA" "C", static_cast<int>(cut));
    return text;
}

std::string windSpeedText(std::optional<double> speed) {
    if (!speed || !std::isfinite(*speed)) return kMissingText;
    char text[64];
    // A speed of 36 gives "10.00m/s".
    std::snprintf(text, sizeof text, "%.2lfm/s", *speed / 3.6);
    return text;
}

// An upper bound belongs to its own sector: 11.25 is North, 11.26 Northeast. Only 348.75 goes to
// the sector above it, North. Bearings are not wrapped, so -10 and 370 give nullopt, as does NaN,
// which fails every comparison.
std::optional<std::string> windDirectionKey(double x) {
    // Cardinal sectors 22.5 degrees wide, diagonal ones 67.5.
    if ((x >= 348.75 && x <= 360) || (x >= 0 && x <= 11.25)) return "windDirection_North";
    if (x > 11.25 && x <= 78.75) return "windDirection_Northeast";
    if (x > 78.75 && x <= 101.25) return "windDirection_East";
    if (x > 101.25 && x <= 168.75) return "windDirection_Southeast";
    if (x > 168.75 && x <= 191.25) return "windDirection_South";
    if (x > 191.25 && x <= 258.75) return "windDirection_Southwest";
    if (x > 258.75 && x <= 281.25) return "windDirection_West";
    if (x > 281.25 && x < 348.75) return "windDirection_Northwest";
    return std::nullopt;
}

std::string windDirectionText(std::optional<double> degree) {
    if (!degree) return kMissingText;
    auto key = windDirectionKey(*degree);
    return key ? ui::localizedString(*key) : kNoDirectionText;
}

std::optional<std::string> weatherIconName(std::optional<std::int64_t> code) {
    if (!code) return std::nullopt;
    // No check is made that such an image exists: 800 gives "800.png".
    return std::to_string(*code) + ".png";
}

}  // namespace ZYRWeatherModel
