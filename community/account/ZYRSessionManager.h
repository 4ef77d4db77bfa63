#pragma once
// The HTTP session client the community clients are made of: paths relative
// to a base address read from a setting at each request, GET and DELETE with
// their parameters in the query, POST and PUT with a form body, a multipart
// POST. Replies are JSON objects of a JSON content type and a 2xx status,
// anything else an error. Every request is secureOnly (verified https, plain
// http only to this machine) with a 4 MiB cap on the reply; completions run
// on the main queue; the handle cancels (net::kErrorCancelled). Log lines name
// a request only through net::redactedURL, never its form or body.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Error.h"
#include "fnd/Value.h"
#include "net/Http.h"

namespace net {
class MultipartForm;
}

// The community service's base address (a setting; hosts under ".example").
inline constexpr const char* kZYRCommunityBaseURLKey = "ZYRCommunityBaseURL";
inline constexpr const char* kZYRCommunityDefaultBaseURL = "https://community.zyr.example/";

// The reply object on success (empty on failure), or the error.
using ZYRSessionCompletion = std::function<void(const fnd::Dictionary& reply, const std::optional<fnd::Error>& error)>;
// A reply taken as bytes (not JSON): the response, or the error.
using ZYRSessionDataCompletion = std::function<void(const net::Response& response, const std::optional<fnd::Error>& error)>;
// Fills the multipart body before it is sent.
using ZYRMultipartBody = std::function<void(net::MultipartForm& form)>;

class ZYRSessionManager {
public:
    static constexpr std::size_t kMaxReplyBytes = 4u << 20;

    explicit ZYRSessionManager(std::string baseURLKey = kZYRCommunityBaseURLKey,
                               std::string defaultBaseURL = kZYRCommunityDefaultBaseURL);
    virtual ~ZYRSessionManager() = default;

    // The setting's value (the default when unset), ending in "/".
    std::string baseURL() const;
    // The base address followed by a relative path.
    std::string urlForPath(const std::string& path) const;

    std::shared_ptr<net::Task> GET(const std::string& path, const fnd::Dictionary& parameters,
                                   ZYRSessionCompletion completion) const;
    std::shared_ptr<net::Task> DELETE(const std::string& path, const fnd::Dictionary& parameters,
                                      ZYRSessionCompletion completion) const;
    std::shared_ptr<net::Task> POST(const std::string& path, const fnd::Dictionary& parameters,
                                    ZYRSessionCompletion completion) const;
    std::shared_ptr<net::Task> PUT(const std::string& path, const fnd::Dictionary& parameters,
                                   ZYRSessionCompletion completion) const;
    // The parameters as text fields, then what `body` adds.
    std::shared_ptr<net::Task> POST(const std::string& path, const fnd::Dictionary& parameters,
                                    const ZYRMultipartBody& body, ZYRSessionCompletion completion) const;
    // A plain GET of an absolute address whose reply is kept as bytes (pictures).
    std::shared_ptr<net::Task> dataTask(const std::string& url, ZYRSessionDataCompletion completion) const;

    // The parameters as form pairs: a dictionary's entries named "%@[%@]", an
    // array's elements "%@[]", nested to any depth; numbers in their text,
    // null as the empty text; data and dates are not sent.
    static net::Pairs queryPairs(const fnd::Dictionary& parameters);

private:
    std::shared_ptr<net::Task> send(net::Request request, ZYRSessionCompletion completion) const;
    net::Request request(const std::string& method, const std::string& path, const fnd::Dictionary& parameters) const;

    std::string baseURLKey_;
    std::string defaultBaseURL_;
};
