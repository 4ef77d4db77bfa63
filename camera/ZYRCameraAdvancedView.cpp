/*
 * Sets the panel's control and expanded elements, and shows or hides it with a left pop transition
 * lasting 0.3 s, or 0 s when not animated.
 */
#include "camera/ZYRCameraAdvancedView.h"

#include "ZYRWidget/ZYRPopAnimation.h"

void ZYRCameraAdvancedView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    setCameraControlElement(kZYRCameraControlElementAdvanced);
    setExpandedElement(kZYRExpandedElementAdvanced);
}

void ZYRCameraAdvancedView::setIsShow(bool show, bool animated) {
    // A call that changes nothing ends here, so the transition does not start again.
    if (show == isShow()) return;
    ZYRFPVMutexView::setIsShow(show, animated);
    ::setHidden(*this, !show, animated ? 0.3 : 0.0, ZYRPopTransitionLeft, nullptr);
}

void ZYRCameraAdvancedView::setIsExpanded(bool expanded, bool animated) {
    if (expanded == isExpanded()) return;
    ZYRFPVMutexView::setIsExpanded(expanded, animated);
}
