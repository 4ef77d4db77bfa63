#pragma once
// The gimbal pitch scale of the attitude view: a marker (`scaleView`) that
// moves along a bar (`bgView`) with the gimbal's pitch and lights up at the
// end stops of ±90 degrees. Laid out by "ZYRGimbalScaleView". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Button.h"
#include "ui/View.h"

class ZYRGimbalScaleView : public ZYRView {
public:
    ZYRGimbalScaleView();
    explicit ZYRGimbalScaleView(const ui::Rect& frame);
    std::string className() const override { return "ZYRGimbalScaleView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Degrees: within (-90, 90) stored as given, the marker plain; at or
    // beyond ±90 stored as ±90, the marker highlighted. The marker's y is the
    // view's vertical centre minus scaleRate / 180 of the bar's height.
    void setScaleRate(double degrees);
    double scaleRate() const { return scaleRate_; }

    std::shared_ptr<ui::View> bgView() const { return bgView_.lock(); }
    std::shared_ptr<ui::Button> scaleView() const { return scaleView_.lock(); }

private:
    std::weak_ptr<ui::View> bgView_;
    std::weak_ptr<ui::Button> scaleView_;
    double scaleRate_ = 0;
};
