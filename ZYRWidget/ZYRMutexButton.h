#pragma once
// A state button that shows and hides itself with a slide to the left and a
// fade; every mutex button starts hidden.

#include "ZYRWidget/ZYRStateButton.h"

class ZYRMutexButton : public ZYRStateButton {
public:
    ZYRMutexButton() { initView(); }
    explicit ZYRMutexButton(const ui::Rect& frame) : ZYRStateButton(frame) { initView(); }
    std::string className() const override { return "ZYRMutexButton"; }
    bool isShow() const { return isShow_; }
    void setIsShow(bool show) { setIsShow(show, false); }
    void setIsShow(bool show, bool animated);

private:
    void initView();
    bool isShow_ = true;
};
