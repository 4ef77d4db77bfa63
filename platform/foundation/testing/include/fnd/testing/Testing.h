#pragma once
// Test support shared by every test of the tree. Each test process gets a
// fresh application container in a temporary folder; AppTest also installs
// a ManualClock and resets every singleton after the test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fnd/Clock.h"
#include "fnd/Sanitizers.h"

namespace fnd::testing {

// A temporary folder removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Turns the console on and sends it (standard error) to a file for the
// scope's life, so a test can read the lines the code under test wrote.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string text() const;
    // How many lines hold `part`.
    int linesWith(const std::string& part) const;

private:
    TempDir dir_;
    std::string path_;
    int savedStderr_ = -1;
    bool wasEnabled_ = false;
};

// True in the sanitizer builds: time limits and memory figures allow for it.
inline constexpr bool kAddressSanitizer = fnd::kAddressSanitizer;
inline constexpr bool kThreadSanitizer = fnd::kThreadSanitizer;

// The one rule for a test's bounds on CPU time, memory, threads and hang
// guards: the sanitizer builds make every instruction several times dearer
// and add shadow memory, so there each bound is this many times wider.
inline constexpr int kSanitizerFactor = fnd::kSanitized ? 4 : 1;
template <class T>
constexpr T scaledBound(T bound) {
    return static_cast<T>(bound * kSanitizerFactor);
}
// The CPU time of the whole process so far (all threads): what a bound on
// work is judged by, unlike wall time it does not grow with a busy machine.
double processCpuSeconds();

// Runs the main run loop until idle (queued main work and due timers).
void pumpMain();
// Pumps the main run loop (with short real sleeps) until `done` or until
// `realSeconds` of real time pass. For tests with real threads and sockets.
bool pumpMainUntil(const std::function<bool()>& done, double realSeconds = 5.0);
// The same without running the main loop: for what other threads do while
// the main thread is kept away.
bool waitUntil(const std::function<bool()>& done, double realSeconds = 5.0);

// What the console writes while `body` runs (with the console on).
std::string consoleOutputOf(const std::function<void()>& body);
// The process's resident size in bytes (VmRSS of /proc/self/status).
long residentBytes();
// False under AddressSanitizer, whose quarantine keeps freed memory resident.
bool residentSizeIsMeasurable();

// Resets singletons, the notification centre and the main run loop.
void resetApplication();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ManualClock& clock() { return clockGuard_->clock(); }
    // Advances the manual clock, firing main-loop timers in order.
    void advance(double seconds) { clock().advanceSeconds(seconds); }
    const std::string& home() const { return home_->path(); }

private:
    std::unique_ptr<TempDir> home_;
    std::unique_ptr<ScopedManualClock> clockGuard_;
};

// Same, on the steady clock (for tests with real sockets or threads).
class RealTimeAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& home() const { return home_->path(); }

private:
    std::unique_ptr<TempDir> home_;
};

}  // namespace fnd::testing
