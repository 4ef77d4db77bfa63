/*
 * Runs the life of a view controller: loading its view on demand, tracking whether that view is on
 * screen, holding child controllers, and presenting or dismissing another controller over the
 * window. Appearance is a small state machine driven by paired begin and end calls, which
 * containment transitions, present and dismiss all go through and which is passed down to children
 * whose views sit inside this one. Children and the presented controller are held by shared
 * pointers, while the links back to parent, presenter and controller are raw pointers that have to
 * be cleared by hand. Animated changes finish in a closure that ends the appearance calls, undoes
 * temporary state and then calls the caller's completion.
 */
#include "ui/ViewController.h"

#include <algorithm>

#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "ui/LayoutResource.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

ViewController::ViewController() {
    // The token is this controller's, so no warning reaches it once it is gone.
    memoryWarningToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        fnd::kApplicationDidReceiveMemoryWarningNotification,
        [this](const fnd::Notification&) { didReceiveMemoryWarning(); }, fnd::Delivery::MainQueue);
}

// The view, the children and the presented controller can outlive this object through other shared
// owners, so their raw pointers back to it are cleared here.
ViewController::~ViewController() {
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
    for (auto& c : children_) c->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
}

// Loads on first use. loadingView_ stops recursion: a call to view() from inside loadView returns
// whatever is set so far, possibly null, instead of loading again. It is cleared before
// viewDidLoad, which can then use view() normally. A view given through setView beforehand skips
// both loadView and viewDidLoad.
const std::shared_ptr<View>& ViewController::view() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (!view_) view_ = std::make_shared<View>(Screen::main().bounds());
        view_->controller_ = this;
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

// The old view's back pointer is dropped only if it still names this controller, as another one
// may have taken the view over. Passing null unloads the view, and the next view() call loads it
// again.
void ViewController::setView(std::shared_ptr<View> v) {
    ZYR_ASSERT_MAIN_THREAD();
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
    view_ = std::move(v);
    if (view_) view_->controller_ = this;
}

// Tries the storyboard scene if there is one, otherwise the named layout; a scene that fails to
// load does not fall back to the layout name. Both failures end in a plain white view the size of
// the screen, unless nibFailedToLoad itself leaves the function.
void ViewController::loadView() {
    if (scene_ && storyboard_) {
        if (Storyboard::loadSceneView(*this)) return;
    } else if (!nibName_.empty()) {
        OutletRegistry outlets(this, className());
        registerOutlets(outlets);
        auto r = LayoutResource::loadChosen(nibName_, &outlets);
        if (auto content = r ? r.contentView() : nullptr) {
            content->setFrame(Screen::main().bounds());
            setView(content);
            return;
        }
        std::string message = r.error ? r.error->message : "layout " + nibName_ + " has no top-level object";
        fnd::consoleLog("%@: layout not loaded: %@", className(), message);
        nibFailedToLoad(message);
    }
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::white());
    setView(v);
}

// Passes one half of a transition to the children whose loaded views are inside this view; a child
// whose view is elsewhere is skipped. With begin false the other two flags are not used, since
// each child ends whatever transition its own state records.
void ViewController::setAppearanceCallbacksForChildren(bool appearing, bool animated, bool begin) {
    if (!automaticallyForwardsAppearanceToChildren() || !view_) return;
    // Iterates over a copy because the callbacks may add or remove children.
    auto kids = children_;
    for (auto& c : kids) {
        if (!c->isViewLoaded() || !c->view_->isDescendantOf(view_.get())) continue;
        if (begin) c->beginAppearanceTransition(appearing, animated);
        else c->endAppearanceTransition();
    }
}

// appearance_ is 0 when gone, 1 while appearing, 2 when shown and 3 while disappearing. A begin in
// the direction already taken is ignored, so callbacks are not repeated. A reversal is allowed:
// from 3 an appearing begin goes straight to 1, and the did-disappear callback of the abandoned
// half is never sent.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    if (appearing) {
        if (appearance_ == 1 || appearance_ == 2) return;
        (void)view();
        appearance_ = 1;
        viewWillAppear(animated);
        setAppearanceCallbacksForChildren(true, animated, true);
    } else {
        if (appearance_ == 0 || appearance_ == 3) return;
        appearance_ = 3;
        viewWillDisappear(animated);
        setAppearanceCallbacksForChildren(false, animated, true);
    }
}

// Completes whichever half is in progress. In state 0 or 2 it does nothing, so an unmatched or
// second end is harmless. The state changes before the callback, which therefore sees the final
// value.
void ViewController::endAppearanceTransition() {
    ZYR_ASSERT_MAIN_THREAD();
    if (appearance_ == 1) {
        appearance_ = 2;
        viewDidAppear(false);
        setAppearanceCallbacksForChildren(true, false, false);
    } else if (appearance_ == 3) {
        appearance_ = 0;
        viewDidDisappear(false);
        setAppearanceCallbacksForChildren(false, false, false);
    }
}

void ViewController::setTitle(std::string t) {
    title_ = std::move(t);
    // An item not yet created needs no update, because navigationItem() builds it from title_ on
    // first use.
    if (navigationItem_) navigationItem_->setTitle(title_);
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

// ---------------------------------------------------------------- children

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!child || child.get() == this) return;
    if (child->parent_ == this) return;
    // Leaving the old parent comes first, so the child is never in two children_ lists and hears
    // of the removal before the new willMoveToParent.
    if (child->parent_) child->removeFromParent();
    child->willMoveToParent(this);
    child->parent_ = this;
    children_.push_back(child);
}

void ViewController::removeFromParent() {
    ZYR_ASSERT_MAIN_THREAD();
    ViewController* p = parent_;
    if (!p) return;
    // The parent's list may hold the last reference, so this one keeps the object alive through
    // the erase and the callback below.
    auto keep = self();
    auto& kids = p->children_;
    kids.erase(std::remove(kids.begin(), kids.end(), keep), kids.end());
    parent_ = nullptr;
    didMoveToParent(nullptr);
}

// Swaps the views of two children of this controller. Both must already be children and `from`
// must have its view loaded; otherwise completion gets false at once and nothing changes.
// Appearance calls are sent only if this controller was fully shown at the start, and that answer
// is kept so that begins and ends match.
void ViewController::transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                                  const std::shared_ptr<ViewController>& to, double duration,
                                                  unsigned options, std::function<void()> animations,
                                                  std::function<void(bool)> completion) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!from || !to || from == to || from->parent_ != this || to->parent_ != this || !from->isViewLoaded()) {
        if (completion) completion(false);
        return;
    }
    auto fromView = from->view();
    auto parent = fromView->superview();
    bool visible = appearance_ == 2;
    bool animated = duration > 0;
    if (visible) {
        from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    auto toView = to->view();
    if (toView->frame().size.isEmpty()) toView->setFrame(fromView->frame());
    // Bits 20 to 23 of options select a transition: 0x200000 shifted right by 20 gives 2, which is
    // nonzero. View::transition is then left to exchange the views, so this function neither
    // inserts `to` nor removes `from`.
    bool swapsItself = ((options >> 20) & 0xF) != 0;
    // The animations and the whole duration both end before `from` leaves.
    struct Pending {
        int count = 1;
        bool finished = true;
        std::shared_ptr<fnd::Timer> timer;
    };
    auto pending = std::make_shared<Pending>();
    // Called once per pending part. With a duration, count is 2: the first call lowers it to 1 and
    // returns, the second reaches 0 and does the work. One false result makes the final result
    // false.
    auto finish = [from, to, fromView, visible, swapsItself, pending, completion](bool f) {
        pending->finished = pending->finished && f;
        if (--pending->count > 0) return;
        // The timer's block holds this closure, which holds pending, which holds the timer; the
        // reset breaks that cycle.
        pending->timer.reset();
        if (!swapsItself) fromView->removeFromSuperview();
        if (visible) {
            from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
        if (completion) completion(pending->finished);
    };
    // Without a superview there is nowhere to insert the new view, so the changes are applied
    // directly. The timer has not been counted yet, so one finish call is enough.
    if (!parent) {
        if (animations) animations();
        finish(true);
        return;
    }
    if (animated) {
        ++pending->count;
        pending->timer = fnd::Timer::scheduled(duration, false, [finish](fnd::Timer&) { finish(true); });
    }
    if (swapsItself) {
        View::transition(fromView, toView, duration, options, finish);
        // Runs beside the transition without a completion of its own, so it is not part of the
        // count.
        if (animations) View::animate(duration, 0, options, animations);
    } else {
        parent->insertSubviewAbove(toView, fromView.get());
        View::animate(duration, 0, options, animations, finish);
    }
}

// ---------------------------------------------------------------- presentation

// Form and page sheets are sheets on the pad only; phones show them full screen.
static bool isSheet(const ViewController& vc) {
    auto style = vc.modalPresentationStyle();
    return (style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet) &&
           Device::isPad();
}

// Centres a sheet at its preferred size, cut down to the window. In a 768 by 1024 window at the
// origin, a 540 by 620 sheet lands at x 384 - 270 = 114 and y 512 - 310 = 202. Other styles fill
// the window.
static Rect presentedFrame(const ViewController& vc, const Rect& window) {
    if (isSheet(vc)) {
        Size s = vc.preferredContentSize();
        s.width = std::min(s.width, window.width());
        s.height = std::min(s.height, window.height());
        return {window.midX() - s.width / 2, window.midY() - s.height / 2, s.width, s.height};
    }
    return window;
}

// Tells whether the controllers underneath should go through disappearance. A sheet style covers
// on a phone, where it fills the screen, but not on the pad, where the presenter stays visible
// around it.
static bool coversPresenter(const ViewController& vc) {
    auto s = vc.modalPresentationStyle();
    return s == ModalPresentationStyle::FullScreen || s == ModalPresentationStyle::CurrentContext ||
           ((s == ModalPresentationStyle::FormSheet || s == ModalPresentationStyle::PageSheet) && !isSheet(vc));
}

void ViewController::present(const std::shared_ptr<ViewController>& vc, bool animated, std::function<void()> completion) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!vc || vc.get() == this) return;
    if (presented_) {
        fnd::consoleWrite("Warning: attempt to present " + vc->className() + " on " + className() +
                        " which is already presenting");
        return;
    }
    if (vc->presenting_ || vc->parent_) {
        fnd::consoleWrite("Warning: " + vc->className() + " is already presented or contained");
        return;
    }
    // The controller that presents is the top of a container chain.
    ViewController* presenter = this;
    // A controller whose own view is not in a window borrows the window of its nearest ancestor
    // that has one.
    Window* w = isViewLoaded() ? view_->window() : nullptr;
    if (!w) {
        for (ViewController* p = parent_; p && !w; p = p->parent_)
            if (p->isViewLoaded()) w = p->view_->window();
    }
    if (!w) {
        fnd::consoleWrite("Warning: attempt to present " + vc->className() + " whose presenter is not in a window");
        return;
    }
    // The link is stored on this controller, not on its container, and is set before the view
    // loads so that viewDidLoad can already see the presenter.
    presented_ = vc;
    vc->presenting_ = presenter;
    vc->beingPresented_ = true;
    Rect wb = w->bounds();
    auto& v = vc->view();
    Rect target = presentedFrame(*vc, wb);
    v->setFrame(target);
    if (isSheet(*vc)) {
        vc->dimmingView_ = std::make_shared<View>(wb);
        vc->dimmingView_->setBackgroundColor(Color::black().withAlpha(0.4));
        vc->dimmingView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    } else {
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    }
    bool cover = coversPresenter(*vc);
    // The top visible controller of the presenter's chain disappears.
    ViewController* under = this;
    for (ViewController* p = parent_; p; p = p->parent_) under = p;
    if (cover) under->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    // Added before the presented view so that it lies behind it; the window's overlay view is then
    // raised above both.
    if (vc->dimmingView_) w->addSubview(vc->dimmingView_);
    w->addSubview(v);
    if (auto& o = w->overlayView()) w->bringSubviewToFront(o.get());
    std::weak_ptr<ViewController> weakUnder = under->self();
    auto finish = [vc, weakUnder, cover, completion](bool) {
        vc->beingPresented_ = false;
        // The one leaving finishes first, as with navigation.
        if (auto u = weakUnder.lock(); u && cover) {
            // If a dismissal began during the animation, the controller underneath is already
            // appearing again. This call then takes it to state 2 rather than 0, and the check
            // below leaves its view visible.
            u->endAppearanceTransition();
            // Covered: its view is not drawn until the dismissal.
            if (u->isViewLoaded() && u->appearanceState() == 0) u->view_->setHidden(true);
        }
        vc->endAppearanceTransition();
        if (completion) completion();
    };
    if (!animated) {
        // Layout is brought up to date before finish sends the did-appear callback.
        w->layoutIfNeeded();
        finish(true);
        return;
    }
    switch (vc->modalTransitionStyle()) {
        case ModalTransitionStyle::CrossDissolve:
        case ModalTransitionStyle::FlipHorizontal:
            v->setAlpha(0);
            if (vc->dimmingView_) vc->dimmingView_->setAlpha(0);
            View::animate(kPresentationDuration, 0, AnimationCurveEaseInOut, [vc, v] {
                v->setAlpha(1);
                if (vc->dimmingView_) vc->dimmingView_->setAlpha(1);
            }, finish);
            break;
        default: {
            // Starts just below the window: with height 1024 and target y 202 the offset is 822,
            // giving y 1024. The animation then slides it up to target.
            v->setFrame(target.offsetBy(0, wb.height() - target.y()));
            if (vc->dimmingView_) vc->dimmingView_->setAlpha(0);
            View::animate(kPresentationDuration, 0, AnimationCurveEaseOut, [vc, v, target] {
                v->setFrame(target);
                if (vc->dimmingView_) vc->dimmingView_->setAlpha(1);
            }, finish);
            break;
        }
    }
}

// Dismisses what this controller presents, or the controller itself if it presents nothing. A
// contained child passes the request to the nearest ancestor involved in a presentation. With
// nothing to dismiss, completion is handed to the main run loop. A call made while the same
// dismissal is running returns without using its completion.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
    ZYR_ASSERT_MAIN_THREAD();
    ViewController* presenter = presented_ ? this : presenting_;
    if (!presenter) {
        // A child asks for its container's presenter.
        for (ViewController* p = parent_; p; p = p->parent_)
            if (p->presenting_ || p->presented_) return p->dismiss(animated, std::move(completion));
        if (completion) fnd::RunLoop::main().perform(completion);
        return;
    }
    auto vc = presenter->presented_;
    if (!vc || vc->beingDismissed_) return;
    // Controllers presented above it go first, without animation.
    if (vc->presented_) vc->dismiss(false);
    vc->beingDismissed_ = true;
    bool cover = coversPresenter(*vc);
    ViewController* under = presenter;
    for (ViewController* p = presenter->parent_; p; p = p->parent_) under = p;
    vc->beginAppearanceTransition(false, animated);
    if (cover) {
        // Undoes the hiding done when the presentation finished, so the view is there to be seen
        // while the covering one leaves.
        if (under->isViewLoaded()) under->view_->setHidden(false);
        under->beginAppearanceTransition(true, animated);
    }
    auto v = vc->view();
    std::weak_ptr<ViewController> weakUnder = under->self();
    std::weak_ptr<ViewController> weakPresenter = presenter->self();
    // Holds vc strongly because clearing the presenter's presented_ may drop the last other
    // reference while vc is still being used. The links are cleared before completion runs, so
    // completion may present again from the same controller.
    auto finish = [vc, v, weakUnder, weakPresenter, cover, completion](bool) {
        v->removeFromSuperview();
        if (vc->dimmingView_) vc->dimmingView_->removeFromSuperview();
        vc->dimmingView_.reset();
        vc->endAppearanceTransition();
        if (auto u = weakUnder.lock(); u && cover) u->endAppearanceTransition();
        if (auto p = weakPresenter.lock()) p->presented_.reset();
        vc->presenting_ = nullptr;
        vc->beingDismissed_ = false;
        if (completion) completion();
    };
    Window* w = v->window();
    // Outside a window there is nothing to animate, so the dismissal completes at once.
    if (!animated || !w) {
        finish(true);
        return;
    }
    Rect wb = w->bounds();
    switch (vc->modalTransitionStyle()) {
        case ModalTransitionStyle::CrossDissolve:
        case ModalTransitionStyle::FlipHorizontal:
            View::animate(kPresentationDuration, 0, AnimationCurveEaseInOut, [vc, v] {
                v->setAlpha(0);
                if (vc->dimmingView_) vc->dimmingView_->setAlpha(0);
            }, finish);
            break;
        default: {
            Rect f = v->frame();
            View::animate(kPresentationDuration, 0, AnimationCurveEaseIn, [vc, v, f, wb] {
                // Moves the view down until its top meets the window's bottom edge, the reverse of
                // the slide in present.
                v->setFrame(f.offsetBy(0, wb.height() - f.y()));
                if (vc->dimmingView_) vc->dimmingView_->setAlpha(0);
            }, finish);
            break;
        }
    }
}

bool ViewController::performSegue(const std::string& identifier) {
    ZYR_ASSERT_MAIN_THREAD();
    return Storyboard::performSegue(*this, identifier);
}

// The search starts at the parent, so a navigation controller asked for its own gets an enclosing
// one or null, not itself.
NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto n = dynamic_cast<NavigationController*>(p)) return n;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto n = dynamic_cast<TabBarController*>(p)) return n;
    return nullptr;
}

// Events go on to the superview of this controller's view, and to the presenter only when there is
// no such superview.
Responder* ViewController::nextResponder() const {
    if (view_ && view_->superviewPtr()) return view_->superviewPtr();
    if (presenting_) return presenting_;
    return nullptr;
}

Window* ViewController::responderWindow() const { return view_ ? view_->window() : nullptr; }

}  // namespace ui
