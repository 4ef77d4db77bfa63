/*
 * Declares a button that remembers a sort direction and changes its image with it.
 */
#pragma once
// A two-state sort-direction button: 0 decrease, 1 increase.

#include <string>

#include "ui/Button.h"

class ZYRSortDataButton : public ui::Button {
public:
    ZYRSortDataButton() = default;
    explicit ZYRSortDataButton(const ui::Rect& frame) : ui::Button(frame) {}
    std::string className() const override { return "ZYRSortDataButton"; }
    void setButtonStateDecrease();
    void setButtonStateIncrease();
    void switchButtonSortedState();
    int buttonState() const { return buttonState_; }
    // Stores the number alone; the image stays as it was, unlike with the two named setters.
    void setButtonState(int s) { buttonState_ = s; }

private:
    int buttonState_ = 0;
};
