#pragma once
// The photo library's asset picker: the library's groups with their names
// and counts, then a group's assets as a grid of square thumbnails, under an
// asset filter. A delegate answers the hooks: which group opens first, which
// assets are enabled and may be selected, what a selection does, and the end
// of picking with the selected assets (the done button or
// finishPickingAssets()). An asset whose file is missing from the library
// folder has no default representation: it is marked "not yet downloaded".
// Its views come from the layout resources "AssetPickerController" and
// "AssetPickerCell". Main thread; thumbnails are made on a queue of its own.

#include <cstddef>
#include <list>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fnd/Error.h"
#include "photos/PhotoLibrary.h"
#include "ui/ViewController.h"

namespace dispatch {
class Queue;
}
namespace ui {
class Button;
class CollectionView;
class Image;
class Label;
class TableView;
class View;
}  // namespace ui

namespace photos {

class AssetPickerController;
class AssetPickerCell;

// The hooks. Every answer but the end of picking has a default.
class AssetPickerControllerDelegate {
public:
    virtual ~AssetPickerControllerDelegate() = default;
    // Picking ended with the selected assets, in the order they were selected.
    virtual void assetPickerControllerDidFinishPickingAssets(AssetPickerController& picker,
                                                             const std::vector<Asset>& assets) = 0;
    // The cancel button; by default the picker is dismissed.
    virtual void assetPickerControllerDidCancel(AssetPickerController& picker);
    // The group opened once the groups are read; none leaves the list shown.
    virtual bool assetPickerControllerIsDefaultAssetsGroup(AssetPickerController&, const Group&) { return false; }
    // A disabled asset is greyed out and takes no selection.
    virtual bool assetPickerControllerShouldEnableAsset(AssetPickerController&, const Asset&) { return true; }
    virtual bool assetPickerControllerShouldSelectAsset(AssetPickerController&, const Asset&) { return true; }
    virtual void assetPickerControllerDidSelectAsset(AssetPickerController&, const Asset&) {}
    virtual void assetPickerControllerDidDeselectAsset(AssetPickerController&, const Asset&) {}
};

class AssetPickerController : public ui::ViewController {
public:
    static constexpr const char* kLayoutName = "AssetPickerController";
    static constexpr const char* kCellReuseIdentifier = "AssetPickerCell";
    // Thumbnails kept in memory; the library keeps every one on disk.
    static constexpr std::size_t kThumbnailCacheSize = 240;

    // The application's library unless one is given.
    explicit AssetPickerController(std::shared_ptr<Library> library = nullptr);
    ~AssetPickerController() override;
    std::string className() const override { return "AssetPickerController"; }

    std::shared_ptr<AssetPickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AssetPickerControllerDelegate> d) { delegate_ = std::move(d); }
    // The assets listed and counted (set before the view loads).
    AssetFilter assetsFilter() const { return assetsFilter_; }
    void setAssetsFilter(AssetFilter filter) { assetsFilter_ = filter; }
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows);
    const std::shared_ptr<Library>& library() const { return library_; }

    // The groups read (their counts under the filter), the open group and
    // its assets (oldest first), the selection in its order.
    const std::vector<Group>& groups() const { return groups_; }
    const std::optional<Group>& openGroup() const { return openGroup_; }
    const std::vector<Asset>& assets() const { return assets_; }
    const std::vector<Asset>& selectedAssets() const { return selected_; }
    // Why the groups could not be read (access denied, no index), if so.
    const std::optional<fnd::Error>& groupsError() const { return groupsError_; }

    // Reads the groups again (answers come on the main queue).
    void reloadGroups();
    // Shows the group's grid; back to the list with showGroups().
    void openGroup(const Group& group);
    void showGroups();
    // Ends picking with the selection, as the done button does.
    void finishPickingAssets();
    // Ends picking with these assets.
    void finishPickingAssets(const std::vector<Asset>& assets);
    // What the cancel button does.
    void cancelAction();
    // Dismisses the picker from whoever presented it.
    void dismissPicker(bool animated = true);

    // Whether the asset's file is on the device (kept per open group).
    bool assetHasDefaultRepresentation(const Asset& asset);
    bool assetIsEnabled(const Asset& asset);
    bool assetIsSelected(const std::string& assetId) const;

    // What a tap on the grid's item does: the hooks decide.
    void tapAsset(std::size_t index);
    // The grid's cell of the asset, while it shows.
    std::shared_ptr<AssetPickerCell> cellForAsset(std::size_t index) const;
    // The thumbnail in memory, or null.
    std::shared_ptr<ui::Image> cachedThumbnail(const std::string& assetId) const;

    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<ui::TableView>& groupTable() const { return groupTable_; }
    const std::shared_ptr<ui::CollectionView>& assetGrid() const { return assetGrid_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

    // "m:ss" of a video's whole seconds (rounded), "h:mm:ss" from an hour on.
    static std::string durationText(double seconds);

private:
    class GroupList;
    class AssetGrid;
    friend class GroupList;
    friend class AssetGrid;

    void groupsRead(std::vector<Group> groups);
    bool selectAsset(std::size_t index);
    void deselectAsset(std::size_t index);
    void configureCell(AssetPickerCell& cell, std::size_t index);
    void requestThumbnail(const Asset& asset);
    void thumbnailArrived(const std::string& assetId, std::shared_ptr<ui::Image> image);
    void showState();

    std::shared_ptr<Library> library_;
    std::weak_ptr<AssetPickerControllerDelegate> delegate_;
    AssetFilter assetsFilter_ = AssetFilter::All;
    bool showsCancelButton_ = false;

    std::vector<Group> groups_;
    std::optional<fnd::Error> groupsError_;
    bool groupsLoaded_ = false;
    bool defaultGroupAsked_ = false;
    std::optional<Group> openGroup_;
    std::vector<Asset> assets_;
    std::vector<Asset> selected_;
    std::unordered_map<std::string, bool> available_;
    std::unordered_map<std::string, bool> enabled_;
    unsigned generation_ = 0;  // a newer read of the groups wins

    // Least recently used last.
    std::list<std::pair<std::string, std::shared_ptr<ui::Image>>> thumbnails_;
    std::unordered_map<std::string, std::list<std::pair<std::string, std::shared_ptr<ui::Image>>>::iterator> thumbnailIndex_;
    std::set<std::string> pendingThumbnails_;
    std::shared_ptr<dispatch::Queue> thumbnailQueue_;

    std::shared_ptr<GroupList> groupList_;
    std::shared_ptr<AssetGrid> grid_;
    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::Label> titleLabel_, messageLabel_;
    std::shared_ptr<ui::Button> backButton_, cancelButton_, doneButton_;
    std::shared_ptr<ui::TableView> groupTable_;
    std::shared_ptr<ui::CollectionView> assetGrid_;
};

}  // namespace photos
