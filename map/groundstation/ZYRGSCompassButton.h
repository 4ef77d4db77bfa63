#pragma once
// The compass button of the right panel and of the widget: its icons show
// the compass mode (north up: the lock on the indicator; heading up: the
// plain compass). Main thread only.

#include <string>

#include "ZYRWidget/ZYRButton.h"

class ZYRGSCompassButton : public ZYRButton {
public:
    ZYRGSCompassButton() { commonInit(); }
    explicit ZYRGSCompassButton(const ui::Rect& frame) : ZYRButton(frame) { commonInit(); }
    std::string className() const override { return "ZYRGSCompassButton"; }

    unsigned compassType() const { return compassType_; }
    // 0 and 1 change the icons; other values are only kept.
    void setCompassType(unsigned type);

private:
    void commonInit() { setCompassType(0); }
    unsigned compassType_ = 0;
};
