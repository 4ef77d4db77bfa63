/*
 * Keeps a stack of view controllers under a navigation bar, and a set of tabs of which one is on
 * screen. On the stack side, pushes, pops and whole replacements first change the child list and
 * then hand the outgoing and incoming controllers to show(), which swaps the views, slides them if
 * asked, and runs a callback that finishes the parent changes. The transitioning_ flag keeps
 * layout away from the top view's frame while a slide runs. On the tab side, selected_ picks the
 * child, and layoutSelected() puts its view in place. Both containers pass their own appearance
 * calls on to the child in view.
 */
#include "ui/NavigationController.h"

#include <algorithm>

#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/Strings.h"
#include "ui/View.h"

namespace ui {

std::shared_ptr<NavigationController> NavigationController::withRoot(const std::shared_ptr<ViewController>& root) {
    auto n = std::make_shared<NavigationController>();
    if (root) n->setViewControllers({root}, false);
    return n;
}

void NavigationController::loadView() {
    ViewController::loadView();
    view()->setBackgroundColor(Color::black());
    // The top view goes in before the bar so that the bar lies over it. navigationBar() also
    // creates the bar, which updateBar() needs, as it returns early without one.
    if (auto top = topViewController()) {
        auto& v = top->view();
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        view()->addSubview(v);
    }
    view()->addSubview(navigationBar());
    updateBar();
    layoutBarAndTop();
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<NavigationBar>();
        bar_->setHidden(barHidden_);
        // The controller owns the bar and the bar owns this callback, so a strong pointer here
        // would be a cycle that keeps both alive.
        std::weak_ptr<Responder> weak = weak_from_this();
        bar_->onBack = [weak] {
            if (auto me = std::dynamic_pointer_cast<NavigationController>(weak.lock())) me->popViewController(true);
        };
    }
    return bar_;
}

Rect NavigationController::contentFrame() {
    Rect b = view()->bounds();
    if (barHidden_) return b;
    // The content starts below the bar. A view shorter than the bar gets height 0, not a negative
    // one.
    return {b.x(), b.y() + NavigationBar::kHeight, b.width(), std::max(0.0, b.height() - NavigationBar::kHeight)};
}

void NavigationController::updateBar() {
    if (!bar_) return;
    auto top = topViewController();
    if (!top) {
        bar_->setItem(nullptr);
        return;
    }
    // The back title describes the controller under the top one: with [A, B] it is A's back button
    // title, else A's title, else the localized "Back". With a single controller it stays empty.
    std::string back;
    const auto& kids = children();
    if (kids.size() > 1) {
        auto& under = kids[kids.size() - 2];
        auto& item = under->navigationItem();
        back = !item->backButtonTitle().empty() ? item->backButtonTitle() : item->title();
        if (back.empty()) back = localizedString("Back");
    }
    bar_->setItem(top->navigationItem(), back);
}

void NavigationController::layoutBarAndTop() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    auto& bar = navigationBar();
    bar->setFrame({b.x(), b.y(), b.width(), NavigationBar::kHeight});
    bar->setHidden(barHidden_);
    view()->bringSubviewToFront(bar.get());
    // During a slide the animation owns the top view's frame, so only the bar is placed; setting
    // the frame here would make the view jump.
    if (transitioning_) return;
    // A top view that is not loaded, or not yet inside this view, is left alone; show() gives it
    // its frame when it adds it.
    if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superviewPtr() == view().get())
        top->view()->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHidden(bool h, bool animated) {
    if (barHidden_ == h) return;
    // Set before contentFrame() is read below, so that the content frame is the one for the new
    // state.
    barHidden_ = h;
    if (!isViewLoaded()) return;
    auto bar = navigationBar();
    if (!animated || transitioning_) {
        layoutBarAndTop();
        return;
    }
    // The bar slides from above the top edge; the top view follows.
    Rect b = view()->bounds();
    Rect shown{b.x(), b.y(), b.width(), NavigationBar::kHeight};
    Rect above = shown.offsetBy(0, -NavigationBar::kHeight);
    // The bar must be visible while it slides, even when it is on its way out; layoutBarAndTop()
    // in the completion hides it afterwards.
    bar->setHidden(false);
    bar->setFrame(h ? shown : above);
    view()->bringSubviewToFront(bar.get());
    auto top = topViewController();
    std::shared_ptr<View> topView = top && top->isViewLoaded() ? top->view() : nullptr;
    Rect content = contentFrame();
    View::animate(kBarDuration, 0, AnimationCurveEaseInOut, [bar, topView, h, shown, above, content] {
        bar->setFrame(h ? above : shown);
        if (topView) topView->setFrame(content);
    }, [weak = std::weak_ptr<ViewController>(self())](bool) {
        if (auto me = std::static_pointer_cast<NavigationController>(weak.lock())) me->layoutBarAndTop();
    });
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return children().empty() ? nullptr : children().back();
}

// Swaps the view of `from` for that of `to` after the caller has already changed the stack.
// Without a loaded view there is nothing to swap, so `done` runs at once and neither delegate nor
// appearance calls are made. Otherwise `finish` does the closing work, either directly or when the
// animation completes.
void NavigationController::show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                                bool animated, bool forward, std::function<void()> done) {
    if (!isViewLoaded()) {
        if (done) done();
        return;
    }
    auto container = view();
    bool visible = appearanceState() == 2 || appearanceState() == 1;
    if (auto d = delegate_.lock(); d && to) d->navigationControllerWillShow(*this, *to, animated);
    // With no `to` this merely binds to the container; the early return for that case comes before
    // toView is used.
    auto& toView = to ? to->view() : container;
    Rect content = contentFrame();
    if (to) {
        toView->setFrame(content);
        toView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    }
    updateBar();
    if (visible) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    // Holds `from` and `to` strongly, so a popped controller lives until its view has left. The
    // bool is ignored: an animation that was cut short needs the same closing steps. The parts
    // that need the navigation controller are skipped if it has gone, but the appearance calls
    // stay paired and `done` still runs.
    auto finish = [weak, from, to, visible, done, animated](bool) {
        auto self = weak.lock();
        if (from && from != to && from->isViewLoaded()) {
            from->view()->removeFromSuperview();
            from->view()->setTransform({});
        }
        if (visible) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        if (self) {
            // Cleared before the delegate and `done` are called, so a layout they trigger may set
            // the top view's frame again.
            self->transitioning_ = false;
            if (auto d = self->delegate_.lock(); d && to) d->navigationControllerDidShow(*self, *to, animated);
        }
        if (done) done();
    };
    // The stack has become empty: the old view is taken out without a slide.
    if (!to) {
        finish(true);
        return;
    }
    // A pushed view goes over the old one; a view returned to goes under it and is uncovered as
    // the old one slides off.
    if (forward || !from || !from->isViewLoaded()) container->addSubview(toView);
    else container->insertSubviewBelow(toView, from->view().get());
    // Adding a view puts it over its siblings, the bar included, so the bar is raised again.
    if (bar_) container->bringSubviewToFront(bar_.get());
    if (!animated || !from || !from->isViewLoaded() || !visible) {
        finish(true);
        return;
    }
    transitioning_ = true;
    double w = container->bounds().width();
    auto fromView = from->view();
    Rect b = content;
    // With a width of 400, a push brings the new view from x 400 to 0 while the old one moves to
    // -120. A pop brings the lower view from -120 to 0 while the top one leaves to 400.
    if (forward) toView->setFrame(b.offsetBy(w, 0));
    else toView->setFrame(b.offsetBy(-w * 0.3, 0));
    View::animate(kPushDuration, 0, AnimationCurveEaseInOut, [toView, fromView, b, w, forward] {
        toView->setFrame(b);
        fromView->setFrame(b.offsetBy(forward ? -w * 0.3 : w, 0));
    }, [finish, fromView, b](bool f) {
        // The leaving view was moved aside; its frame is put back before `finish` removes it, so
        // it does not keep the offset.
        fromView->setFrame(b);
        finish(f);
    });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
    // A controller may be on the stack only once, so pushing one that is already there does
    // nothing.
    if (!vc || std::find(children().begin(), children().end(), vc) != children().end()) return;
    // Read before addChild(), which makes vc the new top.
    auto from = topViewController();
    addChild(vc);
    std::weak_ptr<ViewController> weak = vc;
    std::weak_ptr<ViewController> self = shared_from_this() ? this->self() : nullptr;
    show(from, vc, animated, true, [weak, this, self] {
        if (auto v = weak.lock(); v && self.lock()) v->didMoveToParent(this);
    });
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // The root is not popped: with one controller or none the result is null.
    if (children().size() <= 1) return nullptr;
    auto top = children().back();
    top->willMoveToParent(nullptr);
    // The stack changes at once; the view leaves when the animation ends.
    auto& kids = const_cast<std::vector<std::shared_ptr<ViewController>>&>(children());
    kids.pop_back();
    auto to = kids.back();
    show(top, to, animated, false, [top] {
        // The parent link is cut only once the view has left, and before didMoveToParent(), so the
        // controller sees itself without a parent there.
        top->parent_ = nullptr;
        top->didMoveToParent(nullptr);
    });
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* vc,
                                                                                     bool animated) {
    std::vector<std::shared_ptr<ViewController>> popped;
    auto& kids = const_cast<std::vector<std::shared_ptr<ViewController>>&>(children());
    auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& c) { return c.get() == vc; });
    // An unknown controller, or one that is already on top, pops nothing and gives an empty list.
    if (it == kids.end() || it + 1 == kids.end()) return popped;
    auto top = kids.back();
    // With [A, B, C, D] and B as the target, popped is [C, D] and only D slides away, since it was
    // the one in view. The copy has to come before the erase.
    popped.assign(it + 1, kids.end());
    for (auto& p : popped) p->willMoveToParent(nullptr);
    kids.erase(it + 1, kids.end());
    auto to = kids.back();
    show(top, to, animated, false, [popped] {
        for (auto& p : popped) {
            p->parent_ = nullptr;
            p->didMoveToParent(nullptr);
        }
    });
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (children().empty()) return {};
    return popToViewController(children().front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
    auto from = topViewController();
    auto& kids = const_cast<std::vector<std::shared_ptr<ViewController>>&>(children());
    std::vector<std::shared_ptr<ViewController>> old = kids;
    // Only controllers that really come or go hear of it: from [A, B] to [B, C], A is told it
    // leaves, C that it joins, and B nothing. The matching didMoveToParent() calls follow in
    // finishOld.
    for (auto& c : old)
        if (std::find(vcs.begin(), vcs.end(), c) == vcs.end()) c->willMoveToParent(nullptr);
    kids.clear();
    for (auto& c : vcs) {
        if (!c) continue;
        if (std::find(old.begin(), old.end(), c) == old.end()) c->willMoveToParent(this);
        c->parent_ = this;
        kids.push_back(c);
    }
    auto to = topViewController();
    auto finishOld = [old, vcs, this] {
        for (auto& c : old)
            if (std::find(vcs.begin(), vcs.end(), c) == vcs.end()) {
                c->parent_ = nullptr;
                c->didMoveToParent(nullptr);
            }
        for (auto& c : vcs)
            if (std::find(old.begin(), old.end(), c) == old.end()) c->didMoveToParent(this);
    };
    // The same controller stays on top, so no view has to change and the callbacks run directly.
    if (from == to) {
        finishOld();
        return;
    }
    // A replacement slides in as a push, even if the new top was lower in the old stack.
    show(from, to, animated, true, finishOld);
}

void NavigationController::viewWillAppear(bool animated) {
    // Begins the transition that viewDidAppear() ends; the disappearing pair below works alike, so
    // each begin gets its end.
    if (auto t = topViewController()) t->beginAppearanceTransition(true, animated);
}
void NavigationController::viewDidAppear(bool) {
    if (auto t = topViewController()) t->endAppearanceTransition();
}
void NavigationController::viewWillDisappear(bool animated) {
    if (auto t = topViewController()) t->beginAppearanceTransition(false, animated);
}
void NavigationController::viewDidDisappear(bool) {
    if (auto t = topViewController()) t->endAppearanceTransition();
}

// ---------------------------------------------------------------- tabs

void TabBarController::loadView() {
    ViewController::loadView();
    view()->setBackgroundColor(Color::black());
    layoutSelected();
}

void TabBarController::layoutSelected() {
    if (!isViewLoaded()) return;
    auto sel = selectedViewController();
    if (!sel) return;
    auto& v = sel->view();
    Rect b = view()->bounds();
    v->setFrame({b.x(), b.y(), b.width(), b.height() - tabBarHeight()});
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Index 0 puts the page beneath the other subviews. A view that is already here keeps its
    // place and only gets its new frame.
    if (v->superviewPtr() != view().get()) view()->insertSubview(v, 0);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool) {
    // The old page goes through its whole disappearance while it is still a child; only then are
    // the children exchanged.
    auto old = selectedViewController();
    bool visible = appearanceState() == 2;
    if (old && visible) old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    if (old && visible) old->endAppearanceTransition();
    // A copy, so that removing children does not disturb the loop.
    auto kids = children();
    for (auto& c : kids) c->removeFromParent();
    for (auto& c : vcs)
        if (c) {
            addChild(c);
            c->didMoveToParent(this);
        }
    selected_ = 0;
    auto sel = selectedViewController();
    if (sel && visible) sel->beginAppearanceTransition(true, false);
    layoutSelected();
    if (sel && visible) sel->endAppearanceTransition();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    // Null when there are no tabs, as selected_ is then not below the size.
    return selected_ < children().size() ? children()[selected_] : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index) {
    // An index out of range or already selected changes nothing, and onSelect is not called.
    if (index >= children().size() || index == selected_) return;
    auto old = selectedViewController();
    bool visible = appearanceState() == 2;
    if (old && visible) old->beginAppearanceTransition(false, false);
    // Must change before layoutSelected(), which looks the page up through it.
    selected_ = index;
    auto sel = selectedViewController();
    if (sel && visible) sel->beginAppearanceTransition(true, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    layoutSelected();
    if (old && visible) old->endAppearanceTransition();
    if (sel && visible) sel->endAppearanceTransition();
    // Called last, when the new page is in place and the appearance calls are complete.
    if (onSelect) onSelect(index);
}

void TabBarController::setSelectedViewController(const ViewController* vc) {
    // A controller that is not among the tabs leaves the selection as it is.
    for (std::size_t i = 0; i < children().size(); ++i)
        if (children()[i].get() == vc) return setSelectedIndex(i);
}

void TabBarController::setTabBarHidden(bool h) {
    barHidden_ = h;
    layoutSelected();
}

void TabBarController::viewWillAppear(bool animated) {
    if (auto s = selectedViewController()) s->beginAppearanceTransition(true, animated);
}
void TabBarController::viewDidAppear(bool) {
    if (auto s = selectedViewController()) s->endAppearanceTransition();
}
void TabBarController::viewWillDisappear(bool animated) {
    if (auto s = selectedViewController()) s->beginAppearanceTransition(false, animated);
}
void TabBarController::viewDidDisappear(bool) {
    if (auto s = selectedViewController()) s->endAppearanceTransition();
}

}  // namespace ui
