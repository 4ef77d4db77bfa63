#pragma once
// The weather widget's texts, without UI code: temperature, wind speed,
// wind direction and the condition icon's name from the weather reply.

#include <cstdint>
#include <optional>
#include <string>

#include "fnd/Value.h"

// The converted answer of the weather service; a field it lacks (or sent
// with another type) is missing.
struct ZYRWeatherReport {
    std::optional<double> temperature;    // degrees Celsius
    std::optional<double> windSpeed;      // as the service sends it
    std::optional<double> windDirection;  // bearing, degrees
    std::optional<std::int64_t> conditionCode;
};

namespace ZYRWeatherModel {

inline constexpr const char* kMissingText = "N/A";
inline constexpr const char* kNoDirectionText = "None";
inline constexpr double kKelvinOffset = 273.15;

// The reply's JSON: "main"."temp" (kelvin, converted to Celsius), "wind"."speed",
// "wind"."deg", "weather"[0]."id". Anything else leaves the field missing.
ZYRWeatherReport reportFromReply(const fnd::Value& json);

// "%d˚C" of the value cut toward zero; "N/A" when missing.
std::string temperatureText(std::optional<double> celsius);
// The value divided by 3.6 as "%.2lfm/s"; "N/A" when missing.
std::string windSpeedText(std::optional<double> speed);
// The string-table key of the bearing's sector; nullopt outside 0...360.
std::optional<std::string> windDirectionKey(double degree);
// The localised sector text, "None" outside 0...360, "N/A" when missing.
std::string windDirectionText(std::optional<double> degree);
// "<code>.png"; nullopt when there is no code.
std::optional<std::string> weatherIconName(std::optional<std::int64_t> code);

}  // namespace ZYRWeatherModel
