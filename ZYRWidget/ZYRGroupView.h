#pragma once
// A container whose subviews take touches even outside its bounds; never
// the container itself.

#include "ZYRWidget/ZYRView.h"

class ZYRGroupView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRGroupView"; }
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
};
