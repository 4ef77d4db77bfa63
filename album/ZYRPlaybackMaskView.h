#pragma once
// Black bars above and below the 16:9 picture on screens taller than it;
// transparent to touches.

#include <memory>

#include "ZYRWidget/ZYRView.h"

class ZYRPlaybackMaskView : public ZYRView {
public:
    explicit ZYRPlaybackMaskView(const ui::Rect& frame = {});
    std::string className() const override { return "ZYRPlaybackMaskView"; }
    void setFrame(const ui::Rect& frame) override;
    const std::shared_ptr<ui::View>& topMaskView() const { return topMaskView_; }
    const std::shared_ptr<ui::View>& bottomMaskView() const { return bottomMaskView_; }

private:
    void placeBars();
    std::shared_ptr<ui::View> topMaskView_, bottomMaskView_;
};
