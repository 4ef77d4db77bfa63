#pragma once
// The weather data client: the current-weather query by coordinate on the
// weather service (base URL from "ZYRWeatherServiceURL", key from
// "ZYRWeatherAPIKey"), its JSON answer converted (kelvin -> Celsius).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ZYRAppConfig.h"  // kZYRWeatherServiceURLKey, kZYRWeatherAPIKeyKey
#include "app/ZYRAppConfig.h"  // kZYRWeatherServiceURLKey, kZYRWeatherAPIKeyKey
#include "app/home/ZYRWeatherModel.h"
#include "fnd/Error.h"
#include "geo/Location.h"

// One request: "<base>data/2.5/weather?lat=%f&lon=%f&APPID=<key>".
struct WeatherQuery {
    geo::Coordinate coordinate;
    // The address with the key; the one written to logs shows "APPID=***".
    std::string url(const std::string& base, const std::string& key) const;
};

class ZYRWeatherAPI {
public:
    using Completion = std::function<void(const std::optional<ZYRWeatherReport>&, const std::optional<fnd::Error>&)>;
    // A handle that drops the completion when cancelled or destroyed first.
    class Request {
    public:
        virtual ~Request() = default;
        virtual void cancel() = 0;
    };

    ZYRWeatherAPI(std::string baseURL, std::string apiKey);
    // The service and key from the user defaults.
    static std::shared_ptr<ZYRWeatherAPI> fromUserDefaults();

    // Completion on the main queue: a report (fields may be missing) or an error.
    std::shared_ptr<Request> currentWeather(const geo::Coordinate& coordinate, Completion completion);

    const std::string& baseURL() const { return baseURL_; }

private:
    std::string baseURL_, apiKey_;
    // The failure last written to the console: a fix a second against a
    // service that is down writes it once, not once a second.
    std::shared_ptr<std::string> lastFailure_ = std::make_shared<std::string>();
};

// The text with every "APPID=<value>" shown as "APPID=***" (and the key
// itself, should it stand elsewhere).
std::string ZYRWeatherRedact(const std::string& text, const std::string& key);
