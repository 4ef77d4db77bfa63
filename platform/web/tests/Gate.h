#pragma once
// Holds the server handlers that wait on it until opened (or 10 s of real
// time pass), so a test decides when a reply goes out.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace web_testing {

class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace web_testing
