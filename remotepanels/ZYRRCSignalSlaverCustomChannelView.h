#pragma once
// The slave controller's custom stick mapping: the three gimbal movements
// (pitch, roll, yaw), written to "RC_SlaverControlMode" at every drop, and a
// button to the slave's gimbal-speed page. Laid out by
// "ZYRRCSignalSlaverCustomChannelView".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "remotepanels/ZYRRCSignalCustomChannelView.h"

class ZYRRCSignalSlaverCustomChannelView : public ZYRRCSignalCustomChannelView, public ZYROsdParamSettingViewProtocol {
public:
    using ZYRRCSignalCustomChannelView::ZYRRCSignalCustomChannelView;
    std::string className() const override { return "ZYRRCSignalSlaverCustomChannelView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::uint8_t customChannelMode() const override { return 1; }
    void setupMode(const ControlModeData& config) override;
    void didChangeChannel() override { saveConfig(); }
    void initUI() override;

    void setTopSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) override { topSettingView_ = panel; }
    std::shared_ptr<ZYROsdParamSettingView> topSettingView() const { return topSettingView_.lock(); }
    std::shared_ptr<ZYRButton> gimbalSpeedButton() const { return gimbalSpeedButton_.lock(); }
    // The gimbal-speed page, made by class name; null while that class is not registered.
    const std::shared_ptr<ui::View>& gimbalSpeedView() const { return gimbalSpeedView_; }
    void gimbalSpeedButtonAction();

private:
    std::weak_ptr<ZYRDragView> downIcon_, upIcon_, rollAnticlockwiseIcon_, rollClockwiseIcon_, turnLeftIcon_, turnRightIcon_;
    std::weak_ptr<ZYRLabel> pitchDownLabel_, pitchUpLabel_, rollAntiClockwiseLabel_, rollClockwiseLabel_, yawLeftLabel_, yawRightLabel_;
    std::weak_ptr<ZYRButton> gimbalSpeedButton_;
    std::shared_ptr<ui::View> gimbalSpeedView_;
    std::weak_ptr<ZYROsdParamSettingView> topSettingView_;
};
