#pragma once
// What every played service shares: its own HTTPS (or plain HTTP) server on 127.0.0.1, the
// request log, and the failures a command sets on one of its paths ("fail
// PATH STATUS|drop|delay S|html|off"). A service is one subclass in one file,
// registered in WebFakes.cpp; it adds its routes with route() and answers
// the command lines that begin with its name.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Value.h"
#include "net/testing/HttpTestServer.h"
#include "tools/web-fakes/src/RequestLog.h"

namespace webfakes {

using Words = std::vector<std::string>;

// "web-fakes: " + text.
std::string outputLine(const std::string& text);
// A line as typed, safe to echo: control characters as '?', cut to 80 bytes.
std::string echoed(const std::string& text);

// At most this many requests are held at once by drop and delay; more are
// answered 503 at once (the server's threads stay free for the others).
inline constexpr int kMostHeldRequests = 4;
// A dropped request is held this long (past a client's usual time-out of a
// minute), or until its service stops, then its connection is closed.
inline constexpr double kDropSeconds = 90;
// The longest delay a command may set.
inline constexpr double kMostDelaySeconds = 120;

class HttpService {
public:
    HttpService(std::string name, const net::testing::TlsIdentity& tls, RequestLog& log);
    // Plain HTTP, for a service that speaks it.
    HttpService(std::string name, RequestLog& log);
    virtual ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // The first word of its commands ("community").
    const std::string& name() const { return name_; }
    // The settings keys it stands for and their base addresses.
    virtual std::map<std::string, std::string> settings() const = 0;
    // The words after its name; the lines to print ("web-fakes: " each).
    std::vector<std::string> command(const Words& words);
    // Its usage lines (without "web-fakes: ").
    std::vector<std::string> usage() const;
    // Its part of the "state" line.
    fnd::Value state() const;

    // Any thread, even while stopping.
    const std::string& baseURL() const { return baseURL_; }

protected:
    using Handler = std::function<net::testing::TestResponse(const net::testing::TestRequest&)>;
    // `path` without its leading "/" ("api/sign_in"), exact; a `prefix` route
    // takes every path that begins with it ("avatar/").
    void route(const std::string& method, const std::string& path, Handler handler, bool prefix = false);
    // A route whose handler reads the body itself, in pieces (POST or PUT);
    // bodies over `maxBodyBytes` (by their Content-Length) are refused with 413.
    using StreamedHandler = net::testing::StreamedHandler;
    void routeStreamed(const std::string& method, const std::string& path, StreamedHandler handler, bool prefix,
                       std::size_t maxBodyBytes);
    // Adds `key` to the log entry of the request this thread is answering
    // (inside a handler); the caller keeps secrets out of `value`.
    void note(const std::string& key, fnd::Value value);
    // Ends every held request and stops the server; the subclass's destructor
    // calls it first, before its own state goes.
    void stop();

    virtual std::vector<std::string> serviceCommand(const Words& words) = 0;
    virtual std::vector<std::string> serviceUsage() const = 0;
    virtual fnd::Dictionary serviceState() const = 0;

    // "fail STATUS|drop|delay S|html|off" without a path fails this one (the
    // service's main request; "" is its root page); unset, a path is always needed.
    void setDefaultFailPath(std::string path) { defaultFailPath_ = std::move(path); }

    // Lines of a command that was not understood.
    std::vector<std::string> badCommand(const Words& words, const std::string& why) const;

    // A handler's own delay of `seconds`, counted among the held requests:
    // Done after the wait, Busy at once when kMostHeldRequests are held
    // already, Stopping when the service stops meanwhile.
    enum class Held { Done, Busy, Stopping };
    Held holdRequest(double seconds);

private:
    struct Failure {
        enum class Kind { Status, Drop, Delay, Html } kind = Kind::Status;
        int status = 0;
        double seconds = 0;
        std::string description() const;
    };
    std::vector<std::string> failCommand(const Words& words);
    std::string pattern(const std::string& path, bool prefix);
    net::testing::TestResponse answer(const std::string& path, const Handler& handler,
                                      const net::testing::TestRequest& request);
    // Waits for `seconds` or the stop; false when the stop came.
    bool hold(double seconds);

    const std::string name_;
    RequestLog& log_;
    std::vector<std::pair<std::string, bool>> paths_;  // as routed, and whether a prefix, for "fail"
    std::optional<std::string> defaultFailPath_;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, Failure> failures_;
    int held_ = 0;
    bool stopping_ = false;

    std::unique_ptr<net::testing::HttpTestServer> server_;  // its threads use the above
    const std::string baseURL_;

    HttpService(std::string name, RequestLog& log, std::unique_ptr<net::testing::HttpTestServer> server);
};

}  // namespace webfakes
