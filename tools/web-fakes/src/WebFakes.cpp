/*
 * Starts the fake services, collects the settings that point the application at them, and carries
 * out command lines. The constructor makes the folder and the TLS identity first, then the
 * services, then merges their settings, which readyLine prints as JSON. A command whose first word
 * is a service's name goes to that service; "requests", "state" and "help" are answered here, and
 * anything else gets an error line followed by the usage. The services share one request log.
 */
#include "webfakes/WebFakes.h"

#include <charconv>
#include <sstream>

#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "tools/web-fakes/src/AcademyService.h"
#include "tools/web-fakes/src/ChatService.h"
#include "tools/web-fakes/src/CommunityService.h"
#include "tools/web-fakes/src/HttpService.h"
#include "tools/web-fakes/src/LegacyAccountService.h"
#include "tools/web-fakes/src/PlayerService.h"
#include "tools/web-fakes/src/RequestLog.h"
#include "tools/web-fakes/src/StoreService.h"
#include "tools/web-fakes/src/UpgradeService.h"
#include "tools/web-fakes/src/YoukuService.h"
#include "tools/web-fakes/src/YoutubeService.h"

namespace webfakes {

namespace {

Words split(const std::string& line) {
    // Words end at any white space and there is no quoting, which is why texts with blanks have to
    // come percent-encoded. A blank line gives no words.
    Words out;
    std::istringstream in(line);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

// Members are destroyed in reverse order, so the services go before the log and the identity that
// their constructors take by reference. Keep services declared after both.
struct WebFakes::Impl {
    net::testing::TlsIdentity identity;
    RequestLog log;
    std::vector<std::unique_ptr<HttpService>> services;
    std::map<std::string, std::string> settings;

    std::vector<std::string> usage() const {
        std::vector<std::string> out{outputLine("commands:")};
        for (const auto& service : services)
            for (const auto& line : service->usage()) out.push_back(outputLine("  " + line));
        out.push_back(outputLine("  requests [N] (one JSON line of the last N requests, at most " +
                                 std::to_string(kRequestLogLimit) + "; secrets as the first 8 hex digits of their MD5)"));
        out.push_back(outputLine("  state (one JSON line of every service's state)"));
        out.push_back(outputLine("  help"));
        return out;
    }
};

WebFakes::WebFakes(const Options& options) : impl_(std::make_unique<Impl>()) {
    // The folder has to exist before the identity is made in it and the upload folder is placed
    // below it.
    fnd::files::createDirectories(options.folder);
    // Assigned before the first service is made, since the services are given a reference to this
    // very member. It lives in the heap-allocated Impl, so its address stays the same.
    impl_->identity = net::testing::makeSelfSignedIdentity(options.folder);
    // Each service on a server of its own; later ones join this list.
    impl_->services.push_back(std::make_unique<CommunityService>(impl_->identity, impl_->log));
    // One folder for both video sites; UploadFolder tells their files apart by prefix.
    const std::string uploads = fnd::files::join(options.folder, "uploads");
    impl_->services.push_back(std::make_unique<YoutubeService>(impl_->identity, impl_->log, uploads));
    impl_->services.push_back(std::make_unique<YoukuService>(impl_->identity, impl_->log, uploads));
    // Plain HTTP, as the academy's configuration server speaks it.
    impl_->services.push_back(std::make_unique<AcademyService>(impl_->log));
    impl_->services.push_back(std::make_unique<StoreService>(impl_->identity, impl_->log));
    // Plain HTTP, as the second video site's player addresses are.
    impl_->services.push_back(std::make_unique<PlayerService>(impl_->log));
    impl_->services.push_back(std::make_unique<LegacyAccountService>(impl_->identity, impl_->log));
    impl_->services.push_back(std::make_unique<UpgradeService>(impl_->identity, impl_->log));
    impl_->services.push_back(std::make_unique<ChatService>(impl_->identity, impl_->log));
    for (const auto& service : impl_->services)
        for (const auto& [key, url] : service->settings()) impl_->settings[key] = url;
}

WebFakes::~WebFakes() = default;

const std::map<std::string, std::string>& WebFakes::settings() const { return impl_->settings; }

const std::string& WebFakes::certificatePath() const { return impl_->identity.certificatePath; }

std::string WebFakes::readyLine() const {
    fnd::Dictionary settings;
    for (const auto& [key, url] : impl_->settings) settings.set(key, url);
    const fnd::Dictionary ready{{"settings", std::move(settings)}, {"certificate", certificatePath()}};
    return outputLine("ready " + fnd::json::serialize(ready));
}

std::vector<std::string> WebFakes::command(const std::string& line) {
    const Words words = split(line);
    if (words.empty()) return {};
    const std::string& first = words[0];
    // Service names are tried before the general commands, so a service called "state" or "help"
    // would hide that command. The name is taken off: "store slow 2" reaches the store as "slow
    // 2".
    for (const auto& service : impl_->services)
        if (service->name() == first) return service->command(Words(words.begin() + 1, words.end()));
    if (first == "requests" && words.size() <= 2) {
        // "requests" without a number asks for as many as the log can hold.
        std::size_t count = kRequestLogLimit;
        if (words.size() == 2) {
            const std::string& n = words[1];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), count);
            // "5x", "-1" and a number too large for size_t all end here, instead of being cut to
            // something that parses.
            if (ec != std::errc() || end != n.data() + n.size()) {
                std::vector<std::string> out{outputLine("bad command \"" + echoed(line) + "\": requests [N], N a count")};
                for (auto& u : impl_->usage()) out.push_back(std::move(u));
                return out;
            }
        }
        return {outputLine("requests " + fnd::json::serialize(impl_->log.last(count)))};
    }
    if (first == "state" && words.size() == 1) {
        fnd::Dictionary state;
        // The services are asked one after another, so the line is not a single instant across
        // them.
        for (const auto& service : impl_->services) state.set(service->name(), service->state());
        return {outputLine("state " + fnd::json::serialize(state))};
    }
    // Extra words are not ignored: "help me" goes on to the unknown-command answer below.
    if (first == "help" && words.size() == 1) return impl_->usage();
    std::vector<std::string> out{outputLine("unknown command \"" + echoed(line) + "\"")};
    for (auto& u : impl_->usage()) out.push_back(std::move(u));
    return out;
}

}  // namespace webfakes
