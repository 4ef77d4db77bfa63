#pragma once
// The digital filter's grid: the first two values as full-width rows, the
// others two by two below them, each a picture under a dark gradient.

#include <string>

#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"

class ZYRCameraAdvancedMoreExtraColorView : public ZYRCameraAdvancedMoreExtraView {
public:
    std::string className() const override { return "ZYRCameraAdvancedMoreExtraColorView"; }
    void refreshCells() override;
};
