/*
 * Remembers a state number and shows the image whose name has that index.
 */
#include "ZYRWidget/ZYRStateButton.h"

#include "ui/Image.h"

void ZYRStateButton::setCurrentState(unsigned s) {
    if (s == currentState_) return;
    currentState_ = s;
    if (s < stateIconName_.size()) setImage(ui::Image::named(stateIconName_[s]), ui::ControlStateNormal);
}
