/*
 * Runs a settings panel as a stack of pages under one title bar. currentView_ is the visible page,
 * while viewStack_ and titleStack_ hold what lies below it, so a push saves the old page and title
 * and a pop restores them. Pages that implement the protocol are told before each change, then the
 * views slide. Opening and closing the whole panel goes through setIsShow, which tells the current
 * page and leaves the stacks alone, so a reopened panel returns to the page it was closed on.
 */
#include "flightkit/ZYROsdParamSettingView.h"

#include "fnd/ThreadCheck.h"
#include "ui/Control.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {
constexpr float kPanelTransitionSeconds = 0.3f;
constexpr const char* kPanelPush = "push";
constexpr const char* kPanelFade = "fade";
// A push shows the new page with fromLeft and hides the old one with fromRight; a pop swaps the
// two, so the movement reverses.
constexpr const char* kPanelFromLeft = "fromLeft";
constexpr const char* kPanelFromRight = "fromRight";

// Gives null for a null view or one that does not implement the protocol, which is what makes the
// hooks optional. The pointer does not own the page.
ZYROsdParamSettingViewProtocol* panelSettingPage(const std::shared_ptr<ui::View>& view) {
    return dynamic_cast<ZYROsdParamSettingViewProtocol*>(view.get());
}
}  // namespace

void ZYROsdParamSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRFPVMutexView::registerOutlets(outlets);
    outlets.outlet("topBarView", topBarView_);
    outlets.outlet("topBarTitle", topBarTitle_);
    outlets.outlet("backButton", backButton_);
    outlets.outlet("closeButton", closeButton_);
    outlets.outlet("backgroundView", backgroundView_);
    outlets.outlet("viewContainer", viewContainer_);
    outlets.outlet("rootView", rootView_);
}

bool ZYROsdParamSettingView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRFPVMutexView::initWithDefaultNib(error)) return false;
    // Virtual, so a subclass's own set-up runs here, before the panel is hidden.
    initView();
    setHidden(true);
    setAlpha(0);
    // Matches the hidden state, so the first setIsShow(true) counts as a change and is not
    // dropped.
    storeIsShow(false);
    return true;
}

// Null while no shared_ptr owns the panel, in which case handPanel passes null on to the page.
std::shared_ptr<ZYROsdParamSettingView> ZYROsdParamSettingView::selfPanel() {
    return std::dynamic_pointer_cast<ZYROsdParamSettingView>(weak_from_this().lock());
}

void ZYROsdParamSettingView::initView() {
    viewStack_.clear();
    titleStack_.clear();
    if (auto back = backButton())
        back->addTarget(this, "popView", [this](ui::Control&, const ui::Event*) { popView(); },
                        ui::ControlEventTouchUpInside);
    if (auto close = closeButton())
        close->addTarget(this, "closeBtnAction", [this](ui::Control&, const ui::Event*) { closeBtnAction(); },
                         ui::ControlEventTouchUpInside);
    if (auto root = rootView()) {
        // Without a root view currentView_ is left as it was, and pushView copes with a null one.
        currentView_ = root;
        handPanel(root);
    }
    if (auto title = topBarTitle()) {
        // A second label styled like the title; it carries the outgoing text while the real label
        // brings in the new one.
        topBarAnimationTitle_ = std::make_shared<ZYRLabel>(title->frame());
        topBarAnimationTitle_->setFont(title->font());
        topBarAnimationTitle_->setTextColor(title->textColor());
        topBarAnimationTitle_->setTextAlignment(title->textAlignment());
        // Takes the panel's full width but the title's own y and height: a title at (60, 10) sized
        // 200 by 24 in a panel 400 wide gives (0, 10, 400, 24).
        topBarAnimationTitle_->setFrame(ui::Rect(0, title->frame().origin.y, frame().size.width,
                                                 title->frame().size.height));
        topBarAnimationTitle_->setHidden(true);
        if (auto bar = topBarView_ ? topBarView_ : title->superview()) bar->addSubview(topBarAnimationTitle_);
    } else {
        // This extra entry leaves titleStack_ one deeper than viewStack_. Pushes and pops touch
        // only the back, so the levels still pair up.
        titleStack_.push_back("");
    }
    layer()->setCornerRadius(5.0);
    setAutoresizesSubviews(true);
    setClipsToBounds(true);
    setExclusiveTouch(false);
}

// Pages are told only while the panel is not hidden. A page pushed onto a hidden panel gets its
// show hook from setIsShow when the panel opens, if it is still the current one.
void ZYROsdParamSettingView::announceShow(const std::shared_ptr<ui::View>& view) {
    if (auto page = panelSettingPage(view); page && !isHidden()) page->viewWillShowByTopSettingView(*this);
}

void ZYROsdParamSettingView::announceHide(const std::shared_ptr<ui::View>& view) {
    if (auto page = panelSettingPage(view); page && !isHidden()) page->viewWillHideByTopSettingView(*this);
}

void ZYROsdParamSettingView::handPanel(const std::shared_ptr<ui::View>& view) {
    if (auto page = panelSettingPage(view)) page->setTopSettingView(selfPanel());
}

// The stacks belong to the main thread (every caller is there). The pages are
// told before the stacks change, so a page that pushes from its hook sees the
// stack as it was.
void ZYROsdParamSettingView::pushView(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& title) {
    ZYR_ASSERT_MAIN_THREAD();
    // An empty title is accepted; only an absent one stops the push.
    if (!view || !title) return;
    ZYRTextField::resignAllFirstResponder();
    const std::shared_ptr<ui::View> old = currentView_;
    // Read before the stack grows: the back button needs to appear only when leaving the bottom
    // level.
    const bool firstLevel = viewStack_.empty();
    if (old) {
        announceHide(old);
        ::setHidden(*old, true, std::string(kPanelPush), std::string(kPanelFromRight), kPanelTransitionSeconds);
    }
    // A page not yet placed goes into the container.
    if (!view->superview())
        if (auto container = viewContainer()) container->addSubview(view);
    announceShow(view);
    ::setHidden(*view, false, std::string(kPanelPush), std::string(kPanelFromLeft), kPanelTransitionSeconds);
    if (firstLevel)
        if (auto back = backButton())
            ::setHidden(*back, false, std::string(kPanelFade), std::string(kPanelFromLeft), kPanelTransitionSeconds);
    // old may be null when there was no root view. It is pushed all the same so that the depth
    // stays right, and popFinish skips showing a null level.
    viewStack_.push_back(old);
    auto t = topBarTitle();
    // Must be read before changeCurrentTitle overwrites the label. Pushing page A from a root
    // titled "Main" leaves viewStack_ as [root] and titleStack_ as ["Main"], and the next pop
    // takes both back.
    titleStack_.push_back(t ? t->text() : std::string());
    currentView_ = view;
    changeCurrentTitle(*title, false);
    // The page receives its panel only after its show hook, so on a first push that hook has to
    // use its argument and not a stored panel.
    handPanel(view);
}

void ZYROsdParamSettingView::popView() {
    ZYR_ASSERT_MAIN_THREAD();
    if (viewStack_.empty()) return;
    // The action runs before anything is popped, so it still sees the page being left as
    // currentView_. popToRootView does not run it.
    if (settingViewPopButtonAction_) {
        auto action = settingViewPopButtonAction_;  // the block may replace itself
        action();
    }
    ZYRTextField::resignAllFirstResponder();
    popFinish();
}

void ZYROsdParamSettingView::popToRootView() {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRTextField::resignAllFirstResponder();
    // Stops with one level left for popFinish to animate. With root, A and B stacked under C, B
    // and then A are dropped here, and popFinish slides C out and root in under root's title.
    while (viewStack_.size() > 1) {
        const std::shared_ptr<ui::View> skipped = viewStack_.back();
        viewStack_.pop_back();
        titleStack_.pop_back();
        // The skipped level is told, not animated.
        handPanel(skipped);
        announceHide(skipped);
    }
    popFinish();
}

void ZYROsdParamSettingView::popFinish() {
    ZYR_ASSERT_MAIN_THREAD();
    if (viewStack_.empty()) return;  // a page's block emptied it
    const std::shared_ptr<ui::View> previous = viewStack_.back();
    // Copied, because the entry is popped before the title is used.
    const std::string title = titleStack_.empty() ? std::string() : titleStack_.back();
    const std::shared_ptr<ui::View> current = currentView_;
    handPanel(current);
    if (current) {
        announceHide(current);
        ::setHidden(*current, true, std::string(kPanelPush), std::string(kPanelFromLeft), kPanelTransitionSeconds);
    }
    if (previous) {
        announceShow(previous);
        ::setHidden(*previous, false, std::string(kPanelPush), std::string(kPanelFromRight), kPanelTransitionSeconds);
    }
    currentView_ = previous;
    // Checked again because the page hooks above can run code that changes the stacks.
    if (!viewStack_.empty()) viewStack_.pop_back();
    if (!titleStack_.empty()) titleStack_.pop_back();
    changeCurrentTitle(title, true);
    if (viewStack_.empty())
        if (auto back = backButton())
            ::setHidden(*back, true, std::string(kPanelFade), std::string(kPanelFromLeft), kPanelTransitionSeconds);
}

// Slides two labels at once: the helper leaves with the old text while the real title enters with
// the new one. back swaps both directions to match the pages.
void ZYROsdParamSettingView::changeCurrentTitle(const std::string& text, bool back) {
    auto title = topBarTitle();
    if (!title) return;
    if (topBarAnimationTitle_) {
        topBarAnimationTitle_->setText(title->text());
        topBarAnimationTitle_->setHidden(false);
    }
    // Hidden before the text changes, so the transition below starts from a hidden label.
    title->setHidden(true);
    title->setText(text);
    ::setHidden(*title, false, std::string(kPanelPush), std::string(back ? kPanelFromRight : kPanelFromLeft), kPanelTransitionSeconds);
    if (topBarAnimationTitle_)
        ::setHidden(*topBarAnimationTitle_, true, std::string(kPanelPush), std::string(back ? kPanelFromLeft : kPanelFromRight),
                    kPanelTransitionSeconds);
}

void ZYROsdParamSettingView::closeBtnAction() { setIsShow(false, true); }

void ZYROsdParamSettingView::setIsShow(bool show, bool animated) {
    // A repeated request stops here, so hooks and animations run once for each real change.
    if (show == isShow()) return;
    ZYRFPVMutexView::setIsShow(show, animated);
    auto page = panelSettingPage(currentView_);
    auto announce = [&](bool willShow) {
        if (!page) return;
        if (willShow) page->viewWillShowByTopSettingView(*this);
        else page->viewWillHideByTopSettingView(*this);
    };
    if (animated && show) {
        announce(true);
        // Unhidden before the fade, which could not be seen on a hidden view.
        setHidden(false);
        animateAlphaTo(*this, 1.0f, kPanelTransitionSeconds);
        animateScaleFrom(*this, ui::Size(0.95, 0.95), ui::Size(1.0, 1.0), kPanelTransitionSeconds);
        setNeedsDisplay();
        setNeedsLayout();
    } else if (animated) {
        announce(false);
        ZYRTextField::resignAllFirstResponder();
        animateAlphaTo(*this, 0.0f, kPanelTransitionSeconds);
        // The panel may be gone when the animation ends, so the completion checks this weak
        // pointer before it touches the panel.
        std::weak_ptr<ui::Responder> weak = weak_from_this();
        animateScaleTo(*this, ui::Size(1.04, 1.04), kPanelTransitionSeconds, [this, weak](bool) {
            // A show that came first keeps the panel on screen.
            if (weak.lock() && !isShow()) setHidden(true);
        });
    } else if (show) {
        setAlpha(1.0);
        // Undoes the scale a hide leaves behind: 1.04 after an animated one, 0.93 after an
        // immediate one.
        setTransform(ui::AffineTransform::scale(1.0, 1.0));
        announce(true);
        setHidden(false);
    } else {
        ZYRTextField::resignAllFirstResponder();
        setAlpha(0.0);
        setTransform(ui::AffineTransform::scale(0.93, 0.93));
        announce(false);
        setHidden(true);
    }
}
