/*
 * Builds and animates the upgrade popups and the spinning image that two of them share. The
 * message popup inherits its presentation and only switches its image between spinner, finished
 * and error. The masked popups present themselves: show prepares a small transparent popup,
 * present places mask and popup in the top screen's view and animates them in, and close animates
 * them out and removes them. Their didShow and willClose hooks let the progress popup tie its
 * spinner to being on screen.
 */
#include "app/upgrade/ZYRUpgradePopups.h"

#include <cmath>
#include <numbers>

#include "fnd/NotificationCenter.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"

namespace {

constexpr const char* kUpgradeSpinnerImage = "upgrade_progress_circle";
constexpr const char* kUpgradeFinishedImage = "upgrade_finished";
constexpr const char* kUpgradeErrorImage = "upgrade_error";
constexpr double kUpgradeMaskAlpha = 0.4;
constexpr double kUpgradeFade = 0.3;

void styleUpgradePopup(ZYRAlertView& popup) {
    // Near opaque: the home screen's buttons must not show through the text.
    popup.setBackgroundColor(ui::Color(0.08, 0.08, 0.1, 0.95));
    popup.layer()->setCornerRadius(6);
    // Clips the content to the rounded corners, which would otherwise be drawn over by square
    // subviews.
    popup.layer()->setMasksToBounds(true);
}

// Gives null when there is no key window or when the top controller is not a ZYRViewController.
// The pointer is borrowed from the controller, so use it at once and do not store it.
ui::View* upgradeHostView() {
    ui::Window* w = ui::Window::keyWindow();
    if (!w) return nullptr;
    auto* host = dynamic_cast<ZYRViewController*>(w->topPresentedController());
    return host ? host->view().get() : nullptr;
}

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

}  // namespace

// ---- spinner

void ZYRUpgradeSpinner::start(const std::shared_ptr<ui::View>& view) {
    // A running spinner ignores a second start; otherwise two chains of steps would advance the
    // same angle.
    if (!view || animating_) return;
    animating_ = true;
    stepFrom(view);
}

// Each step's completion starts the next one, so the chain runs until animating_ is cleared or the
// view is gone. The view is held weakly, so spinning does not keep it alive.
void ZYRUpgradeSpinner::stepFrom(std::weak_ptr<ui::View> weak) {
    auto view = weak.lock();
    if (!view) return;
    // The completion captures this, and life_ dies with the spinner, so an expired life means that
    // no member may be touched.
    std::weak_ptr<int> life = life_;
    animateRotateTo(*view, radians(angle_), 0.05f, "linear", [this, weak, life](bool) {
        if (life.expired()) return;  // the popup that owns this spinner is gone
        angle_ += 10;
        // The targets run 0, 10, 20 up to 360; the next sum, 370, wraps to 0.
        if (angle_ > 360) angle_ = 0;
        if (animating_) stepFrom(weak);
    });
}

void ZYRUpgradeSpinner::setUpright(ui::View* view) {
    // Cleared before the animations are removed, so that a completion fired by the removal does
    // not start another step.
    animating_ = false;
    if (view) {
        view->layer()->removeAllAnimations();  // its completion still steps the angle once
        view->setTransform(ui::AffineTransform::identity());
    }
    angle_ = 0;
}

// ---- message popup

void ZYRUpgradeMessageView::registerOutlets(ui::OutletRegistry& r) {
    ZYRAlertView::registerOutlets(r);
    r.outlet("headerImageView", headerImageView_);
}

bool ZYRUpgradeMessageView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    styleUpgradePopup(*this);
    return true;
}

void ZYRUpgradeMessageView::showImage(const char* name) {
    // The name is recorded even when the image view is missing, so imageName() tells what was
    // asked for.
    imageName_ = name;
    if (auto v = headerImageView()) v->setImage(imageFileName(name));
}

void ZYRUpgradeMessageView::showWaitingProgress() {
    showImage(kUpgradeSpinnerImage);
    // Clears a spin in progress, so that the start which follows is not ignored and begins from
    // angle 0.
    spinner_.setUpright(headerImageView().get());
    startAnimation();
}

void ZYRUpgradeMessageView::startAnimation() { spinner_.start(headerImageView()); }

void ZYRUpgradeMessageView::hideWaitingProgress() { spinner_.stop(); }

void ZYRUpgradeMessageView::showUpgradeSuccessed() {
    // The spinner may have stopped at a slant; the result image has to stand straight.
    spinner_.setUpright(headerImageView().get());
    showImage(kUpgradeFinishedImage);
}

void ZYRUpgradeMessageView::showUpgradeError() {
    spinner_.setUpright(headerImageView().get());
    showImage(kUpgradeErrorImage);
}

// ---- own-mask popups

bool ZYRUpgradeMaskedPopup::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    styleUpgradePopup(*this);
    return true;
}

// The popup starts at a tenth of its size and transparent, so it does not flash at full size
// before the animation. If no host is found, shown_ stays false and show may be called again.
void ZYRUpgradeMaskedPopup::show() {
    if (shown_) return;
    layer()->setTransform(ui::Transform3D::scale(0.1, 0.1, 1));
    setAlpha(0);
    present();
}

void ZYRUpgradeMaskedPopup::present() {
    ui::Rect sb = ui::Screen::main().bounds();
    auto mask = std::make_shared<ZYRView>(ui::Rect(0, 0, sb.width(), sb.height()));
    mask->setBackgroundColor(UIColorZYRUIKit::zyrLightBlackColor());
    // Lets the mask take the touches that would otherwise reach the screen beneath.
    mask->setUserInteractionEnabled(true);
    // With no screen of the app's family on top nothing is shown.
    ui::View* host = upgradeHostView();
    if (!host) return;
    mMaskAlertView = mask;
    shown_ = true;
    // Before system version 8 the host's frame does not turn with the device, so in landscape the
    // longer side is taken as the width: 320 x 568 becomes 568 x 320. The centre is swapped to
    // match, (160, 284) becoming (284, 160).
    bool swap = UIDeviceZYRUIKit::isLandscape() && UIDeviceZYRUIKit::currentVersion() < 8;
    ui::Rect hf = host->frame();
    double w = hf.width(), h = hf.height();
    if (swap) {
        w = std::max(hf.width(), hf.height());
        h = std::min(hf.width(), hf.height());
    }
    mask->setFrame({0, 0, w, h});
    host->addSubview(mask);
    // Added after the mask, so the popup lies above it.
    host->addSubview(self());
    ui::Point c = pointInCenter(*host);
    if (swap) std::swap(c.x, c.y);
    setCenter(c);
    layer()->addAnimation(zyrSpringAnimation("transform.scale", ui::Size(0.1, 0.1), ui::Size(1.0, 1.0),
                                             kZYRPopSpringBounciness, kZYRPopSpringSpeed),
                          "alertView_extern");
    addAnimation(zyrBasicAnimation("alpha", 0.0, 1.0, kUpgradeFade), "alertView");
    mask->addAnimation(zyrBasicAnimation("alpha", 0.0, kUpgradeMaskAlpha, kUpgradeFade), "alertView");
    fnd::NotificationCenter::defaultCenter().post(kZYRAlertViewWillAppearNotification);
    // Comes last, when the popup is already in the host's view; a popup that found no host never
    // gets here.
    didShow();
}

void ZYRUpgradeMaskedPopup::close() {
    if (!shown_) return;
    // Cleared first, so a second close, for example from the controller after a button has closed
    // the popup, does nothing.
    shown_ = false;
    willClose();
    layer()->addAnimation(zyrSpringAnimation("transform.scale", ui::Size(1.0, 1.0), ui::Size(0.1, 0.1),
                                             kZYRPopSpringBounciness, kZYRPopSpringSpeed),
                          "alertView_extern");
    fnd::NotificationCenter::defaultCenter().post(kZYRAlertViewWillDismissNotification);
    // The owner may drop the popup right after close, while the fade still runs. The completion
    // holds weak references and so works with whatever is left by then.
    std::weak_ptr<ui::View> weakSelf = self();
    std::weak_ptr<ZYRView> weakMask = mMaskAlertView;
    auto fade = zyrBasicAnimation("alpha", 1.0, 0.0, kUpgradeFade);
    fade->completion = [weakSelf, weakMask](bool finished) {
        if (!finished) return;
        if (auto me = weakSelf.lock()) me->removeFromSuperview();
        if (auto m = weakMask.lock()) m->removeFromSuperview();
    };
    addAnimation(fade, "alertView");
    if (mMaskAlertView)
        mMaskAlertView->addAnimation(zyrBasicAnimation("alpha", kUpgradeMaskAlpha, 0.0, kUpgradeFade), "alertView");
}

// ---- confirmation popup

bool ZYRUpgradeConfirmView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRUpgradeMaskedPopup::initWithDefaultNib(error)) return false;
    // Created from "cancel" and "upgrade_confirm_ok", then retitled: 0 "ok", 1 "cancel".
    setButtonTitles({ui::localizedString("cancel"), ui::localizedString("upgrade_confirm_ok")});
    // The order matters to the model, which confirms on index 0 and cancels on any other.
    setButtonTitles({ui::localizedString("ok"), ui::localizedString("cancel")});
    return true;
}

// ---- progress popup

void ZYRUpgradeProgressView::registerOutlets(ui::OutletRegistry& r) {
    // Without this call the outlets of the base class would not be registered.
    ZYRAlertView::registerOutlets(r);
    r.outlet("contentLabel", contentLabel_);
    r.outlet("progressLabel", progressLabel_);
    r.outlet("progressView", progressView_);
    r.outlet("progreAnimateView", progreAnimateView_);
}

bool ZYRUpgradeProgressView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRUpgradeMaskedPopup::initWithDefaultNib(error)) return false;
    if (auto l = progressLabel()) l->setTextColor(ui::Color::white());
    if (auto p = progressView()) p->setProgressTintColor(UIColorZYRUIKit::colorWithR(114, 255, 0, 1));
    if (auto v = progreAnimateView()) v->setImage(imageFileName(kUpgradeSpinnerImage));
    return true;
}

void ZYRUpgradeProgressView::startAnimation() { spinner_.start(progreAnimateView()); }

void ZYRUpgradeProgressView::didShow() { startAnimation(); }

// Stops the turning as the popup starts to shrink; the step under way runs out and no new one
// follows.
void ZYRUpgradeProgressView::willClose() { spinner_.stop(); }
