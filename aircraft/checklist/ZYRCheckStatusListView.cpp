/*
 * Fills the module-check table straight from the shared ZYRStatusModelManager, so the page keeps
 * no rows of its own. awakeFromNib makes the view the table's data source and delegate; from then
 * on the table pulls the row count and the cells, and each cell looks up its device and that
 * device's status at that moment. A status that changes later shows only when the table asks for
 * the cell again.
 */
#include "aircraft/checklist/ZYRCheckStatusListView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCheckListSimpleCell.h"
#include "aircraft/checklist/ZYRStatusModelManager.h"
#include "protocol/product/ZYRDevice.h"
#include "ui/Strings.h"

void ZYRCheckStatusListView::registerOutlets(ui::OutletRegistry& r) { r.outlet("listView", listView_); }

// Also reached through viewDidInit. setUp_ is set only once the table is connected and the view is
// held by a shared_ptr, so a call that comes too early does nothing and a later one can still do
// the work.
void ZYRCheckStatusListView::awakeFromNib() {
    auto table = listView();
    auto me = std::dynamic_pointer_cast<ZYRCheckStatusListView>(weak_from_this().lock());
    if (setUp_ || !table || !me) return;
    setUp_ = true;
    ZYRTableKit::registerZYRCellClasses(*table, {kZYRCheckListSimpleCell});
    table->setDataSource(me);
    table->setDelegate(me);
}

ui::ImagePtr ZYRCheckStatusListView::imageForDevice(const ZYRDevice& device) {
    return imageFileName("checkList_status_icon_" + device.name());
}

int ZYRCheckStatusListView::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(ZYRStatusModelManager::shareInstance()->deviceItems().size());
}

std::shared_ptr<ui::TableViewCell> ZYRCheckStatusListView::tableViewCellForRowAtIndexPath(ui::TableView& tv,
                                                                                        const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ZYRCheckListSimpleCell>(tv.dequeueReusableCell(kZYRCheckListSimpleCell));
    if (!cell) cell = std::make_shared<ZYRCheckListSimpleCell>();
    auto manager = ZYRStatusModelManager::shareInstance();
    const auto& devices = manager->deviceItems();
    // A row outside the current list gets the cell as it is, which keeps the index below within
    // bounds.
    if (ip.row < 0 || ip.row >= static_cast<int>(devices.size())) return cell;
    const auto& device = devices[static_cast<std::size_t>(ip.row)];
    // Senders are looked up by one byte, so only the low byte of the type counts: 0x0103 would ask
    // for 0x03.
    const ZYRCheckStatusModel model = manager->statusOfSender(static_cast<std::uint8_t>(device->deviceType() & 0xFF));
    // The names in "deviceItems.plist" are keys of the string table.
    if (auto title = cell->titleLabel()) {
        title->setText(ui::localizedString(device->name()));
        title->setHidden(false);
    }
    if (auto data = cell->dataLabel()) {
        data->setText(model.statusString());
        data->setTextColor(ui::Color::black());
    }
    if (auto icon = cell->iconImageView()) icon->setImage(imageForDevice(*device));
    if (auto button = cell->buttonLabel()) button->setHidden(true);
    if (auto indicator = cell->indicatorImageView()) indicator->setHidden(true);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

void ZYRCheckStatusListView::tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
}
