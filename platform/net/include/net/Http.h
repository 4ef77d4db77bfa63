#pragma once
// HTTP client: one engine on one worker thread, completions on the main
// queue, exactly once. TLS is always verified against the system store.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Error.h"
#include "fnd/Value.h"

namespace net {

inline constexpr const char* kErrorDomain = "net";
inline constexpr int kErrorCancelled = -999;      // fnd::Error{"net", -999, ...}
inline constexpr int kErrorTimedOut = -1001;
inline constexpr int kErrorTooLarge = -1103;      // body over Request::maxBodyBytes
inline constexpr int kErrorBadStatus = -1011;     // status outside 200-299 (Response still filled; see followRedirects)
inline constexpr int kErrorBadJson = -1016;       // JSON wanted but content type / parse failed
inline constexpr int kErrorFailed = -1;           // transport failure (message from the library)
inline constexpr int kErrorInsecure = -1022;      // secureOnly: not https and not to a loopback address
inline constexpr int kErrorCannotWrite = -3003;   // a download could not write its file
// A file body that is missing, unreadable, shorter than asked or changed size while sent.
inline constexpr int kErrorCannotReadBody = -1021;

// The user default holding the "User-Agent" header's text.
inline constexpr const char* kUserAgentDefaultsKey = "UserAgent";

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kDefaultMaxBodyBytes = 4u << 20;

struct Request {
    std::string method = "GET";                    // GET POST PUT DELETE (HEAD, PATCH also)
    std::string url;                               // absolute, http or https
    Pairs query;                                   // appended, percent-encoded
    Pairs headers;                                 // a Content-Type here wins over the body's
    // x-www-form-urlencoded body; for GET, HEAD and DELETE the pairs join the query instead.
    Pairs form;
    std::optional<fnd::Value> json;                // application/json body
    fnd::Data body; std::string contentType;       // raw body when neither of the above
    // A body streamed from this file (with a form, json or body, or for HEAD:
    // kErrorFailed), read in bounded chunks as it is sent, never whole:
    // bodyFileLength bytes from bodyFileOffset (nullopt: to the end), with its
    // Content-Length and contentType. The time-out covers the whole upload.
    // Opened when the request is sent; a missing or unreadable file, or one shorter
    // than asked, ends it with kErrorCannotReadBody before any I/O; a read that
    // fails or a size change while it is sent ends it so too.
    std::string bodyFile;
    std::uint64_t bodyFileOffset = 0;
    std::optional<std::uint64_t> bodyFileLength;
    // Bytes of the body handed to the connection, and the body's size: for
    // send() on the main queue, for sendBlocking() on its waiting thread.
    // Coalesced (at most one report queued: it carries the newest count),
    // rising only (a body sent again after a redirect is not reported until it
    // passes the last count), none for an empty body, none after the completion
    // or a cancel(). A report sent before the ending runs before it. Any body.
    std::function<void(std::uint64_t sent, std::uint64_t total)> uploadProgress;
    double timeout = 60;                           // seconds, whole request; <= 0: none
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
    bool expectJson = false;                       // parse the reply as JSON (only JSON content types, 200-299)
    // https (always verified) required; plain http only to 127.0.0.0/8, ::1 or "localhost",
    // and only while allowLoopbackHttp is set. Anything else ends with kErrorInsecure
    // before any I/O; redirects are held to the same rule.
    bool secureOnly = false;
    bool allowLoopbackHttp = true;
    // false: a 3xx is not followed but is the response as it came (status,
    // headers with its "Location", body), not an error; with expectJson it stays
    // kErrorBadStatus like any status outside 200-299. secureOnly still holds
    // the request's own URL; the unfollowed Location is not checked.
    bool followRedirects = true;
};

struct Response {
    int status = 0;
    std::string contentType;                       // as the server sent it (parameters included)
    Pairs headers;                                 // of the last response (after redirects)
    fnd::Data body;                                // empty after kErrorTooLarge
    std::optional<fnd::Value> json;                // set when expectJson and it parsed
    std::string url;                               // the URL sent (with its query)

    // First header of that name (case-insensitive), or empty.
    std::string header(const std::string& name) const;
};

using Completion = std::function<void(const Response&, const std::optional<fnd::Error>&)>;

class Task {                                       // handle of one request
public:
    virtual ~Task() = default;
    // The completion runs once with kErrorCancelled (on main, a later turn);
    // after the completion has been queued this does nothing. Any thread.
    virtual void cancel() = 0;
};

// The engine: one worker thread; completions on the main queue, exactly once.
// Dropping the returned handle does not cancel the request. Any thread.
// "User-Agent" comes from the user default "UserAgent" (read at each send).
std::shared_ptr<Task> send(Request request, Completion completion);

// The blocking form for background threads (never the main thread: asserts).
// The engine's worker does the I/O; the caller waits, at most the request's
// time-out (and a moment), then gets kErrorTimedOut. Engine reset: kErrorCancelled.
std::pair<Response, std::optional<fnd::Error>> sendBlocking(Request request);

// True when secureOnly lets this URL through: https, or http to a loopback
// address unless allowLoopbackHttp is false.
bool isSecureOnlyAllowed(const std::string& url, bool allowLoopbackHttp = true);

// Trusts the certificates of this PEM file in place of the system store
// (tests with a certificate of their own); empty restores the system store.
// Peers and host names are verified either way. Read at each send.
void setCertificateAuthorityFile(std::string pemPath);

// Requests the engine runs now (waits for its worker; tests check that none is left).
std::size_t activeTransferCount();

// RFC 3986: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string percentEncode(const std::string& s);
// "a=1&b=x%20y" of the pairs, each side percent-encoded.
std::string formEncode(const Pairs& pairs);
// One side of a form or query pair as sent: "+" a blank, %XX its byte; a
// malformed escape stays as written.
std::string formDecode(std::string_view s);
// True for "application/json", "text/json" and "text/javascript" (parameters and case ignored).
bool isJsonContentType(const std::string& contentType);

}  // namespace net
