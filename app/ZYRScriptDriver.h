#pragma once
// The script driver (`zyrpilot --script FILE`): a file of steps run one
// after another on the main run loop once start-up is done and the first
// frame is drawn.
//
//   wait SECONDS | tap X Y | long-press X Y SECONDS | drag X1 Y1 X2 Y2 SECONDS
//   type TEXT | key return|backspace | emulator COMMAND
//   screenshot PATH | dump PATH | quit
//
// Points are window points; `#` lines and blank lines are skipped. The whole
// file is parsed before anything runs: a bad line gives
// "FILE:LINE: reason" (the application prints it after "zyrpilot: " and
// exits 2). The end of the file quits with 0.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"

struct ZYRScriptStep {
    enum class Verb { Wait, Tap, LongPress, Drag, Type, Key, Emulator, Screenshot, Dump, Quit };
    Verb verb = Verb::Wait;
    int line = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double seconds = 0;
    std::string text;  // type's text, the key's name, the emulator's command, the path
};

struct ZYRScriptParseOptions {
    // `emulator` steps are bad lines without an emulator (--no-emulator).
    bool emulatorAvailable = true;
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

// What the steps act on: the application's window and emulator, or a
// test's stand-in. Called on the main thread.
class ZYRScriptHost {
public:
    virtual ~ZYRScriptHost() = default;
    // Touches enter where the window's mouse events do (window points).
    virtual void press(double x, double y) = 0;
    virtual void move(double x, double y) = 0;
    virtual void release(double x, double y) = 0;
    virtual void typeText(const std::string& text) = 0;
    virtual void typeReturn() = 0;
    virtual void typeBackspace() = 0;
    // false with `error` set when the step cannot be done.
    virtual bool sendToEmulator(const std::string& line, std::string* error) = 0;
    virtual bool screenshot(const std::string& path, std::string* error) = 0;
    virtual bool dump(const std::string& path, std::string* error) = 0;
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

    // A tap holds the button this long, as a finger does.
    static constexpr double kTapSeconds = 0.05;
    // A drag moves once a frame.
    static constexpr double kDragStepSeconds = 1.0 / 60;

private:
    // A step is a few actions at offsets from its start (a drag one per
    // frame), made as they come, so a long drag costs no memory.
    static int actionCount(const ZYRScriptStep& step);
    static fnd::Micros actionOffset(const ZYRScriptStep& step, int action);
    static fnd::Micros duration(const ZYRScriptStep& step);
    bool runAction(const ZYRScriptStep& step, int action, std::string* error);
    void scheduleNext();
    void fire();

    std::vector<ZYRScriptStep> steps_;
    std::string fileName_;
    ZYRScriptHost& host_;
    std::size_t step_ = 0;
    int action_ = 0;
    fnd::Micros startTime_ = 0;  // of the script, on fnd::Clock
    fnd::Micros stepStart_ = 0;  // of the current step, after the script's start
    std::shared_ptr<fnd::Timer> timer_;
    bool finished_ = false;
};
