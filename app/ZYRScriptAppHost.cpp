/*
 * Carries out a script's steps on the live window and answers its questions about the screen and
 * the log. Input goes through ui::Application or straight to its window; look() and
 * describeScreen() search a fresh dump of the view tree. Console lines come in through a tap and
 * are kept with running numbers under logMutex_, so that waits can go back over them. finish()
 * arms the exit guard and quits, while the thread made by watch() covers a main loop that has
 * stopped turning.
 */
#include "app/ZYRScriptAppHost.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

#include "app/EmulatorProcess.h"
#include "app/ZYRExitGuard.h"
#include "app/ZYRWebFakesProcess.h"
#include "fnd/Console.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "fnd/RunLoop.h"
#include "ui/Application.h"
#include "ui/ViewTreeDump.h"
#include "ui/Window.h"

namespace {

// The keys of a dumped view that a wait's target reads.
bool matches(const fnd::Value& view, ZYRScriptTarget target, const std::string& value) {
    // The view's text under `key` held to `test`; no such text, no match.
    const auto textAt = [&](std::string_view key, auto test) {
        const fnd::Value* v = view.dictionary().find(key);
        return v && v->isString() && test(std::string_view(v->string()));
    };
    const auto is = [&](std::string_view key) { return textAt(key, [&](std::string_view t) { return t == value; }); };
    // An address whose host and port the run chose: its path is what a script knows.
    const auto endsWith = [&](std::string_view key) {
        return textAt(key, [&](std::string_view t) {
            // The size is compared first, or the subtraction would wrap round for a text shorter
            // than the value. The value "/a/b" matches "host/a/b" but not "host/a/b/c".
            return t.size() >= value.size() && t.substr(t.size() - value.size()) == value;
        });
    };
    // A log's line among the others before and after it.
    const auto contains = [&](std::string_view key) {
        return textAt(key, [&](std::string_view t) { return t.find(value) != std::string_view::npos; });
    };
    switch (target) {
        case ZYRScriptTarget::Text: return is("text") || is("title");
        case ZYRScriptTarget::TextEnding: return endsWith("text") || endsWith("title");
        case ZYRScriptTarget::TextContaining: return contains("text") || contains("title");
        case ZYRScriptTarget::View: return is("class");
        case ZYRScriptTarget::Image: return is("image");
        case ZYRScriptTarget::Id: return is("id");
    }
    return false;
}

bool flag(const fnd::Value& view, std::string_view key) {
    const fnd::Value* v = view.dictionary().find(key);
    return v && v->toBool();
}

// Each view of the dump with whether it is visible and whether it or a view
// it is in is animating.
template <class Visit>
void visitAll(const fnd::Value& view, bool moving, const Visit& visit) {
    if (!view.isDictionary()) return;
    moving = moving || flag(view, "animating");
    // Unlike the animation, visibility is not passed down: it is read from each view's own entry,
    // and the children of a hidden view are visited too.
    visit(view, flag(view, "visible"), moving);
    if (const fnd::Value* children = view.dictionary().find("children"); children && children->isArray())
        for (const auto& child : children->array()) visitAll(child, moving, visit);
}

template <class Visit>
void visitVisible(const fnd::Value& view, const Visit& visit) {
    visitAll(view, false, [&](const fnd::Value& v, bool visible, bool) {
        if (visible) visit(v);
    });
}

fnd::Value windowTree() {
    auto* w = ui::Application::window();
    // A null value stands for no window: visitAll skips it and dumpWindow turns it into an empty
    // text.
    if (!w) return {};
    // Pending layout is done first, so that the dump shows the views as they are now.
    w->layoutAndDisplay();
    return ui::dumpViewTree(*w);
}

}  // namespace

ZYRScriptAppHost::ZYRScriptAppHost(EmulatorProcess* emulator, ZYRWebFakesProcess* webFakes)
    : emulator_(emulator), webFakes_(webFakes) {
    fnd::setConsoleTap([this](std::string_view line) { keep(line); });
}

ZYRScriptAppHost::~ZYRScriptAppHost() {
    // The tap goes first: it captures this and would otherwise write into a log that is being
    // destroyed.
    fnd::setConsoleTap(nullptr);
    if (refresh_) refresh_->invalidate();
    {
        std::lock_guard lock(watchMutex_);
        watchEnd_ = true;
    }
    watchWake_.notify_all();
    // Destroying a std::thread that is still joinable terminates the process, so the watchdog is
    // woken above and waited for here.
    if (watchdog_.joinable()) watchdog_.join();
}

void ZYRScriptAppHost::keep(std::string_view line) {
    std::lock_guard lock(logMutex_);
    log_.emplace_back(line);
    logBytes_ += line.size();
    while (logBytes_ > kLogBytes && log_.size() > 1) {
        logBytes_ -= log_.front().size();
        log_.pop_front();
        ++logFirst_;
    }
}

// Counts the dropped lines too, so the result is also the number the next line will get, and a
// cursor taken from it stays right.
std::uint64_t ZYRScriptAppHost::logLineCount() {
    std::lock_guard lock(logMutex_);
    return logFirst_ + log_.size();
}

std::optional<std::string> ZYRScriptAppHost::logLine(std::uint64_t index) {
    std::lock_guard lock(logMutex_);
    // The first test also keeps the unsigned subtraction from wrapping. No value means that the
    // line was dropped or has not come yet.
    if (index < logFirst_ || index - logFirst_ >= log_.size()) return std::nullopt;
    return log_[static_cast<std::size_t>(index - logFirst_)];
}

// Finger 0 takes the mouse's own entry; a second finger goes to the same
// window's touches beside it (the desktop's own touches have ids from 1000).
void ZYRScriptAppHost::press(double x, double y, int finger) {
    // Not read again by name: the object's scope covers the injection below, and with it the time
    // given to setTouchTime().
    const ui::Window::TouchTime planned(fnd::microsToSeconds(touchTime_));
    if (finger == 0) return ui::Application::injectMouse(ui::MousePhase::Press, {x, y});
    if (auto* w = ui::Application::window()) w->touchDown(finger, {x, y});
}
void ZYRScriptAppHost::move(double x, double y, int finger) {
    const ui::Window::TouchTime planned(fnd::microsToSeconds(touchTime_));
    if (finger == 0) return ui::Application::injectMouse(ui::MousePhase::Move, {x, y});
    if (auto* w = ui::Application::window()) w->touchMove(finger, {x, y});
}
void ZYRScriptAppHost::release(double x, double y, int finger) {
    const ui::Window::TouchTime planned(fnd::microsToSeconds(touchTime_));
    if (finger == 0) return ui::Application::injectMouse(ui::MousePhase::Release, {x, y});
    if (auto* w = ui::Application::window()) w->touchUp(finger, {x, y});
}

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

bool ZYRScriptAppHost::sendToWebFakes(const std::string& line, std::string* error) {
    if (webFakes_ && webFakes_->sendLine(line)) return true;
    if (error) *error = webFakes_ ? "the web fakes did not take the line" : "the web fakes are not running";
    return false;
}

bool ZYRScriptAppHost::screenshot(const std::string& path, std::string* error) {
    if (ui::Application::writeScreenshot(path)) return true;
    if (error) *error = "could not write the screenshot " + path;
    return false;
}

std::string ZYRScriptAppHost::dumpWindow() {
    // A null tree gives an empty text, which dump() reports as a failure instead of writing an
    // empty file.
    fnd::Value tree = windowTree();
    if (tree.isNull()) return {};
    return fnd::json::serialize(tree, true) + "\n";
}

bool ZYRScriptAppHost::dump(const std::string& path, std::string* error) {
    const std::string text = dumpWindow();
    if (!text.empty() && fnd::files::writeAtomically(path, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
        return true;
    if (error) *error = "could not write the dump " + path;
    return false;
}

// Sums up all the matches. With one match hidden and animating and another visible and still, both
// shown and moving come out true.
ZYRScriptHost::Sight ZYRScriptAppHost::look(ZYRScriptTarget target, const std::string& value) {
    Sight sight;
    visitAll(windowTree(), false, [&](const fnd::Value& v, bool visible, bool moving) {
        if (!matches(v, target, value)) return;
        sight.shown = sight.shown || visible;
        sight.moving = sight.moving || moving;
    });
    return sight;
}

std::string ZYRScriptAppHost::describeScreen() {
    // The visible texts and titles, in drawing order, as far as a line allows.
    constexpr std::size_t kMax = 600;
    std::string out;
    visitVisible(windowTree(), [&](const fnd::Value& v) {
        for (const char* key : {"text", "title"}) {
            const fnd::Value* t = v.dictionary().find(key);
            // The size is tested before adding, so the text that crosses kMax is still added whole
            // and the later ones are left out.
            if (!t || !t->isString() || t->string().empty() || out.size() > kMax) continue;
            out += (out.empty() ? "\"" : ", \"") + fnd::printable(t->string()) + "\"";
        }
    });
    if (out.size() > kMax) out += ", …";
    return out.empty() ? "no text" : out;
}

// The dump and the screenshot are tried separately, and a failure becomes a line of the report, so
// losing one does not cost the other.
std::string ZYRScriptAppHost::writeFailureReport(const std::string& base) {
    std::string said = "zyrpilot: the main run loop: " + fnd::RunLoop::main().describe();
    std::string error;
    said += dump(base + ".json", &error) ? "\nzyrpilot: the screen's views: " + base + ".json" : "\nzyrpilot: " + error;
    said += screenshot(base + ".png", &error) ? "\nzyrpilot: the screen: " + base + ".png" : "\nzyrpilot: " + error;
    return said;
}

void ZYRScriptAppHost::finish(int code, const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "zyrpilot: %s\n", message.c_str());
    if (refresh_) refresh_->invalidate();
    {
        std::lock_guard lock(watchMutex_);
        watchEnd_ = true;
    }
    watchWake_.notify_all();
    // The watchdog has been told to end by now, so from here the exit guard takes over: it is
    // armed before the quit so that a teardown that hangs is still cut short.
    ZYRExitGuard::arm(code);
    ui::Application::quit(code);
}

// The timer reads the runner by reference, so the runner must live until finish() or the
// destructor stops the timer.
void ZYRScriptAppHost::watch(const ZYRScriptRunner& runner, double graceSeconds) {
    // Real time counts here: a deadline of 30 s with a grace of 10 s ends the process 40 s after
    // this call.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(runner.deadline()) +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(graceSeconds));
    // The step, kept fresh from the main loop for a thread that cannot ask it.
    refresh_ = fnd::Timer::scheduled(0.2, true, [this, &runner](fnd::Timer&) {
        std::lock_guard lock(watchMutex_);
        watchedStep_ = runner.currentStep();
    }, true);
    // The pids are copied now, so that the thread need not touch the process objects later.
    const pid_t emulator = emulator_ ? emulator_->pid() : -1;
    const pid_t webFakes = webFakes_ ? webFakes_->pid() : -1;
    watchdog_ = std::thread([this, until, emulator, webFakes] {
        std::unique_lock lock(watchMutex_);
        // True means that finish() or the destructor has set watchEnd_. The predicate also covers
        // spurious wakes and an end signalled before the thread got here.
        if (watchWake_.wait_until(lock, until, [&] { return watchEnd_; })) return;
        std::fprintf(stderr, "zyrpilot: the script is past its deadline and the main thread does not turn; it was on \"%s\"; ending\n",
                     fnd::printable(watchedStep_).c_str());
        for (const pid_t pid : {emulator, webFakes})
            if (pid > 0) ::kill(pid, SIGTERM);
        // _exit runs no destructors, which might wait for the stuck main thread, and flushes no
        // streams, hence the flush by hand.
        std::fflush(stderr);
        ::_exit(1);
    });
}
