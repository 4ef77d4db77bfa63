// The real application, headless, ends promptly after SIGTERM while a
// hostile accessory side holds its sessions in a listener that never accepts.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "accessory/AccessoryPublisher.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"

namespace {

using SteadyTime = std::chrono::steady_clock;

class AppExitHostilePeerTest : public fnd::testing::RealTimeAppTest {};

// Reads what the child wrote until `done` or the deadline; false at its end.
bool readUntil(int fd, std::string& out, SteadyTime::time_point deadline, const std::function<bool()>& done) {
    char buf[4096];
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyTime::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const std::vector<std::string> kSessionProtocols = {"com.zyr.protocol", "com.zyr.video"};

// Only a hang guard: the application's own exit guard ends a teardown that
// hangs after its grace period, and says so; the test asks that it was not
// needed, so the machine's speed does not decide the outcome.
constexpr auto kExitHangGuard = fnd::testing::scaledBound(std::chrono::seconds(30));
constexpr const char* kExitGuardLine = "did not end the application within";

// Runs the application until `reached` is seen in its output, sends SIGTERM
// and expects it to end by itself, with its teardown, not by its exit guard.
void expectPromptExitOnSigterm(const std::string& home, const std::string& reached, std::size_t times) {
    std::error_code ec;  // the application is built beside the tests
    const std::string app = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "zyrpilot").string();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(app.c_str(), app.c_str(), "--headless", "--verbose", "--no-emulator", "--home", home.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string log;
    const bool seen = readUntil(out[0], log, SteadyTime::now() + std::chrono::seconds(10),
                                [&] { return count(log, reached) >= times; });
    EXPECT_TRUE(seen) << log;
    readUntil(out[0], log, SteadyTime::now() + std::chrono::milliseconds(300), [] { return false; });

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto deadline = SteadyTime::now() + kExitHangGuard;
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && SteadyTime::now() < deadline) {
        readUntil(out[0], log, SteadyTime::now() + std::chrono::milliseconds(20), [] { return false; });
        ended = ::waitpid(pid, &status, WNOHANG);
    }
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // Its last lines (the exit guard's, if it spoke) up to the pipe's end.
    readUntil(out[0], log, SteadyTime::now() + std::chrono::seconds(5), [] { return false; });
    ::close(out[0]);
    // Only the tail: a flood's echo is long.
    const std::string tail = log.size() > 4000 ? log.substr(log.size() - 4000) : log;
    ASSERT_EQ(ended, pid) << "still running " << kExitHangGuard.count() << " s after SIGTERM\n" << tail;
    EXPECT_TRUE(WIFEXITED(status)) << tail;
    EXPECT_EQ(log.find(kExitGuardLine), std::string::npos) << tail;
}

TEST_F(AppExitHostilePeerTest, SigtermEndsTheApplicationWhileItsSessionsMeetAListenerThatNeverAccepts) {
    accessory::UnacceptingAccessory stuck(fnd::container::accessoryRuntimePath(), "RC", kSessionProtocols);
    ASSERT_TRUE(stuck.isFull());
    // Both sessions have begun to open on the stuck listeners.
    expectPromptExitOnSigterm(home(), "start setup stream", 2);
}

TEST_F(AppExitHostilePeerTest, SigtermEndsTheApplicationWhileAnAccessoryFloodsBothSessions) {
    accessory::AccessoryPublisher flooder(fnd::container::accessoryRuntimePath(), "RC", kSessionProtocols);
    ASSERT_TRUE(flooder.publish());
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (const auto& p : kSessionProtocols)
        senders.emplace_back([&, p] {
            const fnd::Data chunk(std::vector<std::uint8_t>(64 * 1024, 0x5a));
            while (!stop) {
                if (!flooder.isSessionOpen(p) || !flooder.send(p, chunk, 0.05))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    expectPromptExitOnSigterm(home(), "open completed!", 2);
    stop = true;
    for (auto& t : senders) t.join();
}

}  // namespace
