#pragma once
// The benchmarks that wait on the application's main loop: wall seconds and
// a pump until a condition holds, on the real clock.

#include <chrono>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"

namespace bench {

inline double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the main loop until `done`; false when `seconds` passed first.
template <typename F>
bool pumpUntil(F done, double seconds) {
    const double deadline = nowSeconds() + seconds;
    while (!done()) {
        if (nowSeconds() > deadline) return false;
        fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 5000);
    }
    return true;
}

}  // namespace bench
