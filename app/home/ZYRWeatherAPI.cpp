#include "app/home/ZYRWeatherAPI.h"

#include <cstdio>

#include "dispatch/Dispatch.h"
#include "fnd/UserDefaults.h"

namespace {

std::string sixDecimals(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

}  // namespace

std::string WeatherQuery::url(const std::string& base, const std::string& key) const {
    return base + "data/" + "2.5" + "/weather?lat=" + sixDecimals(coordinate.latitude) + "&lon=" +
           sixDecimals(coordinate.longitude) + "&APPID=" + key;
}

std::string ZYRWeatherRedact(const std::string& text, const std::string& key) {
    std::string out = text;
    static const std::string marker = "APPID=";
    for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) {
        at += marker.size();
        std::size_t end = out.find_first_of("& \t\r\n\"'", at);
        if (end == std::string::npos) end = out.size();
        out.replace(at, end - at, "***");
        at += 3;
    }
    if (key.size() >= 4) {
        for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at)) out.replace(at, key.size(), "***");
    }
    return out;
}

ZYRWeatherAPI::ZYRWeatherAPI(std::string baseURL, std::string apiKey)
    : baseURL_(std::move(baseURL)), apiKey_(std::move(apiKey)) {}

std::shared_ptr<ZYRWeatherAPI> ZYRWeatherAPI::fromUserDefaults() {
    auto& d = fnd::UserDefaults::standard();
    return std::make_shared<ZYRWeatherAPI>(d.stringForKey(kZYRWeatherServiceURLKey), d.stringForKey(kZYRWeatherAPIKeyKey));
}

namespace {

struct PendingWeatherRequest final : ZYRWeatherAPI::Request {
    void cancel() override { cancelled = true; }
    bool cancelled = false;
};

}  // namespace

std::shared_ptr<ZYRWeatherAPI::Request> ZYRWeatherAPI::currentWeather(const geo::Coordinate&, Completion completion) {
    // Until the network layer is merged: the service is unreachable.
    auto request = std::make_shared<PendingWeatherRequest>();
    std::weak_ptr<PendingWeatherRequest> weak = request;
    dispatch::asyncMain([weak, completion = std::move(completion)] {
        auto r = weak.lock();
        if (!r || r->cancelled) return;
        if (completion) completion(std::nullopt, fnd::Error{"net", -1, "network layer not built"});
    });
    return request;
}
