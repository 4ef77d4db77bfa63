#pragma once
// The pre-flight check list panel (top-bar element 9): a table of check
// items that other panels never close (its re-sync does nothing). Shown, it
// lays a dimming view (tag 111) under itself in its superview; hidden, it
// removes it and tells its delegate, which releases it. So far the battery
// temperature row; the self-test, compass, mode, card and controller rows
// come with the aircraft settings. Laid out by "ZYRCheckListView". Main
// thread only.

#include <memory>
#include <string>
#include <vector>

#include "flight/kit/ZYROsdParamSettingView.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "ui/TableView.h"

class ZYRCheckListView;

class ZYRCheckListViewDelegate {
public:
    virtual ~ZYRCheckListViewDelegate() = default;
    virtual void checkListViewHide(ZYRCheckListView& view) = 0;
};

// One row: the name the panel updates it by, its texts and its warning mark.
struct ZYRCheckItem {
    std::string name;
    std::string title;        // localised
    std::string dataContent;  // the live value
    bool isWarn = false;
};

inline constexpr int kZYRCheckListDimmingViewTag = 111;

class ZYRCheckListView : public ZYROsdParamSettingView, public ui::TableViewDataSource {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRCheckListView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Top-bar element 9, the items, the table as root and current view, the title.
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
    std::shared_ptr<ui::TableView> checkListTableView() const { return checkListTableView_.lock(); }

    // The temperature row: "%.1f˚C" of the record, warning on first-level overheating.
    void updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(ZYRCenterPushBatteryCommonInfoStruct info);

    const std::vector<ZYRCheckItem>& checkItems() const { return checkItems_; }
    const ZYRCheckItem* itemNamed(const std::string& name) const;

    // ui::TableViewDataSource
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    void createCheckItems();

    bool IMUOK_ = false;
    std::vector<ZYRCheckItem> checkItems_;
    std::weak_ptr<ui::TableView> checkListTableView_;
    std::weak_ptr<ZYRCheckListViewDelegate> delegate_;
};
