#pragma once
// The remote-controller settings panel (top-bar element 5). Its root page is
// the linking table; from there the control settings lead to the stick-mode,
// wheel-gain, sensitivity and calibration pages, which the panel makes by
// class name (a class not registered gives no page). It runs the slave's
// dialogues (joining a master with its password, tag 302; asking for the
// gimbal, tag 303; their results, tag 301), swaps its close button for the
// save button while the custom stick-mode editor is open, checks and saves a
// custom mode, and toggles the stick-mode tutorial. Laid out by
// "ZYRRCSignalView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "remotepanels/ZYRRCSignalTableView.h"

class ZYRParamValue;
class ZYRRCControlSettingView;
class ZYRRCMasterStickModePage;

enum ZYRRCSignalViewAlertTag : int {
    ZYRRCSignalViewResultAlert = 301,
    ZYRRCSignalViewJoinAlert = 302,
    ZYRRCSignalViewControlRightAlert = 303,
};

// The class names of the pages made by name.
inline constexpr const char* kZYRRCSignalMasterChannelViewClass = "ZYRRCSignalMasterChannelView";
inline constexpr const char* kZYRRCSignalSlaverChannelViewClass = "ZYRRCSignalSlaverChannelView";
inline constexpr const char* kZYRRCWheelControlGainSettingViewClass = "ZYRRCWheelControlGainSettingView";
inline constexpr const char* kZYRRCExpSettingViewClass = "ZYRRCExpSettingView";
inline constexpr const char* kZYRRCCalibrateViewClass = "ZYRRCCalibrateView";

class ZYRRCSignalView : public ZYROsdParamSettingView,
                        public ZYRRCSignalTableViewDelegate,
                        public ui::AlertViewDelegate {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    ~ZYRRCSignalView() override;
    std::string className() const override { return "ZYRRCSignalView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    void setIsShow(bool show, bool animated) override;
    using ZYROsdParamSettingView::setIsShow;
    void pushView(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& title) override;
    void popView() override;
    void popToRootView() override;

    // ZYRRCSignalTableViewDelegate
    void channelViewBtnAction(ZYRRCSignalTableView& table) override;
    void applyToControlAction(ZYRRCSignalTableView& table) override;
    void didRCTableViewSelectIndex(ZYRRCSignalTableView& table, int index) override;
    void needUpdateRCType(ZYRRCSignalTableView& table) override;
    // ui::AlertViewDelegate: 302 join, 303 control right.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // The save button: checks the custom mode, saves it and leaves the editor.
    void saveAction();
    void showTutorialButtonAction();
    bool isShownTutorialView() const { return isShownTutorialView_; }

    std::shared_ptr<ZYRRCSignalTableView> menuView() const { return menuView_.lock(); }
    std::shared_ptr<ZYRRCControlSettingView> rcControlSettingView() const { return rcControlSettingView_.lock(); }
    std::shared_ptr<ZYRButton> saveButton() const { return saveButton_.lock(); }
    std::shared_ptr<ZYRButton> tutorialButton() const { return tutorialButton_.lock(); }
    // Null while their classes are not registered.
    const std::shared_ptr<ui::View>& masterChannelView() const { return masterChannelView_; }
    // The master's stick-mode page (made by name at creation): its taps flip the tutorial.
    void setMasterChannelView(std::shared_ptr<ui::View> page);
    const std::shared_ptr<ui::View>& slaverChannelView() const { return slaverChannelView_; }
    const std::shared_ptr<ui::View>& wheelControlGainSettingView() const { return wheelControlGainSettingView_; }
    const std::shared_ptr<ui::View>& expSettingView() const { return expSettingView_; }
    const std::shared_ptr<ui::View>& calibrateView() const { return calibrateView_; }
    // The custom-mode editor the master's stick-mode page pushed, while it is on the stack.
    std::shared_ptr<ui::View> customChannelView() const { return customChannelView_.lock(); }

private:
    std::weak_ptr<ZYRRCSignalView> weakSelf();
    ZYRRCMasterStickModePage* masterPage() const;
    void makePages();
    void bindData();
    void giveControlMode(const std::shared_ptr<ZYRParamValue>& value);
    void joinMaster(const std::string& password);
    void requestControlRight();
    void showResult(const char* title, const std::string& message, const char* button);
    // The close/save swap of the custom-mode editor.
    void showSaveButton(bool save);
    void setTutorialShown(bool shown);

    std::weak_ptr<ZYRRCSignalTableView> menuView_;
    std::weak_ptr<ZYRRCControlSettingView> rcControlSettingView_;
    std::weak_ptr<ZYRButton> saveButton_, tutorialButton_;
    std::shared_ptr<ui::View> masterChannelView_, slaverChannelView_, wheelControlGainSettingView_, expSettingView_,
        calibrateView_;
    std::weak_ptr<ui::View> customChannelView_;
    bool isShownTutorialView_ = false;
    bool refreshing_ = false;
    fnd::Observation controlModeRefresh_, controlModeRead_;
};
