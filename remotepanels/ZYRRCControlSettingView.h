#pragma once
// The control settings page of the remote-controller panel: the entries to
// the wheel gain, sensitivity, calibration and stick-mode pages (reported
// through blocks the panel sets), the C1/C2 custom-button choosers (tags
// 1210/1211) and, for a master, the linking of the controller with the
// aircraft's radio: a confirmation (tag 1112), then the dialog (tag 1111)
// whose title counts 60 s down while the state is asked for every 0.5 s.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRPullDownView.h"
#include "ZYRWidget/ZYRTableView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "remote/ZYRCustomFunctionItem.h"
#include "ui/AlertView.h"
#include "ui/LayoutResource.h"
#include "ui/TableView.h"

namespace fnd {
class Timer;
}
class ZYRLabel;
class ZYRRCControlSettingCustomFunctionCell;
class ZYRRCControlSettingViewInstructionView;

enum ZYRRCControlSettingTag : int {
    ZYRRCControlSettingPairingAlert = 1111,
    ZYRRCControlSettingPairConfirmAlert = 1112,
    ZYRRCControlSettingChooserC1 = 1210,
    ZYRRCControlSettingChooserC2 = 1211,
};

// The pair-frequency command's codes and replies.
inline constexpr std::uint8_t kZYRRCPairQuery = 0, kZYRRCPairStart = 1, kZYRRCPairCancel = 2;
inline constexpr std::uint8_t kZYRRCPairFinished = 0, kZYRRCPairRunning = 1, kZYRRCPairCancelled = 2;
inline constexpr double kZYRRCPairPollSeconds = 0.5;
// The poll gives up after this many queries.
inline constexpr int kZYRRCPairMaxPolls = 120;

class ZYRRCControlSettingView : public ZYRTableView,
                                public ui::LayoutConfigurable,
                                public ZYRSettingsTable,
                                public ui::AlertViewDelegate,
                                public ZYRPullDownButtonDelegate {
public:
    using ZYRTableView::ZYRTableView;
    ~ZYRRCControlSettingView() override;
    std::string className() const override { return "ZYRRCControlSettingView"; }
    void didDecodeFromLayout() override;
    // Cells, footers, the function table for the role and the choosers' values.
    void setupDefaultUI();
    void reloadCustomFunctions();
    void switchToMaster();
    void switchToSlaver();
    // The controller's C1 / C2 function, when the choosers' row shows.
    void setFunctioIndexOfButton1(unsigned index);
    void setFunctioIndexOfButton2(unsigned index);
    void functionCellSelectLeftFunctionIndex(ZYRRCControlSettingCustomFunctionCell& cell, unsigned index);
    void functionCellSelectRightFunctionIndex(ZYRRCControlSettingCustomFunctionCell& cell, unsigned index);

    std::function<void()> selectStickModeBlock, clickWheelControlGain, clickExpSetting, clickCalibrate;
    std::function<void(unsigned)> selectBackButton1Block, selectBackButton2Block;

    // ---- pairing
    void startPairing();
    bool isPairing() const { return refreshStateTimer_ != nullptr; }
    const std::shared_ptr<fnd::Timer>& refreshStateTimer() const { return refreshStateTimer_; }
    int refreshStateCount() const { return refreshStateCount_; }
    std::shared_ptr<ui::AlertView> paringAlertView() const { return paringAlertView_.lock(); }
    // "rc_paring_with_timeout" with the whole seconds left.
    static std::string countdownTitle(int polls);

    const std::vector<ZYRCustomFunctionItem>& customFunctionItems() const { return customFunctionItems_; }
    std::shared_ptr<ZYRRCControlSettingCustomFunctionCell> functionCell() const;

    // ui::AlertViewDelegate
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // ZYRPullDownButtonDelegate
    void didPullDownButton(ZYRPullDownView& view, unsigned selectIndex) override;

private:
    std::weak_ptr<ZYRRCControlSettingView> weakSelf();
    std::vector<ZYRSettingsSection> sections();
    // The C1 and C2 choosers: the function names, the controller's choices.
    void configureChoosers(ZYRRCControlSettingCustomFunctionCell& cell);
    void loadFunctionsForRole(std::uint32_t role);
    void showMessage(const char* message, const char* button);
    void enterCalibration();
    void linkingTapped();
    void sendPair(std::uint8_t code, unsigned retries, std::function<void(int state)> reply);
    void pairStarted();
    void pollTick();
    void pairReply(int state);
    void cancelPairing();
    void stopTimer();
    void buildFooters();

    std::shared_ptr<fnd::Timer> refreshStateTimer_;
    std::weak_ptr<ui::AlertView> paringAlertView_;
    int refreshStateCount_ = 0;
    // Replies of an earlier pairing (or of one already over) change nothing.
    unsigned pairSession_ = 0;
    std::shared_ptr<ZYRRCControlSettingViewInstructionView> instructionView_;
    std::shared_ptr<ui::View> infoView_;
    std::shared_ptr<ZYRLabel> infoLabel_;
    std::vector<ZYRCustomFunctionItem> customFunctionItems_;
    bool motorUp_ = false;
    std::vector<fnd::Observation> observations_;
};
