/*
 * Runs a panel in which a press on a list row slides out that setting's value view. The list
 * reports a row, pressRow updates the selection and says whether the container should be open, and
 * a value touched there comes back through the two send methods to the delegate. Values from the
 * camera go the other way, through the extras, and redraw the list's icons only on a change.
 * Closing the container also clears the selection, which the toggle on a second press relies on.
 */
#include "camera/advanced/ZYRCameraFNView.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "ui/Layer.h"

void ZYRCameraFNView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRFPVMutexView::registerOutlets(outlets);
    outlets.outlet("moreView", moreView_);
    outlets.outlet("moreExtraContainerView", moreExtraContainerView_);
}

void ZYRCameraFNView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    setCameraControlElement(kZYRCameraControlElementFN);
    initDict(ZYRCameraAdvancedSettingDict());
    layer()->setCornerRadius(5.0);
    // The choice panel slides out beside the panel.
    setClipsToBounds(false);
    if (!subviews().empty()) subviews().front()->setClipsToBounds(false);
    // Set to the opposite first, or the setter would return at its equality test and leave the
    // container as the layout had it.
    isShowMoreExtra_ = true;
    setIsShowMoreExtra(false);
    // The same step for the panel itself.
    storeIsShow(true);
    setIsShow(false);
}

void ZYRCameraFNView::initDict(const fnd::Value& root) {
    // shared_from_this needs the view to be owned by a shared_ptr already, so this cannot run from
    // a constructor.
    auto self = std::dynamic_pointer_cast<ZYRCameraFNView>(shared_from_this());
    extras_.build(root, {self, self, self}, moreExtraContainerView().get(), true);
    if (auto list = moreView()) {
        list->setDelegate(std::weak_ptr<ZYRCameraFNMoreViewDelegate>(self));
        list->setObjectArray(extras_.objects());
    }
}

void ZYRCameraFNView::setIsShow(bool show, bool animated) {
    if (show == isShow()) return;
    ZYRFPVMutexView::setIsShow(show, animated);
    // Closing the panel also drops the row selection, so it reopens with the list alone.
    if (!show) setIsShowMoreExtra(false, animated);
    ::setHidden(*this, !show, animated ? kAnimation : 0.0, ZYRPopTransitionFade, nullptr);
}

void ZYRCameraFNView::setIsShowMoreExtra(bool show, bool animated) {
    if (show && !isShow()) return;
    if (show == isShowMoreExtra_) return;
    isShowMoreExtra_ = show;
    if (!show) {
        // Without this the next press on the same row would count as a second press and close
        // instead of open.
        if (auto list = moreView()) list->setSelectedIndex(kZYRCameraNoSelectionIndex);
    }
    auto container = moreExtraContainerView();
    if (!container) return;
    const ZYRPopTransitionType slide =
        UIDeviceZYRUIKit::currentScreen() == ui::ScreenType::IPad ? ZYRPopTransitionRight : ZYRPopTransitionLeft;
    ::setHidden(*container, !show, animated ? kAnimation : 0.0, slide, nullptr);
}

// ---------------------------------------------------------------- from the camera layer

void ZYRCameraFNView::updateParam(const std::string& name, const fnd::Value& number) {
    if (!extras_.updateParam(name, number)) return;
    if (auto list = moreView()) list->updateUI();
}

void ZYRCameraFNView::updateWhiteBalance(const CameraWhiteBalance& wb) {
    if (!extras_.updateWhiteBalance(wb)) return;
    if (auto list = moreView()) list->updateUI();
}

// ---------------------------------------------------------------- from the pieces

void ZYRCameraFNView::FNMoreViewPressButtonWithIndex(ZYRCameraFNMoreView& list, unsigned index) {
    setIsShowMoreExtra(pressRow(list, index), true);
}

void ZYRCameraFNView::sendMoreParam(const std::string& name, const fnd::Value& number) {
    if (auto d = delegate()) d->FNViewSelectParam(*this, name, number);
}

void ZYRCameraFNView::sendMoreWhiteBalance(const CameraWhiteBalance& wb) {
    if (auto d = delegate()) d->FNViewSelectCustomWhiteBalance(*this, wb);
}

// ---------------------------------------------------------------- touches outside

std::shared_ptr<ui::View> ZYRCameraFNView::hitTest(ui::Point p, const ui::Event* event) {
    if (auto hit = ZYRFPVMutexView::hitTest(p, event)) return hit;
    if (!isShowMoreExtra_ || isHidden()) return nullptr;
    auto container = moreExtraContainerView();
    if (!container) return nullptr;
    const ui::Point q = container->superview() ? convertPointTo(p, container->superview().get()) : p;
    const ui::Rect f = container->frame();
    // The container is asked in its own coordinates, so its frame origin comes off: with the frame
    // at (200, 40), q = (210, 55) becomes (10, 15).
    auto hit = container->hitTest({q.x - f.x(), q.y - f.y()}, event);
    // Of the points that get this far, only a hit on something inside the container keeps it open;
    // its bare background, or a miss, closes it as part of the hit test.
    if (hit && hit != container) return hit;
    setIsShowMoreExtra(false, true);
    return hit;
}
