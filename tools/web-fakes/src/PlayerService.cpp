/*
 * Answers GET requests under /embed/ with a fixed HTML page that names the video id from the
 * address. The handler builds the page from the request alone and keeps nothing between requests,
 * so there is nothing to lock. The service has no commands of its own.
 */
#include "tools/web-fakes/src/PlayerService.h"

#include "web/Html.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

PlayerService::PlayerService(RequestLog& log) : HttpService("player", log) {
    route("GET", "embed/", [](const TestRequest& r) {
        // The id as it came, still percent-encoded: what the page names.
        const std::string target = r.target.substr(0, r.target.find('?'));
        // Takes off the 7 characters of "/embed/": "/embed/a%20b?x=1" gives "a%20b".
        const std::string id = target.substr(std::string("/embed/").size());
        TestResponse out;
        out.contentType = "text/html; charset=utf-8";
        // The id is escaped because it comes from the request and must show as text, not act as
        // markup.
        out.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Player</title></head>\n"
                   "<body><h1>Video player</h1>\n<p>Playing video " + web::htmlEscaped(id) +
                   ".</p>\n<script>startPlayer();</script></body></html>\n";
        return out;
    }, true);
}

PlayerService::~PlayerService() { stop(); }

std::map<std::string, std::string> PlayerService::settings() const {
    // Its base address: the application takes the host and port of it.
    return {{kPlayerHostKey, baseURL()}};
}

std::vector<std::string> PlayerService::serviceCommand(const Words& words) {
    return badCommand(words, "not a player command");
}

std::vector<std::string> PlayerService::serviceUsage() const { return {}; }

fnd::Dictionary PlayerService::serviceState() const { return fnd::Dictionary{{"base", baseURL()}}; }

}  // namespace webfakes
