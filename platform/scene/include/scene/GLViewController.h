#pragma once
// A view controller whose view is a GLView, with a frame loop on the main
// run loop at preferredFramesPerSecond (on fnd::Clock, so tests step frames
// with the manual clock): each frame calls update(), then drawInRect() with
// the view's context current and the drawable bound, and presents. The loop
// runs only while the view is on screen and the controller not paused. The
// view's context is left current after loadView, so that a subclass's
// viewDidLoad can make its GL objects.

#include <cstdint>
#include <memory>

#include "scene/GLView.h"
#include "ui/ViewController.h"

namespace fnd {
class Timer;
}

namespace scene {

class GLViewController : public ui::ViewController {
public:
    GLViewController();
    ~GLViewController() override;
    std::string className() const override { return "GLViewController"; }

    // A GLView of the screen's bounds with a context of its own (none when
    // the machine has no GLES 2; the reason is logged).
    void loadView() override;
    // The view as a GLView (loads it).
    std::shared_ptr<GLView> glView();
    // The view's context (loads the view); null without GLES 2.
    gl::ContextPtr context();

    int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
    void setPreferredFramesPerSecond(int fps);
    // The rate the loop runs at (the preferred one, within 1…60).
    int framesPerSecond() const;
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // Whether the frame timer is scheduled now.
    bool isRunning() const;
    std::uint64_t framesDisplayed() const { return framesDisplayed_; }
    // Seconds between the last two updates (0 before the second).
    double timeSinceLastUpdate() const { return timeSinceLastUpdate_; }

    // Runs one frame now, whether or not the loop runs (tests, snapshots).
    void stepFrame();

    // The frame's work; the context is current in both.
    virtual void update() {}
    virtual void drawInRect(const ui::Rect& rect) { (void)rect; }
    // Touches on the view reach the controller as the view's next responder
    // (touchesBegan, touchesMoved, … of ui::Responder), with the current and
    // previous location of each touch (ui::Touch::locationInView).

private:
    class Bridge;
    void updateLoop();
    void frame();

    int preferredFramesPerSecond_ = 30;
    bool paused_ = false;
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<Bridge> bridge_;
    std::uint64_t framesDisplayed_ = 0;
    std::int64_t lastUpdate_ = -1;
    double timeSinceLastUpdate_ = 0;
};

}  // namespace scene
