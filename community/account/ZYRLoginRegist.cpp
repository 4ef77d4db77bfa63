/*
 * Builds a signed form POST, sends it on the calling thread and turns the reply into one int.
 * login and regist check the network and hand over to sendPostRequest, which reads the address and
 * the key from the settings, takes a timestamp and a nonce, and goes through signForm, makeRequest
 * and resultCode in turn. Those three are static and work from their arguments alone. The shared
 * state is the random source and the time-out, both guarded by mutex_, which is not held while the
 * request runs.
 */
#include "community/account/ZYRLoginRegist.h"

#include <cstdio>
#include <limits>

#include "ZYRMidware/ZYRTool/NSStringURLEncode.h"
#include "crypto/Hmac.h"
#include "crypto/Random.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "net/Reachability.h"
#include "video/NSDataZYRConversion.h"

// Named: the unity build joins this file with the other clients'.
namespace legacy_signing {

bool isUnreserved(unsigned value) {
    return (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') || (value >= '0' && value <= '9') ||
           value == '-' || value == '.' || value == '_' || value == '~';
}

// Points at the string's own bytes, so the text has to stay alive while the result is used, as the
// key and the base do in signForm.
fnd::ByteView bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace legacy_signing

std::shared_ptr<ZYRLoginRegist> ZYRLoginRegist::sharedInstance() { return fnd::singleton<ZYRLoginRegist>(); }

int ZYRLoginRegist::login(const std::string& user, const std::string& password) {
    if (!connectedToNetwork()) return kZYRLoginRegistNoNetwork;
    return sendPostRequest(user, password, ZYRLoginRegistSignIn);
}

int ZYRLoginRegist::regist(const std::string& user, const std::string& password) {
    if (!connectedToNetwork()) return kZYRLoginRegistNoNetwork;
    return sendPostRequest(user, password, ZYRLoginRegistRegister);
}

bool ZYRLoginRegist::connectedToNetwork() {
    // The monitor's state is always readable here (the system's flags could
    // fail to be read, which the older client logged and took as no network).
    return net::Reachability::shared().isReachable();
}

void ZYRLoginRegist::setRandomSource(RandomSource source) {
    std::lock_guard lock(mutex_);
    random_ = std::move(source);
}

double ZYRLoginRegist::timeout() const {
    std::lock_guard lock(mutex_);
    return timeout_;
}

void ZYRLoginRegist::setTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    timeout_ = seconds;
}

std::string ZYRLoginRegist::nonce() {
    RandomSource random;
    {
        std::lock_guard lock(mutex_);
        // The source is copied under the lock and called outside it, so a source that itself calls
        // setTimeout or setRandomSource does not deadlock on mutex_.
        random = random_;
    }
    std::string out;
    for (int i = 0; i < kZYRLoginRegistNonceDraws; ++i) {
        // The remainder lies in 0 to 254. A draw of 320 gives 65 and adds "A"; a draw of 32 stays
        // 32 and adds "%20".
        const unsigned value = (random ? random() : crypto::random32()) % 255;
        if (legacy_signing::isUnreserved(value)) {
            out += static_cast<char>(value);
        } else {
            // Room for a percent sign, two hex digits and the ending zero; no value up to 254
            // needs a third digit.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", value);
            out += escaped;
        }
    }
    return out;
}

std::string ZYRLoginRegist::timestampText(double secondsSince1970) {
    char text[64];
    // Rounded to whole seconds, not cut: 1700000000.7 becomes "1700000001".
    std::snprintf(text, sizeof text, "%0.f", secondsSince1970);
    return text;
}

// The base is what gets signed; the body carries the same encoded values in another order, with
// the signature last. The nonce goes in as it is because nonce() has already escaped it, and a
// second encoding would turn "%20" into "%2520".
ZYRLoginRegist::SignedForm ZYRLoginRegist::signForm(const std::string& user, const std::string& password,
                                                    const std::string& timestamp, const std::string& nonce,
                                                    const std::string& key) {
    const std::string encodedUser = urlencode(user);
    const std::string encodedPassword = urlencode(password);
    const std::string encodedTimestamp = urlencode(timestamp);
    SignedForm form;
    // The names in ascending order.
    form.base = "nonce=" + nonce + "&password=" + encodedPassword + "&timestamp=" + encodedTimestamp +
                "&user=" + encodedUser;
    const auto digest = crypto::hmacSha1(legacy_signing::bytesOf(key), legacy_signing::bytesOf(form.base));
    form.signature = legacy_signing::upper(hexadecimalString(fnd::ByteView(digest.data(), digest.size())));
    form.body = "user=" + encodedUser + "&password=" + encodedPassword + "&timestamp=" + encodedTimestamp +
                "&nonce=" + nonce + "&signature=" + form.signature;
    return form;
}

std::optional<net::Request> ZYRLoginRegist::makeRequest(const std::string& baseURL, int requestType,
                                                        const std::string& body, double timeout) {
    const char* path = requestType == ZYRLoginRegistSignIn     ? kZYRLegacySignInPath
                       : requestType == ZYRLoginRegistRegister ? kZYRLegacyRegisterPath
                                                               : nullptr;
    if (!path || baseURL.empty()) return std::nullopt;
    // The paths begin with a slash, so every trailing one is taken off the base: an address ending
    // in "//" still gets a single slash before "ios".
    std::string base = baseURL;
    while (!base.empty() && base.back() == '/') base.pop_back();
    net::Request request;
    request.method = "POST";
    request.url = base + path;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = fnd::Data::fromString(body);
    request.contentType = "application/x-www-form-urlencoded";
    request.timeout = timeout;
    request.secureOnly = true;
    request.maxBodyBytes = 64u << 10;  // a code, not a document
    return request;
}

// kZYRLoginRegistNoReply covers whatever yields no usable number: a transport error, an empty
// body, text that is not a JSON object, a code that is not an integer, or one that does not fit an
// int.
int ZYRLoginRegist::resultCode(const net::Response& response, const std::optional<fnd::Error>& error) {
    // A status outside 2xx still brings the service's body; a transport failure brings none.
    if (error && error->code != net::kErrorBadStatus) return kZYRLoginRegistNoReply;
    if (response.body.empty()) return kZYRLoginRegistNoReply;
    const auto reply = fnd::json::parse(response.body.toString());
    if (!reply || !reply->isDictionary()) return kZYRLoginRegistNoReply;
    const fnd::Value& code = (*reply)["code"];
    if (!code.isInteger()) return kZYRLoginRegistNoReply;
    // Unsigned values are compared as unsigned, since one above the signed 64-bit maximum has no
    // std::int64_t form. 2147483647 is returned as it is; 2147483648 gives 1001.
    if (code.type() == fnd::Value::Type::UInt) {
        const std::uint64_t value = code.toUInt();
        return value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? kZYRLoginRegistNoReply
                                                                                    : static_cast<int>(value);
    }
    const std::int64_t value = code.toInt();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return kZYRLoginRegistNoReply;
    return static_cast<int>(value);
}

int ZYRLoginRegist::sendPostRequest(const std::string& user, const std::string& password, int requestType) {
    if (requestType != ZYRLoginRegistSignIn && requestType != ZYRLoginRegistRegister) return kZYRLoginRegistNoReply;
    auto& defaults = fnd::UserDefaults::standard();
    const std::string baseURL = defaults.stringForKey(kZYRLegacyAccountURLKey);
    const std::string key = defaults.stringForKey(kZYRLegacyAccountSigningKeyKey);
    if (baseURL.empty() || key.empty()) {
        fnd::consoleLog("legacy account: no %@ set; nothing sent",
                        baseURL.empty() ? kZYRLegacyAccountURLKey : kZYRLegacyAccountSigningKeyKey);
        return kZYRLoginRegistNoReply;
    }
    // The signed base and the body must carry the same timestamp and nonce, so each is made once
    // here and handed to signForm.
    const std::string timestamp = timestampText(fnd::Clock::current().wallNow());
    const SignedForm form = signForm(user, password, timestamp, nonce(), key);
    auto request = makeRequest(baseURL, requestType, form.body, timeout());
    if (!request) return kZYRLoginRegistNoReply;
    // The calling thread waits here. nonce() and timeout() have released mutex_ by now, so another
    // thread can still set the time-out or the random source for later requests.
    const auto [response, error] = net::sendBlocking(std::move(*request));
    return resultCode(response, error);
}
