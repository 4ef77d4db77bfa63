#pragma once
// What a script acts on in the running application: the window's mouse
// path and key input (ui::Application), the emulator's and the web fakes'
// input, screenshots and view-tree dumps of the key window, and the
// console's lines.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/ZYRScriptDriver.h"

class EmulatorProcess;
class ZYRWebFakesProcess;

class ZYRScriptAppHost : public ZYRScriptHost {
public:
    // `emulator` may be null (--no-emulator, or it did not start), and so
    // may `webFakes`. Keeps the console's lines from here on, for the waits on the log.
    explicit ZYRScriptAppHost(EmulatorProcess* emulator, ZYRWebFakesProcess* webFakes = nullptr);
    ~ZYRScriptAppHost() override;

    void setTouchTime(fnd::Micros planned) override { touchTime_ = planned; }
    void press(double x, double y, int finger) override;
    void move(double x, double y, int finger) override;
    void release(double x, double y, int finger) override;
    void typeText(const std::string& text) override;
    void typeReturn() override;
    void typeBackspace() override;
    bool sendToEmulator(const std::string& line, std::string* error) override;
    bool sendToWebFakes(const std::string& line, std::string* error) override;
    bool screenshot(const std::string& path, std::string* error) override;
    bool dump(const std::string& path, std::string* error) override;
    Sight look(ZYRScriptTarget target, const std::string& value) override;
    std::string describeScreen() override;
    std::uint64_t logLineCount() override;
    std::optional<std::string> logLine(std::uint64_t index) override;
    std::string writeFailureReport(const std::string& base) override;
    // Says a failure on standard error ("zyrpilot: FILE:LINE: reason") and quits with `code`.
    void finish(int code, const std::string& message) override;

    // A guard for a main thread that no longer turns: when `runner` has not
    // finished `graceSeconds` (real time) after its deadline, says so with
    // the step it was on, ends the emulator and the web fakes and exits with 1.
    void watch(const ZYRScriptRunner& runner, double graceSeconds);

    // The key window's view tree as JSON text (what `dump` writes).
    static std::string dumpWindow();

    // The lines kept for the waits, at most this many bytes (the oldest go first).
    static constexpr std::size_t kLogBytes = 8u << 20;

private:
    void keep(std::string_view line);

    EmulatorProcess* emulator_;
    ZYRWebFakesProcess* webFakes_;
    fnd::Micros touchTime_ = 0;
    std::mutex logMutex_;
    std::deque<std::string> log_;
    std::uint64_t logFirst_ = 0;  // the number of log_.front()
    std::size_t logBytes_ = 0;
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool watchEnd_ = false;
    std::string watchedStep_;  // the runner's step, copied on the main thread
    std::shared_ptr<fnd::Timer> refresh_;
    std::thread watchdog_;
};
