#pragma once
// The flight-controller settings panel (top-bar element 1): limits, modes,
// gains, failsafe and sensors.
// So far a least panel: its title and a text saying what comes; the pages
// come with the aircraft settings. Laid out by "ZYRMCSettingView". Main thread only.

#include <string>

#include "flight/kit/ZYROsdParamSettingView.h"

class ZYRMCSettingView : public ZYROsdParamSettingView {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRMCSettingView"; }
    // Top-bar element and the title "mc_setting".
    void viewDidInit() override;
};
