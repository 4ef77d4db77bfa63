#pragma once
// The slave's gimbal speed page: three sliders (pitch, roll, yaw) for how
// fast the gimbal follows a slave controller's sticks, snapped to tens and
// written together through the remote-controller logic's gimbal speeds when
// a finger lets go. A write that fails puts all three back to the speeds the
// controller last confirmed. With the link down it neither reads nor
// observes and catches up at the next link-up (delivered on the main
// queue). Laid out by "ZYRRCSignalGimbalSpeedView". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "ui/Slider.h"

class ZYRRCSignalGimbalSpeedView : public ZYRView {
public:
    ZYRRCSignalGimbalSpeedView() = default;
    std::string className() const override { return "ZYRRCSignalGimbalSpeedView"; }
    static std::shared_ptr<ZYRRCSignalGimbalSpeedView> create();
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void adaptAutoLayout() override;

    void initUI();
    // Only with the link up: observe the speeds again and read them.
    void initData();
    void handleSlider(ui::Control& slider, const ui::Event* event);
    void sliderValueChange(ui::Control& slider);
    void setSliderValue();
    void updateSpeedValue();

    const RCGimbalSpeed& lastGimbalSpeed() const { return lastGimbalSpeed_; }
    std::shared_ptr<ui::Slider> pitchSlider() const { return pitchSlider_.lock(); }
    std::shared_ptr<ui::Slider> rollSlider() const { return rollSlider_.lock(); }
    std::shared_ptr<ui::Slider> yawSlider() const { return yawSlider_.lock(); }
    std::shared_ptr<ZYRLabel> pitchValueLabel() const { return pitchValueLabel_.lock(); }
    std::shared_ptr<ZYRLabel> rollValueLabel() const { return rollValueLabel_.lock(); }
    std::shared_ptr<ZYRLabel> yawValueLabel() const { return yawValueLabel_.lock(); }

private:
    // A value's bytes as speeds: missing ones 0, more than three cut off.
    void takeSpeeds(const fnd::Data& bytes);
    std::shared_ptr<ZYRLabel> valueLabelOf(const ui::Control& slider) const;

    RCGimbalSpeed lastGimbalSpeed_{};
    std::weak_ptr<ui::Slider> pitchSlider_, rollSlider_, yawSlider_;
    std::weak_ptr<ZYRLabel> pitchValueLabel_, rollValueLabel_, yawValueLabel_;
    std::weak_ptr<ZYRLabel> pitchLabel_, rollLabel_, yawLabel_;
    std::weak_ptr<ZYRLabel> slow1Label_, slow2Label_, slow3Label_, fast1Label_, fast2Label_, fast3Label_;
    std::weak_ptr<ui::View> contentView_;
    fnd::Observation linkUpObserver_, speedObserver_;
    // The target of the speeds' writes and of the speed read.
    std::shared_ptr<int> speedTarget_ = std::make_shared<int>(0);
};
