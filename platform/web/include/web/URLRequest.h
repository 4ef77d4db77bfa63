#pragma once
// What a web view is asked to load, and the addresses it reports: scheme and
// host in lower case, an empty port separator and a default port dropped, the
// rest as received.

#include <string>
#include <utility>

namespace web {

enum class URLRequestCachePolicy { UseProtocolCachePolicy = 0, ReloadIgnoringLocalCacheData = 1 };

inline constexpr double kDefaultRequestTimeout = 60;  // seconds

struct URLRequest {
    std::string url;
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    double timeoutInterval = kDefaultRequestTimeout;

    URLRequest() = default;
    explicit URLRequest(std::string address, URLRequestCachePolicy policy = URLRequestCachePolicy::UseProtocolCachePolicy,
                        double timeout = kDefaultRequestTimeout)
        : url(std::move(address)), cachePolicy(policy), timeoutInterval(timeout) {}
};

// "http://Zyr.Example:/x//login?a=b" → "http://zyr.example/x//login?a=b";
// ":80" dropped from http, ":443" from https. An address without "scheme:"
// comes back as it is.
std::string normalizedURL(const std::string& url);
// `reference` read against `base` (an absolute address), normalised; a
// reference with a scheme of its own stands alone.
std::string resolvedURL(const std::string& base, const std::string& reference);
// "http", "mailto", "about", …: the scheme in lower case, or empty.
std::string schemeOfURL(const std::string& url);
// A host setting's host and port: "store.zyr.example" as it is, the
// authority of an address ("https://127.0.0.1:5000/" → "127.0.0.1:5000").
std::string hostOfSetting(const std::string& hostOrAddress);

}  // namespace web
