/*
 * Runs a repeating timer on the main run loop while the GL view is loaded, on screen and not
 * paused. Each tick makes the context current, calls update() and then has the view display, which
 * comes back to drawInRect() through the bridge. Pausing, hiding and rate changes end in
 * updateLoop(), which starts or stops the timer to match.
 */
#include "scene/GLViewController.h"

#include <algorithm>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "ui/Screen.h"

namespace scene {

// The view's delegate and the timer's target: outlives neither the
// controller's use of it nor calls into a controller that is gone.
class GLViewController::Bridge : public GLViewDelegate {
public:
    explicit Bridge(GLViewController* owner) : owner(owner) {}
    void glViewDrawInRect(GLView& view, const ui::Rect& rect) override {
        (void)view;
        if (owner) owner->drawInRect(rect);
    }
    // Not owned. The controller's destructor sets it to null, so it is tested before each use.
    GLViewController* owner;
};

namespace {
constexpr int kMaxFramesPerSecond = 60;
}  // namespace

GLViewController::GLViewController() : bridge_(std::make_shared<Bridge>(this)) {}

GLViewController::~GLViewController() {
    bridge_->owner = nullptr;
    if (timer_) timer_->invalidate();
}

void GLViewController::loadView() {
    auto v = std::make_shared<GLView>();
    v->setFrame(ui::Screen::main().bounds());
    auto context = gl::Context::create();
    if (!context) fnd::consoleLog("%s: no GL context: %s", className(), gl::Context::lastError());
    // Without a context the view is still set, and frame() then returns before update().
    if (context) context->makeCurrent();
    v->setContext(std::move(context));
    v->setDelegate(bridge_);
    // The view may outlive the controller, so its handler holds the bridge weakly and reaches the
    // controller only through owner.
    std::weak_ptr<Bridge> weak = bridge_;
    v->setOnScreenChangedHandler([weak] {
        if (auto b = weak.lock(); b && b->owner) b->owner->updateLoop();
    });
    setView(v);
}

std::shared_ptr<GLView> GLViewController::glView() { return std::dynamic_pointer_cast<GLView>(view()); }

gl::ContextPtr GLViewController::context() {
    auto v = glView();
    return v ? v->context() : nullptr;
}

void GLViewController::setPreferredFramesPerSecond(int fps) {
    if (fps == preferredFramesPerSecond_) return;
    preferredFramesPerSecond_ = fps;
    // A timer keeps the interval it was made with, so a new rate needs a new timer.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    updateLoop();
}

// A rate of 0 becomes 1 and a rate of 120 becomes 60, so the timer's interval never divides by
// zero.
int GLViewController::framesPerSecond() const { return std::clamp(preferredFramesPerSecond_, 1, kMaxFramesPerSecond); }

void GLViewController::setPaused(bool paused) {
    paused_ = paused;
    updateLoop();
}

bool GLViewController::isRunning() const { return timer_ && timer_->isValid(); }

void GLViewController::updateLoop() {
    auto v = isViewLoaded() ? std::dynamic_pointer_cast<GLView>(view()) : nullptr;
    const bool run = v && !paused_ && v->isOnScreen();
    if (run && !isRunning()) {
        std::weak_ptr<Bridge> weak = bridge_;
        timer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), 1.0 / framesPerSecond(), true, [weak](fnd::Timer&) {
            auto b = weak.lock();
            if (!b || !b->owner) return;
            // A superview hidden since the loop started tells the view nothing.
            auto shown = b->owner->glView();
            // updateLoop() finds the view off screen and drops the timer whose callback this is.
            if (!shown || !shown->isOnScreen()) return b->owner->updateLoop();
            b->owner->frame();
        });
    } else if (!run && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void GLViewController::frame() {
    auto v = glView();
    if (!v || !v->context() || !v->context()->makeCurrent()) return;
    const std::int64_t now = fnd::Clock::monotonicNow();
    // The first frame has no predecessor and advances by 0 seconds; later ones get the time since
    // the last, in seconds.
    timeSinceLastUpdate_ = lastUpdate_ < 0 ? 0.0 : fnd::microsToSeconds(now - lastUpdate_);
    lastUpdate_ = now;
    update();
    // Counts a frame only if the drawable could be bound.
    if (v->display()) ++framesDisplayed_;
}

// Makes one frame at once, whether or not the loop is paused or running.
void GLViewController::stepFrame() { frame(); }

}  // namespace scene
