/*
 * Paces a loop on fnd::Clock: sleep waits under the mutex until its deadline or a cleared flag,
 * and wake cuts that wait short.
 */
#include "aircraft/gimbal/GimbalLoopPacer.h"

#include "fnd/Clock.h"

bool GimbalLoopPacer::sleep(double seconds, const std::atomic<bool>& running) {
    fnd::Clock& clock = fnd::Clock::current();
    std::unique_lock lock(mutex_);
    if (!running.load()) return false;
    // Fixed once, so an early wakeup does not lengthen the sleep.
    const fnd::Micros deadline = clock.now() + fnd::secondsToMicros(seconds);
    sleeps_.fetch_add(1);
    while (running.load() && clock.now() < deadline) clock.waitUntil(lock, cv_, deadline);
    return running.load();
}

void GimbalLoopPacer::wake() {
    { std::lock_guard lock(mutex_); }  // a sleeper between its check and its wait sees the flag
    cv_.notify_all();
}
