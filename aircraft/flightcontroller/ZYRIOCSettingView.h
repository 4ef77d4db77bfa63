#pragma once
// The orientation-control panel (top-bar element 2): course lock, home lock,
// point of interest and follow me.
// So far a least panel: its title and a text saying what comes; the pages
// come with the aircraft settings. Laid out by "ZYRIOCSettingView". Main thread only.

#include <string>

#include "flight/kit/ZYROsdParamSettingView.h"

class ZYRIOCSettingView : public ZYROsdParamSettingView {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRIOCSettingView"; }
    // Top-bar element and the title "ioc_setting".
    void viewDidInit() override;
};
