/*
 * Plays an account service whose two POST routes sign a user in or register one and answer with a
 * small JSON code. Both routes run through answer(), which has verifiedCode() check the form, its
 * HMAC-SHA1 signature and then the accounts, and after that sends either the checked code or the
 * reply set by a `reply` command. One mutex guards the reply mode, the accounts and the counters,
 * which commands and request handlers share. It is not recursive, so a method holding it must not
 * call another that takes it.
 */
#include "tools/web-fakes/src/LegacyAccountService.h"

#include <charconv>
#include <utility>

#include "crypto/Hmac.h"
#include "fnd/PropertyList.h"
#include "tools/web-fakes/src/SiteKit.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Named: the unity build joins this file with the other services'.
namespace legacy_fake {

// verifiedCode() reads the pieces by these positions (0 user, 1 password, 2 timestamp, 3 nonce, 4
// signature), so a change of order here must be made to its indices too.
constexpr const char* kFieldOrder[] = {"user", "password", "timestamp", "nonce", "signature"};
constexpr std::size_t kFieldCount = 5;

// The body's pieces as sent, still encoded: the signature base is made of them.
std::vector<std::pair<std::string, std::string>> rawPairs(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    // `<=` makes the piece after a last '&' count: "a=1&" gives two pairs, the second empty, and
    // an empty body gives one empty pair. A form with a trailing '&' thus has a field too many.
    while (at <= body.size()) {
        std::size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string piece = body.substr(at, end - at);
        // Split at the first '=' only, so a value may hold more of them.
        const auto eq = piece.find('=');
        if (eq == std::string::npos) out.emplace_back(piece, std::string());
        else out.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
        at = end + 1;
    }
    return out;
}

// High half of each byte first: 0x4A gives "4A". The signature is compared exactly, so lower-case
// hex letters do not match.
std::string upperHex(const crypto::Sha1Digest& digest) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

fnd::ByteView bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TestResponse codeReply(int code) { return TestResponse::json(fnd::json::serialize(fnd::Dictionary{{"code", code}})); }

}  // namespace legacy_fake

LegacyAccountService::LegacyAccountService(const net::testing::TlsIdentity& tls, RequestLog& log)
    : HttpService("legacy", tls, log) {
    accounts_["pilot@zyr.example"] = "secret12";
    route("POST", "ios/signin", [this](const TestRequest& r) { return answer(r, false); });
    route("POST", "ios/register", [this](const TestRequest& r) { return answer(r, true); });
}

// The route handlers hold `this` and use the mutex and the accounts, which are gone before the
// base class's destructor runs, so the server has to stop here.
LegacyAccountService::~LegacyAccountService() { stop(); }

std::map<std::string, std::string> LegacyAccountService::settings() const {
    // The application appends "/ios/…" to it.
    std::string base = baseURL();
    // With the slash kept, the joined address would have two in a row.
    if (!base.empty() && base.back() == '/') base.pop_back();
    return {{kLegacyAccountURLKey, base}};
}

TestResponse LegacyAccountService::answer(const TestRequest& request, bool registering) {
    Reply reply;
    int fixedCode;
    {
        // Copied out in a scope of its own: verifiedCode() takes the same mutex and would deadlock
        // if it were still held.
        std::lock_guard lock(mutex_);
        reply = reply_;
        fixedCode = replyCode_;
    }
    // Checked whatever is answered, so that the log says what came.
    const int code = verifiedCode(request, registering);
    // Whatever the mode, the check has had its effects by now: a good register has added its
    // account, and answered_ has counted the checked code, not the one sent.
    switch (reply) {
    case Reply::Html: {
        TestResponse out;
        out.contentType = "text/html; charset=utf-8";
        out.body = "<!DOCTYPE html>\n<html><body><h1>Service unavailable</h1></body></html>\n";
        return out;
    }
    case Reply::Drop: {
        TestResponse out;
        out.dropAfter = kDropSeconds;
        return out;
    }
    case Reply::Code: note("answer", fixedCode); return legacy_fake::codeReply(fixedCode);
    case Reply::Verify: break;
    }
    note("answer", code);
    return legacy_fake::codeReply(code);
}

// Checks form, signature and account in that order and stops at the first failure. Each way out
// adds one to answered_ and leaves a "signature" note of unread, bad or good.
int LegacyAccountService::verifiedCode(const TestRequest& request, bool registering) {
    const auto raw = legacy_fake::rawPairs(request.body);
    fnd::Array order;
    for (const auto& [name, value] : raw) order.push_back(loggedText(name));
    note("order", std::move(order));
    const auto count = [this](int code) {
        std::lock_guard lock(mutex_);
        ++answered_[code];
        return code;
    };
    const std::string type = request.header("Content-Type");
    // A prefix match, so "; charset=utf-8" may follow the type. The size test keeps raw[i] in
    // range in the loop below, where names are compared as sent: a percent-encoded name is
    // refused.
    bool wellFormed = type.rfind("application/x-www-form-urlencoded", 0) == 0 && raw.size() == legacy_fake::kFieldCount;
    for (std::size_t i = 0; wellFormed && i < legacy_fake::kFieldCount; ++i)
        wellFormed = raw[i].first == legacy_fake::kFieldOrder[i] && !raw[i].second.empty();
    if (!wellFormed) {
        note("signature", "unread");
        return count(kLegacyCodeBadForm);
    }
    const std::string key = appConfigText(kLegacyAccountSigningKeyKey);
    // The signed text has the fields in alphabetical order, not form order, with values still
    // encoded: "user=a&password=b%21&timestamp=1&nonce=2" becomes
    // "nonce=2&password=b%21&timestamp=1&user=a".
    const std::string base = "nonce=" + raw[3].second + "&password=" + raw[1].second + "&timestamp=" + raw[2].second +
                             "&user=" + raw[0].second;
    // Without a configured key each signature counts as bad.
    const bool good = !key.empty() &&
                      legacy_fake::upperHex(crypto::hmacSha1(legacy_fake::bytesOf(key), legacy_fake::bytesOf(base))) ==
                          raw[4].second;
    note("signature", good ? "good" : "bad");
    if (!good) return count(kLegacyCodeBadSignature);
    const auto decoded = orderedPairs(request.body);
    const std::string user = valueOf(decoded, "user"), password = valueOf(decoded, "password");
    // Held over both lookup and insert, so that of two simultaneous registers for one user only
    // one gets code 0. answered_ is raised directly below because count() would lock the mutex
    // again.
    std::lock_guard lock(mutex_);
    int code = kLegacyCodeDone;
    if (registering) {
        // A known user is reported even when the table is full; a new one beyond 200 accounts gets
        // code 1, the same as an unreadable form.
        if (accounts_.count(user)) code = kLegacyCodeKnownUser;
        else if (accounts_.size() >= kLegacyMostAccounts) code = kLegacyCodeBadForm;
        else accounts_[user] = password;
    } else {
        const auto it = accounts_.find(user);
        if (it == accounts_.end() || it->second != password) code = kLegacyCodeWrongPassword;
    }
    ++answered_[code];
    return code;
}

std::vector<std::string> LegacyAccountService::serviceCommand(const Words& words) {
    if (words.size() >= 2 && words[0] == "reply") {
        const std::string& what = words[1];
        std::lock_guard lock(mutex_);
        if (words.size() == 2 && (what == "html" || what == "drop" || what == "off")) {
            reply_ = what == "html" ? Reply::Html : what == "drop" ? Reply::Drop : Reply::Verify;
            return {outputLine("ok legacy reply " + what)};
        }
        if (words.size() == 3 && what == "code") {
            const std::string& n = words[2];
            int code = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), code);
            // The whole word must be a number that fits an int: "3x" and "99999999999" are
            // refused, while "-1" and codes outside 0-4 are taken.
            if (ec == std::errc() && end == n.data() + n.size()) {
                reply_ = Reply::Code;
                replyCode_ = code;
                return {outputLine("ok legacy reply code " + n)};
            }
        }
    }
    return badCommand(words, "reply html|drop|code N|off");
}

std::vector<std::string> LegacyAccountService::serviceUsage() const {
    return {"reply html|drop|code N|off (every sign-in and register answered by an HTML page, not at all, with "
            "{\"code\":N}, or after checking the form and its signature: the start)"};
}

fnd::Dictionary LegacyAccountService::serviceState() const {
    std::lock_guard lock(mutex_);
    // Indexed by the value of Reply, so the order must follow that enum.
    const char* replies[] = {"verify", "html", "drop", "code"};
    fnd::Dictionary answered;
    for (int code = 0; code < 5; ++code) answered.set(std::to_string(code), answered_[code]);
    return fnd::Dictionary{{"reply", replies[static_cast<int>(reply_)]},
                           {"replyCode", replyCode_},
                           {"accounts", static_cast<unsigned long long>(accounts_.size())},
                           {"answered", std::move(answered)},
                           {"signingKey", appConfigText(kLegacyAccountSigningKeyKey).empty() ? "missing" : "set"}};
}

}  // namespace webfakes
