#pragma once
// The battery history page: the battery's current state and the 31 states of
// its history record, each a list of faults in white (normal) or red.
// Laid out inside the battery panel's layout; its rows by
// "ZYRAircraftBatteryDetailCell", on the settings-table base. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "ui/TableView.h"

class ZYRAircraftBatteryHistoryView : public ZYRView, public ZYRSettingsTable {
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

private:
    // The current state, then the history's records.
    std::vector<ZYRSettingsSection> sections();
    ZYRSettingsRow recordRow(const ui::IndexPath& ip);
    void reload();
    std::weak_ptr<ui::TableView> tableView_;
    bool isInitCurrentInfo_ = false;
    bool isInitHistoryInfo_ = false;
    std::uint32_t currentInfo_ = 0;
    std::uint8_t connectState_ = 0;
    BatteryHistoryInfo historyInfo_{};
    unsigned reloadCount_ = 0;
};
