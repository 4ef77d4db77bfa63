#pragma once
// The emulator's trace lines (what the application read, the greetings, the
// sessions): on by default; off with --quiet, which the application asks for
// unless it runs --verbose. Link up and down, answers and errors always show.

#include <atomic>

namespace emulator {

inline std::atomic<bool>& traceLinesFlag() {
    static std::atomic<bool> on{true};
    return on;
}
inline bool traceLines() { return traceLinesFlag().load(std::memory_order_relaxed); }
inline void setTraceLines(bool on) { traceLinesFlag().store(on, std::memory_order_relaxed); }

}  // namespace emulator
