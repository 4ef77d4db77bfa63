#pragma once
// The image-transmission settings panel (top-bar element 6): channel, quality and video output.
// So far a least panel: its title and a text saying what comes; the pages
// come with the remote-controller settings. Laid out by "ZYRRadioSignalView". Main
// thread only.

#include <string>

#include "flight/kit/ZYROsdParamSettingView.h"

class ZYRRadioSignalView : public ZYROsdParamSettingView {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRRadioSignalView"; }
    // Top-bar element and the title "radio_settings".
    void viewDidInit() override;
};
