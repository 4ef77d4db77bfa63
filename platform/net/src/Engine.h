#pragma once
// The network engine: one worker thread running a libcurl multi handle,
// with extra descriptors (the reachability netlink socket) and timed work.
// Private to platform/net.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace net::detail {

using SteadyTime = std::chrono::steady_clock::time_point;

// One easy handle owned by the engine while it runs.
class Transfer {
public:
    Transfer();
    virtual ~Transfer();  // cleans the easy handle up
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }
    std::uint64_t id() const { return id_; }
    // On the worker thread, once, when the transfer ended (also when it could not start).
    virtual void finished(CURLcode code) = 0;
    // On the worker thread when the engine drops it unfinished (cancel, reset): no completion.
    virtual void dropped() {}

private:
    CURL* easy_;
    std::uint64_t id_;
};

class Engine {
public:
    static Engine& shared();

    // Runs `fn` on the worker thread, in order. Any thread.
    void post(std::function<void()> fn);
    // Runs `fn` on the worker thread at or after `when`. Any thread.
    void postAt(SteadyTime when, std::function<void()> fn);

    // Worker thread only.
    void addTransfer(std::unique_ptr<Transfer> transfer);
    void removeTransfer(std::uint64_t id);  // drops it unfinished; no-op when gone
    void watch(int fd, std::function<void()> readable);
    void unwatch(int fd);
    bool isWorkerThread() const;

    // Drops every transfer and timed work item, waiting for the worker (test reset).
    void dropAll();
    std::size_t transferCount();

    ~Engine();

private:
    Engine();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace net::detail
