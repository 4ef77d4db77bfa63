#pragma once
// The orientation-control panel (top-bar element 2): chooses the flight
// controller's orientation-control mode ("MC_IOCMode") and resets the
// course-lock angle. Of its four mode buttons only course lock shows; the
// flight-controller settings panel switches the function itself on and off.
// Laid out by "ZYRIOCSettingView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRCustomButton.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "ui/Label.h"

class ZYRIOCSettingView : public ZYROsdParamSettingView {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    ~ZYRIOCSettingView() override;
    std::string className() const override { return "ZYRIOCSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Event, top-bar element, texts, the three hidden buttons, then the mode read.
    void viewDidInit() override;
    // Reads "MC_IOCMode"; a failed read warns "getIOC_mode_failed".
    void initIOCSetting();
    // Writes a mode; either outcome leaves the mode the aircraft holds.
    void writeIOCSetting(std::int32_t mode);
    // Marks course lock selected exactly while the aircraft reports mode 1.
    void updateUIView();

    void orientationLockButtonAction() { writeIOCSetting(1); }
    void homeLockButtonAction() { writeIOCSetting(2); }
    void pointsOfInterestLockButtonAction() { writeIOCSetting(3); }
    // Follow me writes no mode.
    void followLockButtonAction() { updateUIView(); }
    void resetCourseLockButton();

    std::int32_t mcIOCModeType() const { return mcIOCModeType_; }
    std::shared_ptr<ZYRCustomButton> courseLockButton() const { return courseLockButton_.lock(); }
    std::shared_ptr<ZYRCustomButton> homeLockButton() const { return homeLockButton_.lock(); }
    std::shared_ptr<ZYRCustomButton> hotPointLockButton() const { return hotPointLockButton_.lock(); }
    std::shared_ptr<ZYRCustomButton> followMeButton() const { return followMeButton_.lock(); }
    std::shared_ptr<ui::Label> courseLockIntroLabel() const { return courseLockIntroLabel_.lock(); }
    std::shared_ptr<ZYRButton> resetCourseLockButtonView() const { return resetCourseLockButton_.lock(); }

private:
    std::weak_ptr<ZYRIOCSettingView> weakSelf();
    std::int32_t mcIOCModeType_ = 1;
    std::weak_ptr<ZYRCustomButton> courseLockButton_, homeLockButton_, hotPointLockButton_, followMeButton_;
    std::weak_ptr<ui::Label> courseLockIntroLabel_;
    std::weak_ptr<ZYRButton> resetCourseLockButton_;
    std::weak_ptr<ui::View> firstHorizontalWhiteLineView_, secondHorizontalWhiteLineView_, verticalWhiteLineView_;
    // The mode read's completion lasts as long as the panel.
    fnd::Observation modeRead_;
    // The target of the store's writes.
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
