#pragma once
// A bordered view: 1-point border in the tint colour, corner radius 5.

#include "ZYRWidget/ZYRView.h"

class ZYRRectView : public ZYRView {
public:
    ZYRRectView();
    explicit ZYRRectView(const ui::Rect& frame);
    std::string className() const override { return "ZYRRectView"; }
    void tintColorDidChange() override;

private:
    void applyBorder();
};
