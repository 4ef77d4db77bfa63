/*
 * Builds the weather query, sends it and hands the converted reply to a completion. currentWeather
 * takes the address from WeatherQuery, the conversion from ZYRWeatherModel and the text for the
 * console from ZYRWeatherRedact. The caller must keep the returned handle: the reply handler sees
 * it only weakly, and without it the completion is dropped. Requests of one client share the
 * record of the last failure.
 */
#include "app/home/ZYRWeatherAPI.h"

#include <cstdio>

#include "fnd/Console.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"

namespace {

std::string weatherSixDecimals(double v) {
    char text[48];
    // Six decimals are written whatever the value: 48.5 becomes "48.500000".
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

}  // namespace

// The key goes in as given, so the caller must have percent-encoded it.
std::string WeatherQuery::url(const std::string& base, const std::string& key) const {
    // A base written without its closing slash still names the service's folder.
    const std::string folder = base.empty() || base.back() == '/' ? base : base + "/";
    return folder + "data/" + "2.5" + "/weather?lat=" + weatherSixDecimals(coordinate.latitude) + "&lon=" +
           weatherSixDecimals(coordinate.longitude) + "&APPID=" + key;
}

std::string ZYRWeatherRedact(const std::string& text, const std::string& key) {
    std::string out = text;
    static const std::string marker = "APPID=";
    // A value runs from the marker to the next separator or the end of the text: "APPID=abc&x=1"
    // becomes "APPID=***&x=1". The search resumes after the stars, so it moves forward even when
    // the value is empty.
    for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) {
        at += marker.size();
        std::size_t end = out.find_first_of("& \t\r\n\"'", at);
        if (end == std::string::npos) end = out.size();
        out.replace(at, end - at, "***");
        at += 3;
    }
    // A very short key would match unrelated parts of the message, and an empty one would match at
    // every position without end.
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

constexpr double kWeatherTimeoutSeconds = 30;

struct WeatherRequest final : ZYRWeatherAPI::Request {
    void cancel() override {
        // The reply handler tests this flag, so the completion is held back even if a reply still
        // arrives after cancel().
        cancelled = true;
        if (task) task->cancel();
    }
    std::shared_ptr<net::Task> task;
    bool cancelled = false;
};

}  // namespace

std::shared_ptr<ZYRWeatherAPI::Request> ZYRWeatherAPI::currentWeather(const geo::Coordinate& coordinate,
                                                                      Completion completion) {
    auto request = std::make_shared<WeatherRequest>();
    net::Request http;
    http.url = WeatherQuery{coordinate}.url(baseURL_, net::percentEncode(apiKey_));  // a key of other letters stays one field
    http.expectJson = true;
    http.timeout = kWeatherTimeoutSeconds;
    http.maxBodyBytes = 256u << 10;
    // The request owns the task, so a strong capture in the task's handler could keep both alive
    // in a cycle.
    std::weak_ptr<WeatherRequest> weak = request;
    request->task = net::send(std::move(http), [weak, key = apiKey_, lastFailure = lastFailure_,
                                                completion = std::move(completion)](
                                                   const net::Response& response, const std::optional<fnd::Error>& error) {
        auto r = weak.lock();
        // Tested before the result is looked at, so a dropped or cancelled request neither logs
        // nor changes lastFailure.
        if (!r || r->cancelled || !completion) return;
        if (error) {
            // The same failure again (its text may carry a different elapsed time) is not written again.
            std::string same = fnd::format("%@ %@ %lld %d", response.url, error->domain,
                                           static_cast<long long>(error->code), response.status);
            if (same != *lastFailure) {
                fnd::consoleLog("weather: %@ failed: %@", ZYRWeatherRedact(response.url, key),
                                ZYRWeatherRedact(error->message, key));
            }
            *lastFailure = std::move(same);
            completion(std::nullopt, error);
            return;
        }
        // A success forgets the failure, so the same one is written again if it returns.
        lastFailure->clear();
        // A reply without JSON gives a report with no fields, not an error.
        completion(ZYRWeatherModel::reportFromReply(response.json.value_or(fnd::Value())), std::nullopt);
    });
    return request;
}
