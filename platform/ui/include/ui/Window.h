#pragma once
// The window: the root of a view tree on the screen, with its root
// controller, the presented-controller chain, the first responder, touch
// delivery (gesture arena, then views) and an overlay for alerts.

#include <functional>
#include <memory>
#include <vector>

#include "ui/View.h"

namespace ui {

class Compositor;
class ViewController;

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;
    std::string className() const override { return "Window"; }
    std::shared_ptr<Window> selfWindow() { return std::static_pointer_cast<Window>(shared_from_this()); }

    static Window* keyWindow();
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const { return keyWindow() == this; }
    double windowLevel() const { return level_; }
    void setWindowLevel(double l) { level_ = l; }

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    // Installs the root's view filling the window; the old root disappears.
    void setRootViewController(std::shared_ptr<ViewController> vc);
    // The root controller, then its presented controller until there is none.
    ViewController* topPresentedController() const;
    // Every controller of the presentation chain, root first.
    std::vector<ViewController*> presentationChain() const;

    // A full-window view above everything (alerts, masks); transparent to
    // touches where it has no subview.
    const std::shared_ptr<View>& overlayView();
    // Where presented controllers' views go (below the overlay).
    View& presentationContainer();

    // ---- First responder
    Responder* firstResponder() const { return firstResponder_; }
    void setFirstResponder(Responder* r) { firstResponder_ = r; }

    // ---- Events (window coordinates, points)
    void sendEvent(const Event& event);
    // Convenience for hosts and tests: one finger or several.
    void touchDown(std::int64_t id, Point p);
    void touchMove(std::int64_t id, Point p);
    void touchUp(std::int64_t id, Point p);
    void touchCancel(std::int64_t id);
    // The time touches happened, while one lives: a driver that replays
    // touches at planned times stamps them so (a busy main loop then
    // delivers them late, but a gesture still sees the pace it was made at);
    // otherwise touches are stamped when they arrive. Main thread.
    class TouchTime {
    public:
        explicit TouchTime(double seconds);
        ~TouchTime();
        TouchTime(const TouchTime&) = delete;
        TouchTime& operator=(const TouchTime&) = delete;

    private:
        double previous_;
    };
    // Text to the first responder's key input.
    void typeText(const std::string& utf8);
    void typeBackspace();
    void typeReturn();
    bool hasActiveTouches() const;

    // ---- Display
    // Runs pending layout and display of the whole tree.
    void layoutAndDisplay();
    Compositor& compositor();
    // Renders the window at the screen scale (scale 0) into the compositor's
    // bitmap, which a host draws from.
    void renderFrame(double scale = 0);
    // renderFrame, and a copy of the bitmap (screenshots, tests).
    std::shared_ptr<Image> render(double scale = 0);
    // Called when the tree has something new to draw (hosts schedule a frame).
    void setNeedsFrameCallback(std::function<void()> cb) { frameCallback_ = std::move(cb); }
    void requestFrame();

    void layoutSubviews() override;
    Window* responderWindow() const override { return const_cast<Window*>(this); }
    Responder* nextResponder() const override { return nullptr; }

    struct Arena;

private:
    void installRoot();
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<View> overlay_;
    std::shared_ptr<View> presentationContainer_;
    Responder* firstResponder_ = nullptr;
    double level_ = 0;
    std::unique_ptr<Compositor> compositor_;
    std::unique_ptr<Arena> arena_;
    std::function<void()> frameCallback_;
    bool frameRequested_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace ui
