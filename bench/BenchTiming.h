#pragma once
// What the benchmarks share to time a body, take a median and print a
// figure against its plain baseline.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double millisecondsOf(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "<what> <measured> <unit>, plain <plain> <unit>, ratio r (goal <= g: met)".
inline void ratioLine(const char* what, double measured, const char* unit, double plain, double goal) {
    const double ratio = measured / plain;
    std::printf("%-52s %9.3f %s, plain %9.3f %s, ratio %.2f (goal <= %.2fx: %s)\n", what, measured, unit, plain, unit,
                ratio, goal, ratio <= goal ? "met" : "NOT met");
}

}  // namespace bench
