#pragma once
// What a script acts on in the running application: the window's mouse
// path and key input (ui::Application), the emulator's input, screenshots
// and view-tree dumps of the key window.

#include <string>

#include "app/ZYRScriptDriver.h"

class EmulatorProcess;

class ZYRScriptAppHost : public ZYRScriptHost {
public:
    // `emulator` may be null (--no-emulator, or it did not start).
    explicit ZYRScriptAppHost(EmulatorProcess* emulator) : emulator_(emulator) {}

    void press(double x, double y) override;
    void move(double x, double y) override;
    void release(double x, double y) override;
    void typeText(const std::string& text) override;
    void typeReturn() override;
    void typeBackspace() override;
    bool sendToEmulator(const std::string& line, std::string* error) override;
    bool screenshot(const std::string& path, std::string* error) override;
    bool dump(const std::string& path, std::string* error) override;
    // Says a failure on standard error ("zyrpilot: FILE:LINE: reason") and quits with `code`.
    void finish(int code, const std::string& message) override;

    // The key window's view tree as JSON text (what `dump` writes).
    static std::string dumpWindow();

private:
    EmulatorProcess* emulator_;
};
