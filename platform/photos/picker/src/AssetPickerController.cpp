/*
 * Runs the picker as two screens in one view, the list of groups and the grid of one group's
 * assets; whether openGroup_ is set decides which one shows. Two adapters feed the table and the
 * grid straight from groups_ and assets_, so a change to either vector must be followed by a
 * reload of its view. Group reads answer on the main queue under a generation number, while
 * thumbnails are made on a serial queue and handed back. The selection is kept apart from the open
 * group and survives moving between groups. showState brings the controls in line with these
 * fields.
 */
#include "photos/picker/AssetPickerController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "dispatch/Dispatch.h"
#include "fnd/ThreadCheck.h"
#include "photos/picker/AssetPickerCell.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/CollectionView.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"

namespace photos {

namespace {

constexpr const char* kGroupCellIdentifier = "AssetPickerGroupCell";
// The kGroupLibrary bit is left out, so the list asks for the saved photos and the albums.
constexpr unsigned kListedGroups = kGroupSavedPhotos | kGroupAlbum;
// The grid: items near this side, never fewer than four a row.
constexpr double kTargetItemSide = 78;
// Serves both as the gap between items and as the inset at the edges; viewDidLayoutSubviews counts
// on the two being equal.
constexpr double kItemSpacing = 2;
constexpr int kFewestColumns = 4;

}  // namespace

void AssetPickerControllerDelegate::assetPickerControllerDidCancel(AssetPickerController& picker) {
    picker.dismissPicker(true);
}

// ---- The list of groups

class AssetPickerController::GroupList : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Only the reference is stored here, because the controller is still being constructed when it
    // makes its adapters.
    explicit GroupList(AssetPickerController& owner) : owner_(owner) {}

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return int(owner_.groups_.size()); }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                       const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCell(kGroupCellIdentifier, ip);
        // A row outside groups_ gets the dequeued cell as it is, because the table still needs a
        // cell to show.
        if (ip.row < 0 || std::size_t(ip.row) >= owner_.groups_.size()) return cell;
        const Group& group = owner_.groups_[std::size_t(ip.row)];
        cell->textLabel()->setText(group.name);
        if (auto detail = cell->detailTextLabel()) detail->setText(std::to_string(group.count));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setAccessibilityIdentifier("group-" + group.persistentId);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override {
        // Without this the row would still be marked when the user comes back from the grid.
        table.deselectRowAtIndexPath(ip, false);
        if (ip.row < 0 || std::size_t(ip.row) >= owner_.groups_.size()) return;
        const Group group = owner_.groups_[std::size_t(ip.row)];
        owner_.openGroup(group);
    }

private:
    AssetPickerController& owner_;
};

// ---- The grid of a group's assets

class AssetPickerController::AssetGrid : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    explicit AssetGrid(AssetPickerController& owner) : owner_(owner) {}

    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int) override { return int(owner_.assets_.size()); }
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView& grid,
                                                                                 const ui::IndexPath& ip) override {
        auto cell = grid.dequeueReusableCell(kCellReuseIdentifier, ip);
        // configureCell indexes assets_ without a check of its own and relies on valid() having
        // passed.
        if (auto asset = std::dynamic_pointer_cast<AssetPickerCell>(cell); asset && valid(ip))
            owner_.configureCell(*asset, std::size_t(ip.item()));
        return cell;
    }
    // Asks the same cached answer as selectAsset, so a disabled asset does not light up under a
    // finger and then refuse the selection.
    bool collectionViewShouldHighlightItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override {
        return valid(ip) && owner_.assetIsEnabled(owner_.assets_[std::size_t(ip.item())]);
    }
    // More than a question: when the answer is true, selectAsset has already added the asset to
    // selected_. The grid's later "did select" call only refreshes the controls and tells the
    // delegate.
    bool collectionViewShouldSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override {
        return valid(ip) && owner_.selectAsset(std::size_t(ip.item()));
    }
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override {
        if (!valid(ip)) return;
        // Copied because the delegate may open another group from its hook, which replaces
        // assets_.
        const Asset asset = owner_.assets_[std::size_t(ip.item())];
        owner_.showState();
        if (auto d = owner_.delegate()) d->assetPickerControllerDidSelectAsset(owner_, asset);
    }
    void collectionViewDidDeselectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override {
        if (valid(ip)) owner_.deselectAsset(std::size_t(ip.item()));
    }

private:
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    bool valid(const ui::IndexPath& ip) const {
        return ip.section == 0 && ip.item() >= 0 && std::size_t(ip.item()) < owner_.assets_.size();
    }
    AssetPickerController& owner_;
};

// ---- The controller

AssetPickerController::AssetPickerController(std::shared_ptr<Library> library)
    : library_(library ? std::move(library) : Library::shared()),
      thumbnailQueue_(dispatch::createSerialQueue("photos.picker.thumbnails")),
      groupList_(std::make_shared<GroupList>(*this)),
      grid_(std::make_shared<AssetGrid>(*this)) {
    // Done before the view loads, so the cell class is known by its name when the layouts are
    // read.
    ui::ClassRegistry::shared().registerClass<AssetPickerCell>(AssetPickerCell::kLayoutName);
    setNibName(kLayoutName);
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
}

AssetPickerController::~AssetPickerController() {
    // The views outlive the adapters they point to only if someone holds them.
    if (groupTable_) {
        // The adapters refer back to this controller by plain reference, so a table or grid kept
        // by someone else must stop asking them once it is gone.
        groupTable_->setDataSource({});
        groupTable_->setDelegate({});
    }
    if (assetGrid_) {
        assetGrid_->setDataSource({});
        assetGrid_->setDelegate({});
    }
}

void AssetPickerController::setShowsCancelButton(bool shows) {
    showsCancelButton_ = shows;
    if (isViewLoaded()) showState();
}

// The strings are the names that the layout resource uses, so a rename has to be made in both
// places.
void AssetPickerController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("topBar", topBar_);
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("messageLabel", messageLabel_);
    outlets.outlet("backButton", backButton_);
    outlets.outlet("cancelButton", cancelButton_);
    outlets.outlet("doneButton", doneButton_);
    outlets.outlet("groupTable", groupTable_);
    outlets.outlet("assetGrid", assetGrid_);
    outlets.action("backAction", [this](ui::Control&, const ui::Event*) { showGroups(); });
    outlets.action("cancelAction", [this](ui::Control&, const ui::Event*) { cancelAction(); });
    outlets.action("doneAction", [this](ui::Control&, const ui::Event*) { finishPickingAssets(); });
}

void AssetPickerController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (groupTable_) {
        groupTable_->registerClass(kGroupCellIdentifier, [](const std::string& id) {
            return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, id);
        });
        groupTable_->setDataSource(groupList_);
        groupTable_->setDelegate(groupList_);
    }
    if (assetGrid_) {
        // If the cell's layout cannot be registered, plain cells of the same class take its place;
        // their setters skip outlets that are not there.
        if (!assetGrid_->registerLayout(AssetPickerCell::kLayoutName, kCellReuseIdentifier))
            assetGrid_->registerClass<AssetPickerCell>(kCellReuseIdentifier);
        // The grid has to hold several selected items at once to mirror selected_.
        assetGrid_->setAllowsMultipleSelection(true);
        if (auto flow = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(assetGrid_->collectionViewLayout())) {
            flow->setMinimumInteritemSpacing(kItemSpacing);
            flow->setMinimumLineSpacing(kItemSpacing);
            flow->setSectionInset({kItemSpacing, kItemSpacing, kItemSpacing, kItemSpacing});
        }
        assetGrid_->setDataSource(grid_);
        assetGrid_->setDelegate(grid_);
    }
    // Puts the controls in their first state while the read is still under way; groupsLoaded_ is
    // false then, so the "no groups" message stays away.
    showState();
    reloadGroups();
}

void AssetPickerController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!assetGrid_) return;
    auto flow = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(assetGrid_->collectionViewLayout());
    if (!flow) return;
    // What is left between the left and right insets.
    const double width = assetGrid_->bounds().width() - 2 * kItemSpacing;
    if (width <= 0) return;
    // n columns need n * 78 + (n - 1) * 2 points, which gives n = (width + 2) / 80. A grid 320
    // wide leaves 316, and 318 / 80 is 3, raised to 4; one 768 wide leaves 764, and 766 / 80 gives
    // 9.
    const int columns = std::max(kFewestColumns, int((width + kItemSpacing) / (kTargetItemSide + kItemSpacing)));
    // Rounded down so that a row never exceeds the width and wraps early: for 316 and 4 columns,
    // 310 / 4 = 77.5 becomes 77, and the row takes 4 * 77 + 6 = 314.
    const double side = std::floor((width - (columns - 1) * kItemSpacing) / columns);
    // Set only on a real change, since a new item size may call for another layout pass, which
    // would lead back here.
    if (side > 0 && flow->itemSize() != ui::Size{side, side}) flow->setItemSize({side, side});
}

// ---- Groups

void AssetPickerController::reloadGroups() {
    ZYR_ASSERT_MAIN_THREAD();
    // Each read takes the next number, and both callbacks drop their answer when generation_ has
    // moved on. If read 2 starts before read 1 has answered, the groups of read 1 are ignored.
    const unsigned generation = ++generation_;
    // Shared because the block runs once per group after this method may have returned; the
    // closing call with null hands the collected list to groupsRead.
    auto found = std::make_shared<std::vector<Group>>();
    // Weak, so a pending read does not keep a closed picker alive.
    std::weak_ptr<ui::ViewController> weak = self();
    library_->enumerateGroups(
        kListedGroups,
        [weak, generation, found](const Group* group, bool*) {
            auto strong = std::static_pointer_cast<AssetPickerController>(weak.lock());
            if (!strong || strong->generation_ != generation) return;
            if (group) found->push_back(*group);
            else strong->groupsRead(std::move(*found));
        },
        [weak, generation](const fnd::Error& error) {
            auto strong = std::static_pointer_cast<AssetPickerController>(weak.lock());
            if (!strong || strong->generation_ != generation) return;
            // A failure empties the list but leaves openGroup_ and assets_ alone: an open grid
            // stays, with the error message showing.
            strong->groups_.clear();
            strong->groupsError_ = error;
            strong->groupsLoaded_ = true;
            if (strong->groupTable_) strong->groupTable_->reloadData();
            strong->showState();
        });
}

// Takes a complete read: recounts each group under the picker's filter, reloads the table,
// refreshes the open group and, after the first successful read, asks the delegate for the group
// to open.
void AssetPickerController::groupsRead(std::vector<Group> groups) {
    for (auto& group : groups) {
        group.filter = assetsFilter_;
        int count = 0;
        // The enumeration ends with a call that carries no asset, hence the test before counting.
        library_->enumerateAssets(group, 0, [&count](const Asset* asset, std::size_t, bool*) {
            if (asset) ++count;
        });
        group.count = count;
    }
    groups_ = std::move(groups);
    groupsError_.reset();
    groupsLoaded_ = true;
    if (groupTable_) groupTable_->reloadData();
    if (openGroup_) {
        // The open group keeps showing, read again.
        const auto same = std::find_if(groups_.begin(), groups_.end(),
                                       [this](const Group& g) { return g.persistentId == openGroup_->persistentId; });
        // Groups are matched by persistentId, as their order and counts may differ after a new
        // read. A group that is no longer listed sends the user back to the list.
        if (same != groups_.end()) openGroup(*same);
        else showGroups();
    }
    if (!defaultGroupAsked_) {
        // Asked once, so a later reload does not pull the user out of the list and into the
        // default group. The flag is set even without a delegate, so one that is set after the
        // first successful read is not asked.
        defaultGroupAsked_ = true;
        if (auto d = delegate()) {
            for (const auto& group : groups_) {
                if (d->assetPickerControllerIsDefaultAssetsGroup(*this, group)) {
                    const Group chosen = group;
                    openGroup(chosen);
                    break;
                }
            }
        }
    }
    showState();
}

// Also serves to refresh the group already open. The selection itself is left alone; only its
// marks in the grid are rebuilt.
void AssetPickerController::openGroup(const Group& group) {
    ZYR_ASSERT_MAIN_THREAD();
    // Copied first, since the argument may be an element of groups_ or openGroup_ itself, which is
    // replaced below.
    Group opened = group;
    opened.filter = assetsFilter_;
    std::vector<Asset> assets;
    library_->enumerateAssets(opened, 0, [&assets](const Asset* asset, std::size_t, bool*) {
        if (asset) assets.push_back(*asset);
    });
    openGroup_ = std::move(opened);
    assets_ = std::move(assets);
    // The cached answers last for one opening, so opening the group again looks at the files and
    // asks the delegate anew.
    available_.clear();
    enabled_.clear();
    if (assetGrid_) {
        // The grid selects by position. Without this, item 3 of the former group would leave its
        // mark on item 3 of the new one.
        for (const auto& ip : assetGrid_->indexPathsForSelectedItems()) assetGrid_->deselectItemAtIndexPath(ip, false);
        assetGrid_->reloadData();
        // Marks again what was picked earlier, matched by id: with B selected and a group of A, B,
        // C, item 1 gets selected. This comes after the reload so that the positions refer to the
        // new assets.
        for (std::size_t i = 0; i < assets_.size(); ++i)
            if (assetIsSelected(assets_[i].id))
                assetGrid_->selectItemAtIndexPath(ui::IndexPath::forItem(int(i), 0), false,
                                                  ui::CollectionViewScrollPositionNone);
        // A reload of the groups comes through here too, so it also returns an open grid to its
        // top.
        assetGrid_->setContentOffset({0, 0});
    }
    showState();
}

// Leaves selected_ as it is, so the done button stays usable from the list and picks from several
// albums add up.
void AssetPickerController::showGroups() {
    openGroup_.reset();
    assets_.clear();
    available_.clear();
    enabled_.clear();
    if (assetGrid_) assetGrid_->reloadData();
    showState();
}

// ---- Selection and the end of picking

bool AssetPickerController::assetHasDefaultRepresentation(const Asset& asset) {
    // Cells are configured again and again while scrolling; the cache spares a library lookup each
    // time. A file that turns up later is noticed when the group is opened again.
    auto it = available_.find(asset.id);
    if (it != available_.end()) return it->second;
    const bool available = library_->defaultRepresentation(asset).has_value();
    available_.emplace(asset.id, available);
    return available;
}

bool AssetPickerController::assetIsEnabled(const Asset& asset) {
    auto it = enabled_.find(asset.id);
    if (it != enabled_.end()) return it->second;
    auto d = delegate();
    // Without a delegate an asset counts as enabled. The answer is kept, so a delegate whose rule
    // changes is heard again only after the group is reopened.
    const bool enabled = !d || d->assetPickerControllerShouldEnableAsset(*this, asset);
    enabled_.emplace(asset.id, enabled);
    return enabled;
}

bool AssetPickerController::assetIsSelected(const std::string& assetId) const {
    return std::any_of(selected_.begin(), selected_.end(), [&](const Asset& a) { return a.id == assetId; });
}

// Returns whether the asset was added. Refuses one that is disabled, already selected or rejected
// by the delegate, in that order, so the delegate is not asked about the first two.
bool AssetPickerController::selectAsset(std::size_t index) {
    if (index >= assets_.size()) return false;
    // A copy, because the hooks called below may change assets_.
    const Asset asset = assets_[index];
    if (!assetIsEnabled(asset) || assetIsSelected(asset.id)) return false;
    if (auto d = delegate(); d && !d->assetPickerControllerShouldSelectAsset(*this, asset)) return false;
    selected_.push_back(asset);
    return true;
}

void AssetPickerController::deselectAsset(std::size_t index) {
    if (index >= assets_.size()) return;
    const Asset asset = assets_[index];
    // Looked up by id, since positions in selected_ follow the order of picking, not that of the
    // grid. Taking B out of C, B, A leaves C, A.
    const auto at = std::find_if(selected_.begin(), selected_.end(), [&](const Asset& a) { return a.id == asset.id; });
    // An asset that was not selected causes no change and no call to the delegate.
    if (at == selected_.end()) return;
    selected_.erase(at);
    showState();
    if (auto d = delegate()) d->assetPickerControllerDidDeselectAsset(*this, asset);
}

void AssetPickerController::tapAsset(std::size_t index) {
    // Goes through the grid's own tap handling, so highlighting, the hooks and the grid's
    // selection take part as they do for a finger.
    if (assetGrid_ && index < assets_.size()) assetGrid_->tapItem(ui::IndexPath::forItem(int(index), 0));
}

void AssetPickerController::finishPickingAssets() {
    // A copy: the delegate may change the selection while it reads the list.
    const std::vector<Asset> picked = selected_;
    finishPickingAssets(picked);
}

void AssetPickerController::finishPickingAssets(const std::vector<Asset>& assets) {
    ZYR_ASSERT_MAIN_THREAD();
    // The picker neither closes itself nor clears the selection here; dismissing is up to the
    // delegate, and without one nothing happens.
    if (auto d = delegate()) d->assetPickerControllerDidFinishPickingAssets(*this, assets);
}

void AssetPickerController::cancelAction() {
    // With a delegate the decision is its own; its default implementation dismisses as well.
    if (auto d = delegate()) d->assetPickerControllerDidCancel(*this);
    else dismissPicker(true);
}

void AssetPickerController::dismissPicker(bool animated) {
    // A picker that nobody presented, such as one embedded in another view, stays where it is.
    if (auto* presenter = presentingViewController()) presenter->dismiss(animated);
}

// ---- Cells and thumbnails

std::shared_ptr<AssetPickerCell> AssetPickerController::cellForAsset(std::size_t index) const {
    if (!assetGrid_ || index >= assets_.size()) return nullptr;
    return std::dynamic_pointer_cast<AssetPickerCell>(assetGrid_->cellForItemAtIndexPath(ui::IndexPath::forItem(int(index), 0)));
}

void AssetPickerController::configureCell(AssetPickerCell& cell, std::size_t index) {
    const Asset& asset = assets_[index];
    // Sets the cell's id before any thumbnail is requested, because an arriving picture finds its
    // cell by that id.
    cell.setAsset(asset, assetIsEnabled(asset), assetHasDefaultRepresentation(asset));
    cell.setSelected(assetIsSelected(asset.id));
    auto image = cachedThumbnail(asset.id);
    // Set even when null, which removes a picture left from another asset until the right one
    // arrives.
    cell.setThumbnail(image);
    if (!image) requestThumbnail(asset);
}

std::shared_ptr<ui::Image> AssetPickerController::cachedThumbnail(const std::string& assetId) const {
    auto it = thumbnailIndex_.find(assetId);
    // A lookup does not move the entry, so pictures leave the cache in the order they arrived, not
    // by last use.
    return it == thumbnailIndex_.end() ? nullptr : it->second->second;
}

void AssetPickerController::requestThumbnail(const Asset& asset) {
    // One request per asset at a time: insert reports false while an earlier one is under way, and
    // thumbnailArrived removes the id again.
    if (!pendingThumbnails_.insert(asset.id).second) return;
    std::weak_ptr<ui::ViewController> weak = self();
    // The library is held strongly so that the work can finish after the picker has closed. The
    // controller is locked only back on the main queue, so this work cannot be what destroys it on
    // the thumbnail queue.
    thumbnailQueue_->async([weak, library = library_, asset] {
        auto image = library->thumbnail(asset);
        dispatch::asyncMain([weak, id = asset.id, image = std::move(image)]() mutable {
            if (auto strong = std::static_pointer_cast<AssetPickerController>(weak.lock()))
                strong->thumbnailArrived(id, std::move(image));
        });
    });
}

void AssetPickerController::thumbnailArrived(const std::string& assetId, std::shared_ptr<ui::Image> image) {
    // Removed before the null test, so a failed thumbnail can be requested again the next time its
    // cell is configured.
    pendingThumbnails_.erase(assetId);
    // None made (a movie that does not decode): the cell keeps its plain fill.
    if (!image) return;
    // An older picture of the same asset leaves the list first; otherwise its node would stay
    // behind without an index entry and later evict the new one's.
    if (auto it = thumbnailIndex_.find(assetId); it != thumbnailIndex_.end()) thumbnails_.erase(it->second);
    thumbnails_.emplace_back(assetId, image);
    // The index can store list iterators because they stay valid while other nodes come and go.
    thumbnailIndex_[assetId] = std::prev(thumbnails_.end());
    // The front is the oldest arrival: with 240 pictures kept, the 241st pushes out the first.
    while (thumbnails_.size() > kThumbnailCacheSize) {
        thumbnailIndex_.erase(thumbnails_.front().first);
        thumbnails_.pop_front();
    }
    if (!assetGrid_) return;
    // The cell that asked may show another asset by now, so the visible cells are searched by id.
    for (const auto& visible : assetGrid_->visibleCells())
        if (auto cell = std::dynamic_pointer_cast<AssetPickerCell>(visible); cell && cell->assetId() == assetId)
            cell->setThumbnail(image);
}

// ---- What shows

void AssetPickerController::showState() {
    if (!isViewLoaded()) return;
    const bool inGroup = openGroup_.has_value();
    if (groupTable_) groupTable_->setHidden(inGroup);
    if (assetGrid_) assetGrid_->setHidden(!inGroup);
    if (backButton_) backButton_->setHidden(!inGroup);
    if (cancelButton_) cancelButton_->setHidden(!showsCancelButton_);
    // Looks at the whole selection, not just the open group's part of it.
    if (doneButton_) doneButton_->setEnabled(!selected_.empty());
    if (titleLabel_) titleLabel_->setText(inGroup ? openGroup_->name : ui::localizedString("photos_picker_albums"));
    if (messageLabel_) {
        std::string message;
        // An error goes before the messages about emptiness, since an empty list after a failed
        // read does not mean an empty library.
        if (groupsError_) {
            message = ui::localizedString(groupsError_->code == kErrorAccessUserDenied ? "photos_picker_no_access"
                                                                                         : "photos_picker_unavailable");
        } else if (inGroup && assets_.empty()) {
            message = ui::localizedString("photos_picker_empty");
        } else if (!inGroup && groupsLoaded_ && groups_.empty()) {
            message = ui::localizedString("photos_picker_no_groups");
        }
        messageLabel_->setText(message);
        messageLabel_->setHidden(message.empty());
    }
}

std::string AssetPickerController::durationText(double seconds) {
    // NaN, infinite, zero and negative lengths count as 0 and give "0:00". Rounding comes before
    // the split into units, so 59.6 gives "1:00" rather than "0:60".
    const long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
    char text[32];
    // Chosen on the rounded total: 3599.5 becomes 3600 and reads "1:00:00", while 3725 reads
    // "1:02:05".
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace photos
