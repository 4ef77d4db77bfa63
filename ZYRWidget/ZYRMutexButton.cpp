/*
 * Keeps a shown flag in step with the slide transition, ignoring repeats.
 */
#include "ZYRWidget/ZYRMutexButton.h"

#include "ZYRWidget/ZYRPopAnimation.h"

void ZYRMutexButton::initView() {
    // Starts as true so that setIsShow(false) passes its equality check and hides the button.
    isShow_ = true;
    setIsShow(false);
}

void ZYRMutexButton::setIsShow(bool show, bool animated) {
    if (show == isShow_) return;
    isShow_ = show;
    if (animated) ::setHidden(*this, !show, ZYRPopTransitionLeft);
    else ::setHidden(*this, !show, 0.0, ZYRPopTransitionLeft, nullptr);
}
