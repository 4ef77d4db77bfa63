/*
 * Runs cpp-httplib on a background thread and turns each routed request into a TestRequest, which
 * is recorded, handed to the test's handler and answered from the TestResponse it returns. A
 * request first passes the pre-routing hook, which edits Accept-Encoding and refuses oversized
 * bodies; wrap or wrapStreamed then calls record, the handler and respond, in that order. Server
 * threads and the test's thread share the state in Impl under one mutex, and one condition
 * variable announces both new requests and shutdown. The rest builds Range answers, fetches a
 * single HTTPS page and makes a certificate for the TLS form.
 */
#include "net/testing/HttpTestServer.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <regex>
#include <string_view>
#include <thread>

namespace net::testing {

namespace {

// The size test comes first because the three-iterator std::equal would otherwise read past the
// end of a shorter `b`. The lambda takes unsigned char since std::tolower is undefined for
// negative values.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A missing key and a key with an empty value both give an empty string, so callers cannot tell
// them apart.
std::string firstOf(const std::multimap<std::string, std::string>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

// The most that one call of a content provider in respond() writes; a longer body goes out over
// several calls.
constexpr std::size_t kChunkBytes = 16 * 1024;

// Ports are stored in network byte order, hence ntohs. Another address family, such as a Unix
// socket, gives -1, which equals no real port.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The socket of the connection a request came on (its two ports), or -1.
// The library hands a handler no socket: the process's open sockets are looked through.
int connectionSocket(int localPort, int remotePort) {
    // With the error_code form, a folder that cannot be opened gives an empty loop and so the
    // answer -1, not an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        // Files and pipes fail here, and a listening socket fails the peer lookup below, so only
        // connected sockets reach the comparison.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        // Both ports are needed: connections to one server share its local port. With the server
        // on 40000 and a client on 51000, the server's end is (40000, 51000); a client in the same
        // process holds (51000, 40000) and does not match.
        if (portOf(local) == localPort && portOf(peer) == remotePort) return fd;
    }
    return -1;
}

}  // namespace

std::string TestRequest::param(const std::string& name) const { return firstOf(params, name); }

// "bytes=100-" and "bytes=100-199" both give 100, as the text after the dash is not looked at.
// "bytes=-5" gives nullopt because from_chars takes no sign for an unsigned value, and so does a
// number too large for size_t.
std::optional<std::size_t> TestRequest::rangeStart() const {
    const std::string range = header("Range");
    static constexpr std::string_view kPrefix = "bytes=";
    if (range.rfind(kPrefix, 0) != 0) return std::nullopt;
    std::size_t start = 0;
    const char* first = range.data() + kPrefix.size();
    const auto [end, ec] = std::from_chars(first, range.data() + range.size(), start);
    // When the digits run to the end of the header, `end` points at the string's terminating zero,
    // so reading it is valid and the missing dash is noticed.
    if (ec != std::errc() || end == first || *end != '-') return std::nullopt;
    return start;
}

// For ten bytes and a start of 4, the body is the last six and the header reads "bytes 4-9/10".
// The size comparison is needed because substr throws for a start beyond the end.
TestResponse TestResponse::partial(const std::string& whole, std::size_t start) {
    TestResponse out{206, "application/octet-stream", start < whole.size() ? whole.substr(start) : std::string(), {}, false, std::nullopt, std::nullopt};
    // An empty body is handled apart because 0 - 1 would wrap round to the largest size_t.
    const std::size_t last = whole.empty() ? 0 : whole.size() - 1;
    out.headers = {{"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(last) + "/" + std::to_string(whole.size())}};
    return out;
}

TestResponse TestResponse::ranged(const TestRequest& request, const std::string& whole) {
    const auto start = request.rangeStart();
    if (!start) return TestResponse{200, "application/octet-stream", whole, {}, false, std::nullopt, std::nullopt};
    if (*start >= whole.size()) {
        TestResponse out{416, "text/plain", "", {}, false, std::nullopt, std::nullopt};
        out.headers = {{"Content-Range", "bytes */" + std::to_string(whole.size())}};
        return out;
    }
    return partial(whole, *start);
}

// Goes through the whole map in place of a find(), because its ordering is case-sensitive: "range"
// and "Range" are different keys there.
std::string TestRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    return {};
}

std::string RawResponse::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    return {};
}

RawResponse getWithoutRedirect(const std::string& url, const std::string& certificateAuthorityPath) {
    RawResponse out;
    static constexpr std::string_view kScheme = "https://";
    if (url.rfind(kScheme, 0) != 0) return out;
    const auto slash = url.find('/', kScheme.size());
    const std::string authority = url.substr(kScheme.size(), slash == std::string::npos ? std::string::npos : slash - kScheme.size());
    const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    const auto colon = authority.rfind(':');
    int port = 443;
    if (colon != std::string::npos &&
        std::from_chars(authority.data() + colon + 1, authority.data() + authority.size(), port).ec != std::errc())
        return out;
    httplib::SSLClient client(authority.substr(0, colon), port);
    client.set_ca_cert_path(certificateAuthorityPath.c_str());
    client.enable_server_certificate_verification(true);
    client.set_follow_location(false);
    // Keeps the client from encoding the target again, so escapes already in `url` reach the
    // server unchanged.
    client.set_url_encode(false);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto result = client.Get(target.c_str());
    if (!result) return out;
    out.status = result->status;
    for (const auto& [key, value] : result->headers) out.headers.emplace_back(key, value);
    out.body = result->body;
    return out;
}

// The certificate names itself as issuer and is signed with its own key, so one PEM file serves
// both as the server's certificate and as the authority that a client verifies against.
TlsIdentity makeSelfSignedIdentity(const std::string& folder) {
    TlsIdentity out{folder + "/server-cert.pem", folder + "/server-key.pem"};
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the version that has extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity starts an hour back, which tolerates small clock differences, and ends 24 hours
    // from now; a verifying client refuses the certificate after that.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    // This pointer belongs to the certificate: the entry added through it changes the certificate
    // itself, and it must not be freed separately.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zyr test server"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // A client that connects to an IP address looks for it in the subject alternative name, and
    // CA:TRUE lets the certificate act as an authority.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
            // X509_add_ext stores a copy, so the extension is still ours to free; -1 appends it.
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // Signing comes last because the signature covers the fields and extensions set above; a later
    // change would invalidate it.
    X509_sign(cert, key, EVP_sha256());
    if (FILE* f = std::fopen(out.certificatePath.c_str(), "w")) {
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(out.privateKeyPath.c_str(), "w")) {
        // No cipher and no passphrase are given, so the key is written unencrypted and can be
        // loaded without a prompt.
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// State shared by the server's threads and the test's. `mutex` guards the records, the limits, the
// streamed routes and `stopping`; `port` is set before the listening thread starts.
struct HttpTestServer::Impl {
    explicit Impl(std::unique_ptr<httplib::Server> s, bool tls) : server(*s), owned(std::move(s)), secure(tls) {}
    // Declared before `owned` because members are initialised in this order: the reference must be
    // bound to *s before the pointer is moved away.
    httplib::Server& server;
    std::unique_ptr<httplib::Server> owned;
    bool secure = false;
    std::thread thread;
    int port = 0;

    // Mutable, like the condition variable, so that const methods such as waitForRequests() and
    // stall() can lock and wait.
    mutable std::mutex mutex;
    // Signals both a new record and shutdown, so waiters need a predicate to tell which one they
    // were woken for.
    mutable std::condition_variable changed;
    std::deque<TestRequest> requests;
    // Kept apart from requests.size(), which stops growing once recordLimit trims the queue.
    std::size_t recordedCount = 0;
    std::size_t recordLimit = std::numeric_limits<std::size_t>::max();
    bool stopping = false;
    std::size_t maxBodyBytes = std::numeric_limits<std::size_t>::max();
    std::size_t maxStreamedBodyBytes = std::numeric_limits<std::size_t>::max();
    std::vector<std::pair<std::string, std::regex>> streamedRoutes;  // method, path pattern

    // The library holds one limit for every route: it is the larger one, and
    // each route's own is checked before the body is read.
    void applyBodyLimits() {
        // With 1000 bytes for ordinary routes and 5000000 for streamed ones, the library is given
        // 5000000, and checkBodyLimit() refuses 2000 bytes on an ordinary route. The setters call
        // this with `mutex` held.
        server.set_payload_max_length(std::max(maxBodyBytes, maxStreamedBodyBytes));
    }
    // Unhandled lets routing go on; Handled ends the request here, so a refused request reaches no
    // handler and is not recorded.
    httplib::Server::HandlerResponse checkBodyLimit(const httplib::Request& req, httplib::Response& res) {
        if (!req.has_header("Content-Length")) return httplib::Server::HandlerResponse::Unhandled;
        const std::string text = req.get_header_value("Content-Length");
        unsigned long long length = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        // The whole text must be a number: "12x" stops short of the end, and such a header is left
        // to the library.
        if (ec != std::errc() || end != text.data() + text.size()) return httplib::Server::HandlerResponse::Unhandled;
        std::lock_guard lock(mutex);
        const bool streamed = std::any_of(streamedRoutes.begin(), streamedRoutes.end(), [&](const auto& route) {
            return route.first == req.method && std::regex_match(req.path, route.second);
        });
        if (length <= (streamed ? maxStreamedBodyBytes : maxBodyBytes)) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 413;
        return httplib::Server::HandlerResponse::Handled;
    }

    // Copies the request so that the handler and the record do not depend on the library's object.
    // The handler gets its own copy, which needs no lock.
    TestRequest record(const httplib::Request& req) {
        TestRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        for (const auto& [k, v] : req.params) r.params.emplace(k, v);
        // The library puts form-body fields into `params` as well, so the query alone has to be
        // parsed again from the raw target.
        if (const auto mark = req.target.find('?'); mark != std::string::npos) {
            httplib::Params query;
            httplib::detail::parse_query_text(req.target.substr(mark + 1), query);
            for (const auto& [k, v] : query) r.query.emplace(k, v);
        }
        for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
        r.body = req.body;
        for (const auto& [name, file] : req.files) r.parts.push_back(TestPart{file.name, file.filename, file.content_type, file.content});
        {
            std::lock_guard lock(mutex);
            // Counted even when nothing is kept. With a limit of 2, a third request is appended
            // and the oldest then removed; with 0 none is stored.
            ++recordedCount;
            if (recordLimit > 0) requests.push_back(r);
            while (requests.size() > recordLimit) requests.pop_front();
        }
        changed.notify_all();
        return r;
    }

    // Holds the connection open until the client leaves, the server stops
    // or `seconds` pass, then shuts it down before the library writes.
    void drop(const httplib::Request& req, double seconds) {
        const int fd = connectionSocket(req.local_port, req.remote_port);
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            // Without a descriptor the client's leaving cannot be seen, so only shutdown or the
            // deadline ends the wait.
            if (fd < 0) {
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return stopping; });
                continue;
            }
            pollfd p{fd, POLLRDHUP, 0};
            // Polls in slices of 50 ms so that `stopping` and the deadline are looked at again
            // soon. POLLHUP and POLLERR are reported without being asked for.
            if (::poll(&p, 1, 50) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
        }
        // Shuts down but does not close: the descriptor belongs to the library, which closes it
        // itself. Its later write then fails, and the client sees the connection end without an
        // answer.
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }

    // The order of the tests sets which option wins: dropAfter over stallAfter, and stallAfter
    // over `chunked`.
    void respond(const httplib::Request& req, httplib::Response& res, const TestResponse& out) {
        if (out.dropAfter) {
            drop(req, *out.dropAfter);
            res.status = 500;  // written to a closed connection: never seen
            return;
        }
        res.status = out.status;
        for (const auto& [k, v] : out.headers) res.set_header(k, v);
        if (out.stallAfter) {
            // The provider runs after the handler has returned and `out` is gone, so it shares
            // ownership of a copy.
            auto body = std::make_shared<std::string>(out.body);
            // A stallAfter beyond the body is cut to its length. For a body of 40000 bytes and a
            // stall at 20000, the provider writes 16384, then 3616, and then waits.
            const std::size_t stop = std::min(*out.stallAfter, out.body.size());
            res.set_content_provider(body->size(), out.contentType, [this, body, stop](size_t offset, size_t length, httplib::DataSink& sink) {
                if (offset >= stop) {
                    std::unique_lock lock(mutex);
                    // The wait ends at shutdown or after ten seconds; records also notify
                    // `changed`, but the predicate ignores them.
                    changed.wait_for(lock, std::chrono::seconds(10), [&] { return stopping; });
                    return false;  // drops the connection
                }
                return sink.write(body->data() + offset, std::min({length, stop - offset, kChunkBytes}));
            });
            return;
        }
        if (!out.chunked) {
            res.set_content(out.body, out.contentType.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(out.body);
        res.set_chunked_content_provider(out.contentType, [body](size_t offset, httplib::DataSink& sink) {
            // Chunked sending announces no length, so done() is what marks the end; an empty body
            // comes here on the first call.
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            const size_t n = std::min(kChunkBytes, body->size() - offset);
            return sink.write(body->data() + offset, n);
        });
    }

    httplib::Server::Handler wrap(TestHandler handler) {
        return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            // The server would cut the handler's body to the asked range itself; tests answer ranges on their own.
            const_cast<httplib::Request&>(req).ranges.clear();
            // The request is recorded before the handler runs, so waitForRequests() can return
            // while the answer is still being made.
            respond(req, res, handler(record(req)));
        };
    }

    httplib::Server::HandlerWithContentReader wrapStreamed(const std::string& method, const std::string& path,
                                                           StreamedHandler handler) {
        {
            // The route is noted for checkBodyLimit(), which has to know before the body is read
            // whether the streamed limit applies.
            std::lock_guard lock(mutex);
            streamedRoutes.emplace_back(method, std::regex(path));
        }
        return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                                    const httplib::ContentReader& content) {
            const_cast<httplib::Request&>(req).ranges.clear();
            bool read = false;
            // Captures locals by reference, so the reader is valid only during the handler's call
            // and must not be kept.
            const BodyReader body = [&](const BodyPiece& piece) {
                // The body can be taken from the connection only once; a second call answers false
                // without touching it.
                if (read) return false;
                read = true;
                return content([&](const char* data, size_t length) { return piece(data, length); });
            };
            respond(req, res, handler(record(req), body));
        };
    }
};

namespace {

// Answers in gzip rather than brotli, which cpp-httplib runs at its slowest quality with a 4 MiB
// window: tens of milliseconds and megabytes for each JSON reply. The client decodes either.
void dropBrotli(httplib::Request& req) {
    auto it = req.headers.find("Accept-Encoding");
    if (it == req.headers.end()) return;
    std::string kept;
    std::string_view rest = it->second;
    while (!rest.empty()) {
        // For the last entry find() gives npos, and the minimum turns that into the length of what
        // is left.
        const std::size_t comma = std::min(rest.find(','), rest.size());
        std::string_view token = rest.substr(0, comma);
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
        // Only the name before any parameter is compared; a kept entry goes back with its quality
        // value.
        const std::string_view coding = token.substr(0, std::min(token.find_first_of("; "), token.size()));
        if (coding.empty() || coding == "br") continue;
        if (!kept.empty()) kept += ", ";
        kept += token;
    }
    // Assigned only after the loop, because `rest` and `token` are views into this very string.
    it->second = kept;
}

}  // namespace

HttpTestServer::HttpTestServer() : HttpTestServer(std::make_unique<httplib::Server>(), false) {}

HttpTestServer::HttpTestServer(const TlsIdentity& tls)
    : HttpTestServer(std::make_unique<httplib::SSLServer>(tls.certificatePath.c_str(), tls.privateKeyPath.c_str()), true) {}

HttpTestServer::HttpTestServer(std::unique_ptr<httplib::Server> server, bool tls)
    : impl_(std::make_unique<Impl>(std::move(server), tls)) {
    // One request per connection: a kept-alive idle connection would hold stop() for its 5 s read time-out.
    impl_->server.set_keep_alive_max_count(1);
    impl_->server.set_pre_routing_handler([d = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        dropBrotli(const_cast<httplib::Request&>(req));  // the server's own request, handed on as const
        return d->checkBodyLimit(req, res);
    });
    // Binding happens here and not on the new thread, so the port is known before anyone can ask
    // for it.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    // The loop below waits until the server runs, so a test can connect as soon as the constructor
    // returns; it is skipped when binding gave no port.
    impl_->thread = std::thread([d = impl_.get()] { d->server.listen_after_bind(); });
    while (!impl_->server.is_running() && impl_->port > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Handlers are released before stop() and join(), which would otherwise wait for stalled ones to
// time out. Setting the flag under the lock keeps a waiter from missing the notification between
// its check and its sleep.
HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void HttpTestServer::get(const std::string& path, TestHandler handler) { impl_->server.Get(path, impl_->wrap(std::move(handler))); }
void HttpTestServer::post(const std::string& path, TestHandler handler) { impl_->server.Post(path, impl_->wrap(std::move(handler))); }
void HttpTestServer::put(const std::string& path, TestHandler handler) { impl_->server.Put(path, impl_->wrap(std::move(handler))); }
void HttpTestServer::del(const std::string& path, TestHandler handler) { impl_->server.Delete(path, impl_->wrap(std::move(handler))); }
void HttpTestServer::postStreamed(const std::string& path, StreamedHandler handler) {
    // Method and path are passed a second time because the limit check matches them against the
    // request by itself.
    impl_->server.Post(path, impl_->wrapStreamed("POST", path, std::move(handler)));
}
void HttpTestServer::putStreamed(const std::string& path, StreamedHandler handler) {
    impl_->server.Put(path, impl_->wrapStreamed("PUT", path, std::move(handler)));
}

int HttpTestServer::port() const { return impl_->port; }

std::string HttpTestServer::baseURL() const {
    return std::string(impl_->secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

std::string HttpTestServer::url(const std::string& path) const {
    // rfind with position 0 is a starts-with test: "/api/x" and "api/x" give the same address,
    // with no double slash.
    return baseURL() + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

void HttpTestServer::setMaxBodyBytes(std::size_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->maxBodyBytes = bytes;
    impl_->applyBodyLimits();
}

// The lock also covers applyBodyLimits(), which reads both limits, so two setters running at once
// cannot leave an outdated maximum.
void HttpTestServer::setMaxStreamedBodyBytes(std::size_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->maxStreamedBodyBytes = bytes;
    impl_->applyBodyLimits();
}

// A lower limit trims the stored requests at once, oldest first; raising it later does not bring
// them back.
void HttpTestServer::setRecordedRequestLimit(std::size_t most) {
    std::lock_guard lock(impl_->mutex);
    impl_->recordLimit = most;
    while (impl_->requests.size() > most) impl_->requests.pop_front();
}

// Returns a copy made under the lock, so requests that arrive later do not change the caller's
// vector.
std::vector<TestRequest> HttpTestServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->requests.begin(), impl_->requests.end()};
}

std::size_t HttpTestServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recordedCount;
}

// `count` is a total since the server started, not since this call: after one request, pass 2 to
// wait for the next. Returns true at once if the total is already reached, false on time-out.
bool HttpTestServer::waitForRequests(std::size_t count, double realSeconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(realSeconds),
                                   [&] { return impl_->recordedCount >= count; });
}

// New requests wake this wait too, but the predicate sends it back to sleep until shutdown or the
// time limit.
void HttpTestServer::stall(double realSeconds) const {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, std::chrono::duration<double>(realSeconds), [&] { return impl_->stopping; });
}

}  // namespace net::testing
