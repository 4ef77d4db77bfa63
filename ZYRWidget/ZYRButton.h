#pragma once
// The plain button of every screen: an icon-above-title layout and a
// response lock that ignores touches until released.

#include <string>

#include "ui/Button.h"

class ZYRButton : public ui::Button {
public:
    ZYRButton() = default;
    explicit ZYRButton(const ui::Rect& frame) : ui::Button(frame) {}
    std::string className() const override { return "ZYRButton"; }

    void startToRecordTime();
    void endRecordTime();
    void endRecordTimeForTimeOut() { endRecordTime(); }
    // Icon centred above the title, by edge insets (computed once).
    void centerIconAndTitleWithSpacing(double spacing);

    bool needCheckResponseTimeOut() const { return needCheckResponseTimeOut_; }
    void setNeedCheckResponseTimeOut(bool v) { needCheckResponseTimeOut_ = v; }
    int timeOutValue() const { return timeOutValue_; }
    void setTimeOutValue(int v) { timeOutValue_ = v; }

private:
    bool needCheckResponseTimeOut_ = false;
    int timeOutValue_ = 0;
};
