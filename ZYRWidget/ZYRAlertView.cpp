/*
 * Shows at most one alert at a time over a shared dimming mask. The visible alert and the mask
 * live in class-wide state: showing stores the alert there, and closing clears it at once, while
 * the views leave the host only when the fade ends. show() and close() supply spring animations to
 * the two methods that do the work. Button taps arrive through wireButton at buttonsAction, which
 * asks the delegate whether to close.
 */
#include "ZYRWidget/ZYRAlertView.h"

#include <algorithm>

#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"

namespace {

// Two keys, so that the fade and the caller's own animation can be attached to an alert side by
// side.
constexpr const char* kAlertKey = "alertView";
constexpr const char* kAlertExternKey = "alertView_extern";
constexpr double kMaskAlpha = 0.4;

// Class-wide state, main thread only.
struct AlertState {
    // Owns the alert while it is shown, so callers need not keep it; null when none is visible.
    std::shared_ptr<ZYRAlertView> visible;
    // Created at the first showing and kept after it leaves the host, to be used again.
    std::shared_ptr<ZYRView> mask;
};

AlertState& state() {
    static AlertState s;
    static bool hooked = false;
    if (!hooked) {
        // Set before the registration, so a nested call to state() cannot register a second hook.
        hooked = true;
        fnd::SingletonRegistry::instance().addResetHook([] {
            state().visible.reset();
            state().mask.reset();
        });
    }
    return s;
}

// The view of the topmost presented controller, or null without a key window or when that
// controller is not a ZYRViewController. The pointer is not owning, so fetch it afresh for each
// use.
ui::View* hostView() {
    ui::Window* w = ui::Window::keyWindow();
    if (!w) return nullptr;
    auto* top = w->topPresentedController();
    auto* host = dynamic_cast<ZYRViewController*>(top);
    if (!host) return nullptr;
    return host->view().get();
}

// Before version 8 the frame kept its portrait sides in landscape, so the callers exchange them: a
// 320 by 480 host gets a mask of 480 by 320.
bool swapForOldSystems() { return UIDeviceZYRUIKit::isLandscape() && UIDeviceZYRUIKit::currentVersion() < 8; }

}  // namespace

std::shared_ptr<ZYRAlertView> ZYRAlertView::visibleAlertView() { return state().visible; }
std::shared_ptr<ZYRView> ZYRAlertView::maskView() { return state().mask; }

void ZYRAlertView::registerOutlets(ui::OutletRegistry& r) {
    r.outletCollection("buttons", buttons_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("messageLabel", messageLabel_);
}

bool ZYRAlertView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRView::initWithDefaultNib(error)) return false;
    if (!buttons_.empty()) {
        // A button's place in buttons_ is the index the delegate receives, so it follows the
        // subview order rather than the order in which the outlets were connected. A button with
        // no superview gets -1 and sorts first.
        auto order = [](const std::shared_ptr<ui::Button>& b) {
            auto p = b->superview();
            return p ? p->indexOfSubview(b.get()) : -1;
        };
        std::stable_sort(buttons_.begin(), buttons_.end(),
                         [&](const auto& a, const auto& b) { return order(a) < order(b); });
        for (auto& b : buttons_) wireButton(*b);
    }
    return true;
}

void ZYRAlertView::wireButton(ui::Button& b) {
    // The button must not own the alert that owns it, hence the weak pointer. self() also means
    // that the alert has to be held by a shared_ptr before its buttons are wired.
    std::weak_ptr<ZYRAlertView> weak = std::static_pointer_cast<ZYRAlertView>(self());
    b.addTarget(this, "buttonsAction:", [weak](ui::Control& c, const ui::Event*) {
        if (auto a = weak.lock()) a->buttonsAction(c);
    }, ui::ControlEventTouchUpInside);
}

void ZYRAlertView::setMessageDelegateAndButtons(const std::string& message,
                                               std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                               const std::vector<std::string>& titles) {
    if (auto m = messageLabel()) m->setText(message);
    setDelegate(std::move(delegate));
    setButtonTitles(titles);
}

void ZYRAlertView::placeIcon(const std::shared_ptr<ZYRImageView>& view, ui::ImagePtr icon) const {
    if (!view) return;
    // The size is taken before the icon is moved away below. A null icon gives an empty frame and
    // clears the image; otherwise only y is kept, so an icon 60 wide in an alert of 280 starts at
    // x = 110.
    ui::Size s = icon ? icon->size() : ui::Size();
    double W = frame().width();
    view->setFrame({(W - s.width) / 2, view->frame().y(), s.width, s.height});
    view->setImage(std::move(icon));
}

void ZYRAlertView::setButtonTitles(const std::vector<std::string>& titles) {
    if (titles.empty()) {
        // An empty list is passed on as no list, which removes the buttons.
        setButtonTitlesArray(std::nullopt);
        return;
    }
    fnd::Array a;
    for (const auto& t : titles) a.emplace_back(t);
    setButtonTitlesArray(a);
}

void ZYRAlertView::setButtonTitlesArray(const std::optional<fnd::Array>& titles) {
    if (!titles) {
        removeAllButtons();
        return;
    }
    const auto& t = *titles;
    // With an unchanged count the existing buttons are only retitled and keep their frames,
    // colours and targets. An entry that is not a string leaves its button's title alone and is
    // logged.
    if (!buttons_.empty() && buttons_.size() == t.size()) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].isString()) buttons_[i]->setTitle(t[i].toString(), ui::ControlStateNormal);
            else ZYRLog("ZYRAlertView change button Title failed in %d witch is %@", int(i), t[i].toString());
        }
        return;
    }
    removeAllButtons();
    std::size_t n = t.size();
    ui::Rect f = frame();
    double w = f.width(), h = f.height();
    for (std::size_t i = 0; i < n; ++i) {
        // Equal shares of the bottom fifth: three titles in an alert of 300 by 200 give buttons
        // 100 by 40 at y = 160, with x at 0, 100 and 200.
        auto b = std::make_shared<ZYRButton>(ui::Rect(i * w / n, 0.8 * h, w / n, 0.2 * h));
        b->setTitle(t[i].toString(), ui::ControlStateNormal);
        wireButton(*b);
        addSubview(b);
        buttons_.push_back(b);
    }
    // Titles and borders take the reverse of the background colour so that they stand out from it.
    ui::Color bg = backgroundColor().value_or(ui::Color::clear());
    setButtonsColor(bg);
    setButtonsBorderColor(UIColorZYRUIKit::reverseColor(bg));
    setButtonsTitleColor(UIColorZYRUIKit::reverseColor(bg));
}

void ZYRAlertView::setButtonsTitleColor(ui::Color c) {
    for (auto& b : buttons_) b->setTitleColor(c, ui::ControlStateNormal);
}
void ZYRAlertView::setButtonsColor(ui::Color c) {
    for (auto& b : buttons_) b->setBackgroundColor(c);
}
void ZYRAlertView::setButtonsBorderColor(ui::Color c) {
    for (auto& b : buttons_) b->layer()->setBorderColor(c);
}

void ZYRAlertView::removeAllButtons() {
    for (auto& b : buttons_) {
        // The target and action name must match those given in wireButton, or the tap handler
        // would stay on a button that someone else still holds.
        b->removeTarget(this, "buttonsAction:", ui::ControlEventTouchUpInside);
        b->removeFromSuperview();
    }
    buttons_.clear();
}

void ZYRAlertView::show() {
    if (state().visible.get() == this) return;
    // Checked here as well as in the method below, because the next lines already shrink the alert
    // and make it transparent; without a host it would be left that way.
    if (!hostView()) return;
    layer()->setTransform(ui::Transform3D::scale(0.1, 0.1, 1));
    setAlpha(0);
    auto spring = zyrSpringAnimation("transform.scale", ui::Size(0.1, 0.1), ui::Size(1.0, 1.0), 8, 12);
    showWithPOPAnimation(spring, nullptr);
}

void ZYRAlertView::showWithPOPAnimation(const std::shared_ptr<ui::PropertyAnimation>& animation,
                                        Completion completion) {
    auto& s = state();
    if (s.visible.get() == this) return;
    // The host is checked before anything changes: with no screen to show
    // on, the alert that is visible stays visible.
    ui::View* host = hostView();
    if (!host) return;
    if (s.visible) {
        // close() clears the shared pointer, so this copy keeps the old alert alive through its
        // own call.
        auto previous = s.visible;
        previous->close();
    }
    if (!s.mask) {
        ui::Rect sb = ui::Screen::main().bounds();
        s.mask = std::make_shared<ZYRView>(ui::Rect(0, 0, sb.width(), sb.height()));
        s.mask->setBackgroundColor(UIColorZYRUIKit::zyrLightBlackColor());
        // The mask takes the touches, so the views behind it do not react while an alert is up.
        s.mask->setUserInteractionEnabled(true);
    }
    bool swap = swapForOldSystems();
    // When one alert replaces another, the mask may still be in the host and is left where it is.
    // It is added before the alert, which therefore lies above it.
    if (!checkIsExsitView(*host, s.mask.get())) {
        ui::Rect hf = host->frame();
        double w = hf.width(), h = hf.height();
        if (swap) std::swap(w, h);
        host->addSubview(s.mask);
        s.mask->setFrame({0, 0, w, h});
    }
    s.visible = std::static_pointer_cast<ZYRAlertView>(self());
    if (!checkIsExsitView(*host, this)) {
        host->addSubview(self());
        ui::Point c = pointInCenter(*host);
        if (swap) std::swap(c.x, c.y);
        setCenter(c);
    } else {
        // The alert can still be in the host when it is shown again during its closing fade.
        host->bringSubviewToFront(this);
    }
    if (animation) {
        // The completion travels on the caller's animation, so without an animation it is not
        // called.
        if (completion) animation->completion = [completion](bool finished) { completion(finished); };
        layer()->addAnimation(animation, kAlertExternKey);
    }
    addAnimation(zyrBasicAnimation("alpha", 0.0, 1.0, 0.3), kAlertKey);
    s.mask->addAnimation(zyrBasicAnimation("alpha", 0.0, kMaskAlpha, 0.3), kAlertKey);
    // Posted last, when visibleAlertView() already returns this alert and its view is in the host.
    // When one alert replaces another, the dismiss notification of the old one has gone out
    // before.
    fnd::NotificationCenter::defaultCenter().post(kZYRAlertViewWillAppearNotification);
}

void ZYRAlertView::close() {
    if (state().visible.get() != this) return;
    auto spring = zyrSpringAnimation("transform.scale", ui::Size(1.0, 1.0), ui::Size(0.1, 0.1));
    closeWithPOPAnimation(spring, nullptr);
}

void ZYRAlertView::closeWithPOPAnimation(const std::shared_ptr<ui::PropertyAnimation>& animation,
                                         Completion completion) {
    auto& s = state();
    if (s.visible.get() != this) return;
    // Posted while this alert is still the visible one, so observers can read it from
    // visibleAlertView().
    fnd::NotificationCenter::defaultCenter().post(kZYRAlertViewWillDismissNotification);
    if (animation) layer()->addAnimation(animation, kAlertExternKey);
    auto keep = s.visible;  // alive until this function returns
    s.visible.reset();
    // The fade must not own the alert. If it is gone by the time the fade ends, the handler
    // returns without calling the completion.
    std::weak_ptr<ZYRAlertView> weak = keep;
    auto fade = zyrBasicAnimation("alpha", 1.0, 0.0, 0.3);
    fade->completion = [weak, completion](bool finished) {
        auto alert = weak.lock();
        if (!alert) return;
        // Shown again before this fade's end was told (a late frame): it stays.
        auto& st = state();
        // An interrupted fade removes nothing. If alert B replaced A, A's fade ends with B
        // visible: A leaves the host and the mask stays for B.
        if (finished && st.visible != alert) {
            alert->removeFromSuperview();
            // The mask is shared: it stays while another alert is visible.
            if (!st.visible && st.mask) st.mask->removeFromSuperview();
        }
        // Runs whether or not the fade finished, and also when the alert was shown again.
        if (completion) completion(finished);
    };
    addAnimation(fade, kAlertKey);
    if (s.mask) s.mask->addAnimation(zyrBasicAnimation("alpha", kMaskAlpha, 0.0, 0.3), kAlertKey);
}

void ZYRAlertView::buttonsAction(ui::Control& button) {
    auto it = std::find_if(buttons_.begin(), buttons_.end(), [&](const auto& b) { return b.get() == &button; });
    // A control that is not in the list is ignored, since it has no index to report.
    if (it == buttons_.end()) return;
    unsigned index = static_cast<unsigned>(it - buttons_.begin());
    // close() drops the class-wide reference, and the delegate call after it still needs this
    // object.
    auto keep = std::static_pointer_cast<ZYRAlertView>(self());
    auto d = delegate();
    // With no delegate a tap closes the alert. The close comes before the click call, so a
    // delegate that shows another alert from there finds none visible; it hears of the click even
    // if it refused to close.
    if (!d || d->ZYR_alertViewNeedCloseWhenClickButtonAtIndex(*this, index)) close();
    if (d) d->ZYR_alertViewClickedButtonAtIndex(*this, index);
}
