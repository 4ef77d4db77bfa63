#include "fnd/Console.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "fnd/Clock.h"

namespace fnd {

namespace {
std::atomic<bool> enabled{true};
std::mutex mutex;
}  // namespace

void consoleWrite(std::string_view line) {
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}

void setConsoleEnabled(bool on) { enabled = on; }
bool consoleEnabled() { return enabled; }

}  // namespace fnd
