/*
 * Shows the photo or video mode it is given and turns the pilot's slides and taps into requests
 * for the delegate. A slide arrives through ZYR_switchSwitchTo and a tap through the two button
 * actions, and both end in switchTo, which leaves workMode_ and the icons alone. The owner's later
 * call of setWorkMode moves them, so a request that is not followed up leaves workMode_ as it was.
 */
#include "camera/bar/ZYRCameraControlSwitch.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/ThreadCheck.h"

namespace {
constexpr double kDimmedIconAlpha = 0.5;
}  // namespace

void ZYRCameraControlSwitch::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("workModeSwitch", workModeSwitch_);
    outlets.outlet("captureIcon", captureIcon_);
    outlets.outlet("videoIcon", videoIcon_);
    outlets.outlet("captureButton", captureButton_);
    outlets.outlet("videoButton", videoButton_);
    outlets.action("captureButtonAction:", [this](ui::Control&, const ui::Event*) { captureButtonAction(); });
    outlets.action("videoButtonAction:", [this](ui::Control&, const ui::Event*) { videoButtonAction(); });
}

void ZYRCameraControlSwitch::viewDidInit() {
    ZYRView::viewDidInit();
    workMode_ = 0;
    fitSwitchImages();
    // Made by the loader or by create(): owned by a shared pointer by now.
    auto owned = weak_from_this().lock();
    if (auto sw = workModeSwitch(); sw && owned) sw->setDelegate(std::static_pointer_cast<ZYRCameraControlSwitch>(owned));
}

// The switch's own layout is drawn for a wider switch: its track takes the
// switch's frame here and the knob its height.
void ZYRCameraControlSwitch::fitSwitchImages() {
    auto sw = workModeSwitch();
    if (!sw || sw->subviews().empty()) return;
    const ui::Rect bounds(0, 0, sw->frame().width(), sw->frame().height());
    sw->subviews().front()->setFrame(bounds);
    if (auto bg = sw->bgView()) bg->setFrame(bounds);
    // A square inset by 1 on each side: in a track 30 high the knob is 28 by 28.
    if (auto knob = sw->iconView()) knob->setFrame({1, 1, bounds.height() - 2, bounds.height() - 2});
    sw->setOn(sw->on(), false, true);
}

void ZYRCameraControlSwitch::setEnable(bool enable) {
    ZYR_ASSERT_MAIN_THREAD();
    enable_ = enable;
    setUserInteractionEnabled(enable);
    auto capture = captureIcon();
    auto video = videoIcon();
    // Full alpha needs both the enabled state and the matching mode, so disabling dims both icons.
    if (capture) capture->setAlpha(enable && workMode_ == 0 ? 1.0 : kDimmedIconAlpha);
    if (video) video->setAlpha(enable && workMode_ == 1 ? 1.0 : kDimmedIconAlpha);
    if (auto sw = workModeSwitch()) setCustomEnable(*sw, enable);
}

void ZYRCameraControlSwitch::setWorkMode(std::int32_t mode) {
    ZYR_ASSERT_MAIN_THREAD();
    workMode_ = mode;
    // The value is already stored here: with mode 2, say, the switch keeps its last look and taps
    // on both icons do nothing, as they test for 1 and 0.
    if (mode != 0 && mode != 1) return;
    if (auto sw = workModeSwitch()) sw->setOn(mode == 1, true);
    if (auto capture = captureIcon()) capture->setAlpha(mode == 0 ? 1.0 : kDimmedIconAlpha);
    if (auto video = videoIcon()) video->setAlpha(mode == 1 ? 1.0 : kDimmedIconAlpha);
}

void ZYRCameraControlSwitch::switchTo(std::int32_t mode) {
    if (auto d = delegate()) d->cameraControlSwitchSwitchTo(*this, mode);
}

void ZYRCameraControlSwitch::ZYR_switchSwitchTo(ZYRSwitch&, bool on) { switchTo(on ? 1 : 0); }

void ZYRCameraControlSwitch::captureButtonAction() {
    if (workMode_ == 1) switchTo(0);
}

void ZYRCameraControlSwitch::videoButtonAction() {
    if (workMode_ == 0) switchTo(1);
}
