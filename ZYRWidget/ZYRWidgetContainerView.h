#pragma once
// A container whose own area is transparent to touches.

#include "ZYRWidget/ZYRView.h"

class ZYRWidgetContainerView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRWidgetContainerView"; }
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
};
