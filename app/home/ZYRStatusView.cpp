/*
 * Draws the main status model's list as table rows. The constructors subscribe to the model's
 * change notification, and viewDidInit makes the view the table's data source and delegate. A
 * notification leads to refreshStatus, which reloads the table on the main queue; the table then
 * asks for the row count and the cells. No copy of the list is held here: both callbacks fetch it
 * afresh through homeStatusList.
 */
#include "app/home/ZYRStatusView.h"

#include "app/home/ZYRHomeModel.h"
#include "app/home/ZYRStatusTableViewCell.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "ui/LayoutResource.h"

namespace {
constexpr const char* kStatusCellIdentifier = "Cell";

// The model's list, or none while the flight controller is not connected.
const ZYRMainModelManager::StatusList* homeStatusList() {
    // Asked first, so that drawing the panel cannot be what creates the model.
    if (!fnd::SingletonRegistry::instance().exists<ZYRMainModelManager>()) return nullptr;
    const auto& list = ZYRMainModelManager::sharedInstance()->allStatus();
    // The pointer is borrowed, not a copy; callers use it within one call and do not store it.
    return list ? &*list : nullptr;
}
}  // namespace

ZYRStatusView::ZYRStatusView() { observeModel(); }
ZYRStatusView::ZYRStatusView(const ui::Rect& frame) : ZYRView(frame) { observeModel(); }

void ZYRStatusView::observeModel() {
    // The handler captures this without owning it, so it relies on statusChanged_ ending with the
    // view.
    statusChanged_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRMainStatusChangeNotification, [this](const fnd::Notification&) { refreshStatus(); },
        fnd::Delivery::MainQueue);
}

void ZYRStatusView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("tableView", tableView_);
}

void ZYRStatusView::viewDidInit() {
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
    if (auto table = tableView()) {
        // Data source and delegate are set before the reload, which needs them to supply the rows.
        auto me = std::static_pointer_cast<ZYRStatusView>(self());
        table->setDataSource(me);
        table->setDelegate(me);
        table->reloadData();
    }
}

void ZYRStatusView::refreshStatus() {
    // The queued block holds the view only weakly: if the panel is gone before the block runs, it
    // does nothing.
    auto weak = std::weak_ptr<ui::View>(self());
    dispatch::mainQueue()->async([weak] {
        auto me = std::static_pointer_cast<ZYRStatusView>(weak.lock());
        if (!me) return;
        if (auto table = me->tableView()) table->reloadData();
    });
}

ui::ImagePtr ZYRStatusView::indicatorImageForStatus(unsigned indicatorType) {
    // A type without an image name gives null, which the cell code still passes on, so a reused
    // cell does not keep the former row's mark.
    auto name = ZYRHomeModel::statusIndicatorImageName(indicatorType);
    return name ? ui::Image::named(*name) : nullptr;
}

int ZYRStatusView::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    const auto* list = homeStatusList();
    return list ? static_cast<int>(list->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ZYRStatusView::tableViewCellForRowAtIndexPath(ui::TableView& tv,
                                                                                 const ui::IndexPath& ip) {
    // An empty queue or a cell of another class fails the cast, and a new cell is made below.
    auto cell = std::dynamic_pointer_cast<ZYRStatusTableViewCell>(tv.dequeueReusableCell(kStatusCellIdentifier));
    if (!cell) {
        // The same resource on every screen type; its last top-level object is the cell.
        auto loaded = ui::LayoutResource::load(ZYRStatusTableViewCell::kLayoutName);
        if (!loaded.topLevelObjects.empty())
            cell = std::dynamic_pointer_cast<ZYRStatusTableViewCell>(loaded.topLevelObjects.back());
        if (!cell) {
            fnd::consoleLog("ZYRStatusView: no cell from %@: %@", ZYRStatusTableViewCell::kLayoutName,
                            loaded.error ? loaded.error->message : "not a ZYRStatusTableViewCell");
            // The table still gets a cell when the layout fails; its outlets are empty, so the
            // null checks below skip them.
            cell = std::make_shared<ZYRStatusTableViewCell>();
        }
        cell->setReuseIdentifier(kStatusCellIdentifier);
    }
    cell->setBackgroundColor(ui::Color::clear());
    const auto* list = homeStatusList();
    // The list is fetched again since the row count was given, so the row is checked against its
    // present size. The negative test must precede the cast, which would turn -1 into a huge
    // index. With three entries, rows 0 to 2 pass.
    if (!list || ip.row < 0 || static_cast<std::size_t>(ip.row) >= list->size() || !(*list)[ip.row]) return cell;
    const ZYRStatus& status = *(*list)[ip.row];
    if (auto type = cell->typeImageView()) type->setImage(ui::Image::named(ZYRHomeModel::kStatusTypeImage));
    if (auto name = cell->nameLabel()) {
        name->setTextColor(ui::Color::white());
        name->setText(ZYRHomeModel::statusRowName(status.type));
    }
    if (auto indicator = cell->indicatorImageView()) indicator->setImage(indicatorImageForStatus(status.indicatorType));
    return cell;
}

void ZYRStatusView::tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Rows have no action of their own, so the selection is simply taken back.
    tv.deselectRowAtIndexPath(ip, true);
}
