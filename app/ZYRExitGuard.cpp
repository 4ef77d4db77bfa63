/*
 * Runs a detached thread that waits for a quit to be asked for, then gives the process a grace
 * period and ends it by force unless disarm() comes first. The callers share nothing but atomics
 * with that thread, so arm() just sets flags. A quit is guarded once both start() and arm() have
 * been called, in either order.
 */
#include "app/ZYRExitGuard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "fnd/Sanitizers.h"

namespace ZYRExitGuard {
namespace {
std::atomic<bool> armedFlag{false};
std::atomic<bool> disarmed{false};
std::atomic<int> code{0};
std::atomic<const char*> phase{"the run loop"};
std::atomic<pid_t> emulatorPid{-1};
std::atomic<pid_t> webFakesPid{-1};
std::atomic<bool> started{false};
// A lock taken inside a signal handler could deadlock, so the build fails where these atomics are
// not lock-free.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free);
}  // namespace

void start(double graceSeconds) {
    if (started.exchange(true)) return;
    if (graceSeconds <= 0) graceSeconds = kGraceSeconds * (fnd::kSanitized ? kSanitizerGraceFactor : 1);
    const auto grace = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(graceSeconds));
    std::thread([grace] {
        // Polled: arm() must stay async-signal-safe, so it cannot notify.
        constexpr auto kPoll = std::chrono::milliseconds(20);
        while (!armedFlag.load()) {
            if (disarmed.load()) return;
            std::this_thread::sleep_for(kPoll);
        }
        const auto until = std::chrono::steady_clock::now() + grace;
        while (std::chrono::steady_clock::now() < until) {
            if (disarmed.load()) return;
            std::this_thread::sleep_for(kPoll);
        }
        if (disarmed.load()) return;
        std::fprintf(stderr, "zyrpilot: the quit did not end the application within %.1f s (it was in %s); ending now\n",
                     std::chrono::duration<double>(grace).count(), phase.load());
        std::fflush(stderr);
        // Pids of 0 and below are left out: kill() would take them as whole groups of processes.
        for (const pid_t pid : {emulatorPid.load(), webFakesPid.load()})
            if (pid > 0) ::kill(pid, SIGTERM);
        ::_exit(code.load());
    }).detach();
}

void arm(int exitCode) noexcept {
    if (armedFlag.load()) return;
    // The code is stored before the flag, as the thread may go on as soon as it sees the flag set.
    code.store(exitCode);
    armedFlag.store(true);
}

bool armed() noexcept { return armedFlag.load(); }
void setPhase(const char* p) noexcept { phase.store(p); }
void setEmulatorPid(pid_t pid) noexcept { emulatorPid.store(pid); }
void setWebFakesPid(pid_t pid) noexcept { webFakesPid.store(pid); }
void disarm() noexcept { disarmed.store(true); }

}  // namespace ZYRExitGuard
