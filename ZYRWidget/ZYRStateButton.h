#pragma once
// A button that shows one icon per state.

#include <string>
#include <vector>

#include "ZYRWidget/ZYRButton.h"

class ZYRStateButton : public ZYRButton {
public:
    using ZYRButton::ZYRButton;
    std::string className() const override { return "ZYRStateButton"; }
    void setStateIcons(std::vector<std::string> names) { stateIconName_ = std::move(names); }
    const std::vector<std::string>& stateIconName() const { return stateIconName_; }
    void setStateIconName(std::vector<std::string> names) { stateIconName_ = std::move(names); }
    unsigned currentState() const { return currentState_; }
    // s must be below the number of names (a larger one changes no image).
    void setCurrentState(unsigned s);

private:
    std::vector<std::string> stateIconName_;
    unsigned currentState_ = 0;
};
