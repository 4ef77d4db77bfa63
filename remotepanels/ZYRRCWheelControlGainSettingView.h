#pragma once
// The wheel gain page of the remote-controller panel: one slider for how
// fast the gimbal follows the master controller's wheel, snapped to tens and
// written to "RC_GimbalControlGain" when the finger lets go. A write the
// controller does not take puts the slider back to the last reported gain.
// Laid out by "ZYRRCWheelControlGainSettingView". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "fnd/Observation.h"
#include "ui/Slider.h"

class ZYRRCWheelControlGainSettingView : public ZYRView {
public:
    ZYRRCWheelControlGainSettingView() = default;
    std::string className() const override { return "ZYRRCWheelControlGainSettingView"; }
    // Loaded from its layout and subscribed (what the class registry makes).
    static std::shared_ptr<ZYRRCWheelControlGainSettingView> create();
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void adaptAutoLayout() override;

    // Every control event of the slider: a touch that ends (or stays) writes.
    void handleSlider(ui::Control& slider, const ui::Event* event);
    // The label follows the finger, snapped.
    void sliderValueChanged();
    void setSliderValue();
    void updateSliderValue();

    float lastGain() const { return lastGain_; }
    std::shared_ptr<ui::Slider> gainSlider() const { return gainSlider_.lock(); }
    std::shared_ptr<ZYRLabel> gainValue() const { return gainValue_.lock(); }
    std::shared_ptr<ZYRLabel> fastLabel() const { return fastLabel_.lock(); }
    std::shared_ptr<ZYRLabel> slowLabel() const { return slowLabel_.lock(); }

private:
    void setupData();
    void takeGain(const std::shared_ptr<class ZYRParamValue>& value, unsigned state);

    float lastGain_ = 0;
    std::weak_ptr<ui::Slider> gainSlider_;
    std::weak_ptr<ZYRLabel> gainValue_, fastLabel_, slowLabel_;
    std::weak_ptr<ui::View> bgView_, contentView_;
    fnd::Observation gainRefresh_, gainRead_;
    // The target of the store's writes (their completions use `this`).
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
