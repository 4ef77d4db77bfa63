/*
 * Stores events and received bytes under one mutex and wakes waitFor after each, so a test thread
 * can wait for a condition on them.
 */
#pragma once
// Records a link service's events and bytes, from whatever thread they come.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRBaseService.h"
#include "ZYRMidware/ZYRComm/ZYRServiceDelegate.h"

class ServiceRecorder : public ZYRServiceDelegate {
public:
    void serviceDidReceiveEvent(ZYRBaseService& s, unsigned event) override {
        std::lock_guard lock(m);
        events.push_back(event);
        // The status is taken together with the event, so equal indexes in events and
        // statusAtEvent belong together.
        statusAtEvent.push_back(s.status());
        cv.notify_all();
    }
    void serviceDidReadBuffer(ZYRBaseService&, const std::uint8_t* b, int n, const void*) override {
        std::lock_guard lock(m);
        bytes.append(b, static_cast<std::size_t>(n));
        reads.push_back(n);
        cv.notify_all();
    }
    // pred runs with m held, so it may read the fields directly but must not lock m. The result is
    // false if it still does not hold when time is up.
    bool waitFor(const std::function<bool()>& pred, double seconds = 5) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::duration<double>(seconds), pred);
    }
    // Takes no lock, because waitFor's predicates call it while m is already held.
    std::size_t eventCount(unsigned e) {
        std::size_t n = 0;
        for (unsigned x : events) n += x == e;
        return n;
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<unsigned> events;
    std::vector<ZYRServiceStatus> statusAtEvent;
    std::vector<int> reads;
    fnd::Data bytes;
};
