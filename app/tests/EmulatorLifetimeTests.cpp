// The emulator never outlives what started it: neither the application
// killed with SIGKILL nor a parent that ends while another process holds
// the emulator's standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/EmulatorProcess.h"
#include "fnd/testing/Testing.h"

extern char** environ;

namespace {

constexpr const char* kAccessoryFolder = "ZYRRemoteController.accessory";

// Orphans of our children become ours, so their end is seen (and reaped)
// here rather than by init.
class EmulatorLifetimeTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override {
        // Order matters here: a parent is listed before its emulator. Reaping the parent first
        // hands the emulator to this process, and only then can waitpid return 0 for it. A pid
        // that a test already reaped gives -1, so no signal goes to a number that may have been
        // reused.
        for (pid_t pid : spawned)
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        RealTimeAppTest::TearDown();
    }
    // True when pid (our child or orphan) has ended within the time.
    static bool reapedWithin(pid_t pid, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            // While the emulator still belongs to its living parent waitpid gives -1, which counts
            // as "not yet", so polling goes on.
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static bool existsWithin(const std::string& path, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The path is looked at before the clock, so one that already exists succeeds even with no
        // time left.
        while (!std::filesystem::exists(path)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Pids for TearDown to clean up, needed because a failed ASSERT leaves the test body early.
    std::vector<pid_t> spawned;
};

// A parent that spawns the emulator with the input we hold, tells us its
// pid and waits to be killed.
TEST_F(EmulatorLifetimeTest, EndsWithItsParentWhileItsInputIsHeld) {
    const std::string path = EmulatorProcess::pathBesideExecutable();
    if (path.empty()) GTEST_SKIP() << "zyr-emulator is not built beside the tests";
    const std::string accessories = home() + "/accessories";
    // The test holds input[1] open until after its checks, so the emulator's end cannot be put
    // down to an end of input.
    int input[2], report[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(report), 0);
    const std::string home = this->home();
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // Taken after the fork, so this is the pid of the parent about to be killed, not of the
        // test process.
        const std::string parentPid = std::to_string(::getpid());
        const char* argv[] = {path.c_str(), "--home", home.c_str(), "--no-usb", "--accessory-dir", accessories.c_str(),
                              "--parent-pid", parentPid.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the order added: stdout must already be /dev/null when it is copied
        // to stderr.
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t emulator = -1;
        // _exit skips the exit handlers and stdio buffers copied from the test process by fork.
        if (posix_spawn(&emulator, path.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) _exit(1);
        [[maybe_unused]] auto n = ::write(report[1], &emulator, sizeof emulator);
        // pause returns after a handled signal, so the loop keeps the parent alive until it is
        // killed.
        for (;;) ::pause();
    }
    spawned.push_back(parent);
    ::close(input[0]);
    ::close(report[1]);
    pid_t emulator = -1;
    // Our copy of the write end is closed by now, so if the spawn failed and the parent exited,
    // read returns 0 and the assertion fails instead of blocking for ever.
    ASSERT_EQ(::read(report[0], &emulator, sizeof emulator), static_cast<ssize_t>(sizeof emulator));
    ::close(report[0]);
    spawned.push_back(emulator);
    // Waiting for the folder also gives the last check its meaning: without it, the folder's
    // absence could just mean that it was never published.
    ASSERT_TRUE(existsWithin(accessories + "/" + kAccessoryFolder, 10)) << "the emulator did not come up";

    ::kill(parent, SIGKILL);
    ASSERT_TRUE(reapedWithin(parent, 5));
    EXPECT_TRUE(reapedWithin(emulator, 5)) << "the emulator outlived its parent";
    // It quit cleanly: the accessory it published is withdrawn.
    EXPECT_FALSE(std::filesystem::exists(accessories + "/" + kAccessoryFolder));
    ::close(input[1]);
}

// The real application, headless with its emulator, killed with SIGKILL.
TEST_F(EmulatorLifetimeTest, TheApplicationKilledTakesItsEmulatorWithIt) {
    const std::string emulatorPath = EmulatorProcess::pathBesideExecutable();
    std::error_code ec;
    const auto app = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "zyrpilot";
    if (emulatorPath.empty() || !std::filesystem::exists(app, ec)) GTEST_SKIP() << "zyrpilot is not built beside the tests";
    int output[2];
    // Close-on-exec keeps the pipe's own descriptors out of the application; the copies made by
    // adddup2 on stdout and stderr stay open there.
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const std::string home = this->home();
    const std::string appPath = app.string();
    const char* argv[] = {appPath.c_str(), "--headless", "--home", home.c_str(), nullptr};
    // An inherited QT_QPA_PLATFORM is left out below, so the offscreen value is the single entry
    // under that name.
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, since growing the vector could move its
    // strings and leave them dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    pid_t appPid = -1;
    ASSERT_EQ(posix_spawn(&appPid, appPath.c_str(), &actions, nullptr, const_cast<char**>(argv), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    spawned.push_back(appPid);
    ::close(output[1]);

    // Its console names the emulator's pid.
    std::string text;
    pid_t emulator = -1;
    const std::regex started("device emulator started \\(pid ([0-9]+)\\)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    // The read end is non-blocking, so a silent application cannot hold the loop past its
    // deadline; a read that brings nothing sleeps 20 ms instead.
    while (emulator < 0 && std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::smatch m;
        // The pattern needs the closing parenthesis, so a pid split between two reads is not taken
        // short: "(pid 12" does not match, and once "34)" is appended the result is 1234.
        if (std::regex_search(text, m, started)) emulator = static_cast<pid_t>(std::stol(m[1]));
    }
    ASSERT_GT(emulator, 0) << text;
    spawned.push_back(emulator);
    ASSERT_TRUE(existsWithin(home + "/tmp/accessories/" + kAccessoryFolder, 10)) << text;

    ::kill(appPid, SIGKILL);
    ASSERT_TRUE(reapedWithin(appPid, 5));
    EXPECT_TRUE(reapedWithin(emulator, 5)) << "the emulator outlived the application";
    EXPECT_FALSE(std::filesystem::exists(home + "/tmp/accessories/" + kAccessoryFolder));
    ::close(output[0]);
}

}  // namespace
