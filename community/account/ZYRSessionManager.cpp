/*
 * Turns a method, a relative path and a dictionary of parameters into an HTTP request, sends it,
 * and hands the reply's JSON object or an error to a completion. GET, DELETE, POST and PUT build
 * their request with request() and pass it to send(), which narrows the reply to a dictionary;
 * dataTask goes to net::send by itself and passes the response on as it came. Both paths log
 * failures from a small copy taken before the request is moved away. The object holds just a
 * setting's key and a default address, so calls share no changing state.
 */
#include "community/account/ZYRSessionManager.h"

#include "fnd/Console.h"
#include "fnd/UserDefaults.h"
#include "net/MultipartForm.h"
#include "net/Redaction.h"

namespace {

// Recursion flattens the value while the name grows on the way down: under the key a, {"b": [1,
// 2]} gives a[b][]=1 and a[b][]=2. An empty dictionary or array adds no pair, so its name is not
// sent either.
void appendPairs(net::Pairs& out, const std::string& name, const fnd::Value& value) {
    switch (value.type()) {
        case fnd::Value::Type::Dictionary:
            for (const auto& [key, inner] : value.dictionary()) appendPairs(out, name + "[" + key + "]", inner);
            break;
        case fnd::Value::Type::Array:
            for (const auto& inner : value.array()) appendPairs(out, name + "[]", inner);
            break;
        case fnd::Value::Type::Null: out.emplace_back(name, std::string()); break;
        // Dropped together with the name, unlike null, which still sends its name with an empty
        // text.
        case fnd::Value::Type::Data:
        case fnd::Value::Type::Date: break;
        default: out.emplace_back(name, value.toString()); break;
    }
}

// What a log line shows of a request: its address and query, the secrets masked.
std::string loggedURL(const net::Request& request) {
    std::string url = request.url;
    // An address that already holds a "?" gets the pairs joined with "&". This has to happen
    // before the redaction below, since a token may travel among these pairs.
    if (!request.query.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + net::formEncode(request.query);
    return net::redactedURL(url);
}

void logFailure(const net::Request& request, const fnd::Error& error) {
    if (error.code == net::kErrorCancelled) return;  // the caller's own doing
    fnd::consoleLog("community: %@ %@ failed: %@", request.method, loggedURL(request), error.message);
}

}  // namespace

ZYRSessionManager::ZYRSessionManager(std::string baseURLKey, std::string defaultBaseURL)
    : baseURLKey_(std::move(baseURLKey)), defaultBaseURL_(std::move(defaultBaseURL)) {}

std::string ZYRSessionManager::baseURL() const {
    std::string base = fnd::UserDefaults::standard().stringForKey(baseURLKey_);
    if (base.empty()) base = defaultBaseURL_;
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

std::string ZYRSessionManager::urlForPath(const std::string& path) const { return baseURL() + path; }

net::Pairs ZYRSessionManager::queryPairs(const fnd::Dictionary& parameters) {
    net::Pairs out;
    for (const auto& [key, value] : parameters) appendPairs(out, key, value);
    return out;
}

net::Request ZYRSessionManager::request(const std::string& method, const std::string& path,
                                        const fnd::Dictionary& parameters) const {
    net::Request r;
    r.method = method;
    r.url = urlForPath(path);
    // The comparison is exact and in capitals; a method not named here sends its parameters as a
    // form.
    if (method == "GET" || method == "DELETE" || method == "HEAD") r.query = queryPairs(parameters);
    else r.form = queryPairs(parameters);
    r.maxBodyBytes = kMaxReplyBytes;
    r.secureOnly = true;
    return r;
}

std::shared_ptr<net::Task> ZYRSessionManager::send(net::Request r, ZYRSessionCompletion completion) const {
    r.expectJson = true;
    // Taken before std::move(r) empties the request. The form is left out on purpose: a sign-in's
    // password travels there and must not reach the log code.
    auto logged = std::make_shared<net::Request>();
    logged->method = r.method;
    logged->url = r.url;
    logged->query = r.query;
    return net::send(std::move(r), [logged, completion = std::move(completion)](
                                       const net::Response& response, const std::optional<fnd::Error>& error) {
        static const fnd::Dictionary kNone;
        if (error) {
            logFailure(*logged, *error);
            if (completion) completion(kNone, error);
            return;
        }
        // A reply such as [1, 2] is valid JSON, yet completions are promised a dictionary, so it
        // becomes an error here.
        if (!response.json || !response.json->isDictionary()) {
            const fnd::Error notObject{net::kErrorDomain, net::kErrorBadJson, "the reply is not a JSON object"};
            logFailure(*logged, notObject);
            if (completion) completion(kNone, notObject);
            return;
        }
        // The dictionary is a reference into the response; a completion that needs it after
        // returning must copy it.
        if (completion) completion(response.json->dictionary(), std::nullopt);
    });
}

std::shared_ptr<net::Task> ZYRSessionManager::GET(const std::string& path, const fnd::Dictionary& parameters,
                                                  ZYRSessionCompletion completion) const {
    return send(request("GET", path, parameters), std::move(completion));
}

std::shared_ptr<net::Task> ZYRSessionManager::DELETE(const std::string& path, const fnd::Dictionary& parameters,
                                                     ZYRSessionCompletion completion) const {
    return send(request("DELETE", path, parameters), std::move(completion));
}

std::shared_ptr<net::Task> ZYRSessionManager::POST(const std::string& path, const fnd::Dictionary& parameters,
                                                   ZYRSessionCompletion completion) const {
    return send(request("POST", path, parameters), std::move(completion));
}

std::shared_ptr<net::Task> ZYRSessionManager::PUT(const std::string& path, const fnd::Dictionary& parameters,
                                                  ZYRSessionCompletion completion) const {
    return send(request("PUT", path, parameters), std::move(completion));
}

std::shared_ptr<net::Task> ZYRSessionManager::POST(const std::string& path, const fnd::Dictionary& parameters,
                                                   const ZYRMultipartBody& body, ZYRSessionCompletion completion) const {
    // Built without parameters so that r.form stays empty; they go into the multipart form below
    // instead.
    net::Request r = request("POST", path, {});
    net::MultipartForm form;
    for (auto& [name, value] : queryPairs(parameters)) form.addField(std::move(name), std::move(value));
    // Runs after the parameters are added and before attachTo, so what it adds follows them and is
    // still part of the request.
    if (body) body(form);
    form.attachTo(r);
    return send(std::move(r), std::move(completion));
}

// Does not go through request() or send(), so the cap and secureOnly are set again here, and
// expectJson is left alone because the reply need not be JSON.
std::shared_ptr<net::Task> ZYRSessionManager::dataTask(const std::string& url, ZYRSessionDataCompletion completion) const {
    net::Request r;
    r.url = url;
    r.maxBodyBytes = kMaxReplyBytes;
    r.secureOnly = true;
    auto logged = std::make_shared<net::Request>();
    logged->method = r.method;
    logged->url = r.url;
    return net::send(std::move(r), [logged, completion = std::move(completion)](
                                       const net::Response& response, const std::optional<fnd::Error>& error) {
        if (error) logFailure(*logged, *error);
        if (completion) completion(response, error);
    });
}
