#pragma once
// A view clipped to the circle of its smaller side, set once at creation.

#include "ZYRWidget/ZYRView.h"

class ZYRCirleView : public ZYRView {
public:
    ZYRCirleView() { applyMask(); }
    explicit ZYRCirleView(const ui::Rect& frame) : ZYRView(frame) { applyMask(); }
    std::string className() const override { return "ZYRCirleView"; }
    void didDecodeFromLayout() override;

private:
    void applyMask();
};
