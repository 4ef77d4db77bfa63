/*
 * Implements views as owners of one layer each: geometry, opacity and animations go to the layer,
 * which calls back as its delegate for layout and drawing. The view keeps the tree, the
 * constraints and the gesture recognizers, and mirrors its subview order in the sublayers.
 * Animation blocks work through shared state: while a block runs, a hook answers layer property
 * changes with animations made from the innermost block's settings. Parent, window and layer
 * back-pointers are raw, so insertion, removal and destruction have to keep them in step. Most
 * changes to a view assert the main thread.
 */
#include "ui/View.h"

#include <algorithm>
#include <cmath>

#include "LayerInternal.h"
#include "ViewAnimation.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "ui/Canvas.h"
#include "ui/Compositor.h"
#include "ui/GestureRecognizer.h"
#include "ui/LayoutConstraint.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/LayoutProperties.h"

namespace ui {

// ---------------------------------------------------------------- animation blocks

namespace viewanim {

namespace {
// The open animation blocks, innermost last; a nested block's settings replace the outer ones
// while it runs.
std::vector<Context>& stack() {
    static std::vector<Context> s;
    return s;
}
// A counter and not a flag, so nested unanimated sections can end in turn without switching
// animation back on too early.
int& disabledDepth() {
    static int d = 0;
    return d;
}
bool& enabledFlag() {
    static bool e = true;
    return e;
}

// The hook behind implicit animation: given the property's old value, it returns the animation to
// run, or null to let the change apply at once.
std::shared_ptr<PropertyAnimation> action(Layer&, const std::string& keyPath, const AnimValue& old) {
    if (stack().empty() || disabledDepth() > 0 || !enabledFlag()) return nullptr;
    const Context& c = stack().back();
    std::shared_ptr<BasicAnimation> a;
    if (c.spring) {
        auto s = std::make_shared<SpringAnimation>();
        // Damping ratio and duration: a spring that settles in about the duration.
        double zeta = std::clamp(c.damping, 0.05, 1.0);
        // Chosen so that zeta * omega * duration is 4.6: the swing has then shrunk to e^-4.6,
        // about 1 percent. With zeta 1 and half a second, omega is 9.2, stiffness 84.64 and
        // damping 18.4, taking a mass of 1.
        double omega = c.duration > 0 ? 4.6 / (zeta * c.duration) : 20;
        s->stiffness = omega * omega;
        s->damping = 2 * zeta * omega;
        // The curve bits of the options are not used for a spring; its motion comes from these
        // values.
        s->initialVelocity = c.velocity;
        s->duration = c.duration;
        a = s;
    } else {
        a = std::make_shared<BasicAnimation>();
        a->duration = c.duration;
        a->timing = timingForAnimationOptions(c.options);
    }
    a->keyPath = keyPath;
    a->fromValue = old;
    a->beginTime = c.delay;
    // During the delay the property already has its new value, so the old one is shown until the
    // animation starts.
    if (c.delay > 0) a->fillMode = FillMode::Backwards;
    if (c.options & AnimationRepeat) a->repeatCount = std::numeric_limits<float>::infinity();
    if (c.options & AnimationAutoreverse) a->autoreverses = true;
    join(a);
    return a;
}
}  // namespace

// Counts one animation as ended. The last one reports for the group, and one interrupted animation
// makes the result false for all.
void Group::done(bool finished) {
    allFinished = allFinished && finished;
    if (--pending == 0 && closed && completion) {
        // Moved out before the call, so a callback that leads back here can't run it a second
        // time.
        auto c = std::move(completion);
        completion = nullptr;
        c(allFinished);
    }
}

// Ties an animation to the innermost open block so that the block's completion waits for it;
// outside a block it does nothing.
void join(const std::shared_ptr<Animation>& a) {
    if (stack().empty() || !stack().back().group) return;
    auto g = stack().back().group;
    ++g->pending;
    auto prev = a->completion;
    // The new completion holds the group alive and calls the one set earlier first, so neither is
    // lost.
    a->completion = [g, prev](bool finished) {
        if (prev) prev(finished);
        g->done(finished);
    };
}

bool active() { return !stack().empty() && disabledDepth() == 0 && enabledFlag(); }

// Runs the caller's changes at once, inside the call; what takes time are the animations they
// create. The group collects those animations and calls the completion after the last one.
void run(Context ctx, const std::function<void()>& animations, std::function<void(bool)> completion) {
    auto g = std::make_shared<Group>();
    g->completion = std::move(completion);
    ctx.group = g;
    // With no duration, or with animations off, the changes are applied directly and no hook is
    // installed.
    bool animate = ctx.duration > 0 && enabledFlag() && disabledDepth() == 0;
    if (animate) {
        stack().push_back(ctx);
        g_implicitAction = &action;
    } else {
        // Raising the count also silences an outer animated block, so a zero-duration block nested
        // in one really changes at once.
        ++disabledDepth();
    }
    if (animations) animations();
    if (animate) {
        stack().pop_back();
        // The hook stays while an outer block is still open.
        if (stack().empty()) g_implicitAction = nullptr;
    } else {
        --disabledDepth();
    }
    // Set after the block has run: an animation that ends while the block is still adding others
    // must not fire the completion early.
    g->closed = true;
    // Nothing was animated, so no animation will report. The completion still runs, but later from
    // the main run loop, so callers never get it inside this call.
    if (g->pending == 0 && g->completion) {
        auto c = std::move(g->completion);
        g->completion = nullptr;
        fnd::RunLoop::main().perform([c] { c(true); });
    }
}

}  // namespace viewanim

TimingFunction timingForAnimationOptions(unsigned options) {
    // The curve is stored in bits 16 to 19: options 0x30000 hold 3, which is linear. Values not
    // listed ease in and out.
    switch ((options >> 16) & 0xF) {
        case 1: return TimingFunction::easeIn();
        case 2: return TimingFunction::easeOut();
        case 3: return TimingFunction::linear();
        case 7: return TimingFunction(0.17, 0.59, 0.4, 0.77);  // the keyboard's curve
        default: return TimingFunction::easeInEaseOut();
    }
}

void View::animate(double duration, AnimationsBlock animations, CompletionBlock completion) {
    animate(duration, 0, 0, std::move(animations), std::move(completion));
}

void View::animate(double duration, double delay, unsigned options, AnimationsBlock animations,
                   CompletionBlock completion) {
    viewanim::Context c;
    c.duration = duration;
    c.delay = delay;
    c.options = options;
    viewanim::run(c, animations, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double damping, double velocity, unsigned options,
                             AnimationsBlock animations, CompletionBlock completion) {
    viewanim::Context c;
    c.duration = duration;
    c.delay = delay;
    c.options = options;
    c.spring = true;
    c.damping = damping;
    c.velocity = velocity;
    viewanim::run(c, animations, std::move(completion));
}

static std::shared_ptr<Transition> transitionForOptions(unsigned options, double duration) {
    // The transition kind sits in bits 20 to 23, beside the curve: 0x120000 is a flip from the
    // left that eases out.
    unsigned kind = (options >> 20) & 0xF;
    TransitionType type = TransitionType::Fade;
    TransitionSubtype sub = TransitionSubtype::None;
    switch (kind) {
        case 1: type = TransitionType::FlipFromLeft; break;
        case 2: type = TransitionType::FlipFromRight; break;
        case 3: type = TransitionType::PageCurl; break;
        case 4: type = TransitionType::PageUnCurl; break;
        // Kinds 6 and 7 share the flips of 1 and 2; 0, 5 and the rest fade.
        case 6: type = TransitionType::FlipFromLeft; break;
        case 7: type = TransitionType::FlipFromRight; break;
        default: type = TransitionType::Fade; break;
    }
    return Transition::make(type, sub, duration, timingForAnimationOptions(options));
}

void View::transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                      AnimationsBlock animations, CompletionBlock completion) {
    // Without an animation the change is still made, and the completion still comes later from the
    // run loop, as in the animated case.
    if (!view || duration <= 0 || !areAnimationsEnabled()) {
        performWithoutAnimation(animations ? animations : [] {});
        if (completion) fnd::RunLoop::main().perform([completion] { completion(true); });
        return;
    }
    auto t = transitionForOptions(options, duration);
    t->completion = std::move(completion);
    // The transition is put on the layer before the block changes anything. The block itself runs
    // unanimated so that single property animations do not mix with the transition.
    view->layer()->addAnimation(t, "transition");
    if (animations) performWithoutAnimation(animations);
}

void View::transition(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to, double duration,
                      unsigned options, CompletionBlock completion) {
    if (!from) return;
    auto parent = from->superview();
    // Captures strong pointers by value, so from stays alive when it is taken out of its parent.
    auto swap = [from, to, parent, options] {
        if (options & AnimationShowHideTransitionViews) {
            from->setHidden(true);
            if (to) to->setHidden(false);
        } else if (parent && to) {
            // Inserted above from before from is removed, so the new view inherits its place among
            // the siblings.
            parent->insertSubviewAbove(to, from.get());
            from->removeFromSuperview();
        }
    };
    // With no common parent there is nothing to animate: the show/hide form still switches the two
    // views, and the other form has no place to insert into.
    if (!parent) {
        swap();
        if (completion) fnd::RunLoop::main().perform([completion] { completion(true); });
        return;
    }
    // The animation runs on the parent, whose content is what changes.
    transition(parent, duration, options, swap, std::move(completion));
}

void View::performWithoutAnimation(const AnimationsBlock& block) {
    // The count is needed besides clearing the hook: an animate call inside the block sees it and
    // does not install the hook again.
    ++viewanim::disabledDepth();
    auto saved = g_implicitAction;
    g_implicitAction = nullptr;
    if (block) block();
    // Puts back the hook that was set before, so an enclosing animation block goes on animating.
    g_implicitAction = saved;
    --viewanim::disabledDepth();
}

bool View::areAnimationsEnabled() { return viewanim::enabledFlag(); }
void View::setAnimationsEnabled(bool e) { viewanim::enabledFlag() = e; }
bool View::isInAnimationBlock() { return viewanim::active(); }

// Translates view property names to the layer's: "alpha" animates "opacity". Other paths pass
// through unchanged.
static std::string viewKeyPath(const std::string& k) {
    if (k == "alpha") return "opacity";
    if (k == "center") return "position";
    if (k == "size") return "bounds.size";
    return k;
}

void View::addAnimation(const std::shared_ptr<PropertyAnimation>& a, const std::string& key) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!a) return;
    std::string kp = viewKeyPath(a->keyPath);
    // The caller's animation object itself is changed, so it carries the layer's name afterwards.
    if (kp != a->keyPath) a->keyPath = kp;
    layer_->addAnimation(a, key);
}
void View::removeAnimation(const std::string& key) { layer_->removeAnimation(key); }
std::shared_ptr<Animation> View::animationForKey(const std::string& key) const { return layer_->animationForKey(key); }

// ---------------------------------------------------------------- life

View::View() : layer_(std::make_shared<Layer>()) { init(); }
View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
    init();
    setFrame(frame);
}
// A null layer is replaced by a plain one, so the other methods use layer_ without checking.
View::View(std::shared_ptr<Layer> layer) : layer_(layer ? std::move(layer) : std::make_shared<Layer>()) { init(); }

// Gives the layer raw pointers back to this view; the destructor clears both.
void View::init() {
    layer_->view_ = this;
    layer_->setDelegate(this);
}

View::~View() {
    if (window_ && window_->firstResponder() == this) window_->setFirstResponder(nullptr);
    // Subviews may be held elsewhere and outlive this view, so their raw parent pointer is
    // cleared. The same goes for the recognizers and the layer below.
    for (auto& s : subviews_) s->superviewRaw_ = nullptr;
    for (auto& g : recognizers_) g->attach(nullptr);
    layer_->view_ = nullptr;
    layer_->setDelegate(nullptr);
    layer_->removeFromSuperlayer();
}

// ---------------------------------------------------------------- geometry

Rect View::frame() const { return layer_->frame(); }
void View::setFrame(const Rect& f) {
    ZYR_ASSERT_MAIN_THREAD();
    // One infinite or NaN number drops the whole call and the old frame stays, so it can't spread
    // into the layout.
    if (!std::isfinite(f.x()) || !std::isfinite(f.y()) || !std::isfinite(f.width()) || !std::isfinite(f.height()))
        return;
    layer_->setFrame(f);
}
void View::setBounds(const Rect& b) {
    ZYR_ASSERT_MAIN_THREAD();
    layer_->setBounds(b.standardized());
}
void View::setCenter(Point c) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    layer_->setPosition(c);
}
void View::setTransform(const AffineTransform& t) {
    ZYR_ASSERT_MAIN_THREAD();
    layer_->setAffineTransform(t);
}
void View::setAlpha(double a) {
    ZYR_ASSERT_MAIN_THREAD();
    layer_->setOpacity(a);
}
void View::setHidden(bool h) {
    ZYR_ASSERT_MAIN_THREAD();
    layer_->setHidden(h);
}
void View::setBackgroundColor(std::optional<Color> c) {
    ZYR_ASSERT_MAIN_THREAD();
    // The optional is kept because "no colour" and "clear" differ for the view, while the layer
    // gets clear for both.
    background_ = c;
    layer_->setBackgroundColor(c.value_or(Color::clear()));
}
void View::setContentMode(ContentMode m) {
    contentMode_ = m;
    layer_->setNeedsDisplayOnBoundsChange(m == ContentMode::Redraw);
    setNeedsDisplay();
}

// The nearest view up the tree with a tint of its own decides; if there is none, a fixed blue is
// used.
Color View::tintColor() const {
    for (const View* v = this; v; v = v->superviewRaw_)
        if (v->tint_) return *v->tint_;
    return Color::rgb(0, 122, 255);
}
// Tells this view and the descendants that inherit its tint. A subview with its own tint is
// skipped together with everything below it, since nothing changes there.
void View::setTintColor(std::optional<Color> c) {
    tint_ = c;
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        v->tintColorDidChange();
        for (auto& s : v->subviews_)
            if (!s->tint_) stack.push_back(s.get());
    }
}

double View::contentScaleFactor() const { return Screen::main().scale(); }

// ---------------------------------------------------------------- tree

void View::setWindowRecursive(Window* w) {
    if (window_ == w) return;
    willMoveToWindow(w);
    // Done while window_ still names the old window, which would otherwise keep a view that has
    // left it as first responder.
    if (window_ && window_->firstResponder() == this) window_->setFirstResponder(nullptr);
    window_ = w;
    // A controller's view entering or leaving a visible window: its
    // controller appears or disappears (before its children do).
    if (controller_) {
        // Appearing starts only from state 0 and disappearing only from state 2, so a transition
        // already begun elsewhere is not sent twice.
        if (w && !w->isHidden() && controller_->appearanceState() == 0) {
            controller_->beginAppearanceTransition(true, false);
            controller_->endAppearanceTransition();
        } else if (!w && controller_->appearanceState() == 2) {
            controller_->beginAppearanceTransition(false, false);
            controller_->endAppearanceTransition();
        }
    }
    for (auto& s : subviews_) s->setWindowRecursive(w);
    didMoveToWindow();
}

std::shared_ptr<View> View::superview() const {
    // Empty while the parent is still being constructed (or destroyed).
    if (!superviewRaw_) return nullptr;
    return std::static_pointer_cast<View>(superviewRaw_->weak_from_this().lock());
}

void View::addSubview(const std::shared_ptr<View>& v) {
    ZYR_ASSERT_MAIN_THREAD();
    insertSubview(v, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& v, std::size_t index) {
    // A view can't go into itself or into one of its own descendants; that would close a loop and
    // the walks up the tree would never end.
    if (!v || v.get() == this || isDescendantOf(v.get())) return;
    // The argument may be a reference to an element of subviews_ itself, as in
    // bringSubviewToFront, and the erase below would change what it names.
    auto keep = v;
    if (v->superviewRaw_ == this) {
        // Reorder only.
        auto it = std::find(subviews_.begin(), subviews_.end(), v);
        std::size_t cur = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        // The index counts the view at its old place. Moving A to 2 in A, B, C: after the erase 2
        // becomes 1, giving B, A, C.
        if (index > cur) --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), keep);
        // The layer goes just below the next subview's layer, or on top if there is none, so
        // sublayers keep the order of the subviews.
        if (index + 1 < subviews_.size()) layer_->insertSublayerBelow(keep->layer_, subviews_[index + 1]->layer_.get());
        else layer_->addSublayer(keep->layer_);
        return;
    }
    v->willMoveToSuperview(this);
    // Removal from the old parent also clears the window and drops the constraints the old parent
    // held for this view.
    if (v->superviewRaw_) v->removeFromSuperview();
    // An index past the end means on top, which is how addSubview uses it.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), keep);
    keep->superviewRaw_ = this;
    if (index + 1 < subviews_.size()) layer_->insertSublayerBelow(keep->layer_, subviews_[index + 1]->layer_.get());
    else layer_->addSublayer(keep->layer_);
    // The window is passed down after the parent link is set and before didMoveToSuperview, so
    // that callback finds both in place.
    keep->setWindowRecursive(window_);
    keep->didMoveToSuperview();
    didAddSubview(keep.get());
    if (!keep->constraints_.empty() || !constraints_.empty()) setNeedsLayout();
}

void View::insertSubviewAbove(const std::shared_ptr<View>& v, const View* sibling) {
    int i = indexOfSubview(sibling);
    // An unknown sibling is no error: the view simply goes on top, here and in insertSubviewBelow.
    if (i < 0) return addSubview(v);
    insertSubview(v, std::size_t(i) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& v, const View* sibling) {
    int i = indexOfSubview(sibling);
    if (i < 0) return addSubview(v);
    insertSubview(v, std::size_t(i));
}

void View::removeFromSuperview() {
    ZYR_ASSERT_MAIN_THREAD();
    View* parent = superviewRaw_;
    if (!parent) return;
    // The parent's list may hold the last reference; without this one the view could be destroyed
    // in the middle of its own method.
    auto keep = self();
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    // Runs while the view is still linked to its parent, so responders and controllers are told
    // before the tree changes.
    setWindowRecursive(nullptr);
    auto& subs = parent->subviews_;
    subs.erase(std::remove(subs.begin(), subs.end(), keep), subs.end());
    superviewRaw_ = nullptr;
    layer_->removeFromSuperlayer();
    // Constraints that tie this view to its old superview go with it.
    auto& pc = parent->constraints_;
    pc.erase(std::remove_if(pc.begin(), pc.end(), [&](const std::shared_ptr<LayoutConstraint>& c) {
                 auto a = c->firstItem(), b = c->secondItem();
                 return a.get() == this || b.get() == this;
             }),
             pc.end());
    didMoveToSuperview();
}

void View::bringSubviewToFront(const View* v) {
    ZYR_ASSERT_MAIN_THREAD();
    int i = indexOfSubview(v);
    if (i < 0) return;
    insertSubview(subviews_[std::size_t(i)], subviews_.size());
}

void View::sendSubviewToBack(const View* v) {
    ZYR_ASSERT_MAIN_THREAD();
    int i = indexOfSubview(v);
    if (i < 0) return;
    insertSubview(subviews_[std::size_t(i)], 0);
}

void View::exchangeSubviews(std::size_t a, std::size_t b) {
    ZYR_ASSERT_MAIN_THREAD();
    if (a >= subviews_.size() || b >= subviews_.size() || a == b) return;
    // With the lower index first, two moves are enough. Exchanging 0 and 2 in A, B, C, D: C goes
    // to 0, giving C, A, B, D; then A goes to 3, which counts A's old place, giving C, B, A, D.
    if (a > b) std::swap(a, b);
    auto va = subviews_[a], vb = subviews_[b];
    insertSubview(vb, a);
    insertSubview(va, b + 1);
}

int View::indexOfSubview(const View* v) const {
    for (std::size_t i = 0; i < subviews_.size(); ++i)
        if (subviews_[i].get() == v) return int(i);
    return -1;
}

// Searches depth first and starts with this view, so an early branch wins over a shallower match
// in a later one.
std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return self();
    for (auto& s : subviews_)
        if (auto f = s->viewWithTag(tag)) return f;
    return nullptr;
}

// Searches breadth first and starts with this view. The queue holds strong references, so the
// views stay alive while the predicate runs.
std::vector<std::shared_ptr<View>> View::findAll(const std::function<bool(const View&)>& pred) {
    std::vector<std::shared_ptr<View>> out;
    std::vector<std::shared_ptr<View>> stack{self()};
    while (!stack.empty()) {
        auto v = stack.front();
        stack.erase(stack.begin());
        if (pred(*v)) out.push_back(v);
        for (auto& s : v->subviews_) stack.push_back(s);
    }
    return out;
}

bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->superviewRaw_)
        if (v == ancestor) return true;
    return false;
}

Window* View::window() const { return window_; }

// ---------------------------------------------------------------- layout

void View::layoutSubviews() {}

void View::setNeedsLayout() {
    ZYR_ASSERT_MAIN_THREAD();
    // The view's own flag is what layoutIfNeeded reads on ancestors; the layer's request is what
    // brings the pass about.
    needsLayout_ = true;
    layer_->setNeedsLayout();
}

void View::layoutIfNeeded() {
    ZYR_ASSERT_MAIN_THREAD();
    // Pending layout of ancestors first: it may move this view.
    View* top = this;
    // Goes on to the root and keeps the highest ancestor with pending layout; starting there lays
    // out everything between it and this view in one go.
    for (View* v = superviewRaw_; v; v = v->superviewRaw_)
        if (v->needsLayout_) top = v;
    top->layer_->layoutIfNeeded();
}

void View::layoutSublayersOfLayer(Layer&) {
    // Layout code that asks for layout again must not start a second pass inside the first.
    if (inLayout_) return;
    // Cleared before the work, so a request made during the pass stays marked for a later one.
    needsLayout_ = false;
    inLayout_ = true;
    if (controller_) controller_->viewWillLayoutSubviews();
    // Constraints are solved first, so layoutSubviews finds the solved frames and has the last
    // word on them.
    solveConstraints();
    layoutSubviews();
    if (controller_) controller_->viewDidLayoutSubviews();
    inLayout_ = false;
}

Size View::sizeThatFits(Size) const { return bounds().size; }

void View::sizeToFit() {
    Size s = sizeThatFits(bounds().size);
    Rect f = frame();
    setFrame({f.origin, s});
}

void View::boundsSizeChanged(Size old) {
    // The autoresizing masks act at once, as they need the old size; constraints and
    // layoutSubviews wait for the layout pass.
    if (autoresizesSubviews_) resizeSubviews(old);
    needsLayout_ = true;
}

// Shares a change of the parent's length among the flexible parts of one axis: the margin before
// (a), the size, and the margin after (b), in proportion to their lengths. With a 50 and size 100
// flexible and a delta of 30, the margin grows by 10 and the size by 20. pos and size are changed
// in place.
static void autoresizeAxis(double delta, bool flexA, bool flexSize, bool flexB, double a, double& pos, double& size,
                           double b) {
    int n = int(flexA) + int(flexSize) + int(flexB);
    if (n == 0 || delta == 0) return;
    double sum = (flexA ? a : 0) + (flexSize ? size : 0) + (flexB ? b : 0);
    // Shared by size also when a shrink left the parts all negative, so that growing back undoes it.
    const bool allNegative = sum < 0 && (!flexA || a <= 0) && (!flexSize || size <= 0) && (!flexB || b <= 0);
    double da, ds;
    if (sum > 0 || allNegative) {
        da = flexA ? delta * a / sum : 0;
        ds = flexSize ? delta * size / sum : 0;
    } else {
        // With no usable proportions, for instance when all flexible parts are 0, each gets an
        // equal share.
        da = flexA ? delta / n : 0;
        ds = flexSize ? delta / n : 0;
    }
    pos += da;
    // The size stops at 0 when the parent shrinks too far; the margins may go negative.
    size = std::max(0.0, size + ds);
}

void View::resizeSubviews(Size old) {
    Size now = bounds().size;
    double dw = now.width - old.width, dh = now.height - old.height;
    for (auto& s : subviews_) {
        unsigned m = s->autoresizing_;
        // Views without a mask, and those placed by constraints instead of it, keep their frames
        // here.
        if (m == AutoresizingNone || !s->translatesMask_) continue;
        Rect f = s->frame();
        double x = f.x(), y = f.y(), w = f.width(), h = f.height();
        autoresizeAxis(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, x, x, w,
                       old.width - x - w);
        autoresizeAxis(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, y, y, h,
                       old.height - y - h);
        if (s->transform().isIdentity()) {
            s->setFrame({x, y, w, h});
        } else {
            // Under a transform the frame is only the box around the view and can't be set back
            // directly. The changes go to centre and bounds instead: if x stays and the width
            // grows by 20, the centre moves by 10.
            s->setCenter({s->center().x + (x - f.x()) + (w - f.width()) / 2, s->center().y + (y - f.y()) + (h - f.height()) / 2});
            Rect b = s->bounds();
            s->setBounds({b.origin, {b.width() + (w - f.width()), b.height() + (h - f.height())}});
        }
    }
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& c) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!c) return;
    // A raw pointer back to this view, which holds the constraint in its list.
    c->owner_ = this;
    constraints_.push_back(c);
    setNeedsLayout();
}
void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
    for (auto& c : cs) addConstraint(c);
}
void View::removeConstraint(const LayoutConstraint* c) {
    constraints_.erase(std::remove_if(constraints_.begin(), constraints_.end(),
                                      [&](const auto& x) { return x.get() == c; }),
                       constraints_.end());
    setNeedsLayout();
}

// ---------------------------------------------------------------- drawing

void View::drawRect(Canvas&, const Rect&) {}

void View::setNeedsDisplay() {
    ZYR_ASSERT_MAIN_THREAD();
    // Views that draw nothing themselves skip the redraw request.
    if (drawsContent()) layer_->setNeedsDisplay();
}
void View::setNeedsDisplayInRect(const Rect& r) {
    if (drawsContent()) layer_->setNeedsDisplayInRect(r);
}

void View::drawLayer(Layer&, Canvas& canvas) { drawRect(canvas, bounds()); }

// ---------------------------------------------------------------- coordinates

Point View::convertPointTo(Point p, const View* to) const {
    return layer_->convertPointTo(p, to ? to->layer_.get() : nullptr);
}
Point View::convertPointFrom(Point p, const View* from) const {
    return layer_->convertPointFrom(p, from ? from->layer_.get() : nullptr);
}
Rect View::convertRectTo(const Rect& r, const View* to) const {
    return layer_->convertRectTo(r, to ? to->layer_.get() : nullptr);
}
Rect View::convertRectFrom(const Rect& r, const View* from) const {
    return layer_->convertRectFrom(r, from ? from->layer_.get() : nullptr);
}

bool View::pointInside(Point p, const Event*) const { return bounds().contains(p); }

// Returns the deepest, topmost view under the point, which is given in this view's own
// coordinates.
std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
    // A hidden, disabled or nearly transparent view hides its whole subtree from touches as well.
    if (isHidden() || !userInteraction_ || alpha() < 0.01) return nullptr;
    // Tested before the children, so a part of a child that sticks out of this view can't be hit
    // unless pointInside is overridden.
    if (!pointInside(p, event)) return nullptr;
    // Later subviews lie on top, so the list is tried from the back.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& s = *it;
        Projection inv;
        // The child's placement is inverted to bring the point into its coordinates. A transform
        // without an inverse, such as a scale of 0, leaves nothing to hit, and the child is passed
        // over.
        if (!s->layer_->localToParent(false).invert(inv)) continue;
        Point local;
        if (!inv.map(p, local)) continue;
        if (auto h = s->hitTest(local, event)) return h;
    }
    return self();
}

// ---------------------------------------------------------------- gestures

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!g) return;
    // A recognizer serves one view at a time, so it leaves its former view first. Adding it again
    // to the same view changes nothing.
    if (g->view() && g->view() != this) g->view()->removeGestureRecognizer(g.get());
    if (std::find(recognizers_.begin(), recognizers_.end(), g) != recognizers_.end()) return;
    g->attach(this);
    recognizers_.push_back(g);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    ZYR_ASSERT_MAIN_THREAD();
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& x) { return x.get() == g; });
    if (it == recognizers_.end()) return;
    (*it)->attach(nullptr);
    recognizers_.erase(it);
}

// ---------------------------------------------------------------- responder

Responder* View::nextResponder() const {
    // The controller stands between its view and the view above, so it sees an event before the
    // superview does.
    if (controller_) return controller_;
    return superviewRaw_;
}

std::shared_ptr<Image> View::snapshot(double scale) { return Compositor::renderLayer(*layer_, scale, true); }

// ---- Layout properties

const LayoutPropertyTable& View::layoutProperties() {
    static const LayoutNames<ContentMode> contentModes = {
        {"scaletofill", ContentMode::ScaleToFill}, {"scaleaspectfit", ContentMode::ScaleAspectFit},
        {"scaleaspectfill", ContentMode::ScaleAspectFill}, {"redraw", ContentMode::Redraw},
        {"center", ContentMode::Center}, {"top", ContentMode::Top}, {"bottom", ContentMode::Bottom},
        {"left", ContentMode::Left}, {"right", ContentMode::Right}, {"topleft", ContentMode::TopLeft},
        {"topright", ContentMode::TopRight}, {"bottomleft", ContentMode::BottomLeft},
        {"bottomright", ContentMode::BottomRight}};
    static const LayoutNames<unsigned> masks = {
        {"flexibleleftmargin", FlexibleLeftMargin}, {"flexiblewidth", FlexibleWidth},
        {"flexiblerightmargin", FlexibleRightMargin}, {"flexibletopmargin", FlexibleTopMargin},
        {"flexibleheight", FlexibleHeight}, {"flexiblebottommargin", FlexibleBottomMargin}};
    static const LayoutPropertyTable table =
        LayoutProperties<View>()
            .add("backgroundColor", &View::setBackgroundColor)
            .add("tintColor", &View::setTintColor)
            .add("alpha", &View::setAlpha)
            .add("hidden", &View::setHidden)
            .add("clipsToBounds", &View::setClipsToBounds)
            .add("userInteractionEnabled", &View::setUserInteractionEnabled)
            .add("exclusiveTouch", &View::setExclusiveTouch)
            .add("multipleTouchEnabled", &View::setMultipleTouchEnabled)
            .add("opaque", &View::setOpaque)
            .add("contentMode", &View::setContentMode, contentModes)
            .add("tag", &View::setTag)
            .add("accessibilityIdentifier", &View::setAccessibilityIdentifier)
            .add<double>("cornerRadius", [](View& v, double d) { v.layer()->setCornerRadius(d); })
            .add<double>("borderWidth", [](View& v, double d) { v.layer()->setBorderWidth(d); })
            .add<Color>("borderColor", [](View& v, Color c) { v.layer()->setBorderColor(c); })
            .add("autoresizesSubviews", &View::setAutoresizesSubviews)
            .add("translatesAutoresizingMaskIntoConstraints", &View::setTranslatesAutoresizingMaskIntoConstraints)
            .custom("autoresizingMask", [](View& v, const std::string&, const fnd::Value& value, std::string& why) {
                // A number, or a list of flag names.
                std::optional<unsigned> mask;
                if (value.isInteger()) {
                    // A number is taken as the flag bits themselves.
                    mask = unsigned(value.toUInt());
                } else if (value.isArray()) {
                    // Starts at 0 so names can be added bit by bit: "flexiblewidth" and
                    // "flexibleheight" give both flags, and an empty list is a valid mask with
                    // none.
                    mask = 0u;
                    for (const auto& e : value.array()) {
                        auto flag = layout::decodeEnum(fnd::Value(e.toString()), masks, why);
                        if (!flag) {
                            // One unknown name rejects the whole list, so the view keeps its old
                            // mask instead of getting part of the new one.
                            mask.reset();
                            break;
                        }
                        *mask |= *flag;
                    }
                }
                if (!mask) {
                    // Replaces any reason decodeEnum gave, so each kind of bad value reports the
                    // same text.
                    why = "not an autoresizing mask";
                    return false;
                }
                v.setAutoresizingMask(*mask);
                return true;
            })
            .table();
    return table;
}

}  // namespace ui
