/*
 * Sends HTTP requests over the engine and brings each one to a single ending. send() and
 * sendBlocking() differ only in the Delivery they build: one posts to the main queue, the other
 * fills a record that the calling thread waits on. startTask() ties that Delivery to a TaskImpl
 * and a HttpTransfer and queues the transfer on the worker. Completion, cancel, time-out and
 * engine reset then compete for the Delivery, and the first to take it decides the ending. The
 * rest is form and percent coding, content type matching and the certificate file setting.
 */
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


using Progress = std::function<void(std::uint64_t, std::uint64_t)>;

// Where a request's ending goes: the main queue (send) or a waiting thread (sendBlocking).
struct Delivery {
    // Empty once the delivery has been taken; TaskImpl reads that as "already ended".
    std::function<void(Response, std::optional<fnd::Error>)> complete;
    std::function<void()> drop;  // engine reset: no completion
    Progress progress;           // worker thread, upload reports; empty: none wanted
    std::function<void()> silence;  // a cancel: reports not yet run are dropped
};

// Upload reports of send() on the main queue: at most one queued at a time,
// taking the newest count when it runs, so a fast upload cannot flood the queue.
class MainProgress : public std::enable_shared_from_this<MainProgress> {
public:
    explicit MainProgress(Progress callback) : callback_(std::move(callback)) {}

    // Worker thread.
    void post(std::uint64_t sent, std::uint64_t total) {
        {
            std::lock_guard lock(mutex_);
            sent_ = sent;
            total_ = total;
            // The counts are stored before this test, so a report already queued picks them up. If
            // 10, 20 and 30 arrive before the main queue gets round to it, the callback runs once,
            // with 30.
            if (queued_ || stopped_) return;
            queued_ = true;
        }
        // The closure holds a reference, so the object outlives the transfer and the task if they
        // end first.
        dispatch::asyncMain([self = shared_from_this()] { self->deliver(); });
    }

    // Any thread: reports queued but not yet run do nothing.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }

    // Main thread, at the completion or a reset: stops and releases the callback here.
    void end() {
        stop();
        callback_ = nullptr;
    }

private:
    void deliver() {
        std::uint64_t sent = 0, total = 0;
        {
            std::lock_guard lock(mutex_);
            // Cleared before the callback runs, so a count that arrives meanwhile queues a new
            // report and is not lost.
            queued_ = false;
            if (stopped_) return;
            sent = sent_;
            total = total_;
        }
        // Called outside the lock, so the worker can store newer counts while a slow callback
        // runs. end() empties the callback on this same thread, so the two cannot overlap.
        if (callback_) callback_(sent, total);
    }

    Progress callback_;  // main thread only
    std::mutex mutex_;
    std::uint64_t sent_ = 0, total_ = 0;
    bool queued_ = false, stopped_ = false;
};

// Holds the Delivery until one ending claims it. Every ending goes through take(), which leaves an
// empty Delivery behind, so a cancel racing with the worker's completion still gives one result.
// The callbacks of an ending run after the mutex is released.
class TaskImpl final : public Task {
public:
    TaskImpl(Delivery delivery, std::uint64_t transferId) : delivery_(std::move(delivery)), transferId_(transferId) {}

    void cancel() override { cancelWith(netError(kErrorCancelled, "cancelled")); }

    void cancelWith(fnd::Error error) {
        Delivery d = take();
        if (!d.complete) return;
        // Comes before the completion, so a report that was queued earlier does not run once the
        // cancel has gone through.
        if (d.silence) d.silence();
        d.complete(Response{}, std::move(error));
        // The ending is already delivered; this only stops the network work. startTask() posted
        // the transfer before it handed out the task, so the removal runs after the add. The
        // dropped() it causes finds an empty Delivery and does nothing.
        detail::Engine::shared().post([id = transferId_] { detail::Engine::shared().removeTransfer(id); });
    }

    // Worker thread; nothing once the ending was delivered.
    void progress(std::uint64_t sent, std::uint64_t total) {
        // Held during the call, so a cancel cannot take the Delivery halfway through a report. The
        // progress function must therefore not call back into this task, as the mutex is not
        // recursive.
        std::lock_guard lock(mutex_);
        if (delivery_.progress) delivery_.progress(sent, total);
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

// Runs on the worker once queued. It collects the reply, turns libcurl's result into a Response or
// an error and passes that to the task. It owns a reference to the task, while the task knows it
// only by id, so there is no ownership cycle.
class HttpTransfer final : public detail::RequestTransfer {
public:
    using RequestTransfer::RequestTransfer;

    void setTask(std::shared_ptr<TaskImpl> task) { task_ = std::move(task); }

    void finished(CURLcode code) override {
        if (!task_) return;
        reportFinalUpload();  // queued ahead of the completion
        std::optional<fnd::Error> error;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy(), CURLINFO_RESPONSE_CODE, &status);
            response_.status = static_cast<int>(status);
            char* type = nullptr;
            curl_easy_getinfo(easy(), CURLINFO_CONTENT_TYPE, &type);
            // The string belongs to the easy handle and is null when the server sent no content
            // type, so it is tested and then copied.
            if (type) response_.contentType = type;
            error = finishResponse();
        } else {
            error = transportError(code);
            // Part of an oversized body is of no use, so it is not handed out. After other
            // transport errors the bytes received so far stay in the response.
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
        // With redirects off, a 3xx is a result the caller asked to see, so a 302 succeeds. If
        // JSON is expected, the same 302 falls through to the bad status error.
        if (s >= 300 && s <= 399 && !request_.followRedirects && !request_.expectJson) return std::nullopt;
        if (s < 200 || s > 299) return netError(kErrorBadStatus, "HTTP status " + std::to_string(s));
        if (!request_.expectJson) return std::nullopt;
        if (!isJsonContentType(response_.contentType))
            return netError(kErrorBadJson, "not a JSON content type: \"" + response_.contentType + "\"");
        response_.json = fnd::json::parse(response_.body.toString());
        if (!response_.json) return netError(kErrorBadJson, "the JSON reply does not parse");
        return std::nullopt;
    }

    bool onBody(const char* data, std::size_t n) override {
        // Compares with the room left, not with a sum that could overflow; the min keeps the
        // subtraction from going below zero. With a cap of 100 and 90 bytes held, 10 more are
        // accepted and 11 are refused.
        if (n > request_.maxBodyBytes - std::min(request_.maxBodyBytes, response_.body.size())) {
            tooLarge_ = true;
            return false;  // ends the transfer before the buffer grows past the cap
        }
        response_.body.append(data, n);
        return true;
    }

    void onUploadProgress(std::uint64_t sent, std::uint64_t total) override {
        if (task_) task_->progress(sent, total);
    }

    std::shared_ptr<TaskImpl> task_;
};

std::shared_ptr<TaskImpl> startTask(Request request, Delivery delivery) {
    const std::string userAgent = fnd::UserDefaults::standard().stringForKey(kUserAgentDefaultsKey);
    // The callback stays with the delivery (released where it ends), not with the transfer.
    request.uploadProgress = nullptr;
    auto transfer = std::make_unique<HttpTransfer>(std::move(request));
    // Has to be asked before the next line moves the delivery into the task.
    if (delivery.progress) transfer->observeUpload();
    auto task = std::make_shared<TaskImpl>(std::move(delivery), transfer->id());
    transfer->setTask(task);
    // On a failed set-up the transfer never reaches the engine. The ending is delivered before
    // this function returns, and the caller gets a task whose later cancel() does nothing.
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
    // Returns a copy made under the lock. startTask() asks for it per request, so a new path
    // applies to requests started afterwards.
    std::lock_guard lock(gAuthorityMutex);
    return gAuthorityFile;
}

// Works on bytes: letters, digits and - . _ ~ pass, the rest becomes % and two upper-case hex
// digits. "a b/é" in UTF-8 gives "a%20b%2F%C3%A9".
std::string percentEncode(const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // Unsigned, because a negative char from a UTF-8 byte would give a negative index into kHex.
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

// Turns + into a space and %XX into a byte, so "a+b%2Fc" gives "a b/c". A % without two hex digits
// after it is kept as it stands: "100%" and "%zz" come back unchanged.
std::string formDecode(std::string_view s) {
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string formEncode(const Pairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // The first pair always adds at least its '=', so an empty key and value still get a
        // separator after them: ("", "") and ("a", "1 2") give "=&a=1%202".
        if (!out.empty()) out += '&';
        out += percentEncode(key);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

bool isJsonContentType(const std::string& contentType) {
    // Cuts parameters such as "; charset=utf-8" before comparing. Without a ';' find() returns
    // npos and substr() keeps the whole string. Types like "application/problem+json" do not
    // match.
    const std::string type = detail::lowered(detail::trimmed(std::string_view(contentType).substr(0, contentType.find(';'))));
    return type == "application/json" || type == "text/json" || type == "text/javascript";
}

void setCertificateAuthorityFile(std::string pemPath) {
    std::lock_guard lock(gAuthorityMutex);
    gAuthorityFile = std::move(pemPath);
}

std::size_t activeTransferCount() { return detail::Engine::shared().transferCount(); }

std::string Response::header(const std::string& name) const {
    // The first match wins when a header is repeated. An empty result can mean a missing header or
    // one with an empty value.
    for (const auto& [key, value] : headers)
        if (detail::sameName(key, name)) return value;
    return {};
}

std::shared_ptr<Task> send(Request request, Completion completion) {
    Delivery delivery;
    // Shared, because std::function copies its closure; the copies then refer to one Completion.
    auto shared = std::make_shared<Completion>(std::move(completion));
    std::shared_ptr<MainProgress> progress;
    if (request.uploadProgress) {
        progress = std::make_shared<MainProgress>(std::move(request.uploadProgress));
        delivery.progress = [progress](std::uint64_t sent, std::uint64_t total) { progress->post(sent, total); };
        delivery.silence = [progress] { progress->stop(); };
    }
    // Reports queued before the completion run before it; none after.
    delivery.complete = [shared, progress](Response response, std::optional<fnd::Error> error) {
        // Goes through the main queue even when startTask() fails at once or cancel() is called on
        // the main thread, so the caller's completion is queued there and not called directly.
        dispatch::asyncMain([shared, progress, response = std::move(response), error = std::move(error)] {
            if (progress) progress->end();
            (*shared)(response, error);
        });
    };
    // The completion and the progress callback are released on the main thread.
    delivery.drop = [shared, progress]() mutable {
        // Stops reports at once from the worker; the callback itself is left for end() on the main
        // thread.
        if (progress) progress->stop();
        dispatch::asyncMain([shared = std::move(shared), progress = std::move(progress)] {
            if (progress) progress->end();
        });
    };
    return startTask(std::move(request), std::move(delivery));
}

std::pair<Response, std::optional<fnd::Error>> sendBlocking(Request request) {
    assert(!fnd::RunLoop::isMainThread() && "net::sendBlocking on the main thread");
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool silenced = false;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> report;  // the newest not yet run
        Response response;
        std::optional<fnd::Error> error;
    };
    // Shared with the delivery closures: finish() notifies after it has unlocked, and by then the
    // waiting thread may already have seen done and returned.
    auto waiter = std::make_shared<Waiter>();
    // Upload reports run on this thread while it waits (coalesced: only the newest).
    const Progress progress = std::move(request.uploadProgress);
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
    if (progress) {
        delivery.progress = [waiter](std::uint64_t sent, std::uint64_t total) {
            {
                std::lock_guard lock(waiter->mutex);
                // Nothing may be stored after the ending, or the waiting loop would run a report
                // that belongs to a finished or cancelled request.
                if (waiter->done || waiter->silenced) return;
                waiter->report = std::make_pair(sent, total);
            }
            waiter->changed.notify_all();
        };
        delivery.silence = [waiter] {
            std::lock_guard lock(waiter->mutex);
            waiter->silenced = true;
            waiter->report.reset();
        };
    }
    // Read now, since the request is moved away on the next line.
    const double timeout = request.timeout;
    auto task = startTask(std::move(request), std::move(delivery));

    std::unique_lock lock(waiter->mutex);
    // Tested before sleeping and after each wake-up, so an ending that came before the wait began,
    // even inside startTask(), is not missed.
    const auto woken = [&] { return waiter->done || waiter->report.has_value(); };
    // A time-out of 30 gives a deadline 32 seconds from now, which lets the transfer's own limit
    // act first. Zero, negative or very long values wait without a deadline and never reach the
    // duration conversion.
    const bool timed = timeout > 0 && timeout < kLongestWait;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timed ? timeout + kBlockingGraceSeconds : 0.0));
    bool timedOut = false;
    for (;;) {
        // A report sent before the ending runs before this returns.
        if (waiter->report) {
            const auto [sent, total] = *std::exchange(waiter->report, std::nullopt);
            // Unlocked while the caller's callback runs, so the worker can go on storing counts or
            // the ending.
            lock.unlock();
            progress(sent, total);
            lock.lock();
            // Starts over, because a newer report or the ending may have arrived while unlocked;
            // reports are checked before done.
            continue;
        }
        if (waiter->done) break;
        // After the time-out there is no second deadline. Either the cancel below set done, or the
        // worker had taken the delivery first and is about to set it, in which case the real
        // result is returned.
        if (!timed || timedOut) {
            waiter->changed.wait(lock, woken);
        } else if (!waiter->changed.wait_until(lock, deadline, woken)) {
            timedOut = true;
            // cancelWith() runs finish() on this thread, and finish() locks the same mutex, so
            // holding it here would deadlock.
            lock.unlock();
            task->cancelWith(netError(kErrorTimedOut, "The request timed out."));
            lock.lock();
        }
    }
    return {std::move(waiter->response), std::move(waiter->error)};
}

}  // namespace net
