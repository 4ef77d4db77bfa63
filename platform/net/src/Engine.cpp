/*
 * Drives libcurl transfers on one worker thread. Other threads hand in closures through post() and
 * postAt(), which store them under a mutex and wake the poll. Each pass of loop() runs the queued
 * closures and the timed ones that are due, lets libcurl make progress, reports finished
 * transfers, then polls sockets and watched descriptors. The transfer map and the watch list have
 * no lock, so only code running on the worker may touch them. Shutdown drops the remaining
 * transfers on the worker and joins it before the multi handle is freed.
 */
#include "Engine.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/Singleton.h"

namespace net::detail {

namespace {

std::atomic<std::uint64_t> gNextTransferId{1};

// libcurl's global set-up has to come before its other calls. Both Transfer and Engine call this,
// because a Transfer can be built before the engine first exists.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TimedWork {
    SteadyTime when;
    std::uint64_t seq;
    std::function<void()> fn;
};

// Min-heap order on (when, seq).
bool laterThan(const TimedWork& a, const TimedWork& b) {
    // The standard heap functions keep the largest element in front, so "later" has to compare as
    // larger for the earliest item to surface. With equal times the sequence number decides: of
    // items 4 and 7, item 4 runs first, which keeps the posting order.
    return a.when != b.when ? a.when > b.when : a.seq > b.seq;
}

}  // namespace

// The comma expression runs the global set-up before curl_easy_init. The handle stays null if that
// call fails, and addTransfer() tests for it.
Transfer::Transfer() : easy_((initCurlOnce(), curl_easy_init())), id_(gNextTransferId++) {}

Transfer::~Transfer() {
    if (easy_) curl_easy_cleanup(easy_);
}

struct Engine::Impl {
    CURLM* multi = nullptr;
    std::thread worker;
    std::thread::id workerId;

    std::mutex mutex;  // guards the queues below and `stopping`
    std::vector<std::function<void()>> queued;
    std::vector<TimedWork> timed;  // heap
    std::uint64_t timedSeq = 0;
    bool stopping = false;

    // Worker thread only.
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    std::vector<std::pair<int, std::function<void()>>> watches;

    // libcurl remembers a wake-up sent while nobody polls and ends the next poll at once, so a
    // closure queued just before the poll is not left waiting.
    void wake() { curl_multi_wakeup(multi); }

    void runQueued() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex);
            // Swapping the queue out lets the closures run without the lock, so they may call
            // post() themselves. What they post runs in the next pass.
            work.swap(queued);
        }
        for (auto& fn : work) fn();
    }

    // Runs due timed work; returns the wait until the next item in ms (or -1).
    long runTimed() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(mutex);
                if (timed.empty()) return -1;
                const auto now = std::chrono::steady_clock::now();
                if (timed.front().when > now) {
                    // Rounded up: with 2.3 ms left the wait is 3 ms, so the poll does not end just
                    // short of the due time and go round again.
                    auto ms = std::chrono::ceil<std::chrono::milliseconds>(timed.front().when - now).count();
                    return static_cast<long>(std::max<std::int64_t>(ms, 1));
                }
                std::pop_heap(timed.begin(), timed.end(), laterThan);
                fn = std::move(timed.back().fn);
                timed.pop_back();
            }
            // Runs unlocked, so it may post more work. The heap is read again afterwards, so an
            // item it adds that is already due runs within this same call.
            fn();
        }
    }

    void collectDone() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
            // Removing the handle below invalidates msg, so the result is copied out first.
            const CURLcode code = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            if (!raw) continue;
            auto it = transfers.find(raw->id());
            if (it == transfers.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            // The map entry goes before finished() runs, so that call sees the transfer as gone.
            // The local pointer keeps the easy handle alive until finished() has read its results.
            transfers.erase(it);
            t->finished(code);
        }
    }

    void loop() {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
            }
            runQueued();
            long wait = runTimed();
            int running = 0;
            curl_multi_perform(multi, &running);
            collectDone();
            long curlWait = -1;
            curl_multi_timeout(multi, &curlWait);
            // Takes the shorter of the two waits, where -1 means none. Timed work in 250 ms and a
            // libcurl wait of 40 ms give 40; two times -1, or anything above a second, becomes
            // 1000.
            if (curlWait >= 0 && (wait < 0 || curlWait < wait)) wait = curlWait;
            if (wait < 0 || wait > 1000) wait = 1000;
            std::vector<curl_waitfd> fds;
            fds.reserve(watches.size());
            for (const auto& w : watches) fds.push_back(curl_waitfd{w.first, CURL_WAIT_POLLIN, 0});
            curl_multi_poll(multi, fds.data(), static_cast<unsigned>(fds.size()), static_cast<int>(wait), nullptr);
            for (const auto& fd : fds) {
                if (!(fd.revents & (CURL_WAIT_POLLIN | CURL_WAIT_POLLPRI))) continue;
                // The callback may unwatch (itself or another): look it up afresh.
                auto it = std::find_if(watches.begin(), watches.end(), [&](const auto& w) { return w.first == fd.fd; });
                if (it == watches.end()) continue;
                // Copied because a callback that unwatches its own descriptor destroys the stored
                // function while it is still running.
                auto callback = it->second;
                callback();
            }
        }
        // Shutting down: drop what is left, on this thread.
        runQueued();
        dropTransfers();
    }

    void dropTransfers() {
        // Moved out first, so a dropped() that reaches the map cannot disturb this iteration. The
        // transfers are destroyed when the local map ends, after their handles have left the multi
        // handle.
        auto all = std::move(transfers);
        transfers.clear();
        for (auto& [id, t] : all) {
            curl_multi_remove_handle(multi, t->easy());
            t->dropped();
        }
    }
};

Engine& Engine::shared() {
    static Engine engine;
    return engine;
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {
    initCurlOnce();
    dispatch::mainQueue();  // outlives the engine: the worker posts completions there
    impl_->multi = curl_multi_init();
    // Started only after the multi handle exists, since the loop uses it at once. The raw pointer
    // stays valid because the destructor joins the thread before impl_ is released.
    impl_->worker = std::thread([d = impl_.get()] {
        pthread_setname_np(pthread_self(), "net.engine");
        d->loop();
    });
    impl_->workerId = impl_->worker.get_id();
    fnd::SingletonRegistry::instance().addResetHook([this] { dropAll(); });
}

Engine::~Engine() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake();
    if (impl_->worker.joinable()) impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
}

void Engine::post(std::function<void()> fn) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queued.push_back(std::move(fn));
    }
    impl_->wake();
}

void Engine::postAt(SteadyTime when, std::function<void()> fn) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->timed.push_back(TimedWork{when, impl_->timedSeq++, std::move(fn)});
        std::push_heap(impl_->timed.begin(), impl_->timed.end(), laterThan);
    }
    impl_->wake();
}

void Engine::addTransfer(std::unique_ptr<Transfer> transfer) {
    CURL* easy = transfer->easy();
    if (!easy) {
        transfer->finished(CURLE_FAILED_INIT);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    // A handle that was not added never yields a done message, so the failure is reported here
    // instead of through collectDone().
    const CURLMcode added = curl_multi_add_handle(impl_->multi, easy);
    if (added != CURLM_OK) {
        transfer->finished(CURLE_FAILED_INIT);
        return;
    }
    impl_->transfers.emplace(transfer->id(), std::move(transfer));
}

void Engine::removeTransfer(std::uint64_t id) {
    auto it = impl_->transfers.find(id);
    if (it == impl_->transfers.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    impl_->transfers.erase(it);
    curl_multi_remove_handle(impl_->multi, t->easy());
    t->dropped();
}

void Engine::watch(int fd, std::function<void()> readable) {
    // Keeps one entry per descriptor: watching it again replaces the callback.
    unwatch(fd);
    impl_->watches.emplace_back(fd, std::move(readable));
}

void Engine::unwatch(int fd) {
    std::erase_if(impl_->watches, [fd](const auto& w) { return w.first == fd; });
}

bool Engine::isWorkerThread() const { return std::this_thread::get_id() == impl_->workerId; }

void Engine::dropAll() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->timed.clear();
    }
    std::promise<void> done;
    // Posted work keeps its order, so transfers queued earlier are added first and then dropped
    // here. Must not be called on the worker, which would wait for itself.
    post([this, &done] {
        impl_->dropTransfers();
        done.set_value();
    });
    done.get_future().wait();
}

std::size_t Engine::transferCount() {
    // Counted on the worker, since the map has no lock; the caller blocks until then, so this too
    // must come from another thread.
    std::promise<std::size_t> count;
    post([this, &count] { count.set_value(impl_->transfers.size()); });
    return count.get_future().get();
}

}  // namespace net::detail
