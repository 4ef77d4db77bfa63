/*
 * Shows the flight controller's IOC mode and lets the user reset the course lock angle.
 * viewDidInit sets the texts, wires the buttons and assumes mode 1 until the parameter read
 * answers. Reads and writes both end in a callback that stores the reported value in
 * mcIOCModeType_, and updateUIView derives the course lock button's selection from it. The
 * callbacks hold the view weakly, so an answer that comes after the view is gone is dropped.
 */
#include "aircraft/flightcontroller/ZYRIOCSettingView.h"

#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRTipsManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Control.h"
#include "ui/Strings.h"

namespace {

constexpr double kCornerRadius = 5;
constexpr double kLineAlpha = 0.3;

void setButtonTexts(const std::shared_ptr<ZYRCustomButton>& button, const char* title, const char* intro) {
    if (!button) return;
    // A null title leaves the label as it is, whereas a null intro clears its label.
    if (auto label = button->titleLabel(); label && title) label->setText(ui::localizedString(title));
    // A button without an intro shows none (not its layout's sample text).
    if (auto label = button->introLabel()) label->setText(intro ? ui::localizedString(intro) : std::string());
}

}  // namespace

ZYRIOCSettingView::~ZYRIOCSettingView() = default;

std::weak_ptr<ZYRIOCSettingView> ZYRIOCSettingView::weakSelf() {
    // The base hands out a pointer of its own type, hence the cast. The result is empty when no
    // shared pointer owns the view, and the parameter callbacks then do nothing.
    return std::dynamic_pointer_cast<ZYRIOCSettingView>(weak_from_this().lock());
}

void ZYRIOCSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    // The base binds its own outlets first; without this call the inherited ones would stay unset.
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("courseLockButton", courseLockButton_);
    outlets.outlet("homeLockButton", homeLockButton_);
    outlets.outlet("hotPointLockButton", hotPointLockButton_);
    outlets.outlet("followMeButton", followMeButton_);
    outlets.outlet("courseLockIntroLabel", courseLockIntroLabel_);
    outlets.outlet("resetCourseLockButton", resetCourseLockButton_);
    outlets.outlet("firstHorizontalWhiteLineView", firstHorizontalWhiteLineView_);
    outlets.outlet("secondHorizontalWhiteLineView", secondHorizontalWhiteLineView_);
    outlets.outlet("verticalWhiteLineView", verticalWhiteLineView_);
    outlets.action("resetCourseLockButton:", [this](ui::Control&, const ui::Event*) { resetCourseLockButton(); });
}

void ZYRIOCSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    analytics::logEvent("FPV_IOCSettings");
    // Matches the selection given to the course lock button below, so field and button agree
    // before the read answers and also if it fails.
    mcIOCModeType_ = 1;
    setTopbarElement(kZYRTopbarElementIOCSetting);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("ioc_setting"));
    setButtonTexts(courseLockButton(), "ioc_orientation_lock", nullptr);
    setButtonTexts(homeLockButton(), "ioc_home_lock", "ioc_home_point");
    setButtonTexts(hotPointLockButton(), "ioc_point_lock", "ioc_interest_point");
    setButtonTexts(followMeButton(), "ioc_follow_me", nullptr);
    if (auto label = courseLockIntroLabel()) label->setText(ui::localizedString("ioc_orientation_lock_intro"));
    if (auto reset = resetCourseLockButtonView()) {
        reset->setTitle(ui::localizedString("ioc_course_lock_angle_reset"), ui::ControlStateNormal);
        reset->layer()->setCornerRadius(kCornerRadius);
        reset->layer()->setMasksToBounds(true);
    }
    // The mode buttons' own touch buttons lead to the actions.
    auto wire = [this](const std::shared_ptr<ZYRCustomButton>& button, void (ZYRIOCSettingView::*action)()) {
        if (!button) return;
        // The target goes on the inner touch button, not on the mode button around it. A button
        // the layout lacks is skipped, so the other modes still work.
        if (auto touch = button->buttonView())
            touch->addTarget(this, "modeAction", [this, action](ui::Control&, const ui::Event*) { (this->*action)(); },
                             ui::ControlEventTouchUpInside);
    };
    wire(courseLockButton(), &ZYRIOCSettingView::orientationLockButtonAction);
    wire(homeLockButton(), &ZYRIOCSettingView::homeLockButtonAction);
    wire(hotPointLockButton(), &ZYRIOCSettingView::pointsOfInterestLockButtonAction);
    wire(followMeButton(), &ZYRIOCSettingView::followLockButtonAction);
    if (auto b = courseLockButton()) b->setSelected(true);
    // Only the course lock stays visible. The other three are still given texts and actions, so
    // showing one again needs no more wiring.
    for (const auto& b : {homeLockButton(), hotPointLockButton(), followMeButton()})
        if (b) b->setHidden(true);
    layer()->setCornerRadius(kCornerRadius);
    layer()->setMasksToBounds(true);
    for (const auto& weak : {firstHorizontalWhiteLineView_, secondHorizontalWhiteLineView_, verticalWhiteLineView_})
        if (auto line = weak.lock()) line->setAlpha(kLineAlpha);
    // Comes last so that even an immediate answer finds the buttons set up and is not overwritten
    // by the defaults above.
    initIOCSetting();
}

void ZYRIOCSettingView::initIOCSetting() {
    auto weak = weakSelf();
    modeRead_ = ZYRDataManager::readByName(
        kParam_MC_IOCMode, [weak](const std::shared_ptr<ZYRParamValue>& value, ParamState state) {
            auto self = weak.lock();
            if (!self) return;
            if (state == ParamStateSuccess && value) {
                // The reported mode replaces the assumed 1; with a 2, for example, updateUIView
                // deselects the course lock button. A failed read changes neither the field nor
                // the button.
                self->mcIOCModeType_ = static_cast<std::int32_t>(value->numberValue().toInt());
                self->updateUIView();
            } else {
                ZYRTipsManager::showWarning("getIOC_mode_failed");
            }
        });
}

void ZYRIOCSettingView::writeIOCSetting(std::int32_t mode) {
    auto weak = weakSelf();
    // One block serves both callbacks of the write, so it must bear being run more than once.
    auto take = [weak](const std::shared_ptr<ZYRParamValue>& value, ParamState state) {
        auto self = weak.lock();
        if (!self) return;
        // The field takes the value in the answer, not the requested one. After a failure it keeps
        // the old mode, and the refresh below puts the button back to match it.
        if (state == ParamStateSuccess && value)
            self->mcIOCModeType_ = static_cast<std::int32_t>(value->numberValue().toInt());
        self->updateUIView();
    };
    ZYRDataManager::writeByName(kParam_MC_IOCMode, fnd::Value(mode), paramTarget_, take, take);
}

void ZYRIOCSettingView::updateUIView() {
    // Any mode other than 1 deselects the button. The hidden buttons are not touched, so no button
    // shows as selected then.
    if (auto b = courseLockButton()) b->setSelected(mcIOCModeType_ == 1);
}

void ZYRIOCSettingView::resetCourseLockButton() {
    analytics::logEvent("FPV_IOCSettings_Button_ResetOrientationLock");
    // Resets only the angle: neither the stored mode nor the button's selection changes here.
    ZYRMCLogic::sharedInstance()->resetCourseLockAngle();
}
