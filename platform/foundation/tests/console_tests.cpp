// Console lines: whole lines from every thread and process sharing the
// console, and the reader that cuts typed or piped input into lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"

namespace {

constexpr int kLinesPerWriter = 2000;

// "<tag> <i> " and then a run of the tag whose length depends on i.
std::string lineOf(char tag, int i) { return std::string(1, tag) + " " + std::to_string(i) + " " + std::string(10 + i % 290, tag); }

void writeLines(char tag) {
    for (int i = 0; i < kLinesPerWriter; ++i) fnd::consoleWrite(lineOf(tag, i));
}

TEST(Console, LinesOfThreadsAndOfAnotherProcessOnOnePipeStayWhole) {
    const std::string got = fnd::testing::consoleOutputOf([] {
        // A forked child (which ends with _exit) writes its lines itself, as
        // another program sharing the terminal does.
        fnd::consoleFlush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeLines('c');
            ::_exit(0);
        }
        std::vector<std::thread> writers;
        for (char tag : {'a', 'b', 'd'}) writers.emplace_back(writeLines, tag);
        for (auto& w : writers) w.join();
        int status = 0;
        ::waitpid(child, &status, 0);
    });

    std::map<char, int> next;  // each writer's lines arrive whole and in its order
    std::istringstream lines(got);
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        const char tag = line[0];
        ASSERT_EQ(line, lineOf(tag, next[tag])) << "line " << next[tag] << " of writer " << tag;
        ++next[tag];
    }
    EXPECT_EQ(next, (std::map<char, int>{{'a', kLinesPerWriter}, {'b', kLinesPerWriter}, {'c', kLinesPerWriter},
                                         {'d', kLinesPerWriter}}));
}

TEST(Console, QuietShowsTheUsersLinesAndTheFileKeepsEveryLineUpToItsLimit) {
    fnd::testing::TempDir dir;
    const std::string file = dir.path() + "/console.log";
    std::vector<std::string> tapped;
    fnd::setConsoleTap([&](std::string_view line) { tapped.emplace_back(line); });
    fnd::setConsoleFile(file, 64);
    fnd::setConsoleVerbose(false);
    const std::string got = fnd::testing::consoleOutputOf([] {
        fnd::consoleWrite("zyrpilot: listening on 22345");
        fnd::consoleWrite("open completed!");
        fnd::consoleWrite("emulator: link up");
        fnd::consoleWrite("zyrpilot:without a space is not one");
        fnd::consoleFlush();
    });
    fnd::setConsoleVerbose(true);
    fnd::setConsoleFile("");
    fnd::setConsoleTap(nullptr);
    EXPECT_EQ(got, "zyrpilot: listening on 22345\nemulator: link up\n");
    EXPECT_EQ(tapped.size(), 4u);  // waits on the log see every line
    const auto written = fnd::files::readAll(file);
    ASSERT_TRUE(written);
    EXPECT_EQ(std::string(written->begin(), written->end()),
              "zyrpilot: listening on 22345\nopen completed!\nemulator: link up\n"
              "(console file full: the rest is left out)\n");
}

TEST(ConsoleLineReader, CutsLinesEndsAndOverlongLines) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {{"status\n"}, {"status"}},
        {{"sta", "tus\ndr", "op\n"}, {"status", "drop"}},
        {{"quit\r\n", "\n"}, {"quit", ""}},
        {{"abcdefghij"}, {"abcdefgh"}},  // the limit is 8: the rest waits for its end
        {{"abcdefgh\n"}, {"abcdefgh", ""}},
    };
    for (const auto& c : cases) {
        fnd::ConsoleLineReader reader(8);
        std::vector<std::string> got;
        for (const auto& piece : c.pieces) reader.append(piece, [&](std::string_view l) { got.emplace_back(l); });
        EXPECT_EQ(got, c.lines) << c.pieces[0];
    }
}

TEST(ConsoleLineReader, ReadsAPipeAndHandsOnTheUnfinishedLastLineAtItsEnd) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const std::string sent = "status\npause-video\nqui";
    ASSERT_EQ(::write(p[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ::close(p[1]);
    fnd::ConsoleLineReader reader;
    std::vector<std::string> got;
    auto collect = [&](std::string_view l) { got.emplace_back(l); };
    EXPECT_EQ(reader.readFrom(p[0], collect), fnd::ConsoleLineReader::ReadState::Read);
    EXPECT_EQ(got, (std::vector<std::string>{"status", "pause-video"}));
    EXPECT_EQ(reader.readFrom(p[0], collect), fnd::ConsoleLineReader::ReadState::Ended);
    EXPECT_EQ(got, (std::vector<std::string>{"status", "pause-video", "qui"}));
    ::close(p[0]);
}

}  // namespace

TEST(ConsoleRepeatLimit, FirstLinesThenOneSummaryASecondThenAgainAfterAQuietSecond) {
    fnd::ScopedManualClock manual;
    fnd::ConsoleRepeatLimit limit("bad header", 3);
    struct Step {
        double advance;  // seconds before the lines
        int lines;
        std::string want;
    };
    const std::vector<Step> steps{
        {0, 5, "bad header 1\nbad header 2\nbad header 3\n"},  // the rest is held back
        {0.5, 1, ""},
        {0.6, 1, "bad header (repeated 4 times)\n"},  // a second after the last written line
        {0.4, 2, ""},
        {2.0, 1, "bad header (repeated 2 times)\nbad header 10\n"},  // after a quiet second
        {0.1, 3, "bad header 11\nbad header 12\n"},
    };
    int n = 0;
    for (const Step& s : steps) {
        manual.clock().advanceSeconds(s.advance);
        const std::string got = fnd::testing::consoleOutputOf([&] {
            for (int i = 0; i < s.lines; ++i) limit.log("bad header %d", ++n);
        });
        EXPECT_EQ(got, s.want) << "after line " << n;
    }
    EXPECT_EQ(limit.suppressedTotal(), 7u);
}

TEST(Console, CallersNeverWaitForTheTerminalAndAFullQueueDropsWithACount) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(p[1], STDERR_FILENO);
    ::close(p[1]);
    // Nobody reads the pipe: its 64 KiB fill at once, the writer thread
    // blocks, and the caller goes on; past the queue's bound lines go.
    const std::string line(1000, 'x');
    const std::size_t lines = fnd::kConsoleQueueLimit / line.size() + 100;
    for (std::size_t i = 0; i < lines; ++i) fnd::consoleWrite(line);
    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(p[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    });
    fnd::consoleWrite("last");
    fnd::consoleFlush();
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    reader.join();
    ::close(p[0]);
    EXPECT_NE(got.find(" lines dropped)\n"), std::string::npos);
    EXPECT_LT(got.size(), (lines + 2) * (line.size() + 1));
    EXPECT_EQ(got.substr(got.size() - 5), "last\n");
}
