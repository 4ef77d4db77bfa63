#pragma once
// The pre-flight check list panel (top-bar element 9): the self-test row
// (the module status model and the firmware check) and the live rows of
// compass, flight mode, battery, battery temperature, card, stick mode and
// remote-controller battery. ZYRCheckListModel decides the rows; the panel
// feeds it and shows what it says. While shown it dims its superview (tag
// 111) and follows the flight state, the camera's status and the stick-mode
// parameters; hidden, it stops and tells its delegate, which releases it.
// Other panels' broadcasts leave it open. Laid out by "ZYRCheckListView".
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aircraft/checklist/ZYRCheckListModel.h"
#include "aircraft/checklist/ZYRStatusModelManager.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/product/ZYRVersionCheckSource.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"

class ZYRCheckListCompassCell;
class ZYRCheckListView;
class ZYRCheckStatusListView;
class ZYRRCSignalMasterChannelView;
class ZYRRCSignalSlaverChannelView;
class ZYRSelfTestView;

class ZYRCheckListViewDelegate {
public:
    virtual ~ZYRCheckListViewDelegate() = default;
    virtual void checkListViewHide(ZYRCheckListView& view) = 0;
};

inline constexpr int kZYRCheckListDimmingViewTag = 111;

// The panel's alerts (by tag).
enum ZYRCheckListAlertTag : int {
    ZYRCheckListAlertCompassCalibration = 100,
    ZYRCheckListAlertCompassHelp = 101,
    ZYRCheckListAlertFormat = 102,
};

class ZYRCheckListView : public ZYROsdParamSettingView,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public ui::AlertViewDelegate,
                         public ZYRStatusModelManagerDelegate,
                         public ZYRVersionLogicDelegate {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    ~ZYRCheckListView() override;
    std::string className() const override { return "ZYRCheckListView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // The delegations, top-bar element 9, the cells, the items, the table as
    // root and current view, the title, the done and save buttons.
    void viewDidInit() override;

    void setIsShow(bool show, bool animated) override;
    using ZYROsdParamSettingView::setIsShow;
    // Other panels' broadcasts leave the check list open.
    void updateMutexUIView() override {}
    bool pointInside(ui::Point p, const ui::Event* event) const override;

    std::shared_ptr<ZYRCheckListViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCheckListViewDelegate> d) { delegate_ = std::move(d); }
    bool IMUOK() const { return IMUOK_; }
    void setIMUOK(bool ok) { IMUOK_ = ok; }

    // ---- rows
    const ZYRCheckListModel& model() const { return model_; }
    const std::vector<std::vector<ZYRCheckItem>>& checkItems() const { return model_.items(); }
    const ZYRCheckItem* itemNamed(const std::string& name) const { return model_.itemNamed(name); }
    bool moduleHasError() const { return model_.moduleHasError(); }

    // ---- live data
    void startRefreshData();
    void stopRefreshData();
    // The temperature row (the hub hands the battery's push on too).
    void updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(ZYRCenterPushBatteryCommonInfoStruct info);
    void updateRCMode(std::uint8_t mode, bool master);

    // ---- the module and version summary
    void modelManagerDidCheckStateChanged(ZYRStatusModelManager* manager, const ZYRModuleStateDictionary& states) override;
    void versionLogicDidCheckVersionCompleted() override;

    // ---- actions
    void doneButtonAction();
    void clickHide();
    void showDoneButton();
    // The pages push through the panel too (the custom mapping's editor).
    void pushView(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& title) override;
    void popView() override;
    void saveChannelView();
    void showAlert(int tag);
    void formatSDCard();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ---- table
    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView& tv, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView& tv, int section) override;
    void tableViewWillDisplayCell(ui::TableView& tv, ui::TableViewCell& cell, const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

    // ---- outlets
    std::shared_ptr<ui::TableView> checkListTableView() const { return checkListTableView_.lock(); }
    std::shared_ptr<ZYRButton> doneButton() const { return doneButton_.lock(); }
    std::shared_ptr<ZYRButton> saveButton() const { return saveButton_.lock(); }
    std::shared_ptr<ZYRRCSignalMasterChannelView> channelView() const { return channelView_.lock(); }
    std::shared_ptr<ZYRRCSignalSlaverChannelView> slaverChannelView() const { return slaverChannelView_.lock(); }
    std::shared_ptr<ZYRCheckStatusListView> moduelStatusView() const { return moduelStatusView_.lock(); }
    std::shared_ptr<ZYRSelfTestView> selfTestView() const { return selfTestView_.lock(); }
    // The alert on screen that the panel showed last (tests read it).
    const std::shared_ptr<ui::AlertView>& lastAlert() const { return lastAlert_; }

private:
    void reloadTable();
    // Reloads when the model says the rows changed.
    void reloadIf(bool changed);
    void showSummary(const ZYRCheckListModel::Summary& summary);
    void showResultAlert(const char* titleKey, const char* messageKey);
    std::shared_ptr<ZYRCheckListView> selfList();
    // The cells of the four kinds of row, as the model describes them.
    std::shared_ptr<ui::TableViewCell> selfTestCell(ui::TableView& table, const ZYRCheckRow& row);
    std::shared_ptr<ui::TableViewCell> compassCell(ui::TableView& table, const ZYRCheckRow& row);
    std::shared_ptr<ui::TableViewCell> cardCell(ui::TableView& table, const ZYRCheckRow& row);
    std::shared_ptr<ui::TableViewCell> plainCell(ui::TableView& table, const ZYRCheckRow& row);
    void widenJapaneseStatus(ZYRCheckListCompassCell& cell);
    // A cell's button block: the alert of `tag`, while the list lives.
    std::function<void()> alertOnTap(int tag);
    void openStickModePage(bool master);

    bool IMUOK_ = false;
    ZYRCheckListModel model_;

    std::weak_ptr<ui::TableView> checkListTableView_;
    std::weak_ptr<ZYRButton> doneButton_, saveButton_;
    std::weak_ptr<ZYRRCSignalMasterChannelView> channelView_;
    std::weak_ptr<ZYRRCSignalSlaverChannelView> slaverChannelView_;
    std::weak_ptr<ZYRCheckStatusListView> moduelStatusView_;
    std::weak_ptr<ZYRSelfTestView> selfTestView_;
    std::weak_ptr<ZYRCheckListViewDelegate> delegate_;
    std::shared_ptr<ui::AlertView> lastAlert_;
    std::vector<fnd::Observation> listeners_;
    // The custom mapping's page was on top when the save button showed.
    bool savingCustom_ = false;
};
