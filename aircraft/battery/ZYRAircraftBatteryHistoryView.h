#pragma once
// The battery history page: the battery's current state and the 31 states of
// its history record, each a list of faults in white (normal) or red.
// Laid out inside the battery panel's layout; its rows by
// "ZYRAircraftBatteryDetailCell". Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "ui/TableView.h"

class ZYRAircraftBatteryHistoryView : public ZYRView,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
public:
    static constexpr int kHistoryRows = 31;
    // Added to a row's measured text height.
    static constexpr double kRowTextPadding = 80;
    static constexpr float kRowFontSize = 16;

    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRAircraftBatteryHistoryView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // initView: both arrival marks cleared, the cell registered, the table reloaded.
    void awakeFromNib() override;
    void initView();

    // The first call, and later ones that change the state or the connection, reload the table.
    void updateBatteryCurrentInfo(std::uint32_t state, std::uint8_t connectState);
    void updateBatteryHistoryInfo(const BatteryHistoryInfo& history);

    bool isInitCurrentInfo() const { return isInitCurrentInfo_; }
    bool isInitHistoryInfo() const { return isInitHistoryInfo_; }
    void setIsInitHistoryInfo(bool v) { isInitHistoryInfo_ = v; }
    std::uint32_t currentInfo() const { return currentInfo_; }
    std::uint8_t connectState() const { return connectState_; }
    const BatteryHistoryInfo& historyInfo() const { return historyInfo_; }
    std::shared_ptr<ui::TableView> tableView() const { return tableView_.lock(); }
    // How many times the table was reloaded (what a pilot would see redrawn).
    unsigned reloadCount() const { return reloadCount_; }

    // A row's title, text and whether it reads as normal (white).
    struct Row {
        std::string title, text;
        bool normal = true;
    };
    Row rowAt(const ui::IndexPath& indexPath) const;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void tableViewWillDisplayCell(ui::TableView& tv, ui::TableViewCell& cell, const ui::IndexPath& ip) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView& tv, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tv, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {}

private:
    void reload();
    std::weak_ptr<ui::TableView> tableView_;
    bool isInitCurrentInfo_ = false;
    bool isInitHistoryInfo_ = false;
    std::uint32_t currentInfo_ = 0;
    std::uint8_t connectState_ = 0;
    BatteryHistoryInfo historyInfo_{};
    unsigned reloadCount_ = 0;
};
