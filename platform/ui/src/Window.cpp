/*
 * Runs a window: it routes touches to views and gesture recognizers, installs the root view
 * controller, and lays out and renders frames. A touch down hit-tests, gathers recognizers from
 * the hit view up to the window and stores them in an arena record; moves, lifts and cancels find
 * that record by id and feed the recognizers before the view. Recognizers send their state changes
 * through a hook into Arena::request, which decides who wins, and settle then delivers held ends
 * and clears finished entries. The key window and the planned touch time are shared by the whole
 * process.
 */
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "LayerInternal.h"
#include "fnd/Clock.h"
#include "fnd/Singleton.h"
#include "ui/Compositor.h"
#include "ui/Control.h"
#include "ui/GestureRecognizer.h"
#include "ui/Gestures.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

namespace ui {

namespace {
Window*& keyWindowRef() {
    static Window* w = nullptr;
    return w;
}
double nowSeconds() { return fnd::microsToSeconds(fnd::Clock::current().now()); }
// A planned touch time (Window::TouchTime), negative when none.
double& plannedTouchTime() {
    static double t = -1;
    return t;
}
double touchNow() { return plannedTouchTime() >= 0 ? plannedTouchTime() : nowSeconds(); }

// The overlay: transparent to touches where it has no subview.
class OverlayView : public View {
public:
    std::string className() const override { return "OverlayView"; }
    // A hit on the overlay itself is turned into no hit, so the search goes on to the views
    // beneath it; hits on its subviews stand.
    std::shared_ptr<View> hitTest(Point p, const Event* e) override {
        auto h = View::hitTest(p, e);
        return h.get() == this ? nullptr : h;
    }
};

bool isFinal(GestureState s) {
    return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed;
}
}  // namespace

// ---------------------------------------------------------------- the gesture arena

struct Window::Arena {
    // One finger, from touch down until settle erases it. The recognizers are those picked at
    // touch down; ones added to a view later do not join a touch under way.
    struct TouchRec {
        TouchPtr touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::shared_ptr<View> view;
        // Set when a recognizer takes the touch away or the touch is cancelled; from then on the
        // view gets no further moves and no end.
        bool cancelledForView = false;
        // The finger is up, but the view's touchesEnded waits for a recognizer that delays it.
        bool endedHeld = false;
        // The finger is up. The record can outlast it while an end is held, so code that asks
        // about fingers on the screen must check this flag.
        bool ended = false;
    };
    Window* window = nullptr;
    std::map<std::int64_t, TouchRec> touches;
    // Recognizers taking part in the current contest. One may stay here with no finger down, such
    // as a double tap between its two taps.
    std::vector<std::shared_ptr<GestureRecognizer>> active;
    Point lastTapPoint;
    double lastTapTime = -1;
    int lastTapCount = 0;
    // Counts open deliveries and requests. request settles only when this falls back to zero, so a
    // state change in the middle of a touch delivery does not erase records that the delivery
    // still uses.
    int depth = 0;

    // A copy of the record of a live touch, its touch moved to `to` (when
    // given) in `phase` now; nothing for an unknown or ended touch.
    std::optional<TouchRec> advance(std::int64_t id, const Point* to, TouchPhase phase) {
        auto it = touches.find(id);
        if (it == touches.end() || it->second.ended) return std::nullopt;
        // The copy keeps the touch, view and recognizers alive whatever the callbacks do to the
        // map. The Touch object is shared, though, so the new location and phase also show in the
        // stored record.
        TouchRec rec = it->second;
        auto& t = rec.touch;
        if (to) {
            t->previous_ = t->location_;
            t->location_ = *to;
        }
        t->phase_ = phase;
        t->timestamp_ = touchNow();
        return rec;
    }

    // Lists the fingers still down. touchUp and touchCancel build their event before marking the
    // record ended, so the finger that is leaving is still in it.
    Event makeEvent() const {
        Event e;
        e.timestamp_ = touchNow();
        for (auto& [id, r] : touches)
            if (!r.ended) e.touches_.push_back(r.touch);
        return e;
    }

    bool inActive(const GestureRecognizer* g) const {
        for (auto& a : active)
            if (a.get() == g) return true;
        return false;
    }

    // One yes from either delegate is enough; with no delegates the two exclude each other.
    static bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
        if (auto d = a.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(a, b)) return true;
        if (auto d = b.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(b, a)) return true;
        return false;
    }

    // A single tap that requires a double tap to fail is held up here while the double tap is
    // still Possible. Requirements that have been destroyed or take no part in the arena do not
    // hold anything up.
    bool requirementsPending(GestureRecognizer& r) {
        for (auto& w : r.failureRequirements()) {
            auto o = w.lock();
            if (!o || !inActive(o.get())) continue;
            if (o->state() == GestureState::Possible) return true;
        }
        return false;
    }

    // Once a recognizer that had to fail has recognized instead, the one waiting on it has lost.
    bool requirementRecognized(GestureRecognizer& r) {
        for (auto& w : r.failureRequirements()) {
            auto o = w.lock();
            if (!o || !inActive(o.get())) continue;
            GestureState s = o->state();
            if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) return true;
        }
        return false;
    }

    void fail(GestureRecognizer& r) {
        // Ends the recursion between fail and afterFailure: a recognizer that has already failed
        // sets off no second round.
        if (r.state() == GestureState::Failed) return;
        r.commitState(GestureState::Failed);
        afterFailure();
    }

    // A recognizer waiting on others that have now failed may proceed.
    void afterFailure() {
        // A copy keeps the loop valid and the recognizers alive whatever the calls below do to
        // active.
        auto list = active;
        for (auto& p : list) {
            if (!p->pendingRecognition()) continue;
            if (requirementRecognized(*p)) {
                p->setPendingState(GestureState::Possible);
                fail(*p);
            } else if (!requirementsPending(*p)) {
                GestureState s = p->pendingState();
                // The wait is cleared first, and request then judges the remembered state from the
                // start, so the delegate and the view are asked again whether it may begin.
                p->setPendingState(GestureState::Possible);
                request(*p, s);
            }
        }
    }

    // Marks each touch that r follows as taken, which makes touchMove and touchUp stop delivering
    // it to the view. The mark also keeps a second winner from cancelling the same touch again. A
    // recognizer with cancelsTouchesInView off leaves the views' touches alone.
    void cancelViewTouches(GestureRecognizer& r) {
        if (!r.cancelsTouchesInView()) return;
        for (auto& [id, rec] : touches) {
            if (rec.cancelledForView) continue;
            bool has = false;
            for (auto& g : rec.recognizers) has = has || g.get() == &r;
            if (!has) continue;
            rec.cancelledForView = true;
            if (rec.view && !rec.endedHeld) {
                Event e = makeEvent();
                rec.view->touchesCancelled({rec.touch}, e);
            }
            rec.endedHeld = false;
        }
    }

    // Keeps a single tap on a container from stealing the press of an enabled control inside it.
    // The walk stops before r's own view, so a tap recognizer attached to the control itself is
    // not blocked; neither are multi-tap or other recognizers.
    bool blockedByControl(GestureRecognizer& r) {
        auto* tap = dynamic_cast<TapGestureRecognizer*>(&r);
        if (!tap || tap->numberOfTapsRequired != 1) return false;
        for (auto& [id, rec] : touches) {
            bool has = false;
            for (auto& g : rec.recognizers) has = has || g.get() == &r;
            if (!has) continue;
            for (View* v = rec.view.get(); v && v != r.view(); v = v->superviewPtr())
                if (auto c = dynamic_cast<Control*>(v); c && c->isEnabled()) return true;
        }
        return false;
    }

    // Decides what becomes of a state that a recognizer asks for: commit it, keep it pending, or
    // fail the recognizer. A recognizer already under way may change, end or cancel freely; the
    // contest is held when it wants to leave Possible. Requests that fit no branch, such as Began
    // after a failure, are dropped.
    void request(GestureRecognizer& r, GestureState s) {
        ++depth;
        GestureState cur = r.state();
        if (s == GestureState::Failed) {
            if (cur == GestureState::Possible || r.pendingRecognition()) {
                r.setPendingState(GestureState::Possible);
                fail(r);
            }
        } else if (s == GestureState::Changed) {
            if (cur == GestureState::Began || cur == GestureState::Changed) r.commitState(GestureState::Changed);
        } else if ((s == GestureState::Ended || s == GestureState::Cancelled) &&
                   (cur == GestureState::Began || cur == GestureState::Changed)) {
            r.commitState(s);
        } else if (r.pendingRecognition() && s == GestureState::Ended && r.pendingState() == GestureState::Began) {
            // A continuous gesture that ended while it waited: it recognizes as a whole.
            r.setPendingState(GestureState::Ended);
        } else if (cur == GestureState::Possible && (s == GestureState::Began || s == GestureState::Ended)) {
            // The checks run in order and stop at the first no, so the view is not asked once the
            // delegate has refused.
            bool ok = r.isEnabled();
            if (ok)
                if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) ok = false;
            if (ok && r.view() && !r.view()->gestureRecognizerShouldBegin(r)) ok = false;
            if (ok && blockedByControl(r)) ok = false;
            if (ok)
                for (auto& o : active) {
                    if (o.get() == &r) continue;
                    GestureState os = o->state();
                    // A rival already under way blocks r only if neither delegate allows both to
                    // run and both sides accept the prevention. A rival that has Ended does not
                    // count here.
                    if ((os == GestureState::Began || os == GestureState::Changed) && !simultaneous(r, *o) &&
                        o->canPrevent(r) && r.canBePreventedBy(*o)) {
                        ok = false;
                        break;
                    }
                }
            if (ok && requirementRecognized(r)) ok = false;
            if (!ok) {
                fail(r);
            } else if (requirementsPending(r)) {
                // The state stays Possible while s is remembered. afterFailure takes it up again
                // once the last requirement has failed.
                r.setPendingState(s);
            } else {
                r.commitState(s);
                // It wins: others that may not run with it fail.
                auto list = active;
                for (auto& o : list) {
                    if (o.get() == &r) continue;
                    bool requiresR = false;
                    for (auto& w : o->failureRequirements()) requiresR = requiresR || w.lock().get() == &r;
                    if (o->state() != GestureState::Possible) continue;
                    // A recognizer that requires r to fail loses even if a delegate would let the
                    // two run together.
                    if (requiresR || (!simultaneous(r, *o) && r.canPrevent(*o) && o->canBePreventedBy(r))) {
                        o->setPendingState(GestureState::Possible);
                        // Committed directly instead of through fail, so that waiting recognizers
                        // are looked at once, below, after all the losers are marked.
                        o->commitState(GestureState::Failed);
                    }
                }
                cancelViewTouches(r);
                afterFailure();
            }
        }
        --depth;
        if (depth == 0) settle();
    }

    // Delivers held touch ends and resets recognizers that are done.
    void settle() {
        for (auto it = touches.begin(); it != touches.end();) {
            auto& rec = it->second;
            if (rec.ended) {
                bool undecided = false;
                if (rec.endedHeld && !rec.cancelledForView)
                    for (auto& g : rec.recognizers)
                        if (g->state() == GestureState::Possible && g->delaysTouchesEnded()) undecided = true;
                if (!undecided) {
                    if (rec.endedHeld && !rec.cancelledForView && rec.view) {
                        Event e = makeEvent();
                        rec.view->touchesEnded({rec.touch}, e);
                    }
                    it = touches.erase(it);
                    continue;
                }
            }
            ++it;
        }
        bool anyDown = false;
        for (auto& [id, rec] : touches) anyDown = anyDown || !rec.ended;
        for (auto it = active.begin(); it != active.end();) {
            auto& g = *it;
            // A finished recognizer keeps its final state while it tracks a touch and some finger
            // is down. A pan that has failed therefore cannot start again halfway through the same
            // touch.
            if (isFinal(g->state()) && !g->pendingRecognition() && (g->numberOfTouches() == 0 || !anyDown)) {
                g->reset();
                it = active.erase(it);
                continue;
            }
            ++it;
        }
    }

    // The window must be owned by a shared_ptr, or shared_from_this throws. The hook holds it
    // weakly: a recognizer that outlives the window commits its states directly, with no contest.
    void hook(GestureRecognizer& g) {
        std::weak_ptr<Window> ww = std::static_pointer_cast<Window>(window->shared_from_this());
        g.setArenaHook([ww](GestureRecognizer& r, GestureState s) {
            if (auto w = ww.lock()) w->arena_->request(r, s);
            else r.commitState(s);
        });
    }
};

// ---------------------------------------------------------------- window

static void rootDamaged(Layer& root) {
    if (auto* w = dynamic_cast<Window*>(root.owningView())) w->requestFrame();
}

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame), arena_(std::make_unique<Arena>()) {
    g_rootDamaged = &rootDamaged;
    // The static initializer runs once per process, so further windows do not add the reset hook
    // again.
    static bool hooked = [] {
        // A fresh application (tests) starts without running animations.
        fnd::SingletonRegistry::instance().addResetHook([] { Animator::reset(); });
        return true;
    }();
    (void)hooked;
    arena_->window = this;
    window_ = this;
    setBackgroundColor(Color::black());
    // Starting hidden means that a root controller set before makeKeyAndVisible gets no appearance
    // calls yet; they come when the window is shown.
    setHidden(true);
}

Window::~Window() {
    if (keyWindowRef() == this) keyWindowRef() = nullptr;
    // Touch records are walked as well as active, since a record may still hold a recognizer that
    // settle has already taken out of active.
    for (auto& [id, rec] : arena_->touches)
        for (auto& g : rec.recognizers) g->setArenaHook(nullptr);
    for (auto& g : arena_->active) g->setArenaHook(nullptr);
    firstResponder_ = nullptr;
    // Views that outlive the window must not keep pointing at it.
    for (auto& s : std::vector<std::shared_ptr<View>>(subviews())) s->setWindowRecursive(nullptr);
    window_ = nullptr;
}

Window* Window::keyWindow() { return keyWindowRef(); }

void Window::makeKeyWindow() { keyWindowRef() = this; }

void Window::makeKeyAndVisible() {
    keyWindowRef() = this;
    bool wasHidden = isHidden();
    setHidden(false);
    // Appearance runs on the change from hidden to visible, for a controller in appearance state
    // 0. Calling this on a visible window just makes it key again. Layout sits between begin and
    // end, so the view has its size when the transition ends.
    if (wasHidden && root_ && root_->appearanceState() == 0) {
        root_->beginAppearanceTransition(true, false);
        layoutAndDisplay();
        root_->endAppearanceTransition();
    }
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (root_ == vc) return;
    // Holds the outgoing controller until the new one is installed; the assignment to root_ below
    // would otherwise give up the window's hold on it first.
    auto old = root_;
    bool visible = !isHidden();
    if (old) {
        // Everything it presents goes with it.
        std::vector<ViewController*> chain = presentationChain();
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            ViewController* c = *it;
            if (c->isViewLoaded()) {
                if (visible && c->appearanceState() == 2) c->beginAppearanceTransition(false, false);
                c->view()->removeFromSuperview();
                if (c->appearanceState() == 3) c->endAppearanceTransition();
            }
        }
    }
    root_ = std::move(vc);
    if (root_) installRoot();
}

// Index 0 puts the root view beneath the overlay and whatever else the window holds. In a hidden
// window the view is only inserted, and makeKeyAndVisible runs the appearance later.
void Window::installRoot() {
    auto& v = root_->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    bool visible = !isHidden();
    if (visible) root_->beginAppearanceTransition(true, false);
    insertSubview(v, 0);
    if (visible) {
        layoutAndDisplay();
        root_->endAppearanceTransition();
    }
}

// What `c` presents, or else what one of its children presents on its
// behalf (a contained screen presents from itself, as the flight screen's
// camera view does with the album).
static ViewController* presentedOver(const ViewController& c) {
    // A controller's own presentation comes before those of its children, which are searched depth
    // first in order.
    if (const auto& presented = c.presentedViewController()) return presented.get();
    for (const auto& child : c.children())
        if (ViewController* presented = presentedOver(*child)) return presented;
    return nullptr;
}

// Null without a root. If the root presents A and a child of A presents B, this gives B, and
// presentationChain gives root, A, B; the child itself is in neither.
ViewController* Window::topPresentedController() const {
    ViewController* c = root_.get();
    for (ViewController* next = c ? presentedOver(*c) : nullptr; next; next = presentedOver(*c)) c = next;
    return c;
}

std::vector<ViewController*> Window::presentationChain() const {
    std::vector<ViewController*> out;
    for (ViewController* c = root_.get(); c; c = presentedOver(*c)) out.push_back(c);
    return out;
}

// Made on first use, so a window that shows no overlay content has no such view. layoutSubviews
// and renderFrame keep it in front of views added later.
const std::shared_ptr<View>& Window::overlayView() {
    if (!overlay_) {
        overlay_ = std::make_shared<OverlayView>();
        overlay_->setFrame(bounds());
        overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        addSubview(overlay_);
    }
    return overlay_;
}

View& Window::presentationContainer() { return *this; }

void Window::layoutSubviews() {
    if (overlay_) {
        overlay_->setFrame(bounds());
        if (subviews().empty() || subviews().back() != overlay_) bringSubviewToFront(overlay_.get());
    }
}

// Animations advance before layout, so that changes they make are laid out in the same frame.
void Window::layoutAndDisplay() {
    Animator::tick();
    layoutIfNeeded();
    layer()->layoutIfNeeded();
}

Compositor& Window::compositor() {
    if (!compositor_) compositor_ = std::make_unique<Compositor>();
    return *compositor_;
}

// A scale of zero or less means the main screen's scale.
void Window::renderFrame(double scale) {
    if (overlay_ && (subviews().empty() || subviews().back() != overlay_)) bringSubviewToFront(overlay_.get());
    layoutAndDisplay();
    // Cleared after layout, whose changes this very frame draws. A request made while rendering
    // sets the flag anew and calls for another frame.
    frameRequested_ = false;
    compositor().render(*layer(), scale > 0 ? scale : Screen::main().scale());
}

std::shared_ptr<Image> Window::render(double scale) {
    renderFrame(scale);
    return compositor().image();
}

void Window::requestFrame() {
    if (frameRequested_) return;
    // Set before the callback, so a request made inside it returns at once. Many changes between
    // two frames lead to one callback.
    frameRequested_ = true;
    if (frameCallback_) frameCallback_();
}

// ---------------------------------------------------------------- events

bool Window::hasActiveTouches() const {
    for (auto& [id, rec] : arena_->touches)
        if (!rec.ended) return true;
    return false;
}

// Feeds touches from outside in by identifier, phase and location. The window keeps its own Touch
// objects, so the identifier must stay the same for as long as the finger is down. A stationary
// touch counts as a move to the same place.
void Window::sendEvent(const Event& event) {
    for (auto& t : event.allTouches()) {
        switch (t->phase()) {
            case TouchPhase::Began: touchDown(t->identifier(), t->windowLocation()); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: touchMove(t->identifier(), t->windowLocation()); break;
            case TouchPhase::Ended: touchUp(t->identifier(), t->windowLocation()); break;
            case TouchPhase::Cancelled: touchCancel(t->identifier()); break;
        }
    }
}

// Plans the time that touches get for as long as this object lives. The former value comes back at
// the end, so scopes may nest; zero or negative seconds fall back to the clock.
Window::TouchTime::TouchTime(double seconds) : previous_(plannedTouchTime()) { plannedTouchTime() = seconds > 0 ? seconds : -1; }
Window::TouchTime::~TouchTime() { plannedTouchTime() = previous_; }

void Window::touchDown(std::int64_t id, Point p) {
    auto& A = *arena_;
    if (A.touches.count(id)) {
        // An identifier that comes down again without a lift has its old touch cancelled first, so
        // that views and recognizers see it finish.
        if (!A.touches[id].ended) touchCancel(id);
        A.touches.erase(id);
    }
    auto self = selfWindow();
    auto t = std::make_shared<Touch>();
    t->id_ = id;
    t->phase_ = TouchPhase::Began;
    t->location_ = t->previous_ = p;
    t->timestamp_ = touchNow();
    t->window_ = self;
    // The interval runs from the last lift to this press. After a lift at (100, 100), a press in
    // time at (130, 125) is about 39 away and raises the count; one at (130, 130) is about 42 away
    // and starts again at 1.
    if (A.lastTapTime >= 0 && t->timestamp_ - A.lastTapTime <= TapGestureRecognizer::kMaximumTapInterval &&
        std::hypot(p.x - A.lastTapPoint.x, p.y - A.lastTapPoint.y) <= 40)
        t->tapCount_ = A.lastTapCount + 1;
    else
        t->tapCount_ = 1;
    // The hit test needs an event before the touch has a record, so a temporary one carries it.
    Event probe;
    probe.timestamp_ = t->timestamp_;
    probe.touches_ = {t};
    auto hit = hitTest(p, &probe);
    // A touch that hits no view belongs to the window, so its own recognizers still get it.
    if (!hit) hit = self;
    t->view_ = hit;
    Arena::TouchRec rec;
    rec.touch = t;
    rec.view = hit;
    // Innermost view first, which is also the order in which the recognizers receive the touch.
    // Those that have finished but are not yet reset sit this touch out.
    for (View* v = hit.get(); v; v = v->superviewPtr())
        for (auto& g : v->gestureRecognizers()) {
            if (!g->isEnabled() || isFinal(g->state())) continue;
            if (auto d = g->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*g, *t)) continue;
            rec.recognizers.push_back(g);
        }
    // Recognizers waiting between taps elsewhere give up.
    for (auto& g : std::vector<std::shared_ptr<GestureRecognizer>>(A.active)) {
        bool inNew = std::find(rec.recognizers.begin(), rec.recognizers.end(), g) != rec.recognizers.end();
        if (!inNew && g->state() == GestureState::Possible && g->numberOfTouches() == 0 && !g->pendingRecognition())
            A.request(*g, GestureState::Failed);
    }
    for (auto& g : rec.recognizers) {
        A.hook(*g);
        g->trackTouch(t);
        t->recognizers_.push_back(g);
        if (!A.inActive(g.get())) A.active.push_back(g);
    }
    // Stored before the event is made, so that the event contains the new touch.
    A.touches[id] = rec;
    Event e = A.makeEvent();
    // Holds settling back until both the recognizers and the view have had the event.
    ++A.depth;
    for (auto& g : rec.recognizers)
        if (!isFinal(g->state())) g->touchesBegan({t}, e);
    if (!A.touches[id].cancelledForView) hit->touchesBegan({t}, e);
    --A.depth;
    A.settle();
}

void Window::touchMove(std::int64_t id, Point p) {
    auto& A = *arena_;
    auto advanced = A.advance(id, &p, TouchPhase::Moved);
    if (!advanced) return;
    auto& rec = *advanced;
    auto& t = rec.touch;
    Event e = A.makeEvent();
    ++A.depth;
    for (auto& g : rec.recognizers)
        if (!isFinal(g->state())) g->touchesMoved({t}, e);
    // Reads the stored record, not the copy, because a recognizer may have claimed the touch in
    // the loop above.
    if (!A.touches[id].cancelledForView && rec.view) rec.view->touchesMoved({t}, e);
    --A.depth;
    A.settle();
}

void Window::touchUp(std::int64_t id, Point p) {
    auto& A = *arena_;
    auto advanced = A.advance(id, &p, TouchPhase::Ended);
    if (!advanced) return;
    auto& rec = *advanced;
    auto& t = rec.touch;
    Event e = A.makeEvent();
    ++A.depth;
    for (auto& g : rec.recognizers)
        if (!isFinal(g->state())) g->touchesEnded({t}, e);
    // Untracking waits until the recognizers have seen the end. settle can then reset the finished
    // ones that have no touches left.
    for (auto& g : rec.recognizers) g->untrackTouch(t);
    auto& live = A.touches[id];
    live.ended = true;
    if (!live.cancelledForView) {
        bool hold = false;
        for (auto& g : live.recognizers)
            if (g->state() == GestureState::Possible && g->delaysTouchesEnded()) hold = true;
        // From here settle owns the delivery: it sends the end once no delaying recognizer is
        // still Possible.
        if (hold) live.endedHeld = true;
        else if (live.view) live.view->touchesEnded({t}, e);
    }
    // Remembered for each lift, whether or not it was a tap, for the count at the next touch down.
    // A cancelled touch leaves these values as they were.
    A.lastTapTime = t->timestamp_;
    A.lastTapPoint = p;
    A.lastTapCount = t->tapCount_;
    --A.depth;
    A.settle();
}

void Window::touchCancel(std::int64_t id) {
    auto& A = *arena_;
    // A cancel brings no new position, so the touch keeps its last one.
    auto advanced = A.advance(id, nullptr, TouchPhase::Cancelled);
    if (!advanced) return;
    auto& rec = *advanced;
    auto& t = rec.touch;
    Event e = A.makeEvent();
    ++A.depth;
    for (auto& g : rec.recognizers)
        if (!isFinal(g->state())) g->touchesCancelled({t}, e);
    for (auto& g : rec.recognizers) g->untrackTouch(t);
    auto& live = A.touches[id];
    live.ended = true;
    // A cancelled touch has no end to wait for, so settle drops its record straight away.
    live.endedHeld = false;
    if (!live.cancelledForView && live.view) live.view->touchesCancelled({t}, e);
    live.cancelledForView = true;
    --A.depth;
    A.settle();
}

// Text goes to the first responder's key input; without a responder, or with one that takes no
// keys, it is dropped. The two methods below work the same way.
void Window::typeText(const std::string& utf8) {
    if (firstResponder_)
        if (auto* k = firstResponder_->keyInput()) k->insertText(utf8);
}

void Window::typeBackspace() {
    if (firstResponder_)
        if (auto* k = firstResponder_->keyInput()) k->deleteBackward();
}

void Window::typeReturn() {
    if (firstResponder_)
        if (auto* k = firstResponder_->keyInput()) k->returnKey();
}

}  // namespace ui
