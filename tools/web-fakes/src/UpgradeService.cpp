/*
 * Serves a stamp and a version list as JSON, the list being empty but for an optional
 * announcement. The `announcement` command replaces or clears that announcement and raises the
 * stamp under one lock, so a client comparing stamps can tell that the list changed. mutex_ guards
 * the stamp, the announcement and the request counter, which the route handlers, the commands and
 * serviceState share.
 */
#include "tools/web-fakes/src/UpgradeService.h"

#include <chrono>

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Named: the unity build joins this file with the other services'.
namespace upgrade_fake {

constexpr std::size_t kMostTextBytes = 4096;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" decoded; nullopt for a broken escape.
std::optional<std::string> percentDecoded(const std::string& word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        // Both digits must lie inside the word. In "a%20" the "%" is at 1 and 1 + 2 is below the
        // size 4; in "a%2" the size is 3, so it is refused.
        if (i + 2 >= word.size()) return std::nullopt;
        const int hi = hexDigit(word[i + 1]), lo = hexDigit(word[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, an "A". A "+" stays a plus here, unlike in a form.
        out += static_cast<char>(hi * 16 + lo);
        // Together with the loop's own step this passes the three characters of the escape.
        i += 2;
    }
    return out;
}

TestResponse json(const fnd::Dictionary& body) {
    TestResponse out;
    out.contentType = "application/json";
    out.body = fnd::json::serialize(fnd::Value(body));
    return out;
}

}  // namespace upgrade_fake

// The stamp starts at the current time in seconds, so a later run normally starts with another
// value than an earlier one, without anything being stored between runs.
UpgradeService::UpgradeService(const net::testing::TlsIdentity& tls, RequestLog& log)
    : HttpService("upgrade", tls, log),
      stamp_(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count()) {
    setDefaultFailPath("redirect/links/vroel");
    route("GET", "getday", [this](const TestRequest&) {
        std::lock_guard lock(mutex_);
        return upgrade_fake::json(fnd::Dictionary{{"data", fnd::Value(stamp_)}});
    });
    route("GET", "redirect/links/vroel", [this](const TestRequest&) {
        std::lock_guard lock(mutex_);
        // Shown by serviceState, so a test can check whether the list was fetched or the stamp
        // alone.
        ++listRequests_;
        fnd::Dictionary list{{"versionlist", fnd::Value(fnd::Array{})}};
        // Without an announcement the member is absent from the list, whereas serviceState shows
        // it as an empty Value.
        if (announcement_) list.set("announcement", fnd::Value(*announcement_));
        return upgrade_fake::json(list);
    });
}

// Stops the server while the members its handlers use still exist.
UpgradeService::~UpgradeService() { stop(); }

std::map<std::string, std::string> UpgradeService::settings() const { return {{kUpgradeServiceURLKey, baseURL()}}; }

std::vector<std::string> UpgradeService::serviceCommand(const Words& words) {
    if (words.size() == 2 && words[0] == "announcement" && words[1] == "none") {
        std::lock_guard lock(mutex_);
        announcement_.reset();
        // Raised even when no announcement was set, so the command can also serve to make clients
        // fetch the list again.
        ++stamp_;
        return {outputLine("ok upgrade announcement none")};
    }
    // The verb, the GUID and one to three texts: i runs from 2 to at most 4, so i - 2 stays within
    // the three members.
    if (words.size() >= 3 && words.size() <= 5 && words[0] == "announcement") {
        fnd::Dictionary announcement{{"guid", fnd::Value(words[1])}};
        const char* members[] = {"en", "zh", "jp"};
        for (std::size_t i = 2; i < words.size(); ++i) {
            const auto text = upgrade_fake::percentDecoded(words[i]);
            // The limit counts decoded bytes: "%20" is one. A refusal here comes before any
            // change, so the announcement and stamp stay as they were.
            if (!text || text->size() > upgrade_fake::kMostTextBytes)
                return badCommand(words, "a text is one word of at most 4096 bytes, %XX escapes whole");
            announcement.set(members[i - 2], fnd::Value(*text));
        }
        std::lock_guard lock(mutex_);
        announcement_ = std::move(announcement);
        ++stamp_;
        return {outputLine("ok upgrade announcement " + echoed(words[1]))};
    }
    return badCommand(words, "announcement GUID EN [ZH [JP]] | announcement none");
}

std::vector<std::string> UpgradeService::serviceUsage() const {
    return {"announcement GUID EN [ZH [JP]] (the published list's announcement; each text one word, "
            "percent-decoded: %20 a blank; a new /getday stamp)",
            "announcement none (the list without one)"};
}

fnd::Dictionary UpgradeService::serviceState() const {
    std::lock_guard lock(mutex_);
    fnd::Dictionary state{{"stamp", fnd::Value(stamp_)}, {"listRequests", fnd::Value(listRequests_)}};
    state.set("announcement", announcement_ ? fnd::Value(*announcement_) : fnd::Value());
    return state;
}

}  // namespace webfakes
