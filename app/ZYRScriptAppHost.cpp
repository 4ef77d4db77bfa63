#include "app/ZYRScriptAppHost.h"

#include <cstdio>

#include "app/EmulatorProcess.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "ui/Application.h"
#include "ui/ViewTreeDump.h"
#include "ui/Window.h"

void ZYRScriptAppHost::press(double x, double y) { ui::Application::injectMouse(ui::MousePhase::Press, {x, y}); }
void ZYRScriptAppHost::move(double x, double y) { ui::Application::injectMouse(ui::MousePhase::Move, {x, y}); }
void ZYRScriptAppHost::release(double x, double y) { ui::Application::injectMouse(ui::MousePhase::Release, {x, y}); }

void ZYRScriptAppHost::typeText(const std::string& text) {
    if (auto* w = ui::Application::window()) w->typeText(text);
}
void ZYRScriptAppHost::typeReturn() {
    if (auto* w = ui::Application::window()) w->typeReturn();
}
void ZYRScriptAppHost::typeBackspace() {
    if (auto* w = ui::Application::window()) w->typeBackspace();
}

bool ZYRScriptAppHost::sendToEmulator(const std::string& line, std::string* error) {
    if (emulator_ && emulator_->sendLine(line)) return true;
    if (error) *error = emulator_ ? "the device emulator did not take the line" : "the device emulator is not running";
    return false;
}

bool ZYRScriptAppHost::screenshot(const std::string& path, std::string* error) {
    if (ui::Application::writeScreenshot(path)) return true;
    if (error) *error = "could not write the screenshot " + path;
    return false;
}

std::string ZYRScriptAppHost::dumpWindow() {
    auto* w = ui::Application::window();
    if (!w) return {};
    w->layoutAndDisplay();
    return fnd::json::serialize(ui::dumpViewTree(*w), true) + "\n";
}

bool ZYRScriptAppHost::dump(const std::string& path, std::string* error) {
    const std::string text = dumpWindow();
    if (!text.empty() && fnd::files::writeAtomically(path, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
        return true;
    if (error) *error = "could not write the dump " + path;
    return false;
}

void ZYRScriptAppHost::finish(int code, const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "zyrpilot: %s\n", message.c_str());
    ui::Application::quit(code);
}
