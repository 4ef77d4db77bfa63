/*
 * Fills a table with one row per text and opens an alert when a row with the upgrade text is
 * tapped. The table is set up once, from awakeFromNib or, if the outlet was not ready then, from
 * the first update that finds it. An update replaces the whole list and reloads, so the row count
 * and the cells come from the same vector. The same text test decides a row's selection style and
 * whether its tap does anything.
 */
#include "aircraft/checklist/ZYRSelfTestView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCheckListSelfTestCell.h"
#include "fnd/ThreadCheck.h"
#include "ui/AlertView.h"
#include "ui/Image.h"
#include "ui/Strings.h"

namespace {
constexpr double kHeaderHeight = 12;
constexpr ui::Color kRowBackground{0, 0, 0, 0.5};
}  // namespace

void ZYRSelfTestView::registerOutlets(ui::OutletRegistry& r) { r.outlet("tableView", tableView_); }

void ZYRSelfTestView::awakeFromNib() {
    if (setUp_) return;
    setUpTable();
}

void ZYRSelfTestView::setUpTable() {
    auto table = tableView();
    // Until the outlet is bound and a shared pointer owns the view, this returns with setUp_ still
    // false, so a later call can try again.
    auto me = std::dynamic_pointer_cast<ZYRSelfTestView>(weak_from_this().lock());
    if (!table || !me) return;
    setUp_ = true;
    setBackgroundColor(ui::Color::clear());
    table->setBackgroundColor(ui::Color::clear());
    ZYRTableKit::registerZYRCellIdentifier(*table, kZYRCheckListSelfTestCell);
    // A footer of one point: no separators below the last row.
    table->setTableFooterView(std::make_shared<ui::View>(ui::Rect(0, 0, table->frame().width(), 1)));
    table->setDataSource(me);
    table->setDelegate(me);
    table->reloadData();
}

void ZYRSelfTestView::updateViewWithDatas(std::vector<std::string> datas) {
    ZYR_ASSERT_MAIN_THREAD();
    // Stored before setUpTable, whose own reload then already reads the new texts.
    mDataSource_ = std::move(datas);
    if (!setUp_) setUpTable();
    if (auto table = tableView()) table->reloadData();
}

bool ZYRSelfTestView::isUpgradeText(const std::string& text) {
    const std::string upgrade = ui::localizedString("check_module_need_upgrade");
    // An empty search string is found at position 0 of every text, so without the first test an
    // empty localized string would make every row an upgrade row.
    return !upgrade.empty() && text.find(upgrade) != std::string::npos;
}

int ZYRSelfTestView::tableViewNumberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(mDataSource_.size()); }

std::shared_ptr<ui::TableViewCell> ZYRSelfTestView::tableViewCellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ZYRCheckListSelfTestCell>(tv.dequeueReusableCell(kZYRCheckListSelfTestCell));
    if (!cell) cell = std::make_shared<ZYRCheckListSelfTestCell>();
    cell->setBackgroundColor(ui::Color::clear());
    if (ip.row < 0 || ip.row >= static_cast<int>(mDataSource_.size())) return cell;
    const std::string& text = mDataSource_[static_cast<std::size_t>(ip.row)];
    if (auto label = cell->checkLabel()) label->setText(text);
    if (auto icon = cell->iconImageView()) icon->setImage(ui::Image::named("check_list_error.png"));
    // Set for both cases, as is the line below, because a reused cell still carries the look of
    // its former row.
    cell->setSelectionStyle(isUpgradeText(text) ? ui::TableViewCellSelectionStyle::Default
                                                : ui::TableViewCellSelectionStyle::None);
    // The last row hides its line: with three rows, row 2 gives 2 + 1 == 3.
    if (auto line = cell->seperatorLine()) line->setHidden(ip.row + 1 == static_cast<int>(mDataSource_.size()));
    return cell;
}

double ZYRSelfTestView::tableViewHeightForHeaderInSection(ui::TableView&, int) { return kHeaderHeight; }

double ZYRSelfTestView::tableViewHeightForFooterInSection(ui::TableView&, int) { return 0; }

void ZYRSelfTestView::tableViewWillDisplayCell(ui::TableView& tv, ui::TableViewCell& cell, const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(tv, cell, ip, kRowBackground);
}

void ZYRSelfTestView::tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Comes before the checks so that a row without an alert does not stay highlighted either.
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || ip.row >= static_cast<int>(mDataSource_.size())) return;
    if (!isUpgradeText(mDataSource_[static_cast<std::size_t>(ip.row)])) return;
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("firmware_upgrade_alert_title"),
                                                 ui::localizedString("firmware_upgrade_alert_no_lock"),
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, ui::localizedString("ok"));
    alert->show();
}
