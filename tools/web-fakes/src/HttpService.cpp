/*
 * Runs one fake HTTP service and lets commands make chosen paths fail. route and routeStreamed
 * wrap a handler so that a request goes through answer, which logs it, looks up a failure for its
 * path and then calls the handler or replies in its place. failCommand fills the table answer
 * reads, and accepts just the paths that pattern recorded during routing. mutex_ guards that
 * table, the count of held requests and the stopping flag; stop sets the flag to wake delayed
 * requests before the server is destroyed.
 */
#include "tools/web-fakes/src/HttpService.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "fnd/PropertyList.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

namespace {

// The log entry of the request the handler on this thread answers (0: none).
thread_local std::uint64_t answeredEntry = 0;

}  // namespace

std::string outputLine(const std::string& text) { return "web-fakes: " + text; }

// Keeps a command shown back to the user on one line of bounded length; the dots are added when
// something was cut off.
std::string echoed(const std::string& text) {
    std::string out = text.substr(0, 80);
    // Control characters, line breaks included, become question marks. The cast in the test
    // matters where char is signed: bytes of UTF-8 would be negative there and count as control
    // characters.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text.size() > 80 ? out + "..." : out;
}

// Writes a failure in the words failCommand accepts, so the state shows what to type to set it
// again. to_chars gives the shortest text that reads back as the same number: 2.5 gives "delay
// 2.5".
std::string HttpService::Failure::description() const {
    switch (kind) {
    case Kind::Status: return std::to_string(status);
    case Kind::Drop: return "drop";
    case Kind::Delay: {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
        return "delay " + std::string(text, end);
    }
    case Kind::Html: return "html";
    }
    return {};
}

HttpService::HttpService(std::string name, const net::testing::TlsIdentity& tls, RequestLog& log)
    : HttpService(std::move(name), log, std::make_unique<net::testing::HttpTestServer>(tls)) {}

HttpService::HttpService(std::string name, RequestLog& log)
    : HttpService(std::move(name), log, std::make_unique<net::testing::HttpTestServer>()) {}

// The other two constructors end here and differ in the server they make. baseURL_ reads the
// member server_, so server_ has to be declared before it in the class.
HttpService::HttpService(std::string name, RequestLog& log, std::unique_ptr<net::testing::HttpTestServer> server)
    : name_(std::move(name)), log_(log), server_(std::move(server)), baseURL_(server_->baseURL()) {
    // The fakes run for as long as the application: their own log is the record.
    server_->setRecordedRequestLimit(0);
    // An avatar is the largest body a client sends.
    server_->setMaxBodyBytes(8u << 20);
}

HttpService::~HttpService() { stop(); }

// May be called more than once, as the destructor calls it again. Routes cannot be added
// afterwards, since server_ is null.
void HttpService::stop() {
    {
        std::lock_guard lock(mutex_);
        // Changed under the lock so that a thread between testing the flag and going to sleep in
        // hold cannot miss the notification. The lock is given up before the server goes, because
        // the woken threads need it to return.
        stopping_ = true;
    }
    released_.notify_all();
    server_.reset();
}

// Turns a path into the router's expression and remembers it for failCommand, once even if several
// methods share it. "a.json" becomes "/a\.json"; the prefix "pictures/" becomes "/pictures/.+",
// which needs at least one more character.
std::string HttpService::pattern(const std::string& path, bool prefix) {
    if (std::find(paths_.begin(), paths_.end(), std::make_pair(path, prefix)) == paths_.end()) paths_.emplace_back(path, prefix);
    // The router takes regular expressions: the path's own dots stay literal.
    std::string out = "/";
    for (char c : path) {
        if (std::string_view(".+*?()[]{}|^$\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    if (prefix) out += ".+";
    return out;
}

void HttpService::route(const std::string& method, const std::string& path, Handler handler, bool prefix) {
    const std::string routed = pattern(path, prefix);
    auto answered = [this, handler = std::move(handler)](const TestRequest& request) {
        // Failures are stored under paths without the leading slash, as they are given to route
        // and typed in commands.
        const std::string relative = request.path.substr(request.path.empty() ? 0 : 1);
        return answer(relative, handler, request);
    };
    if (method == "GET") server_->get(routed, answered);
    else if (method == "POST") server_->post(routed, answered);
    else if (method == "PUT") server_->put(routed, answered);
    else if (method == "DELETE") server_->del(routed, answered);
}

void HttpService::routeStreamed(const std::string& method, const std::string& path, StreamedHandler handler,
                                bool prefix, std::size_t maxBodyBytes) {
    const std::string routed = pattern(path, prefix);
    // Set on the server, not on this one route.
    server_->setMaxStreamedBodyBytes(maxBodyBytes);
    auto answered = [this, handler = std::move(handler)](const TestRequest& request,
                                                         const net::testing::BodyReader& body) {
        const std::string relative = request.path.substr(request.path.empty() ? 0 : 1);
        // Wraps the streamed handler as a plain one so that answer can treat both alike. Capturing
        // by reference works because answer calls it before this function returns.
        return answer(relative, [&](const TestRequest& r) { return handler(r, body); }, request);
    };
    if (method == "POST") server_->postStreamed(routed, answered);
    else if (method == "PUT") server_->putStreamed(routed, answered);
}

// Finds the log entry through the thread, so it works while a handler runs on that same thread.
// Elsewhere the entry is 0 and the note is dropped.
void HttpService::note(const std::string& key, fnd::Value value) {
    if (answeredEntry != 0) log_.annotate(answeredEntry, key, std::move(value));
}

// True when the full time has passed, false when stop cut it short or had already been called. The
// mutex is free during the wait.
bool HttpService::hold(double seconds) {
    std::unique_lock lock(mutex_);
    return !released_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

// Counts against the same limit as the delays in answer, so the two together cannot occupy more
// than kMostHeldRequests threads.
HttpService::Held HttpService::holdRequest(double seconds) {
    {
        std::lock_guard lock(mutex_);
        if (held_ >= kMostHeldRequests) return Held::Busy;
        ++held_;
    }
    const bool waited = hold(seconds);
    std::lock_guard lock(mutex_);
    --held_;
    return waited ? Held::Done : Held::Stopping;
}

TestResponse HttpService::answer(const std::string& path, const Handler& handler, const TestRequest& request) {
    // Marks this thread as answering the new log entry and clears the mark on each way out,
    // including an exception, so a later request on the same thread cannot write to an old entry.
    // The entry is added before any failure applies, so failed requests are logged too.
    struct Answering {
        explicit Answering(std::uint64_t entry) { answeredEntry = entry; }
        ~Answering() { answeredEntry = 0; }
    } answering(log_.add(name_, request));
    // A copy, so the handler runs without the lock and a command can change the table meanwhile.
    std::optional<Failure> failure;
    {
        std::lock_guard lock(mutex_);
        if (auto it = failures_.find(path); it != failures_.end()) failure = it->second;
        // The place is taken under the same lock as the lookup; testing first and counting later
        // could let too many requests through.
        if (failure && failure->kind == Failure::Kind::Delay) {
            if (held_ >= kMostHeldRequests)
                return TestResponse::text("web-fakes: too many delayed requests at once\n", 503);
            ++held_;
        }
    }
    if (!failure) return handler(request);
    switch (failure->kind) {
    // The handler is not called, so a request failed this way changes nothing in the service. The
    // same holds for a drop.
    case Failure::Kind::Status: {
        const fnd::Dictionary body{{"status", failure->status}, {"status_msg", "failed by web-fakes"}};
        return TestResponse::json(fnd::json::serialize(body), failure->status);
    }
    case Failure::Kind::Drop: {
        TestResponse out;
        out.dropAfter = kDropSeconds;
        return out;
    }
    case Failure::Kind::Delay: {
        const bool waited = hold(failure->seconds);
        {
            std::lock_guard lock(mutex_);
            // Given back before the handler runs, so the limit covers waiting and not the work
            // after it. The handler sees the state as it is after the delay.
            --held_;
        }
        if (!waited) return TestResponse::text("web-fakes: stopping\n", 503);
        return handler(request);
    }
    // The handler does its work and its body is kept; the content type alone becomes wrong.
    case Failure::Kind::Html: {
        TestResponse out = handler(request);
        out.contentType = "text/html";
        return out;
    }
    }
    return handler(request);
}

std::vector<std::string> HttpService::command(const Words& words) {
    if (!words.empty() && words[0] == "fail") return failCommand(words);
    return serviceCommand(words);
}

std::vector<std::string> HttpService::failCommand(const Words& given) {
    static const char* kUsage = "PATH STATUS|drop|delay S|html|off";
    Words words = given;
    // "fail delay 5" has as many words as "fail PATH drop", so the second word decides whether the
    // path was left out.
    const bool delayWithoutPath = words.size() == 3 && words[1] == "delay";
    // Puts the default path in its place, after which both forms are read alike: "fail 503"
    // becomes "fail PATH 503".
    if (defaultFailPath_ && (words.size() == 2 || delayWithoutPath))
        words.insert(words.begin() + 1, *defaultFailPath_);
    if (words.size() < 3) return badCommand(words, std::string("fail ") + kUsage);
    const std::string& path = words[1];
    // Under a prefix the path must be longer than the prefix, as the route demands. The failure
    // then applies to that one full path, not to the others under the prefix.
    const bool known = std::any_of(paths_.begin(), paths_.end(), [&](const auto& p) {
        return p.second ? path.size() > p.first.size() && path.rfind(p.first, 0) == 0 : path == p.first;
    });
    if (!known) {
        std::string list;
        for (const auto& [p, prefix] : paths_) list += (list.empty() ? "" : " ") + p + (prefix ? "..." : "");
        return badCommand(words, "no path " + echoed(path) + "; the paths: " + list);
    }
    const std::string& mode = words[2];
    Failure failure;
    // Succeeds as well when no failure was set.
    if (mode == "off" && words.size() == 3) {
        std::lock_guard lock(mutex_);
        failures_.erase(path);
        return {outputLine("ok " + name_ + " fail " + path + " off")};
    } else if (mode == "drop" && words.size() == 3) {
        failure.kind = Failure::Kind::Drop;
    } else if (mode == "html" && words.size() == 3) {
        failure.kind = Failure::Kind::Html;
    } else if (mode == "delay" && words.size() == 4) {
        double seconds = -1;
        const std::string& s = words[3];
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
        // The whole word has to be a number: "5s" is refused for its rest, and "nan" and "inf" by
        // isfinite.
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(seconds) || seconds < 0 ||
            seconds > kMostDelaySeconds)
            return badCommand(words, "delay S: S seconds from 0 to 120");
        failure.kind = Failure::Kind::Delay;
        failure.seconds = seconds;
    } else if (words.size() == 3) {
        int status = 0;
        const auto [end, ec] = std::from_chars(mode.data(), mode.data() + mode.size(), status);
        // Success codes are accepted too: 200 still replaces the handler's reply with the failure
        // body.
        if (ec != std::errc() || end != mode.data() + mode.size() || status < 200 || status > 599)
            return badCommand(words, std::string("fail ") + kUsage + " (STATUS an HTTP status from 200 to 599)");
        failure.kind = Failure::Kind::Status;
        failure.status = status;
    } else {
        return badCommand(words, std::string("fail ") + kUsage);
    }
    std::lock_guard lock(mutex_);
    // A path has one failure at a time, and a new one replaces the old.
    failures_[path] = failure;
    return {outputLine("ok " + name_ + " fail " + path + " " + failure.description())};
}

std::vector<std::string> HttpService::usage() const {
    std::vector<std::string> out{name_ + " fail PATH STATUS|drop|delay S|html|off"};
    // Having no default path is different from having an empty one, which stands for the root
    // page.
    if (defaultFailPath_)
        out.push_back(name_ + " fail STATUS|drop|delay S|html|off (the same for " +
                      (defaultFailPath_->empty() ? std::string("the root page") : *defaultFailPath_) + ")");
    for (const auto& line : serviceUsage()) out.push_back(name_ + " " + line);
    return out;
}

// Shows the words as they were understood, so a default path put in by failCommand appears in the
// line. The usage of the whole service follows.
std::vector<std::string> HttpService::badCommand(const Words& words, const std::string& why) const {
    std::string line = name_;
    for (const auto& w : words) line += " " + w;
    std::vector<std::string> out{outputLine("bad command \"" + echoed(line) + "\": " + why)};
    for (const auto& u : usage()) out.push_back(outputLine("  " + u));
    return out;
}

fnd::Value HttpService::state() const {
    // Called before mutex_ is taken, so a service may use that mutex in its own part. The two keys
    // below are set last and replace any of the same name.
    fnd::Dictionary out = serviceState();
    fnd::Dictionary failures;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [path, failure] : failures_) failures.set(path, failure.description());
    }
    out.set("failures", std::move(failures));
    out.set("base", baseURL());
    return out;
}

}  // namespace webfakes
