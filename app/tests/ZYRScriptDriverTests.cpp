// The script driver: every verb's form and its bad lines, and the runner
// stepping on the manual clock against a host that records what it is told.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "app/ZYRScriptDriver.h"
#include "fnd/Clock.h"
#include "fnd/Format.h"
#include "fnd/testing/Testing.h"
#include "ui/Gestures.h"
#include "ui/View.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using Verb = ZYRScriptStep::Verb;

// Folds the parser's two results into one string: its message when it refuses the text, "" when it
// returns steps. The script's name is fixed as s.txt, which is why the messages expected from this
// helper begin with it.
std::string parseError(const std::string& text, ZYRScriptParseOptions options = {}) {
    std::string error;
    auto steps = ZYRParseScript(text, "s.txt", options, &error);
    return steps ? "" : error;
}

// Checks one step of each form listed in the text against the fields its verb fills. Thirteen of
// the seventeen lines are steps, so the index in the list and the line number differ by five at
// the first step and by five at the last.
TEST(ScriptParser, ReadsEveryVerbSkippingCommentsAndBlanks) {
    const std::string text =
        "# a comment\n"
        "\n"
        "   \t\n"
        "  # an indented comment\n"
        "wait 1.5\r\n"
        "tap 10 20\n"
        "long-press 30.5 40 2\n"
        "drag 1 2 3 4 0.5\n"
        "pinch 300 200 2.5 0.75\n"
        "press-drag 1 2 3 4 0.4 0.25\n"
        "type  two spaces, # and a hash \n"
        "key return\n"
        "key backspace\n"
        "emulator   module mc off\n"
        "screenshot /tmp/a.png\n"
        "dump out.json\r\n"
        "quit";  // no line end at the end of the file
    std::string error;
    auto steps = ZYRParseScript(text, "s.txt", {}, &error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 13u);
    const auto& s = *steps;
    EXPECT_EQ(s[0].verb, Verb::Wait);
    EXPECT_DOUBLE_EQ(s[0].seconds, 1.5);
    EXPECT_EQ(s[0].line, 5);
    EXPECT_EQ(s[1].verb, Verb::Tap);
    EXPECT_EQ(s[1].x1, 10);
    EXPECT_EQ(s[1].y1, 20);
    EXPECT_EQ(s[2].verb, Verb::LongPress);
    EXPECT_EQ(s[2].x1, 30.5);
    EXPECT_EQ(s[2].seconds, 2);
    EXPECT_EQ(s[3].verb, Verb::Drag);
    // A drag's last argument goes to seconds, after the start point and the end point.
    EXPECT_EQ((std::vector<double>{s[3].x1, s[3].y1, s[3].x2, s[3].y2, s[3].seconds}),
              (std::vector<double>{1, 2, 3, 4, 0.5}));
    EXPECT_EQ(s[4].verb, Verb::Pinch);
    // A pinch has one point only, so x2 and y2 are not looked at; the third argument is the scale
    // and the fourth the duration.
    EXPECT_EQ((std::vector<double>{s[4].x1, s[4].y1, s[4].scale, s[4].seconds}),
              (std::vector<double>{300, 200, 2.5, 0.75}));
    EXPECT_EQ(s[5].verb, Verb::PressDrag);
    // The hold comes before the movement's duration in the line and has a field of its own: 0.4 s
    // still, then 0.25 s moving.
    EXPECT_EQ((std::vector<double>{s[5].x1, s[5].y1, s[5].x2, s[5].y2, s[5].hold, s[5].seconds}),
              (std::vector<double>{1, 2, 3, 4, 0.4, 0.25}));
    EXPECT_EQ(s[6].verb, Verb::Type);
    EXPECT_EQ(s[6].text, " two spaces, # and a hash ");  // the rest of the line after one blank
    EXPECT_EQ(s[7].text, "return");
    EXPECT_EQ(s[8].text, "backspace");
    EXPECT_EQ(s[9].verb, Verb::Emulator);
    // The three blanks after the verb are gone here, whereas type keeps the blanks beyond the
    // first one because they are part of what is typed.
    EXPECT_EQ(s[9].text, "module mc off");
    EXPECT_EQ(s[10].text, "/tmp/a.png");
    EXPECT_EQ(s[11].verb, Verb::Dump);
    // This line ended in \r\n; a carriage return left on it would become part of the file's name.
    EXPECT_EQ(s[11].text, "out.json");
    EXPECT_EQ(s[12].verb, Verb::Quit);
    EXPECT_EQ(s[12].line, 17);

    // A script with nothing to do is a valid one: the result holds an empty list, which is not the
    // same as the empty result of a refusal.
    auto empty = ZYRParseScript("# nothing\r\n\r\n", "s.txt", {}, &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(ScriptParser, BadLinesNameTheFileTheLineAndTheReason) {
    // The whole message is compared, so its wording, the line number and the usage in brackets are
    // all fixed by these rows. A change of a verb's usage text has to be made here too.
    struct Case {
        std::string text;
        std::string error;
    };
    // Numbers must be finite and use a point: 1e999 overflows, nan is no number and 1,5 is
    // refused. Durations have a cap as well as a floor, so 86401 is one second too many, and a
    // press-drag's two count together: 50000 and 50000 pass singly but make 100000. The row with
    // the NUL byte gives its length, 8, because a string built from the bare literal would end at
    // the NUL.
    const Case cases[] = {
        {"jump 1 2", "s.txt:1: unknown step \"jump\""},
        {"Tap 1 2", "s.txt:1: unknown step \"Tap\""},
        {"# ok\n\ntap 1", "s.txt:3: tap needs 2 arguments (tap X Y)"},
        {"tap 1 2 3", "s.txt:1: too many arguments: \"3\" (tap X Y)"},
        {"tap x 2", "s.txt:1: \"x\" is not a number (tap X Y)"},
        {"tap 1e999 2", "s.txt:1: \"1e999\" is not a number (tap X Y)"},
        {"tap nan 2", "s.txt:1: \"nan\" is not a number (tap X Y)"},
        {"tap 1,5 2", "s.txt:1: \"1,5\" is not a number (tap X Y)"},
        {"wait", "s.txt:1: wait needs 1 argument (wait SECONDS)"},
        {"wait -1", "s.txt:1: the duration -1 is negative (wait SECONDS)"},
        {"wait 86401", "s.txt:1: the duration 86401 is over 86400 seconds"},
        {"long-press 1 2 -0.5", "s.txt:1: the duration -0.5 is negative (long-press X Y SECONDS)"},
        {"drag 1 2 3 4", "s.txt:1: drag needs 5 arguments (drag X1 Y1 X2 Y2 SECONDS)"},
        {"drag 1 2 3 4 -1", "s.txt:1: the duration -1 is negative (drag X1 Y1 X2 Y2 SECONDS)"},
        {"pinch 1 2 0 1", "s.txt:1: the scale 0 is not above 0 (pinch X Y SCALE SECONDS)"},
        {"pinch 1 2 -0.5 1", "s.txt:1: the scale -0.5 is not above 0 (pinch X Y SCALE SECONDS)"},
        {"pinch 1 2 2", "s.txt:1: pinch needs 4 arguments (pinch X Y SCALE SECONDS)"},
        {"pinch 1 2 2 -1", "s.txt:1: the duration -1 is negative (pinch X Y SCALE SECONDS)"},
        {"pinch 1 2 x 1", "s.txt:1: \"x\" is not a number (pinch X Y SCALE SECONDS)"},
        {"pinch 1 2 2 1 5", "s.txt:1: too many arguments: \"5\" (pinch X Y SCALE SECONDS)"},
        {"pinch 1 2 2 86401", "s.txt:1: the duration 86401 is over 86400 seconds"},
        // Fifty points times this is past the largest number: the fingers would be at infinity.
        {"pinch 1 2 1e307 1", "s.txt:1: the scale 1e307 puts the fingers out of range (pinch X Y SCALE SECONDS)"},
        {"press-drag 1 2 3 4 0.5", "s.txt:1: press-drag needs 6 arguments (press-drag X1 Y1 X2 Y2 HOLD SECONDS)"},
        {"press-drag 1 2 3 4 -0.5 1", "s.txt:1: the duration -0.5 is negative (press-drag X1 Y1 X2 Y2 HOLD SECONDS)"},
        {"press-drag 1 2 3 4 0.5 -1", "s.txt:1: the duration -1 is negative (press-drag X1 Y1 X2 Y2 HOLD SECONDS)"},
        {"press-drag 1 2 3 4 86401 1", "s.txt:1: the duration 86401 is over 86400 seconds"},
        {"press-drag 1 2 3 4 50000 50000", "s.txt:1: the durations 50000 and 50000 together are over 86400 seconds"},
        {"press-drag 1 2 3 4 0.5 1 2", "s.txt:1: too many arguments: \"2\" (press-drag X1 Y1 X2 Y2 HOLD SECONDS)"},
        {"type", "s.txt:1: type needs text (type TEXT)"},
        {"type   ", "s.txt:1: type needs text (type TEXT)"},
        {"key enter", "s.txt:1: unknown key \"enter\" (key return|backspace)"},
        {"key", "s.txt:1: key needs 1 argument (key return|backspace)"},
        {"emulator", "s.txt:1: emulator needs a command (emulator COMMAND)"},
        {"screenshot", "s.txt:1: screenshot needs 1 argument (screenshot PATH)"},
        {"dump a b", "s.txt:1: too many arguments: \"b\" (dump PATH)"},
        {"quit now", "s.txt:1: too many arguments: \"now\" (quit)"},
        {"wait 1\r\ntap 1 2\r\nbad\r\n", "s.txt:3: unknown step \"bad\""},
        {std::string("type a\0b", 8), "s.txt:1: the line holds a NUL byte"},
        {"\x1b[2Jwipe", "s.txt:1: unknown step \"\\x1b[2Jwipe\""},  // escaped, not sent to the terminal
        {"wait-for text", "s.txt:1: wait-for needs what to look for and its value (wait-for text|view|image|id VALUE)"},
        {"wait-gone label Fly", "s.txt:1: \"label\" is not text, view, image or id (wait-gone text|view|image|id VALUE)"},
        {"wait-log", "s.txt:1: wait-log needs text (wait-log TEXT)"},
        {"wait-emulator  ", "s.txt:1: wait-emulator needs text (wait-emulator TEXT)"},
        {"timeout", "s.txt:1: timeout needs 1 argument (timeout SECONDS)"},
        {"timeout -2", "s.txt:1: the duration -2 is negative (timeout SECONDS)"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseError(c.text), c.error) << c.text;
    // Without an emulator its step is a bad line; with one it is fine.
    EXPECT_EQ(parseError("wait 0\nemulator state", {false}), "s.txt:2: no device emulator to send to (--no-emulator)");
    // The same step that was refused without an emulator parses here, so the refusal comes from
    // the option and not from the step's form.
    EXPECT_EQ(parseError("emulator state", {true}), "");
    // This wait is refused like the emulator step, since the runner sends the emulator a state
    // request while it waits.
    EXPECT_EQ(parseError("wait-emulator \"motors\":true", {false}),
              "s.txt:1: no device emulator to send to (--no-emulator)");
}

// The web fakes' steps are bad lines unless the fakes run (--web-fakes).
TEST(ScriptParser, WebStepsTakeTheRestOfTheLineAndNeedTheFakes) {
    std::string error;
    // The two flags are the emulator and the web fakes, in that order. Below, {true, false}
    // refuses wait-web, while {false, true} lets the web steps through to the checks of their
    // arguments.
    auto steps = ZYRParseScript("web  community token invalid \nwait-web \"status\":0\n", "s.txt", {true, true}, &error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 2u);
    EXPECT_EQ((*steps)[0].verb, Verb::Web);
    // Blanks at both ends are dropped, the second one after the verb and the one before the line
    // end, while those between the words stay.
    EXPECT_EQ((*steps)[0].text, "community token invalid");
    EXPECT_EQ((*steps)[1].verb, Verb::WaitWeb);
    EXPECT_EQ((*steps)[1].text, "\"status\":0");
    EXPECT_EQ((*steps)[1].seconds, kDefaultScriptWaitSeconds);
    const std::string noFakes = "no web fakes to send to (they run with --web-fakes)";
    // With the options left at their default the web step is refused, though emulator steps parse
    // with that same default.
    EXPECT_EQ(parseError("wait 0\nweb state"), "s.txt:2: " + noFakes);
    EXPECT_EQ(parseError("wait-web ready", {true, false}), "s.txt:1: " + noFakes);
    EXPECT_EQ(parseError("web", {false, true}), "s.txt:1: web needs a command (web COMMAND)");
    EXPECT_EQ(parseError("wait-web  ", {false, true}), "s.txt:1: wait-web needs text (wait-web TEXT)");
}

TEST(ScriptParser, WaitsTakeTheirValueToTheEndOfTheLineAndTheTimeoutBeforeThem) {
    std::string error;
    // A timeout holds for the waits after it until the next one: the first two waits keep the
    // default, the next two get 30 and the last two get 0.
    auto steps = ZYRParseScript("wait-for text Slide to take off  \nwait-gone view ZYRCheckListView\ntimeout 30\n"
                                "wait-for image main_signal_light_red.png\nwait-log emulator: link up\n"
                                "timeout 0\nwait-emulator \"motors\":true\nwait-for id close\n",
                                "s.txt", {}, &error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 8u);
    const auto& s = *steps;
    EXPECT_EQ(s[0].verb, Verb::WaitFor);
    EXPECT_EQ(s[0].target, ZYRScriptTarget::Text);
    // The value runs to the end of the line with its inner blanks, but the two blanks after it are
    // dropped; kept, they would stop it from matching the shown text.
    EXPECT_EQ(s[0].text, "Slide to take off");
    EXPECT_EQ(s[0].seconds, kDefaultScriptWaitSeconds);
    EXPECT_EQ(s[1].verb, Verb::WaitGone);
    EXPECT_EQ(s[1].target, ZYRScriptTarget::View);
    // The timeout stays in the list as a step of its own, so it counts among the eight and shifts
    // the indexes of the waits after it.
    EXPECT_EQ(s[2].verb, Verb::Timeout);
    EXPECT_EQ(s[3].target, ZYRScriptTarget::Image);
    // The duration is already written into the wait when the script is parsed.
    EXPECT_EQ(s[3].seconds, 30);
    EXPECT_EQ(s[4].verb, Verb::WaitLog);
    EXPECT_EQ(s[4].text, "emulator: link up");
    EXPECT_EQ(s[4].seconds, 30);
    EXPECT_EQ(s[6].verb, Verb::WaitEmulator);
    EXPECT_EQ(s[6].text, "\"motors\":true");
    // Zero is an allowed time-out; only a negative one is refused.
    EXPECT_EQ(s[6].seconds, 0);
    EXPECT_EQ(s[7].target, ZYRScriptTarget::Id);
    // The step keeps its line's text beside the parsed target and value.
    EXPECT_EQ(s[7].source, "wait-for id close");
}

TEST(ScriptParser, LoadsAFileAndRefusesWhatCannotBeAScript) {
    fnd::testing::TempDir dir;
    const std::string path = dir.path() + "/s.txt";
    std::string error;
    // Nothing is at the path yet. The message gives the path alone, as there is no line to name.
    EXPECT_FALSE(ZYRLoadScript(path, {}, &error));
    EXPECT_EQ(error, path + ": cannot read the script");
    // A directory does exist, so it gets a reason of its own and not the one for a file that
    // cannot be read.
    EXPECT_FALSE(ZYRLoadScript(dir.path(), {}, &error));
    EXPECT_EQ(error, dir.path() + ": not a regular file");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // script is loaded.
    std::ofstream(path) << "wait 1\nquit\n";
    auto steps = ZYRLoadScript(path, {}, &error);
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->size(), 2u);
    // One byte over the limit, 1048577 in all. The text is a single comment, which would parse as
    // an empty script, so only the size can be the reason for the refusal.
    std::ofstream(path) << std::string(kMaxScriptBytes + 1, '#');
    EXPECT_FALSE(ZYRLoadScript(path, {}, &error));
    EXPECT_EQ(error, path + ": the script is larger than 1048576 bytes");
}

// Records each call with the clock's time.
class RecordingHost : public ZYRScriptHost {
public:
    // The position and the finger carry meaning for touches only; other calls leave them at 0.
    struct Call {
        double time;
        std::string what;
        double x = 0, y = 0;
        int finger = 0;
    };
    std::vector<Call> calls;
    bool failScreenshots = false;
    // Empty until finish is called, so a run that never ended cannot be taken for one that ended
    // with 0.
    std::optional<int> finishedCode;
    std::string finishedMessage;

    // Reads the same current clock that the tests advance, which is why the recorded times can be
    // compared exactly.
    double now() const { return fnd::microsToSeconds(fnd::Clock::current().now()); }
    void record(std::string what, double x = 0, double y = 0, int finger = 0) {
        calls.push_back({now(), std::move(what), x, y, finger});
    }
    void press(double x, double y, int finger) override { record("press", x, y, finger); }
    void move(double x, double y, int finger) override { record("move", x, y, finger); }
    void release(double x, double y, int finger) override { record("release", x, y, finger); }
    void typeText(const std::string& t) override { record("type " + t); }
    void typeReturn() override { record("return"); }
    void typeBackspace() override { record("backspace"); }
    // Only records the line and reports success. No answer appears on the console by itself, so a
    // test that needs the emulator's state has to put the line there.
    bool sendToEmulator(const std::string& line, std::string*) override {
        record("emulator " + line);
        return true;
    }
    // Each line sent gets the answers queued for it on the console.
    std::vector<std::string> webAnswers;
    bool sendToWebFakes(const std::string& line, std::string* error) override {
        record("web " + line);
        // The line "gone" plays the part of fakes that are not running: the call is refused with a
        // reason for the runner to pass on.
        if (line == "gone") *error = "the web fakes are not running";
        // The answers are on the console before this call returns, the earliest they can come. A
        // runner that noted its place in the console only after sending would miss them.
        lines.insert(lines.end(), webAnswers.begin(), webAnswers.end());
        return line != "gone";
    }
    // The attempt is recorded whether or not it succeeds; a failure is told by the result together
    // with the error text.
    bool screenshot(const std::string& path, std::string* error) override {
        record("screenshot " + path);
        if (failScreenshots) *error = "could not write the screenshot " + path;
        return !failScreenshots;
    }
    bool dump(const std::string& path, std::string*) override {
        record("dump " + path);
        return true;
    }
    // What counts as on screen, as pairs of kind and value: the same word shown as text does not
    // answer a wait for a view.
    std::set<std::pair<ZYRScriptTarget, std::string>> shown;
    std::vector<std::string> lines;
    bool settled = true;
    // The second value says that something still moves. It is one flag for the whole screen, so it
    // is reported for a value that is not shown as well.
    Sight look(ZYRScriptTarget target, const std::string& value) override {
        return {shown.count({target, value}) > 0, !settled};
    }
    // Fixed, so the message of a timed-out wait for text ends in: shown: "Fly".
    std::string describeScreen() override { return "\"Fly\""; }
    // The count doubles as a position: the next line written gets this index, so a caller can note
    // it and later read only what came after.
    std::uint64_t logLineCount() override { return lines.size(); }
    std::optional<std::string> logLine(std::uint64_t i) override {
        return i < lines.size() ? std::optional<std::string>(lines[i]) : std::nullopt;
    }
    // The returned text goes on a line of its own at the end of the message given to finish, so
    // the report has to be written first.
    std::string writeFailureReport(const std::string& base) override {
        record("report " + base);
        return "report " + base;
    }
    void finish(int code, const std::string& message) override {
        record("finish");
        finishedCode = code;
        finishedMessage = message;
    }
};

class ScriptRunnerTest : public fnd::testing::AppTest {
protected:
    // Both flags are on, so emulator and web steps parse in the runner's tests. A refused script
    // fails the test and yields an empty list, which keeps the caller from reading an empty
    // optional.
    std::vector<ZYRScriptStep> parse(const std::string& text) {
        std::string error;
        auto steps = ZYRParseScript(text, "s.txt", {true, true}, &error);
        EXPECT_TRUE(steps) << error;
        return steps ? *steps : std::vector<ZYRScriptStep>{};
    }
    // The calls as "time what" texts, times from the start in milliseconds.
    std::vector<std::string> timeline(double t0) const {
        std::vector<std::string> out;
        for (const auto& c : host.calls) {
            // Rounded to whole milliseconds, so frames a sixtieth of a second apart read as 17, 33
            // and 50.
            std::string s = std::to_string(std::lround((c.time - t0) * 1000)) + " " + c.what;
            if (c.what == "press" || c.what == "move" || c.what == "release")
                s += " " + std::to_string(std::lround(c.x)) + "," + std::to_string(std::lround(c.y));
            // The first finger, 0, goes unmarked; only the second finger of a pinch shows, as #1.
            if (c.finger != 0) s += " #" + std::to_string(c.finger);
            out.push_back(s);
        }
        return out;
    }
    // A member of the fixture, so it outlives the runners, which are locals of the tests and
    // report to it until they are destroyed.
    RecordingHost host;
};

TEST_F(ScriptRunnerTest, StepsArriveAtTheirTimesAndTheEndQuitsWithZero) {
    ZYRScriptRunner runner(parse("tap 10 20\nwait 1\nlong-press 5 6 2\ntype hi\nkey return\nkey backspace\n"
                                 "emulator state\nscreenshot a.png\ndump b.json\n"),
                           "s.txt", host);
    const double t0 = host.now();
    runner.start();
    EXPECT_TRUE(host.calls.empty());  // nothing before the run loop turns
    // Far enough for the press but not for the release, which shows that a tap holds the finger
    // down for a while.
    advance(0.01);
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{"0 press 10,20"}));
    advance(10);
    // The tap lasts 50 ms, the wait brings the time to 1050 and the long press to 3050. The steps
    // after it take no time of their own, so they share that instant but keep the script's order,
    // and the finish comes last.
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{
                                "0 press 10,20", "50 release 10,20", "1050 press 5,6", "3050 release 5,6",
                                "3050 type hi", "3050 return", "3050 backspace", "3050 emulator state",
                                "3050 screenshot a.png", "3050 dump b.json", "3050 finish"}));
    EXPECT_EQ(host.finishedCode, 0);
    EXPECT_TRUE(runner.isFinished());
}

TEST_F(ScriptRunnerTest, AStepThatRunsLateMovesTheRestAndNoWaitIsCutShort) {
    ZYRScriptRunner runner(parse("emulator a\nwait 3\nemulator b\nemulator c\n"), "s.txt", host);
    const double t0 = host.now();
    runner.start();
    clock().jumpSeconds(2);  // the main loop was busy: the first step runs 2 s late
    advance(10);
    // The wait counts from when the step before it really ran, so b comes at 2000 + 3000 = 5000.
    // Counted from the planned start it would come at 3000, only one second after a.
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{"2000 emulator a", "5000 emulator b", "5000 emulator c",
                                                      "5000 finish"}));
}

TEST_F(ScriptRunnerTest, DragMovesOnceAFrameAlongTheLine) {
    ZYRScriptRunner runner(parse("drag 0 0 60 30 0.05\ndrag 5 5 9 9 0\n"), "s.txt", host);
    const double t0 = host.now();
    runner.start();
    advance(1);
    // 0.05 s is three frames, so each move covers a third of the way: 20 across and 10 down. The
    // last move lands on the end point before the release. A drag of 0 s still makes one move,
    // straight to its end.
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{"0 press 0,0", "17 move 20,10", "33 move 40,20",
                                                      "50 move 60,30", "50 release 60,30", "50 press 5,5",
                                                      "50 move 9,9", "50 release 9,9", "50 finish"}));
}

// Two level fingers about the point, the spread going from 100 to SCALE × 100
// once a frame; a press-drag stays still for its hold, then moves as a drag.
TEST_F(ScriptRunnerTest, PinchSpreadsTwoFingersAndPressDragHoldsBeforeItMoves) {
    ZYRScriptRunner runner(parse("pinch 300 200 2 0.05\npinch 300 200 0.5 0\npress-drag 10 10 70 40 0.5 0.05\n"),
                           "s.txt", host);
    const double t0 = host.now();
    runner.start();
    advance(2);
    // The spread starts at 100, so the fingers go down 50 either side of 300. For scale 2 it ends
    // at 200; after the first of three frames it is 133.3, which puts the fingers at 233 and 367.
    // Scale 0.5 in 0 s goes to a spread of 50 in one move. The press-drag begins at 50, holds for
    // 500 and first moves a frame later, at 567.
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{
                                "0 press 250,200", "0 press 350,200 #1", "17 move 233,200", "17 move 367,200 #1",
                                "33 move 217,200", "33 move 383,200 #1", "50 move 200,200", "50 move 400,200 #1",
                                "50 release 200,200", "50 release 400,200 #1",
                                "50 press 250,200", "50 press 350,200 #1", "50 move 275,200", "50 move 325,200 #1",
                                "50 release 275,200", "50 release 325,200 #1",
                                "50 press 10,10", "567 move 30,20", "583 move 50,30", "600 move 70,40",
                                "600 release 70,40", "600 finish"}));
    // The hold counts in the run's deadline.
    ZYRScriptRunner held(parse("press-drag 0 0 1 1 3 2\npinch 1 1 2 4\n"), "s.txt", host);
    // The durations make 9 s: 3 for the hold, 2 for the drag and 4 for the pinch. The deadline
    // adds a share of that sum and a fixed margin.
    EXPECT_EQ(held.deadline(), fnd::secondsToMicros(9 * (1 + ZYRScriptRunner::kDeadlineMarginFactor) +
                                                    ZYRScriptRunner::kDeadlineMarginSeconds));
}

// The steps' touches on a real window, through its touch delivery as the
// application's host gives them: a view that records them, and the gesture
// recognisers the timeline's pinch and long-press-then-drag use.
class TouchPad : public ui::View {
public:
    using View::View;
    // The time and the phase are the touch's own, so the tests see what the window delivered and
    // not when the view was told.
    struct Seen {
        double time;
        std::int64_t finger;
        ui::TouchPhase phase;
        ui::Point at;
    };
    std::vector<Seen> seen;
    void touchesBegan(const ui::TouchSet& t, const ui::Event&) override { keep(t); }
    void touchesMoved(const ui::TouchSet& t, const ui::Event&) override { keep(t); }
    void touchesEnded(const ui::TouchSet& t, const ui::Event&) override { keep(t); }
    void touchesCancelled(const ui::TouchSet& t, const ui::Event&) override { keep(t); }
    // One finger's touches, in order.
    std::vector<Seen> of(std::int64_t finger) const {
        // With two fingers down their touches are mixed in one list; split by finger, each list
        // can be read as one path.
        std::vector<Seen> out;
        for (const auto& s : seen)
            if (s.finger == finger) out.push_back(s);
        return out;
    }

private:
    // One function serves all four callbacks, as the touch itself carries its phase. The values
    // are copied out, so an entry stays as it was when the touch came, whatever happens to that
    // touch later.
    void keep(const ui::TouchSet& touches) {
        for (const auto& t : touches)
            seen.push_back({t->timestamp(), t->identifier(), t->phase(), t->windowLocation()});
    }
};

class ScriptOnWindowTest : public ui::testing::ScreenTest {
protected:
    // Sends the three touch calls to the window, so they no longer show among the recorded calls.
    // All other calls are still recorded by the base class, finish included.
    class WindowHost : public RecordingHost {
    public:
        // Set in SetUp once the window exists; a touch before that would go through a null
        // pointer.
        ui::Window* window = nullptr;
        void press(double x, double y, int finger) override { window->touchDown(finger, {x, y}); }
        void move(double x, double y, int finger) override { window->touchMove(finger, {x, y}); }
        void release(double x, double y, int finger) override { window->touchUp(finger, {x, y}); }
    };
    void SetUp() override {
        // The base goes first, because the window used below belongs to it. The pad covers all the
        // points the scripts touch, so no finger lands beside it.
        ScreenTest::SetUp();
        pad = std::make_shared<TouchPad>(ui::Rect{0, 0, 667, 375});
        showView(pad);
        host.window = &window();
    }
    // Runs the script to its end; the times seen are from its start.
    void run(const std::string& script) {
        std::string error;
        auto steps = ZYRParseScript(script, "s.txt", {}, &error);
        ASSERT_TRUE(steps) << error;
        // One test runs several scripts, so what the pad saw and the finish code are cleared here;
        // an old code of 0 would hide a run that did not end. The recogniser states are not
        // cleared: a test that runs again with a recogniser in place does that itself.
        pad->seen.clear();
        host.finishedCode.reset();
        ZYRScriptRunner runner(std::move(*steps), "s.txt", host);
        t0 = host.now();
        runner.start();
        // Well beyond the longest of these scripts, which takes 0.7 s, so each of them has
        // finished before the code is checked.
        advance(5);
        EXPECT_EQ(host.finishedCode, 0);
    }
    // One call of a recogniser's action. The scale is 0 when the recogniser is not a pinch.
    struct State {
        double time;
        ui::GestureState state;
        ui::Point at;
        double scale;
    };
    // A recogniser's action that records each state with the time from the script's start.
    ui::GestureRecognizer::Action record() {
        // The start time is read when the action runs and not when it is made, so one recogniser
        // can stay on the pad over several runs.
        return [this](ui::GestureRecognizer& g) {
            auto* pinch = dynamic_cast<ui::PinchGestureRecognizer*>(&g);
            states.push_back({host.now() - t0, g.state(), g.locationInView(nullptr), pinch ? pinch->scale() : 0});
        };
    }
    std::shared_ptr<TouchPad> pad;
    WindowHost host;
    double t0 = 0;
    std::vector<State> states;
};

TEST_F(ScriptOnWindowTest, APinchIsTwoLevelFingersSpreadingAboutThePointOverTheFrames) {
    run("pinch 300 200 2 0.1\n");
    const double starts[] = {250, 350}, ends[] = {200, 400};
    for (int finger = 0; finger < 2; ++finger) {
        const auto seen = pad->of(finger);
        // 0.1 s is six frames; with the touch down and the touch up that makes eight for each
        // finger.
        ASSERT_EQ(seen.size(), 8u) << finger;  // down, six frames, up
        EXPECT_EQ(seen.front().phase, ui::TouchPhase::Began);
        EXPECT_NEAR(seen.front().time - t0, 0, 1e-6);
        EXPECT_EQ(seen.front().at.x, starts[finger]);
        EXPECT_EQ(seen.back().phase, ui::TouchPhase::Ended);
        EXPECT_NEAR(seen.back().time - t0, 0.1, 1e-6);
        EXPECT_NEAR(seen.back().at.x, ends[finger], 1e-9);
        // Leaves out the first and last entries, which are not moves, but compares the first move
        // with the touch down before it.
        for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
            EXPECT_EQ(seen[i].phase, ui::TouchPhase::Moved);
            EXPECT_GT(std::abs(seen[i].at.x - 300), std::abs(seen[i - 1].at.x - 300)) << i;  // apart, a step a frame
            EXPECT_GT(seen[i].time, seen[i - 1].time);
        }
        for (const auto& s : seen) EXPECT_EQ(s.at.y, 200);
    }
    // Frame by frame the two are level and as far either side of the point.
    const auto left = pad->of(0), right = pad->of(1);
    // Equal distance from 300 on both sides means that the two positions add up to 600 in each
    // frame.
    for (std::size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i].at.x + right[i].at.x, 600, 1e-9) << i;

    // A pinch recogniser reads the spread as its scale, out and in.
    pad->addGestureRecognizer(std::make_shared<ui::PinchGestureRecognizer>(record()));
    for (double scale : {2.0, 0.5}) {
        // The recogniser stays on the pad for both scales, so the states of the run before have to
        // go first.
        states.clear();
        run(fnd::format("pinch 300 200 %@ 0.5\n", scale));
        // With a begin in front and an end at the back, three means that something was reported in
        // between.
        ASSERT_GE(states.size(), 3u) << scale;
        EXPECT_EQ(states.front().state, ui::GestureState::Began);
        EXPECT_EQ(states.back().state, ui::GestureState::Ended);
        EXPECT_NEAR(states.back().scale, scale, 0.02);
        // Both fingers move by the same amount, so the point between them stays where the script
        // put it.
        EXPECT_NEAR(states.back().at.x, 300, 1e-9);
    }
}

TEST_F(ScriptOnWindowTest, APressDragHoldsStillThenMovesToTheEndAndLifts) {
    // The movement takes 0.2 s, which is twelve frames, after half a second in which no move is
    // sent.
    run("press-drag 100 100 300 150 0.5 0.2\n");
    const auto seen = pad->of(0);
    ASSERT_EQ(seen.size(), 14u);  // down, twelve frames, up
    EXPECT_TRUE(pad->of(1).empty());
    EXPECT_EQ(seen.front().phase, ui::TouchPhase::Began);
    EXPECT_EQ(seen[1].phase, ui::TouchPhase::Moved);
    EXPECT_NEAR(seen[1].time - t0, 0.5 + ZYRScriptRunner::kDragStepSeconds, 1e-6);  // still for the hold
    EXPECT_EQ(seen.back().phase, ui::TouchPhase::Ended);
    // The hold and the movement together: 0.5 + 0.2.
    EXPECT_NEAR(seen.back().time - t0, 0.7, 1e-6);
    EXPECT_NEAR(seen.back().at.x, 300, 1e-9);
    EXPECT_NEAR(seen.back().at.y, 150, 1e-9);

    // A long press shorter than the hold fires where the finger went down,
    // then follows it; one longer than the hold never fires (the finger moved off).
    auto press = std::make_shared<ui::LongPressGestureRecognizer>(record());
    // Shorter than the script's hold of 0.5 s, so the press is recognised while the finger is
    // still at its first point.
    press->minimumPressDuration = 0.4;
    pad->addGestureRecognizer(press);
    run("press-drag 100 100 300 150 0.5 0.2\n");
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front().state, ui::GestureState::Began);
    EXPECT_NEAR(states.front().time, 0.4, 1e-6);
    EXPECT_EQ(states.front().at.x, 100);
    EXPECT_EQ(states[1].state, ui::GestureState::Changed);
    // The finger does not move before the hold is over, so the first change has to come after 0.5
    // s although the press began at 0.4.
    EXPECT_GT(states[1].time, 0.5);
    EXPECT_EQ(states.back().state, ui::GestureState::Ended);
    EXPECT_NEAR(states.back().at.x, 300, 1e-9);
    EXPECT_NEAR(states.back().at.y, 150, 1e-9);
    states.clear();
    // Now the finger first moves at about 0.317 s, before the 0.4 s the recogniser asks for, so
    // its action is not called at all.
    run("press-drag 100 100 300 150 0.3 0.2\n");
    EXPECT_TRUE(states.empty());
}

// A day-long drag is 5 million moves: made as they come, not all at the start.
TEST_F(ScriptRunnerTest, ALongDragTakesNoMemoryAhead) {
    // Taken before the script is parsed, so what the parser and the runner's start use counts too.
    const auto before = fnd::testing::residentBytes();
    ZYRScriptRunner runner(parse("drag 0 0 86400 0 86400\n"), "s.txt", host);
    runner.start();
    advance(0.05);
    // The bound is 16 MiB before scaling. Planned ahead, 86400 s at 60 moves a second are
    // 5,184,000 moves, which would need about 83 MB even at 16 bytes each.
    EXPECT_LT(fnd::testing::residentBytes() - before, fnd::testing::scaledBound(16L << 20));
    ASSERT_EQ(host.calls.size(), 4u);  // the press and three moves
    EXPECT_EQ(host.calls[3].what, "move");
    // The drag covers one unit a second, so after three frames, 0.05 s, the finger is at 0.05.
    EXPECT_NEAR(host.calls[3].x, 0.05, 1e-9);
}

TEST_F(ScriptRunnerTest, QuitEndsAtOnceAndAFailedStepEndsWithItsLine) {
    {
        ZYRScriptRunner runner(parse("type a\nquit\ntype b\n"), "s.txt", host);
        runner.start();
        advance(1);
        // The two calls are the first text and the finish; the step after quit does not run.
        EXPECT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[1].what, "finish");
        EXPECT_EQ(host.finishedCode, 0);
    }
    // Replaces the whole host, so no call and no finish code of the first run is left. The block
    // above has already destroyed the runner that used it.
    host = RecordingHost();
    host.failScreenshots = true;
    ZYRScriptRunner runner(parse("# shot\nscreenshot /nowhere/a.png\ntype never\n"), "s.txt", host);
    runner.start();
    advance(1);
    EXPECT_EQ(host.finishedCode, 1);
    EXPECT_EQ(host.finishedMessage, "s.txt:2: could not write the screenshot /nowhere/a.png");
    EXPECT_EQ(host.calls.back().what, "finish");
    for (const auto& c : host.calls) EXPECT_NE(c.what, "type never");
}

// Something shown, or a line written, at a time of the test's choosing.
void at(double seconds, std::function<void()> fn) {
    // A single shot on the same clock and run loop as the runner's steps, so a change comes at a
    // known point between them.
    fnd::Timer::scheduled(seconds, false, [fn = std::move(fn)](fnd::Timer&) { fn(); });
}

TEST_F(ScriptRunnerTest, WaitsEndWhenWhatTheyWaitForIsThereAndTheNextStepFollowsAtOnce) {
    ZYRScriptRunner runner(parse("wait-for text Fly\ntype a\nwait-gone view Alert\ntype b\n"
                                 "wait-log link up\nwait-log link up\ntype c\nwait-emulator \"motors\":true\ntype d\n"),
                           "s.txt", host);
    // The alert is up from the start, so the second wait has something to see go away.
    host.shown = {{ZYRScriptTarget::View, "Alert"}};
    host.lines = {"zyrpilot: listening", "emulator: link up"};  // before the script: the first wait-log sees it
    const double t0 = host.now();
    at(1.25, [&] { host.shown.insert({ZYRScriptTarget::Text, "Fly"}); });
    at(2.0, [&] { host.shown.erase({ZYRScriptTarget::View, "Alert"}); });
    at(3.0, [&] { host.lines.push_back("emulator: link up"); });
    // A state from before the wait does not count; the one answering it does.
    at(2.5, [&] { host.lines.push_back("{\"flight\":{\"motors\":true}}"); });
    // An answer with the wrong value: the wait must go on asking and not end at the first state it
    // gets.
    at(3.5, [&] { host.lines.push_back("{\"flight\":{\"motors\":false}}"); });
    at(4.6, [&] { host.lines.push_back("emulator: {\"flight\":{\"motors\":true}}"); });
    runner.start();
    advance(10);
    // The text shown at 1.25 is found at the next look, at 1.3. The first wait-log takes the line
    // already there; the second starts behind that line, so it needs the one written at 3.0. The
    // last wait asks for the state at once and again each half second until the answer at 4.6
    // holds the value.
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{"1300 type a", "2000 type b", "3000 type c", "3000 emulator state",
                                                      "3500 emulator state", "4000 emulator state",
                                                      "4500 emulator state", "4600 type d", "4600 finish"}));
    EXPECT_EQ(host.finishedCode, 0);
}

// wait-web looks at the fakes' lines from its web step on, however soon the
// answer came, then after the line it matched; a web step that cannot be
// sent fails the run.
TEST_F(ScriptRunnerTest, WaitWebSeesTheFakesAnswersFromItsWebStepOn) {
    host.lines = {"web-fakes: requests []"};  // before the step: not its answer
    host.webAnswers = {"web-fakes: requests [{\"path\":\"api/sign_in\"}]"};
    // Both waits look for words that the first answer holds. The second one must start behind the
    // line the first one matched, or it would end at once on that same line.
    ZYRScriptRunner runner(parse("web requests 1\nwait-web api/sign_in\ntype a\nwait-web requests\ntype b\n"), "s.txt",
                           host);
    const double t0 = host.now();
    at(1.0, [&] { host.lines.push_back("zyrpilot: requests seen"); });  // not a line of the fakes
    at(2.0, [&] { host.lines.push_back("web-fakes: requests []"); });
    runner.start();
    advance(5);
    // The first wait ends at 0 on the answer already written. The second passes over the
    // application's line at 1.0, though it holds the word, and ends on the fakes' line at 2.0.
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{"0 web requests 1", "0 type a", "2000 type b", "2000 finish"}));
    EXPECT_EQ(host.finishedCode, 0);

    struct Case {
        std::string script;
        std::string message;
    };
    // The first script fails in its web step, so there is no report. The second sends its step but
    // waits for a value the fakes do not give, and so times out and ends with a report.
    const Case cases[] = {
        {"web gone\n", "s.txt:1: the web fakes are not running"},
        {"timeout 1\nweb state\nwait-web \"accounts\":2\n",
         "s.txt:3: no line of the web fakes holding \"\"accounts\":2\" within 1 s; their last line: "
         "\"web-fakes: {\"accounts\":1}\"\nreport s.txt.failed"},
    };
    for (const auto& c : cases) {
        host = RecordingHost();
        // The second answer does hold the text the wait looks for, but it comes from the emulator,
        // so it must not end the wait. The message quotes the fakes' own last line.
        host.webAnswers = {"web-fakes: {\"accounts\":1}", "emulator: {\"accounts\":2}"};
        ZYRScriptRunner failing(parse(c.script + "type never\n"), "s.txt", host);
        failing.start();
        advance(5);
        EXPECT_EQ(host.finishedCode, 1) << c.script;
        EXPECT_EQ(host.finishedMessage, c.message);
        for (const auto& call : host.calls) EXPECT_NE(call.what, "type never");
    }
}

// A view found while it fades in takes no touches yet: the step after waits
// for the animations to end, but not for one that never does.
TEST_F(ScriptRunnerTest, AFoundViewIsGivenItsAnimationsUpToASecond) {
    ZYRScriptRunner runner(parse("wait-for view Alert\ntype a\nwait-gone view Alert\ntype b\nwait-for view Menu\ntype c\n"),
                           "s.txt", host);
    // The screen starts out moving, so the alert shown at 0.5 does not let the next step go at
    // once.
    host.settled = false;
    const double t0 = host.now();
    at(0.5, [&] { host.shown.insert({ZYRScriptTarget::View, "Alert"}); });
    at(0.8, [&] { host.settled = true; });
    at(1.5, [&] {  // it fades out
        host.shown.clear();
        host.settled = false;
    });
    at(1.7, [&] { host.settled = true; });
    at(1.75, [&] { host.settled = false; });  // from here on something always moves
    at(2.0, [&] { host.shown.insert({ZYRScriptTarget::View, "Menu"}); });
    runner.start();
    advance(5);
    // The alert is seen at 0.5 and the screen is still at 0.8, so a comes then. The alert goes at
    // 1.5, but b waits for the fade's end at 1.7. The menu appears at 2.0 on a screen that no
    // longer comes to rest, so c follows after the full second, at 3.0.
    EXPECT_EQ(timeline(t0), (std::vector<std::string>{"800 type a", "1700 type b", "3000 type c", "3000 finish"}));

    // Shown while it moves, then gone before it stopped: it was seen.
    host = RecordingHost();
    host.settled = false;
    ZYRScriptRunner brief(parse("wait-for image spinner\ntype d\n"), "s.txt", host);
    const double t1 = host.now();
    at(0.2, [&] { host.shown.insert({ZYRScriptTarget::Image, "spinner"}); });
    at(0.5, [&] { host.shown.clear(); });
    brief.start();
    advance(5);
    // Seen at 0.2 and gone at 0.5 without the screen coming to rest: the wait ends then as met and
    // does not go back to looking for the image.
    EXPECT_EQ(timeline(t1), (std::vector<std::string>{"500 type d", "500 finish"}));
}

TEST_F(ScriptRunnerTest, AWaitThatTimesOutFailsWithWhatItSawAndAReport) {
    // The message leaves out the report line, which is the same for all rows and is added where it
    // is compared. The end is the time-out in force: 10 s by default, else what the timeout step
    // set.
    struct Case {
        std::string script;
        std::string message;
        double end;
    };
    const Case cases[] = {
        {"wait-for text Land\n", "s.txt:1: no visible view with text \"Land\" within 10 s; shown: \"Fly\"", 10},
        {"timeout 2\nwait-gone image red.png\n", "s.txt:2: a view with image \"red.png\" still shown after 2 s", 2},
        {"timeout 1\nwait-log link down\n", "s.txt:2: no console line holding \"link down\" within 1 s; the last line: "
                                            "\"emulator: link up\"", 1},
        {"timeout 1.5\nwait-emulator \"height\":5\n", "s.txt:2: the emulator's state did not hold \"\"height\":5\" "
                                                   "within 1.5 s; its last state: none", 1.5},
    };
    for (const auto& c : cases) {
        host = RecordingHost();
        // The image stays up throughout, which is what makes the wait-gone fail; the other waits
        // look for things that are not there.
        host.shown = {{ZYRScriptTarget::Image, "red.png"}};
        // Holds "link" but not "link down", and is no state of the emulator either, so the last
        // row's message says: none.
        host.lines = {"emulator: link up"};
        ZYRScriptRunner runner(parse(c.script + "type never\n"), "s.txt", host);
        const double t0 = host.now();
        runner.start();
        advance(30);
        EXPECT_EQ(host.finishedCode, 1) << c.script;
        EXPECT_EQ(host.finishedMessage, c.message + "\nreport s.txt.failed") << c.script;
        ASSERT_GE(host.calls.size(), 2u);
        // The report comes just before the finish, since the message handed to finish already
        // names it.
        EXPECT_EQ(host.calls[host.calls.size() - 2].what, "report s.txt.failed");
        // The wait looks at intervals, so its end may be noticed a little after the time-out has
        // passed.
        EXPECT_NEAR(host.calls.back().time - t0, c.end, 0.11) << c.script;
        for (const auto& call : host.calls) EXPECT_NE(call.what, "type never");
    }
}

// Steps that keep running late (a loop that turns seldom) pass the run's deadline.
TEST_F(ScriptRunnerTest, ARunPastItsDeadlineEndsWithItsStepAndAReport) {
    class SlowHost : public RecordingHost {
    public:
        bool sendToEmulator(const std::string& line, std::string* e) override {
            // The cast holds because these tests run on the manual clock, the one they advance
            // themselves.
            auto& manual = static_cast<fnd::ManualClock&>(fnd::Clock::current());
            std::thread([&] { manual.advance(fnd::secondsToMicros(6)); }).join();  // not run here: the loop is busy
            return RecordingHost::sendToEmulator(line, e);
        }
    } slow;
    ZYRScriptRunner runner(parse("emulator a\nemulator b\nemulator c\n"), "s.txt", slow);
    // Emulator steps have no duration of their own, so the deadline is the fixed margin alone, 10
    // s.
    EXPECT_EQ(runner.deadline(), fnd::secondsToMicros(ZYRScriptRunner::kDeadlineMarginSeconds));
    runner.start();
    // The pump does not move the clock; only the host's calls do, by 6 s each. After a it is 6,
    // after b it is 12, which is past 10, so the run ends on c without sending it.
    for (int i = 0; i < 5; ++i) fnd::testing::pumpMain();
    EXPECT_EQ(slow.finishedCode, 1);
    EXPECT_EQ(slow.finishedMessage, "s.txt:3: the script did not end within its deadline of 10 s; it was on \"emulator c\""
                                    "\nreport s.txt.deadline");
    EXPECT_EQ(slow.calls.size(), 4u);  // a, b, the report, the finish
    EXPECT_TRUE(runner.isFinished());
    // Once the run is over there is no current step, though the message could still name the one
    // it was on.
    EXPECT_EQ(runner.currentStep(), "");

    // Its deadline: the steps' durations and the waits' time-outs, and the margin.
    ZYRScriptRunner sum(parse("wait 2\ntap 1 1\nwait-for text a\ntimeout 5\nwait-log b\n"), "s.txt", host);
    // The wait for text counts with the default time-out and the wait-log with the 5 s set before
    // it; the timeout step itself adds nothing.
    const double steps = 2 + ZYRScriptRunner::kTapSeconds + kDefaultScriptWaitSeconds + 5;
    EXPECT_EQ(sum.deadline(), fnd::secondsToMicros(steps * (1 + ZYRScriptRunner::kDeadlineMarginFactor) +
                                                   ZYRScriptRunner::kDeadlineMarginSeconds));
}

TEST_F(ScriptRunnerTest, ARunnerDestroyedMidwayStepsNoMore) {
    auto runner = std::make_unique<ZYRScriptRunner>(parse("wait 1\ntype late\n"), "s.txt", host);
    runner->start();
    advance(0.5);
    // The wait has half a second left here. What was planned for its end must go with the runner,
    // or it would call into a destroyed object.
    runner.reset();
    advance(2);
    // Not even a finish is recorded: a runner that is destroyed does not report an end to its
    // host.
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
