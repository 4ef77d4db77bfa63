// The emulator as the application's child: its lines come back whole, the
// typed lines go on to it, and its end is noticed and told apart.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <mutex>
#include <optional>

#include "app/EmulatorProcess.h"
#include "fnd/testing/Testing.h"

namespace {

class EmulatorProcessTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        ASSERT_EQ(::pipe(typing), 0);
    }
    void TearDown() override {
        process.reset();
        for (int fd : typing)
            if (fd >= 0) ::close(fd);
        RealTimeAppTest::TearDown();
    }
    void start(std::string path, std::vector<std::string> arguments) {
        EmulatorProcess::Options o;
        o.path = std::move(path);
        o.arguments = std::move(arguments);
        o.inputFd = typing[0];
        o.lineHandler = [this](std::string_view line) {
            std::lock_guard lock(m);
            lines.emplace_back(line);
        };
        o.onEnded = [this](const EmulatorProcess::End& e) { end = e; };
        process = std::make_unique<EmulatorProcess>(std::move(o));
        ASSERT_TRUE(process->start());
    }
    void startShell(const std::string& script) { start("/bin/sh", {"-c", script}); }
    void type(const std::string& text) {
        ASSERT_EQ(::write(typing[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    bool ended() {
        return fnd::testing::pumpMainUntil([&] { return end.has_value(); }, 20);
    }
    std::vector<std::string> takeLines() {
        std::lock_guard lock(m);
        return lines;
    }
    bool hasLineStartingWith(const std::string& start) {
        for (const auto& l : takeLines())
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    int typing[2] = {-1, -1};
    std::unique_ptr<EmulatorProcess> process;
    std::mutex m;
    std::vector<std::string> lines;
    std::optional<EmulatorProcess::End> end;
};

TEST_F(EmulatorProcessTest, RelaysItsLinesPassesTypedLinesOnAndReportsItsEnd) {
    startShell("read a; echo \"emulator: got $a\"; echo to-stderr >&2; printf unfinished; exit 3");
    type("status\n");
    ASSERT_TRUE(ended());
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"emulator: got status", "to-stderr", "unfinished"}));
    EXPECT_EQ(*end, (EmulatorProcess::End{3, 0, false}));
    EXPECT_EQ(EmulatorProcess::endLine(*end),
              "zyrpilot: the device emulator ended (exit status 3); the application runs on without it");
}

TEST_F(EmulatorProcessTest, QuitTypedIsToldApartFromAnEndOfItsOwn) {
    struct Case {
        const char* script;
        const char* typed;
        EmulatorProcess::End end;
        const char* line;
    };
    const Case cases[] = {
        {"while read l; do [ \"$l\" = quit ] && exit 0; done", "status\n quit \n", {0, 0, true},
         "zyrpilot: the device emulator has quit; the application quits with it"},
        {"read l; kill -9 $$", "quitting\n", {-1, 9, false},
         "zyrpilot: the device emulator ended (signal 9); the application runs on without it"},
    };
    for (const auto& c : cases) {
        end.reset();
        startShell(c.script);
        type(c.typed);
        ASSERT_TRUE(ended()) << c.script;
        EXPECT_EQ(*end, c.end) << c.script;
        EXPECT_EQ(EmulatorProcess::endLine(*end), c.line);
        process.reset();
    }
}

// A script's lines go the same way as typed ones; once the emulator has
// gone, a line fails (no SIGPIPE ends the application).
TEST_F(EmulatorProcessTest, SendLineReachesItsInputAndFailsOnceItHasGone) {
    startShell("read a; echo \"got $a\"; [ -p /dev/stdin ] && echo stdin-is-a-pipe; exit 0");
    EXPECT_TRUE(process->sendLine("module mc off"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"got module mc off", "stdin-is-a-pipe"}));
    auto previous = std::signal(SIGPIPE, SIG_DFL);  // as in a program that does not ignore it
    EXPECT_FALSE(process->sendLine("state"));
    std::signal(SIGPIPE, previous);
    process.reset();
    EXPECT_FALSE(EmulatorProcess({"/bin/true", {}, -1, nullptr, nullptr}).sendLine("state"));
}

// A program that would run for ever ends on stop's SIGTERM (it says so on
// its way out), not on a later kill; stop() returning means it was reaped.
TEST_F(EmulatorProcessTest, StopEndsItAtOnceWithoutReport) {
    startShell("trap 'echo got-term; exit 0' TERM; echo started; while :; do sleep 0.05; done");
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return hasLineStartingWith("started"); }));
    process->stop();
    EXPECT_TRUE(hasLineStartingWith("got-term"));
    fnd::testing::pumpMain();
    EXPECT_FALSE(end.has_value());
}

// Typed lines meant for another program (the web fakes' "web …") are
// taken by the filter; the rest reach the child. How it ended is kept.
TEST_F(EmulatorProcessTest, AFilterTakesTypedLinesAndTheEndIsKept) {
    std::vector<std::string> taken;
    EmulatorProcess::Options o;
    o.path = "/bin/sh";
    o.arguments = {"-c", "read a; read b; echo \"got $a $b\"; exit 5"};
    o.inputFd = typing[0];
    o.lineHandler = [this](std::string_view line) {
        std::lock_guard lock(m);
        lines.emplace_back(line);
    };
    o.typedLineFilter = [&](std::string_view line) {
        if (!line.starts_with("web ")) return false;
        std::lock_guard lock(m);
        taken.emplace_back(line);
        return true;
    };
    process = std::make_unique<EmulatorProcess>(std::move(o));
    EXPECT_FALSE(process->ended());
    ASSERT_TRUE(process->start());
    type("status\nweb state\nmodule mc off\n");
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return process->ended().has_value(); }, 20));
    EXPECT_EQ(*process->ended(), (EmulatorProcess::End{5, 0, false}));
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"got status module mc off"}));
    std::lock_guard lock(m);
    EXPECT_EQ(taken, (std::vector<std::string>{"web state"}));
}

TEST_F(EmulatorProcessTest, NoProgramNoStart) {
    EmulatorProcess p({"/nonexistent/zyr-emulator", {}, -1, nullptr, nullptr});
    EXPECT_FALSE(p.start());
    EXPECT_EQ(p.pid(), -1);
}

// The emulator program itself, as scripts/run starts it beside the application.
TEST_F(EmulatorProcessTest, TheEmulatorAnswersTypedCommandsAndQuitEndsIt) {
    const std::string path = EmulatorProcess::pathBesideExecutable();
    if (path.empty()) GTEST_SKIP() << "zyr-emulator is not built beside the tests";
    start(path, {"--home", home(), "--no-usb", "--quit-at-end-of-input"});
    type("status\n");
    ASSERT_TRUE(fnd::testing::pumpMainUntil(
        [&] { return hasLineStartingWith("emulator: link down, greetings 0 command / 0 video, sent 0 command"); }, 20));
    type("quit\n");
    ASSERT_TRUE(ended());
    EXPECT_EQ(*end, (EmulatorProcess::End{0, 0, true}));
    EXPECT_TRUE(hasLineStartingWith("emulator: quitting"));
}

}  // namespace
