#include "net/Http.h"

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "RequestTransfer.h"
#include "dispatch/Dispatch.h"
#include "fnd/PropertyList.h"
#include "fnd/RunLoop.h"
#include "fnd/UserDefaults.h"

namespace net {

namespace {

using detail::netError;

constexpr double kLongestWait = 1e6;            // seconds; beyond it a blocking send waits for ever
constexpr double kBlockingGraceSeconds = 2.0;   // past the request's own time-out

std::mutex gAuthorityMutex;
std::string gAuthorityFile;  // empty: the system store


// Where a request's ending goes: the main queue (send) or a waiting thread (sendBlocking).
struct Delivery {
    std::function<void(Response, std::optional<fnd::Error>)> complete;
    std::function<void()> drop;  // engine reset: no completion
};

class TaskImpl final : public Task {
public:
    TaskImpl(Delivery delivery, std::uint64_t transferId) : delivery_(std::move(delivery)), transferId_(transferId) {}

    void cancel() override { cancelWith(netError(kErrorCancelled, "cancelled")); }

    void cancelWith(fnd::Error error) {
        if (complete(Response{}, std::move(error)))
            detail::Engine::shared().post([id = transferId_] { detail::Engine::shared().removeTransfer(id); });
    }

    // Delivers the ending unless it already was. True when this call did.
    bool complete(Response response, std::optional<fnd::Error> error) {
        Delivery d = take();
        if (!d.complete) return false;
        d.complete(std::move(response), std::move(error));
        return true;
    }

    void drop() {
        Delivery d = take();
        if (d.drop) d.drop();
    }

private:
    Delivery take() {
        std::lock_guard lock(mutex_);
        return std::exchange(delivery_, Delivery{});
    }

    std::mutex mutex_;
    Delivery delivery_;
    std::uint64_t transferId_;
};

class HttpTransfer final : public detail::RequestTransfer {
public:
    using RequestTransfer::RequestTransfer;

    void setTask(std::shared_ptr<TaskImpl> task) { task_ = std::move(task); }

    void finished(CURLcode code) override {
        if (!task_) return;
        std::optional<fnd::Error> error;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy(), CURLINFO_RESPONSE_CODE, &status);
            response_.status = static_cast<int>(status);
            char* type = nullptr;
            curl_easy_getinfo(easy(), CURLINFO_CONTENT_TYPE, &type);
            if (type) response_.contentType = type;
            error = finishResponse();
        } else {
            error = transportError(code);
            if (error->code == kErrorTooLarge) response_.body.clear();
        }
        task_->complete(std::move(response_), std::move(error));
    }

    void dropped() override {
        if (task_) task_->drop();
    }

private:
    std::optional<fnd::Error> finishResponse() {
        const int s = response_.status;
        if (s < 200 || s > 299) return netError(kErrorBadStatus, "HTTP status " + std::to_string(s));
        if (!request_.expectJson) return std::nullopt;
        if (!isJsonContentType(response_.contentType))
            return netError(kErrorBadJson, "not a JSON content type: \"" + response_.contentType + "\"");
        response_.json = fnd::json::parse(response_.body.toString());
        if (!response_.json) return netError(kErrorBadJson, "the JSON reply does not parse");
        return std::nullopt;
    }

    bool onBody(const char* data, std::size_t n) override {
        if (n > request_.maxBodyBytes - std::min(request_.maxBodyBytes, response_.body.size())) {
            tooLarge_ = true;
            return false;  // ends the transfer before the buffer grows past the cap
        }
        response_.body.append(data, n);
        return true;
    }

    std::shared_ptr<TaskImpl> task_;
};

std::shared_ptr<TaskImpl> startTask(Request request, Delivery delivery) {
    const std::string userAgent = fnd::UserDefaults::standard().stringForKey(kUserAgentDefaultsKey);
    auto transfer = std::make_unique<HttpTransfer>(std::move(request));
    auto task = std::make_shared<TaskImpl>(std::move(delivery), transfer->id());
    transfer->setTask(task);
    if (auto error = transfer->configure(userAgent, detail::certificateAuthorityFile())) {
        Response response = transfer->takeResponse();
        task->complete(std::move(response), std::move(error));
        return task;
    }
    // std::function needs a copyable closure: the engine takes the transfer out of a shared holder.
    auto holder = std::make_shared<std::unique_ptr<detail::Transfer>>(std::move(transfer));
    detail::Engine::shared().post([holder] { detail::Engine::shared().addTransfer(std::move(*holder)); });
    return task;
}

}  // namespace

std::string detail::certificateAuthorityFile() {
    std::lock_guard lock(gAuthorityMutex);
    return gAuthorityFile;
}

std::string percentEncode(const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const unsigned char c : s) {
        if (detail::isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string formEncode(const Pairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out += '&';
        out += percentEncode(key);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

bool isJsonContentType(const std::string& contentType) {
    const std::string type = detail::lowered(detail::trimmed(std::string_view(contentType).substr(0, contentType.find(';'))));
    return type == "application/json" || type == "text/json" || type == "text/javascript";
}

void setCertificateAuthorityFile(std::string pemPath) {
    std::lock_guard lock(gAuthorityMutex);
    gAuthorityFile = std::move(pemPath);
}

std::size_t activeTransferCount() { return detail::Engine::shared().transferCount(); }

std::string Response::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (detail::sameName(key, name)) return value;
    return {};
}

std::shared_ptr<Task> send(Request request, Completion completion) {
    Delivery delivery;
    auto shared = std::make_shared<Completion>(std::move(completion));
    delivery.complete = [shared](Response response, std::optional<fnd::Error> error) {
        dispatch::asyncMain([shared, response = std::move(response), error = std::move(error)] { (*shared)(response, error); });
    };
    // The completion is released on the main thread.
    delivery.drop = [shared]() mutable { dispatch::asyncMain([shared = std::move(shared)] {}); };
    return startTask(std::move(request), std::move(delivery));
}

std::pair<Response, std::optional<fnd::Error>> sendBlocking(Request request) {
    assert(!fnd::RunLoop::isMainThread() && "net::sendBlocking on the main thread");
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        Response response;
        std::optional<fnd::Error> error;
    };
    auto waiter = std::make_shared<Waiter>();
    auto finish = [waiter](Response response, std::optional<fnd::Error> error) {
        {
            std::lock_guard lock(waiter->mutex);
            waiter->done = true;
            waiter->response = std::move(response);
            waiter->error = std::move(error);
        }
        waiter->changed.notify_all();
    };
    Delivery delivery;
    delivery.complete = finish;
    delivery.drop = [finish] { finish(Response{}, netError(kErrorCancelled, "cancelled")); };
    const double timeout = request.timeout;
    auto task = startTask(std::move(request), std::move(delivery));

    std::unique_lock lock(waiter->mutex);
    const auto isDone = [&] { return waiter->done; };
    if (timeout > 0 && timeout < kLongestWait) {
        if (!waiter->changed.wait_for(lock, std::chrono::duration<double>(timeout + kBlockingGraceSeconds), isDone)) {
            lock.unlock();
            task->cancelWith(netError(kErrorTimedOut, "The request timed out."));
            lock.lock();
        }
    }
    waiter->changed.wait(lock, isDone);
    return {std::move(waiter->response), std::move(waiter->error)};
}

}  // namespace net
