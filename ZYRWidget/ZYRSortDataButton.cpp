/*
 * Keeps the button's image and its sort state in step by changing both in the same setter.
 */
#include "ZYRWidget/ZYRSortDataButton.h"

#include "ui/Image.h"

void ZYRSortDataButton::setButtonStateDecrease() {
    setImage(ui::Image::named("sortData_up_button.png"), ui::ControlStateNormal);
    buttonState_ = 0;
}

void ZYRSortDataButton::setButtonStateIncrease() {
    setImage(ui::Image::named("sortData_down_button.png"), ui::ControlStateNormal);
    buttonState_ = 1;
}

void ZYRSortDataButton::switchButtonSortedState() {
    // A state other than 0 or 1 matches neither branch and stays.
    if (buttonState_ == 1) setButtonStateDecrease();
    else if (buttonState_ == 0) setButtonStateIncrease();
}
