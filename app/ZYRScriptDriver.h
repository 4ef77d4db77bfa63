#pragma once
// The script driver (`zyrpilot --script FILE`): a file of steps run one
// after another on the main run loop once start-up is done and the first
// frame is drawn.
//
//   wait SECONDS | tap X Y | long-press X Y SECONDS | drag X1 Y1 X2 Y2 SECONDS
//   pinch X Y SCALE SECONDS | press-drag X1 Y1 X2 Y2 HOLD SECONDS
//   type TEXT | key return|backspace | emulator COMMAND | web COMMAND
//   screenshot PATH | dump PATH | quit
//   wait-for text|view|image|id VALUE | wait-gone text|view|image|id VALUE
//   wait-log TEXT | wait-emulator TEXT | wait-web TEXT | timeout SECONDS
//
// Points are window points; `#` lines and blank lines are skipped. The whole
// file is parsed before anything runs: a bad line gives
// "FILE:LINE: reason" (the application prints it after "zyrpilot: " and
// exits 2). The end of the file quits with 0.
//
// The waits end as soon as what they wait for is there (a view found or
// gone: once the animations have ended, at most a second later), and fail the run
// with what they saw when it is not there within the time-out (`timeout`
// sets it for the waits after it; 10 s before any): `wait-for` a visible
// view whose text or title (text), class (view), image name (image) or
// accessibility identifier (id) is VALUE, `wait-gone` until none is;
// `wait-log` a console line (the application's or the emulator's) holding
// TEXT, after the line the previous `wait-log` matched; `wait-emulator` an
// answer to the emulator's `state` (asked twice a second) holding TEXT;
// `wait-web` a line of the web fakes ("web-fakes: …") holding TEXT, from the
// last `web` step on (after the line the previous `wait-web` matched).
// A run has a deadline: its steps' durations and time-outs plus a margin.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"

// What a `wait-for` or `wait-gone` looks for in a visible view.
enum class ZYRScriptTarget { Text, TextEnding, TextContaining, View, Image, Id };

struct ZYRScriptStep {
    enum class Verb { Wait, Tap, LongPress, Drag, Pinch, PressDrag, Type, Key, Emulator, Web, Screenshot, Dump, Quit,
                      Timeout, WaitFor, WaitGone, WaitLog, WaitEmulator, WaitWeb };
    Verb verb = Verb::Wait;
    int line = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double seconds = 0;  // a wait's, a press's, a drag's or a pinch's length, a press-drag's move; a wait-…'s time-out
    double hold = 0;     // a press-drag's still time before it moves
    double scale = 1;    // a pinch's spread at the end over the one at the start
    ZYRScriptTarget target = ZYRScriptTarget::Text;
    std::string text;  // type's text, the key's name, the emulator's or the fakes' command, the path, what a wait-… looks for
    std::string source;  // the line as written, for messages

    bool isConditionalWait() const {
        return verb == Verb::WaitFor || verb == Verb::WaitGone || verb == Verb::WaitLog || verb == Verb::WaitEmulator ||
               verb == Verb::WaitWeb;
    }
};

struct ZYRScriptParseOptions {
    // `emulator` steps are bad lines without an emulator (--no-emulator).
    bool emulatorAvailable = true;
    // `web` and `wait-web` steps are bad lines without the web fakes (--web-fakes).
    bool webFakesAvailable = false;
};

// The steps of a script's text, or nullopt with `error` set to
// "FILE:LINE: reason" (`fileName` as given).
std::optional<std::vector<ZYRScriptStep>> ZYRParseScript(std::string_view text, const std::string& fileName,
                                                         const ZYRScriptParseOptions& options, std::string* error);
// The same for a file (at most kMaxScriptBytes); "FILE: reason" when it cannot be read.
std::optional<std::vector<ZYRScriptStep>> ZYRLoadScript(const std::string& path, const ZYRScriptParseOptions& options,
                                                        std::string* error);
inline constexpr std::size_t kMaxScriptBytes = 1u << 20;
// The longest duration a step may take (a day): longer is a bad line.
inline constexpr double kMaxScriptStepSeconds = 86400;
// A wait-…'s time-out before any `timeout` step.
inline constexpr double kDefaultScriptWaitSeconds = 10;

// What the steps act on: the application's window and emulator, or a
// test's stand-in. Called on the main thread.
class ZYRScriptHost {
public:
    virtual ~ZYRScriptHost() = default;
    // Touches enter where the window's mouse events do (window points):
    // finger 0 is the mouse's, a pinch's second finger is 1.
    // When the touches that follow were planned (they may come late): the
    // window stamps them so.
    virtual void setTouchTime(fnd::Micros /*planned*/) {}
    virtual void press(double x, double y, int finger) = 0;
    virtual void move(double x, double y, int finger) = 0;
    virtual void release(double x, double y, int finger) = 0;
    virtual void typeText(const std::string& text) = 0;
    virtual void typeReturn() = 0;
    virtual void typeBackspace() = 0;
    // false with `error` set when the step cannot be done.
    virtual bool sendToEmulator(const std::string& line, std::string* error) = 0;
    virtual bool sendToWebFakes(const std::string& line, std::string* error) = 0;
    virtual bool screenshot(const std::string& path, std::string* error) = 0;
    virtual bool dump(const std::string& path, std::string* error) = 0;
    // Whether a visible view of the key window shows `value` as `target`,
    // and whether one that does (shown or not) is moving: an animation runs
    // on it or on a view it is in (a view fading in takes no touches yet, one
    // fading out still takes them). A wait-for that has found its view, and a
    // wait-gone, wait for it to stop too, up to kSettleSeconds.
    struct Sight {
        bool shown = false;
        bool moving = false;
    };
    virtual Sight look(ZYRScriptTarget target, const std::string& value) = 0;
    // What the key window shows, short (a failed wait's message).
    virtual std::string describeScreen() = 0;
    // The console's lines (the application's, the emulator's, the fakes'), numbered
    // from 0 at start-up: how many there have been, and one of them (nullopt
    // once it is no longer kept).
    virtual std::uint64_t logLineCount() = 0;
    virtual std::optional<std::string> logLine(std::uint64_t index) = 0;
    // A failed run's evidence: a dump and a screenshot at BASE.json and
    // BASE.png, and the main run loop's state, said in one text.
    virtual std::string writeFailureReport(const std::string& base) = 0;
    // The script is over: its last step, `quit`, or a step that failed
    // (code 1, `message` "FILE:LINE: reason").
    virtual void finish(int code, const std::string& message) = 0;
};

class ZYRScriptRunner {
public:
    ZYRScriptRunner(std::vector<ZYRScriptStep> steps, std::string fileName, ZYRScriptHost& host);
    ~ZYRScriptRunner();
    ZYRScriptRunner(const ZYRScriptRunner&) = delete;
    ZYRScriptRunner& operator=(const ZYRScriptRunner&) = delete;

    // Starts with the first step on the main run loop's timers (fnd::Clock).
    void start();
    bool isFinished() const { return finished_; }
    // The longest the run may take (from start()): every step's duration and
    // time-out, plus a margin for late turns of a busy loop.
    fnd::Micros deadline() const;
    // The line and the text of the step the run is on ("" before the start or after the end).
    std::string currentStep() const;

    // A tap holds the button this long, as a finger does.
    static constexpr double kTapSeconds = 0.05;
    // A drag (a pinch, a press-drag's move) moves once a frame.
    static constexpr double kDragStepSeconds = 1.0 / 60;
    // A pinch's fingers start this far apart (points), level.
    static constexpr double kPinchSpan = 100;
    // How often a wait-… looks, and a wait-emulator asks for the state.
    static constexpr double kPollSeconds = 0.1;
    static constexpr double kStateSeconds = 0.5;
    // The longest a found view is given to settle (an animation that never ends is not waited out).
    static constexpr double kSettleSeconds = 1.0;
    // The deadline's margin beyond the steps' own time.
    static constexpr double kDeadlineMarginSeconds = 10;
    static constexpr double kDeadlineMarginFactor = 0.25;

private:
    // A step is a few actions at offsets from its start (a drag one per
    // frame), made as they come, so a long drag costs no memory.
    static int actionCount(const ZYRScriptStep& step);
    static fnd::Micros actionOffset(const ZYRScriptStep& step, int action);
    static fnd::Micros duration(const ZYRScriptStep& step);
    bool runAction(const ZYRScriptStep& step, int action, std::string* error);
    // One look of a wait-…: true when it is over (met, or failed).
    bool poll(const ZYRScriptStep& step);
    // The first line from scanned_ on of the kind that holds `text`; -1 when
    // none yet. `last` gets the last line of the kind looked at.
    enum class LogKind { Any, EmulatorState, WebFakes };
    std::int64_t scanLog(const std::string& text, LogKind kind, std::string* last);
    void fail(const ZYRScriptStep& step, const std::string& reason, bool withReport);
    void scheduleNext();
    void schedule(fnd::Micros at);
    void fire();
    void deadlinePassed();

    std::vector<ZYRScriptStep> steps_;
    std::string fileName_;
    ZYRScriptHost& host_;
    std::size_t step_ = 0;
    int action_ = 0;
    fnd::Micros startTime_ = 0;  // of the script, on fnd::Clock
    fnd::Micros stepStart_ = 0;  // of the current step, after the script's start
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<fnd::Timer> deadlineTimer_;
    bool finished_ = false;
    bool started_ = false;
    int polls_ = 0;                  // of the current wait-…
    std::uint64_t logCursor_ = 0;    // after the line the last wait-log matched
    std::uint64_t webCursor_ = 0;    // from the last web step, or after the line the last wait-web matched
    std::uint64_t scanned_ = 0;      // the current wait-…'s lines looked at
    std::string lastSeen_;           // its last line of interest
    fnd::Micros lastStateAsk_ = 0;
    fnd::Micros foundAt_ = -1;       // when a wait-for or wait-gone was first met
};
