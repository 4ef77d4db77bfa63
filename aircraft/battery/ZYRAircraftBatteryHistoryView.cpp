/*
 * Fills the battery history table from two sources: the current state and the stored history
 * record. The update methods keep the data, mark it as arrived and reload; the table then asks the
 * row closures, which read the fields again through rowAt. The sections are therefore built once,
 * in initView, and never carry data themselves. Section 0 has the single current row, section 1
 * the history rows.
 */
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
    // Only the arrival marks are cleared; the stored states keep their values and count as absent
    // until the next update.
    isInitCurrentInfo_ = false;
    isInitHistoryInfo_ = false;
    auto table = tableView();
    // Without the table outlet nothing is attached, and later updates only store their data.
    if (!table) return;
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    ZYRSettingsTableStyle style;
    style.rowColor = ui::Color::black().withAlpha(0.5);
    style.headerHeight = ZYRTableView::defaultTableHeaderHeight();
    style.footerHeight = ZYRTableView::defaultTableFooterHeight();
    style.deselectsEveryRow = false;
    style.extraCells = {kZYRAircraftBatteryDetailCell};
    style.fallbackCell = kZYRAircraftBatteryDetailCell;
    // The style has to be complete before this call, and the reload comes after it, when the table
    // has its sections to ask.
    attachSettingsTable(table, std::dynamic_pointer_cast<ZYRAircraftBatteryHistoryView>(self()), sections(), style);
    reload();
}

void ZYRAircraftBatteryHistoryView::reload() {
    // Counted even when there is no table to reload.
    ++reloadCount_;
    if (auto table = tableView()) table->reloadData();
}

void ZYRAircraftBatteryHistoryView::updateBatteryCurrentInfo(std::uint32_t state, std::uint8_t connectState) {
    ZYR_ASSERT_MAIN_THREAD();
    // Compared before the fields are overwritten. The first call counts as a change even if it
    // brings state 0 and connection 0, the values the fields start with.
    const bool changed = !isInitCurrentInfo_ || state != currentInfo_ || connectState != connectState_;
    currentInfo_ = state;
    connectState_ = connectState;
    isInitCurrentInfo_ = true;
    if (changed) reload();
}

// Reloads on each call without comparing, unlike the current state, which can be pushed again and
// again with the same content.
void ZYRAircraftBatteryHistoryView::updateBatteryHistoryInfo(const BatteryHistoryInfo& history) {
    ZYR_ASSERT_MAIN_THREAD();
    isInitHistoryInfo_ = true;
    historyInfo_ = history;
    reload();
}

// Turns an index path into what the row shows, from the fields as they are now. Before the current
// state arrives, section 0 has a title, an empty text and the default normal colour.
ZYRAircraftBatteryHistoryView::Row ZYRAircraftBatteryHistoryView::rowAt(const ui::IndexPath& ip) const {
    Row row;
    if (ip.section == 0) {
        row.title = ui::localizedString("ZYRAircraftBatteryView_CurrentRecord");
        if (isInitCurrentInfo_) {
            row.text = stringWithBatteryDetailInfo(currentInfo_, connectState_);
            // A connection state other than 0 turns the row red even when the state word itself is
            // normal.
            row.normal = batteryStateIsNormal(currentInfo_) && connectState_ == 0;
        }
        return row;
    }
    // Twelve characters hold any 32-bit int with its sign and terminator. Row 0 gives "01" and row
    // 30 gives "31".
    char number[12];
    std::snprintf(number, sizeof number, "%02d", ip.row + 1);
    row.title = ui::localizedString("ZYRAircraftBatteryView_Record") + " " + number;
    // The range check also protects the array access below, so a row outside the record reads as
    // N/A.
    if (!isInitHistoryInfo_ || ip.row < 0 || ip.row >= kHistoryRows) {
        row.text = ui::localizedString("ZYRAircraftBatteryView_Info") + ": N/A";
        return row;
    }
    const std::uint32_t state = historyInfo_.states[ip.row].word;
    row.text = stringWithBatteryDetailInfo(state);
    row.normal = batteryStateIsNormal(state);
    return row;
}

// ---- Rows

ZYRSettingsRow ZYRAircraftBatteryHistoryView::recordRow(const ui::IndexPath& ip) {
    // The closure keeps the view's address and the index path, not the text, so each display shows
    // the latest data. It must not run after the view is gone.
    auto show = [this, ip](ui::TableViewCell& c) {
        auto* cell = dynamic_cast<ZYRAircraftBatteryDetailCell*>(&c);
        if (!cell) return;
        const Row row = rowAt(ip);
        if (auto title = cell->titleLabel()) title->setText(row.title);
        if (auto text = cell->textView()) {
            text->setText(row.text);
            text->setTextColor(row.normal ? ui::Color::white() : ui::Color::red());
        }
    };
    auto height = [this, ip] {
        // The current row is measured with its fault list even before the state arrives.
        const std::string text = ip.section == 0 ? stringWithBatteryDetailInfo(currentInfo_, connectState_) : rowAt(ip).text;
        const ui::Font font = UIFontZYRUIKit::fontWithCustom(ZYRCustomFontBook, kRowFontSize);
        auto table = tableView();
        // Without a table the text is measured in an empty room; the padding is added in either
        // case.
        const ui::Size room = table ? table->bounds().size : ui::Size(0, 0);
        return font.boundingSize(text, room, ui::LineBreakMode::WordWrap).height + kRowTextPadding;
    };
    return ZYRSettingsRow::custom(kZYRAircraftBatteryDetailCell, show).tall(height);
}

std::vector<ZYRSettingsSection> ZYRAircraftBatteryHistoryView::sections() {
    // Makes a section header from a localisation key. The key is kept as a bare pointer, so it
    // must be a string literal, and the text is looked up each time the header is built.
    auto header = [](const char* key) {
        ZYRSettingsSectionEdge edge;
        edge.view = [key](ui::TableView& tv) {
            const double w = tv.bounds().width(), h = ZYRTableView::defaultTableHeaderHeight();
            auto view = std::make_shared<ui::View>(ui::Rect(0, 0, w, h));
            view->setBackgroundColor(ui::Color::clear());
            auto label = std::make_shared<ZYRLabel>(ui::Rect(kHistoryHeaderLabelX, 0, w, h));
            label->setTextColor(ui::Color::lightGray());
            label->setNumberOfLines(0);
            label->setFont(ui::Font::systemFont(kHistoryHeaderFontSize));
            label->setText(ui::localizedString(key));
            view->addSubview(label);
            return view;
        };
        return edge;
    };
    std::vector<ZYRSettingsRow> records;
    // The row number is also the index into the history's states, so the order here is the order
    // of the record.
    for (int r = 0; r < kHistoryRows; ++r) records.push_back(recordRow(ui::IndexPath(1, r)));
    return {ZYRSettingsSection::of({recordRow(ui::IndexPath(0, 0))}).withHeader(header("ZYRAircraftBatteryView_CurrentInfo")),
            ZYRSettingsSection::of(std::move(records)).withHeader(header("ZYRAircraftBatteryView_HistoryInfo"))};
}
