#pragma once
// The gimbal steering pad of the live picture: a translucent ring with a dot
// (`pointView`) that shows where the finger is relative to where the press
// began, and the normalised offset that the gimbal logic steers by. Laid out
// by "ZYRGimbalControlView" (the dot); hidden (alpha 0) until a press. Main
// thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Geometry.h"

class ZYRGimbalControlView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRGimbalControlView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // No interaction, no clipping, alpha 0, offsets 0, the ring's border colour.
    void viewDidInit() override;

    // With bounds the ring is drawn (corner radius half the width, border 2)
    // and the dot stays inside it.
    bool showBounds() const { return showBounds_; }
    void setShowBounds(bool show);

    // Points from the pad's centre; kept inside the ring with showBounds.
    // Sets floatPointOffset (offset / frame size) and moves the dot.
    void setPointOffset(ui::Point offset);
    ui::Point pointOffset() const { return pointOffset_; }
    ui::Point floatPointOffset() const { return floatPointOffset_; }
    void setFloatPointOffset(ui::Point offset) { floatPointOffset_ = offset; }
    // The point on the ring (radius half the width) on the same ray, or the
    // point itself when it lies inside.
    ui::Point constraitPoint(ui::Point point) const;

    std::shared_ptr<ui::View> pointView() const { return pointView_.lock(); }
    void setPointView(const std::shared_ptr<ui::View>& view) { pointView_ = view; }

private:
    bool showBounds_ = false;
    ui::Point pointOffset_{0, 0};
    ui::Point floatPointOffset_{0, 0};
    std::weak_ptr<ui::View> pointView_;
};
