#pragma once
// The gimbal-yaw arcs around the attitude ball: a blue arc from the nose to
// the gimbal's yaw, and a red arc over the last 30 degrees before a full
// turn on the side the gimbal has turned to: steady past 190 degrees,
// blinking past 270 (alpha 1.0 / 0.3, flipped every 21 updates), gone below 90.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Layer.h"

class ZYRAttitudeBallYawDrawView : public ZYRView {
public:
    ZYRAttitudeBallYawDrawView();
    explicit ZYRAttitudeBallYawDrawView(const ui::Rect& frame);
    std::string className() const override { return "ZYRAttitudeBallYawDrawView"; }
    void awakeFromNib() override;

    // Radians, the gimbal's yaw relative to the aircraft's nose.
    void updateGimbalYawAngle(float rads);

    const std::shared_ptr<ui::ShapeLayer>& redLayer() const { return redLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& blueLayer() const { return blueLayer_; }
    bool redFlashLight() const { return redFlashLight_; }
    int flashAdd() const { return flashAdd_; }
    void setFrame(const ui::Rect& frame) override;

private:
    void initObjects();
    ui::Path arcPath(double start, double end, bool clockwise) const;
    void flashRed();
    std::shared_ptr<ui::ShapeLayer> redLayer_;
    std::shared_ptr<ui::ShapeLayer> blueLayer_;
    bool redFlashLight_ = false;
    int flashAdd_ = 0;
};
