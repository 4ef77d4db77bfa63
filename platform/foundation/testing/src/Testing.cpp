/*
 * Gives tests a private home folder, captured console output, bounded waiting and a reset of the
 * process-wide state. The fixtures create a TempDir and make it the container's home in SetUp;
 * TearDown calls resetApplication before the folder goes. ConsoleCapture redirects the process's
 * standard error, so it affects all threads while it lives. Both waiting functions share pollUntil
 * and differ only in whether the main run loop is pumped.
 */
#include "fnd/testing/Testing.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"

namespace fnd::testing {

TempDir::TempDir() {
    // mkdtemp overwrites the X characters in place, so it needs a writable string. On failure
    // path_ stays empty, and the destructor then removes nothing.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zyrtest-XXXXXX").string();
    if (char* p = mkdtemp(tmpl.data())) path_ = p;
}

TempDir::~TempDir() {
    if (path_.empty() || std::getenv("ZYR_KEEP_TEST_HOME")) return;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// The console writes from a thread of its own: each step flushes it first, so
// earlier lines stay out of the capture and the test's own lines are in it.
ConsoleCapture::ConsoleCapture() : path_(dir_.path() + "/console.txt"), wasEnabled_(consoleEnabled()) {
    consoleFlush();
    std::fflush(stderr);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // savedStderr_ stays -1, which tells the destructor that there is no redirection to undo.
    if (fd < 0) return;
    savedStderr_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    setConsoleEnabled(true);
}

ConsoleCapture::~ConsoleCapture() {
    // Pending lines must be written while standard error still leads to the file; after the dup2
    // below they would reach the real one.
    consoleFlush();
    setConsoleEnabled(wasEnabled_);
    if (savedStderr_ < 0) return;
    std::fflush(stderr);
    ::dup2(savedStderr_, STDERR_FILENO);
    ::close(savedStderr_);
}

std::string ConsoleCapture::text() const {
    consoleFlush();
    std::ifstream in(path_);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Counts lines, not occurrences: a line holding part twice adds one.
int ConsoleCapture::linesWith(const std::string& part) const {
    std::istringstream lines(text());
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos) ++count;
    return count;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void pumpMain() { RunLoop::main().runUntilIdle(); }

namespace {
// done is tested before the deadline, so it runs at least once even with realSeconds at 0, and
// once more after the last sleep.
bool pollUntil(const std::function<bool()>& done, double realSeconds, bool pump) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    for (;;) {
        if (pump) RunLoop::main().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
}  // namespace

bool pumpMainUntil(const std::function<bool()>& done, double realSeconds) { return pollUntil(done, realSeconds, true); }

bool waitUntil(const std::function<bool()>& done, double realSeconds) { return pollUntil(done, realSeconds, false); }

std::string consoleOutputOf(const std::function<void()>& body) {
    ConsoleCapture capture;
    body();
    return capture.text();
}

long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel gives the figure in kB: "VmRSS: 1234 kB" becomes 1234 * 1024 = 1263616. Without
    // such a line the result is -1.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return -1;
}

bool residentSizeIsMeasurable() { return !kAddressSanitizer; }

void resetApplication() {
    // Queued work runs first, while the singletons and observers it may use are still in place;
    // the loop itself is reset last.
    RunLoop::main().runUntilIdle();
    SingletonRegistry::instance().resetAll();
    NotificationCenter::defaultCenter().removeAll();
    RunLoop::main().reset();
}

void AppTest::SetUp() {
    home_ = std::make_unique<TempDir>();
    container::setHome(home_->path());
    clockGuard_ = std::make_unique<ScopedManualClock>();
}

void AppTest::TearDown() {
    // The reset can still run queued work, so it comes while the manual clock and the home folder
    // exist. They are then released in the reverse order of SetUp.
    resetApplication();
    clockGuard_.reset();
    home_.reset();
}

void RealTimeAppTest::SetUp() {
    home_ = std::make_unique<TempDir>();
    container::setHome(home_->path());
}

void RealTimeAppTest::TearDown() {
    // As in AppTest, leftover work runs before its folder is removed.
    resetApplication();
    home_.reset();
}

}  // namespace fnd::testing
