#pragma once
// A real HTTP server on 127.0.0.1, on a port the system gives, for tests of
// code that talks HTTP. Handlers run on the server's own threads (keep what
// they touch thread-safe); every request is recorded. The server never applies
// a Range header itself: the handler's answer goes out as it is
// (TestResponse::ranged and partial answer ranges).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace net::testing {

// One part of a multipart/form-data body.
struct TestPart {
    std::string name, fileName, contentType, content;
};

struct TestRequest {
    std::string method;                              // "GET", "POST", ...
    std::string path;                                // without the query
    std::string target;                              // as sent: the path and its query, undecoded
    std::multimap<std::string, std::string> params;  // decoded query and form-body fields
    std::multimap<std::string, std::string> query;   // the decoded query fields alone
    std::multimap<std::string, std::string> headers; // names as sent (lookups: header())
    std::string body;                                // empty for a multipart body: see parts
    std::vector<TestPart> parts;                     // multipart/form-data parts as parsed (by name)

    // First value or empty.
    std::string param(const std::string& name) const;
    std::string header(const std::string& name) const;  // case-insensitive
    // S of a "Range: bytes=S-" (or "bytes=S-E") header; nullopt without one or in another form.
    std::optional<std::size_t> rangeStart() const;
};

struct TestResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false;  // send the body in chunks without a Content-Length
    // With its Content-Length, send only this many bytes of the body, then
    // stall until the server is destroyed and drop the connection (a pause mid-body).
    std::optional<std::size_t> stallAfter;
    // No answer at all: the connection is held open until the client closes
    // it, the server is being destroyed or this many seconds pass, then closed
    // without a byte sent (a server that dropped the request).
    std::optional<double> dropAfter;

    static TestResponse json(std::string body, int status = 200) {
        return TestResponse{status, "application/json", std::move(body), {}, false, std::nullopt, std::nullopt};
    }
    static TestResponse text(std::string body, int status = 200) {
        return TestResponse{status, "text/plain", std::move(body), {}, false, std::nullopt, std::nullopt};
    }
    // 206 with the bytes of `whole` from `start` and "Content-Range: bytes start-end/size"
    // (`start` is not checked: a test may send a range other than the one asked for).
    static TestResponse partial(const std::string& whole, std::size_t start);
    // Answers `whole` as a server that honours Range: 206 from S, 416 when S is
    // at or past the end, 200 with everything without a Range.
    static TestResponse ranged(const TestRequest& request, const std::string& whole);
};

using TestHandler = std::function<TestResponse(const TestRequest&)>;

// The body of a streamed request, read as it arrives: `piece` gets each run
// of bytes and answers false to stop (the rest is never read). True when the
// whole body was read; false when `piece` stopped, the client left or a read
// timed out. Call it at most once.
using BodyPiece = std::function<bool(const char* data, std::size_t length)>;
using BodyReader = std::function<bool(const BodyPiece& piece)>;
// A handler whose request comes with its headers only (`body` empty).
using StreamedHandler = std::function<TestResponse(const TestRequest&, const BodyReader&)>;

// PEM files of a server certificate and its key.
struct TlsIdentity {
    std::string certificatePath, privateKeyPath;
};
// A self-signed certificate for the IP address 127.0.0.1 (its own authority:
// net::setCertificateAuthorityFile(certificatePath) trusts it), in `folder`.
TlsIdentity makeSelfSignedIdentity(const std::string& folder);

// What one request got back, as the server sent it.
struct RawResponse {
    int status = 0;  // 0: nothing came (no connection, a TLS failure)
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(const std::string& name) const;  // case-insensitive, first or empty
};
// One GET of `url` ("https://127.0.0.1:<port>/path?query", the target sent as
// written) that follows no redirect: the first hop a browser sees, for a
// page that answers with a redirect to an address nothing serves. TLS is
// verified against the PEM file `certificateAuthorityPath`.
RawResponse getWithoutRedirect(const std::string& url, const std::string& certificateAuthorityPath);

class HttpTestServer {
public:
    HttpTestServer();   // listening when constructed
    explicit HttpTestServer(const TlsIdentity& tls);  // HTTPS
    ~HttpTestServer();  // releases stalled handlers, stops and joins
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // `path` is exact ("/api/x") or a regular expression of cpp-httplib's router.
    void get(const std::string& path, TestHandler handler);
    void post(const std::string& path, TestHandler handler);
    void put(const std::string& path, TestHandler handler);
    void del(const std::string& path, TestHandler handler);
    // Routes whose handler reads the body itself, in pieces (a large upload
    // never held whole, a slow reader).
    void postStreamed(const std::string& path, StreamedHandler handler);
    void putStreamed(const std::string& path, StreamedHandler handler);

    int port() const;
    std::string baseURL() const;  // "http://127.0.0.1:<port>/" ("https://" with TLS)
    std::string url(const std::string& path) const;  // baseURL() + path without its leading "/"

    // Bodies over this many bytes are refused with 413 before any handler
    // runs (a form body over 8 KiB always is). Unlimited by default.
    void setMaxBodyBytes(std::size_t bytes);
    // The same for the streamed routes, by their Content-Length (a body sent
    // in chunks is for the handler to count). Unlimited by default.
    void setMaxStreamedBodyBytes(std::size_t bytes);
    // Keeps only the last `most` requests in requests() (all by default), for
    // a server that runs for long; requestCount() still counts every one.
    void setRecordedRequestLimit(std::size_t most);

    std::vector<TestRequest> requests() const;
    std::size_t requestCount() const;
    // Blocks until `count` requests were recorded or `realSeconds` passed.
    bool waitForRequests(std::size_t count, double realSeconds = 5.0) const;

    // For a handler that must not answer (time-outs): blocks until the server
    // is being destroyed or `realSeconds` passed.
    void stall(double realSeconds = 10.0) const;

private:
    HttpTestServer(std::unique_ptr<httplib::Server> server, bool tls);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace net::testing
