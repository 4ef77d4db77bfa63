#pragma once
// The remote-controller settings panel (top-bar element 5): linking, stick modes, wheel gain, sensitivity and calibration.
// So far a least panel: its title and a text saying what comes; the pages
// come with the remote-controller settings. Laid out by "ZYRRCSignalView". Main
// thread only.

#include <string>

#include "flight/kit/ZYROsdParamSettingView.h"

class ZYRRCSignalView : public ZYROsdParamSettingView {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRRCSignalView"; }
    // Top-bar element and the title "rc_settings".
    void viewDidInit() override;
};
