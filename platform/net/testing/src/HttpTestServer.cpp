#include "net/testing/HttpTestServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace net::testing {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string firstOf(const std::multimap<std::string, std::string>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

constexpr std::size_t kChunkBytes = 16 * 1024;

}  // namespace

std::string TestRequest::param(const std::string& name) const { return firstOf(params, name); }

std::string TestRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    return {};
}

struct HttpTestServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<TestRequest> requests;
    bool stopping = false;

    TestRequest record(const httplib::Request& req) {
        TestRequest r;
        r.method = req.method;
        r.path = req.path;
        for (const auto& [k, v] : req.params) r.params.emplace(k, v);
        for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
        r.body = req.body;
        {
            std::lock_guard lock(mutex);
            requests.push_back(r);
        }
        changed.notify_all();
        return r;
    }

    httplib::Server::Handler wrap(TestHandler handler) {
        return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            const TestResponse out = handler(record(req));
            res.status = out.status;
            for (const auto& [k, v] : out.headers) res.set_header(k, v);
            if (!out.chunked) {
                res.set_content(out.body, out.contentType.c_str());
                return;
            }
            auto body = std::make_shared<std::string>(out.body);
            res.set_chunked_content_provider(out.contentType, [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                const size_t n = std::min(kChunkBytes, body->size() - offset);
                return sink.write(body->data() + offset, n);
            });
        };
    }
};

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>()) {
    // One request per connection: a kept-alive idle connection would hold stop() for its 5 s read time-out.
    impl_->server.set_keep_alive_max_count(1);
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([d = impl_.get()] { d->server.listen_after_bind(); });
    while (!impl_->server.is_running() && impl_->port > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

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

int HttpTestServer::port() const { return impl_->port; }

std::string HttpTestServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

std::string HttpTestServer::url(const std::string& path) const {
    return baseURL() + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

std::vector<TestRequest> HttpTestServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t HttpTestServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

bool HttpTestServer::waitForRequests(std::size_t count, double realSeconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(realSeconds),
                                   [&] { return impl_->requests.size() >= count; });
}

void HttpTestServer::stall(double realSeconds) const {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, std::chrono::duration<double>(realSeconds), [&] { return impl_->stopping; });
}

}  // namespace net::testing
