#include "aircraft/checklist/ZYRCheckListView.h"

#include <cstdio>

#include "ZYRWidget/ZYRUIKitText.h"
#include "fnd/ThreadCheck.h"
#include "ui/Color.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"

namespace {
constexpr const char* kCheckItemBatteryTemperature = "aircraft_battery_temperature";
constexpr const char* kCheckListCellId = "ZYRCheckListSimpleCell";
constexpr ui::Color kCheckListDimming{0, 0, 0, 0.1};
}  // namespace

void ZYRCheckListView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("checkListTableView", checkListTableView_);
}

void ZYRCheckListView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementCheckList);
    createCheckItems();
    if (auto table = checkListTableView()) {
        table->setBackgroundColor(ui::Color::clear());
        table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(weak_from_this().lock()));
        setRootView(table);
        table->reloadData();
    }
    if (auto title = topBarTitle()) title->setText(ui::localizedString("check_list_top_title"));
}

void ZYRCheckListView::createCheckItems() {
    checkItems_ = {{kCheckItemBatteryTemperature, ui::localizedString("check_list_battery_temperature_title"), "", false}};
}

const ZYRCheckItem* ZYRCheckListView::itemNamed(const std::string& name) const {
    for (const auto& item : checkItems_)
        if (item.name == name) return &item;
    return nullptr;
}

void ZYRCheckListView::setIsShow(bool show, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    auto parent = superview();
    if (show) {
        if (parent) {
            auto dim = std::make_shared<ui::View>(parent->bounds());
            dim->setTag(kZYRCheckListDimmingViewTag);
            dim->setBackgroundColor(kCheckListDimming);
            parent->insertSubviewBelow(dim, this);
        }
        return;
    }
    if (parent)
        if (auto dim = parent->viewWithTag(kZYRCheckListDimmingViewTag)) dim->removeFromSuperview();
    // The delegate may release the panel: nothing after this call.
    if (auto d = delegate()) d->checkListViewHide(*this);
}

bool ZYRCheckListView::pointInside(ui::Point p, const ui::Event*) const {
    const ui::Rect b = bounds();
    return p.x >= b.origin.x && p.y >= b.origin.y && p.x < b.origin.x + b.size.width && p.y < b.origin.y + b.size.height;
}

void ZYRCheckListView::updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(
    ZYRCenterPushBatteryCommonInfoStruct info) {
    ZYR_ASSERT_MAIN_THREAD();
    for (auto& item : checkItems_) {
        if (item.name != kCheckItemBatteryTemperature) continue;
        item.isWarn = info.state.firstLevelOverheating();
        char text[32];
        std::snprintf(text, sizeof text, "%.1f˚C", info.temperatureCelsius());
        item.dataContent = text;
    }
    if (auto table = checkListTableView()) table->reloadData();
}

int ZYRCheckListView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? static_cast<int>(checkItems_.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ZYRCheckListView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCell(kCheckListCellId);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kCheckListCellId);
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (ip.row < 0 || ip.row >= static_cast<int>(checkItems_.size())) return cell;
    const ZYRCheckItem& item = checkItems_[static_cast<std::size_t>(ip.row)];
    cell->textLabel()->setText(item.title);
    cell->textLabel()->setTextColor(ui::Color::white());
    setFontByCustom(*cell->textLabel(), ZYRCustomFontBook, 14);
    if (auto detail = cell->detailTextLabel()) {
        detail->setText(item.dataContent);
        setFontByCustom(*detail, ZYRCustomFontDemi, 14);
        detail->setTextColor(item.isWarn ? ui::Color(1, 0, 0) : ui::Color::white());
    }
    return cell;
}
