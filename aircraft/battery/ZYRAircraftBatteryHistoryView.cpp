#include "aircraft/battery/ZYRAircraftBatteryHistoryView.h"

#include <cstdio>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "aircraft/battery/ZYRAircraftBatteryDetailCell.h"
#include "fnd/ThreadCheck.h"
#include "protocol/commands/NSString+ZYRCenterPack.h"
#include "ui/Strings.h"

namespace {
constexpr double kHistoryHeaderLabelX = 21;
constexpr float kHistoryHeaderFontSize = 17;
}  // namespace

void ZYRAircraftBatteryHistoryView::registerOutlets(ui::OutletRegistry& r) { r.outlet("tableView", tableView_); }

void ZYRAircraftBatteryHistoryView::awakeFromNib() { initView(); }

void ZYRAircraftBatteryHistoryView::initView() {
    isInitCurrentInfo_ = false;
    isInitHistoryInfo_ = false;
    auto table = tableView();
    if (!table) return;
    ZYRTableKit::registerZYRCellClass(*table, kZYRAircraftBatteryDetailCell);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    auto me = std::dynamic_pointer_cast<ZYRAircraftBatteryHistoryView>(self());
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    reload();
}

void ZYRAircraftBatteryHistoryView::reload() {
    ++reloadCount_;
    if (auto table = tableView()) table->reloadData();
}

void ZYRAircraftBatteryHistoryView::updateBatteryCurrentInfo(std::uint32_t state, std::uint8_t connectState) {
    ZYR_ASSERT_MAIN_THREAD();
    const bool changed = !isInitCurrentInfo_ || state != currentInfo_ || connectState != connectState_;
    currentInfo_ = state;
    connectState_ = connectState;
    isInitCurrentInfo_ = true;
    if (changed) reload();
}

void ZYRAircraftBatteryHistoryView::updateBatteryHistoryInfo(const BatteryHistoryInfo& history) {
    ZYR_ASSERT_MAIN_THREAD();
    isInitHistoryInfo_ = true;
    historyInfo_ = history;
    reload();
}

ZYRAircraftBatteryHistoryView::Row ZYRAircraftBatteryHistoryView::rowAt(const ui::IndexPath& ip) const {
    Row row;
    if (ip.section == 0) {
        row.title = ui::localizedString("ZYRAircraftBatteryView_CurrentRecord");
        if (isInitCurrentInfo_) {
            row.text = stringWithBatteryDetailInfo(currentInfo_, connectState_);
            row.normal = batteryStateIsNormal(currentInfo_) && connectState_ == 0;
        }
        return row;
    }
    char number[12];
    std::snprintf(number, sizeof number, "%02d", ip.row + 1);
    row.title = ui::localizedString("ZYRAircraftBatteryView_Record") + " " + number;
    if (!isInitHistoryInfo_ || ip.row < 0 || ip.row >= kHistoryRows) {
        row.text = ui::localizedString("ZYRAircraftBatteryView_Info") + ": N/A";
        return row;
    }
    const std::uint32_t state = historyInfo_.states[ip.row].word;
    row.text = stringWithBatteryDetailInfo(state);
    row.normal = batteryStateIsNormal(state);
    return row;
}

int ZYRAircraftBatteryHistoryView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? 1 : kHistoryRows;
}

std::shared_ptr<ui::TableViewCell> ZYRAircraftBatteryHistoryView::tableViewCellForRowAtIndexPath(
    ui::TableView& tv, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ZYRAircraftBatteryDetailCell>(tv.dequeueReusableCell(kZYRAircraftBatteryDetailCell));
    if (!cell) return std::make_shared<ui::TableViewCell>();
    const Row row = rowAt(ip);
    if (auto title = cell->titleLabel()) title->setText(row.title);
    if (auto text = cell->textView()) {
        text->setText(row.text);
        text->setTextColor(row.normal ? ui::Color::white() : ui::Color::red());
    }
    return cell;
}

void ZYRAircraftBatteryHistoryView::tableViewWillDisplayCell(ui::TableView& tv, ui::TableViewCell& cell,
                                                             const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(tv, cell, ip, ui::Color::black().withAlpha(0.5));
}

double ZYRAircraftBatteryHistoryView::tableViewHeightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // The current row is measured with its fault list even before the state arrives.
    const std::string text = ip.section == 0 ? stringWithBatteryDetailInfo(currentInfo_, connectState_) : rowAt(ip).text;
    const ui::Font font = UIFontZYRUIKit::fontWithCustom(ZYRCustomFontBook, kRowFontSize);
    return font.boundingSize(text, tv.bounds().size, ui::LineBreakMode::WordWrap).height + kRowTextPadding;
}

double ZYRAircraftBatteryHistoryView::tableViewHeightForHeaderInSection(ui::TableView&, int) {
    return ZYRTableView::defaultTableHeaderHeight();
}

double ZYRAircraftBatteryHistoryView::tableViewHeightForFooterInSection(ui::TableView&, int) {
    return ZYRTableView::defaultTableFooterHeight();
}

std::shared_ptr<ui::View> ZYRAircraftBatteryHistoryView::tableViewViewForHeaderInSection(ui::TableView& tv, int section) {
    const double w = tv.bounds().width(), h = ZYRTableView::defaultTableHeaderHeight();
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, w, h));
    header->setBackgroundColor(ui::Color::clear());
    auto label = std::make_shared<ZYRLabel>(ui::Rect(kHistoryHeaderLabelX, 0, w, h));
    label->setTextColor(ui::Color::lightGray());
    label->setNumberOfLines(0);
    label->setFont(ui::Font::systemFont(kHistoryHeaderFontSize));
    label->setText(ui::localizedString(section == 0 ? "ZYRAircraftBatteryView_CurrentInfo"
                                                    : "ZYRAircraftBatteryView_HistoryInfo"));
    header->addSubview(label);
    return header;
}
