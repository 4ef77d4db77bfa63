/*
 * Runs the analytics session against a real folder: tests start it with startSession, feed it
 * through logEvent, then read events.jsonl back and parse its lines, or listen through a
 * RecordingSink. The fixture ends the session after each test, since session state is shared by
 * the whole process and would otherwise reach the next test. Crash reports are provoked in forked
 * children, so the parent survives to read the report file and the exit status. Other tests cover
 * refused keys, the size cap and the installed signal handler.
 */
#include "analytics/Analytics.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"

namespace {

// Twenty characters, uppercase letters and digits only; MalformedKeysStartNoSession breaks this
// shape in one way at a time.
constexpr const char* kKey = "K3Y9ABCDEFGH12345XYZ";

// A file that cannot be opened reads as an empty string, so a missing events file shows up as zero
// lines, not as an error of its own.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, so the size equals the number of
// events written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Every file of the container that holds `needle`.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& needle) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && readText(entry.path()).find(needle) != std::string::npos)
            found.push_back(entry.path());
    return found;
}

class Analytics : public fnd::testing::AppTest {
protected:
    // The session ends first, while the base fixture is still set up.
    void TearDown() override {
        analytics::endSessionForTesting();
        AppTest::TearDown();
    }
    std::string eventsPath() const { return fnd::files::join(analytics::analyticsFolder(), "events.jsonl"); }
};

TEST_F(Analytics, EventsAreJsonLinesAndReachTheSink) {
    // No call registers the sink: constructing it is enough for logEvent to reach it.
    analytics::RecordingSink sink;
    analytics::startSession(kKey, false);
    EXPECT_TRUE(analytics::sessionStarted());
    analytics::logEvent("FPV_OsdTopBarView_Button_Back");
    // The quote marks and the newline must be escaped in the file. A raw newline would split this
    // event over two lines, and the count below would be 3.
    analytics::logEvent("Home_Button_Album", {{"Duration", "3"}, {"Quote", "say \"hi\"\n"}});

    const auto written = lines(readText(eventsPath()));
    ASSERT_EQ(written.size(), 2u);
    const auto first = fnd::json::parse(written[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["event"].toString(), "FPV_OsdTopBarView_Button_Back");
    EXPECT_TRUE((*first)["time"].isNumber());
    // An event logged without parameters still carries a dictionary, so readers need no special
    // case.
    EXPECT_TRUE((*first)["parameters"].isDictionary());
    const auto second = fnd::json::parse(written[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["parameters"]["Duration"].toString(), "3");
    EXPECT_EQ((*second)["parameters"]["Quote"].toString(), "say \"hi\"\n");

    const auto recorded = sink.events();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].name, "Home_Button_Album");
    EXPECT_EQ(recorded[1].parameters.front(), (std::pair<std::string, std::string>{"Duration", "3"}));
}

// A sink's block runs after the analytics lock: it may ask the session and
// log again. Under the lock the same thread would wait for itself.
TEST_F(Analytics, ASinksBlockMayLogAgain) {
    analytics::startSession(kKey, false);
    std::vector<std::string> heard;
    // The name is stored before the nested logEvent, which fixes the order in `heard`. "Echo" does
    // not match the condition, so the nesting stops after one level.
    analytics::RecordingSink sink([&](const analytics::Event& e) {
        heard.push_back(e.name + (analytics::sessionStarted() ? " (started)" : ""));
        if (e.name == "Home_Button_Album") analytics::logEvent("Echo");
    });
    // Shared with the thread, because this test may wake and return while set_value is still
    // finishing over there.
    auto done = std::make_shared<std::promise<void>>();
    std::thread([done] {
        analytics::logEvent("Home_Button_Album");
        done->set_value();
    }).detach();  // when it deadlocks it cannot be joined
    if (done->get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // That thread holds the lock for good: the sink's end would wait too.
        std::fprintf(stderr, "FAILED: logEvent waits for its own lock\n");
        std::_Exit(1);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"Home_Button_Album (started)", "Echo (started)"}));
    EXPECT_EQ(lines(readText(eventsPath())).size(), 2u);
}

TEST_F(Analytics, TheKeyIsNeitherInAFileNorOnTheConsole) {
    const std::string console = fnd::testing::consoleOutputOf([] {
        analytics::startSession(kKey, true);
        analytics::logEvent("Home_Button_Start", {{"Duration", "1"}});
        analytics::startSession("short-and-lowercase-key", true);  // refused, not repeated
    });
    EXPECT_EQ(console.find(kKey), std::string::npos) << console;
    EXPECT_EQ(console.find("short-and-lowercase-key"), std::string::npos) << console;
    // The refusal must say something; without this check the two searches above would also pass on
    // an empty console.
    EXPECT_NE(console.find("no session"), std::string::npos) << console;
    EXPECT_TRUE(filesHolding(home(), kKey).empty());
}

TEST_F(Analytics, MalformedKeysStartNoSession) {
    // In order: empty, 19 characters, 21 characters, lowercase, and the right length with a dash
    // in it.
    for (const char* key : {"", "K3Y9ABCDEFGH12345XY", "K3Y9ABCDEFGH12345XYZ0", "k3y9abcdefgh12345xyz",
                            "K3Y9ABCDEFGH1234-XYZ"}) {
        analytics::startSession(key, false);
        EXPECT_FALSE(analytics::sessionStarted()) << key;
    }
}

TEST_F(Analytics, TheEventsFileIsCapped) {
    analytics::startSession(kKey, false);
    const std::string padding(200, 'x');
    int n = 0;
    // Fills the first file until it is rolled over to events.1.jsonl.
    while (!fnd::files::exists(fnd::files::join(analytics::analyticsFolder(), "events.1.jsonl")))
        analytics::logEvent("Filler", {{"n", std::to_string(n++)}, {"pad", padding}});
    // At least 1.2 MB of padding more (6000 times 200 bytes), so the caps are checked well after
    // the first rollover.
    for (int i = 0; i < 6000; ++i) analytics::logEvent("Filler", {{"n", std::to_string(n++)}, {"pad", padding}});
    analytics::logEvent("Last");

    EXPECT_LE(*fnd::files::size(eventsPath()), analytics::kEventsFileLimit);
    EXPECT_LE(*fnd::files::size(fnd::files::join(analytics::analyticsFolder(), "events.1.jsonl")),
              analytics::kEventsFileLimit);
    const auto written = lines(readText(eventsPath()));
    ASSERT_FALSE(written.empty());
    // The newest event stays in the current file, as its last line.
    EXPECT_EQ((*fnd::json::parse(written.back()))["event"].toString(), "Last");
    for (const auto& line : written) ASSERT_TRUE(fnd::json::parse(line)) << line;  // whole lines only
}

// A child crashes; the parent finds the report and the child's death by that signal.
TEST_F(Analytics, ACrashWritesAReportAndEndsWithTheSignal) {
    struct Case {
        int signal;
        const char* name;
        void (*crash)();
    };
    const Case cases[] = {
        {SIGSEGV, "SIGSEGV", [] {
             // A real fault: a read of a page that may not be read.
             void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             (void)*static_cast<volatile int*>(page);
         }},
        {SIGABRT, "SIGABRT", [] { std::abort(); }},
        {SIGBUS, "SIGBUS", [] { ::raise(SIGBUS); }},
        {SIGFPE, "SIGFPE", [] { ::raise(SIGFPE); }},
        {SIGILL, "SIGILL", [] { ::raise(SIGILL); }},
    };
    // Started before the fork: the child inherits the installed signal handlers.
    analytics::startSession(kKey, true);
    for (const auto& c : cases) {
        // Reports of the previous case go first, so that exactly one is expected after this crash.
        for (const auto& name : fnd::files::list(analytics::analyticsFolder()))
            if (name.rfind("crash-", 0) == 0) fnd::files::remove(fnd::files::join(analytics::analyticsFolder(), name));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(STDERR_FILENO);  // the handler's console note is not this test's output
            ::prctl(PR_SET_NAME, "crasher", 0, 0, 0);
            // Should the crash return, _exit(0) ends the child normally and WIFSIGNALED fails in
            // the parent. It also keeps the child from running the rest of the tests.
            c.crash();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The handler must let the signal kill the process after reporting; a plain exit from it
        // would fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;

        std::vector<std::string> reports;
        for (const auto& name : fnd::files::list(analytics::analyticsFolder()))
            if (name.rfind("crash-", 0) == 0) reports.push_back(name);
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(fnd::files::pathExtension(reports[0]), "txt");
        const std::string report = readText(fnd::files::join(analytics::analyticsFolder(), reports[0]));
        EXPECT_NE(report.find(c.name), std::string::npos) << report;
        EXPECT_NE(report.find("Thread: crasher ("), std::string::npos) << report;
        EXPECT_NE(report.find("Backtrace:"), std::string::npos) << report;
        EXPECT_GT(lines(report).size(), 3u) << report;  // frames follow
        EXPECT_EQ(report.find(kKey), std::string::npos);
    }
}

TEST_F(Analytics, OnlyCrashReportingInstallsTheHandler) {
    analytics::startSession(kKey, false);
    // With a null new action, sigaction only reads the current handler.
    struct sigaction before {};
    ::sigaction(SIGABRT, nullptr, &before);
    analytics::startSession(kKey, true);
    struct sigaction after {};
    ::sigaction(SIGABRT, nullptr, &after);
    EXPECT_NE(before.sa_handler, after.sa_handler);
    analytics::endSessionForTesting();
    // Ending the session must put back the handler that was there before, not merely remove its
    // own.
    struct sigaction restored {};
    ::sigaction(SIGABRT, nullptr, &restored);
    EXPECT_EQ(restored.sa_handler, before.sa_handler);
}

}  // namespace
