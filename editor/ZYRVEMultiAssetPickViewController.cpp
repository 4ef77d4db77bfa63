/*
 * Acts as its own picker delegate, so the base picker's questions about groups, enabling and
 * selecting come back to this object. Enabling looks at the listed duration, selecting at whether
 * the library yields a representation. The finished list is forwarded to a separate, weakly held
 * pick delegate.
 */
#include "editor/ZYRVEMultiAssetPickViewController.h"

#include <utility>

#include "editor/ZYRVEAssetPicking.h"

ZYRVEMultiAssetPickViewController::ZYRVEMultiAssetPickViewController(std::shared_ptr<photos::Library> library)
    : AssetPickerController(std::move(library)) {
    setAssetsFilter(photos::AssetFilter::Videos);
    setShowsCancelButton(true);
}

std::shared_ptr<ZYRVEMultiAssetPickViewController> ZYRVEMultiAssetPickViewController::create(
    std::shared_ptr<photos::Library> library) {
    auto picker = std::make_shared<ZYRVEMultiAssetPickViewController>(std::move(library));
    // The constructor cannot do this: no shared pointer owns the object until make_shared returns.
    picker->becomeOwnDelegate();
    return picker;
}

void ZYRVEMultiAssetPickViewController::becomeOwnDelegate() {
    setDelegate(std::static_pointer_cast<ZYRVEMultiAssetPickViewController>(self()));
}

void ZYRVEMultiAssetPickViewController::viewDidLoad() {
    // Before the groups are read: the first group is asked of the hooks.
    becomeOwnDelegate();
    AssetPickerController::viewDidLoad();
}

bool ZYRVEMultiAssetPickViewController::assetPickerControllerIsDefaultAssetsGroup(photos::AssetPickerController&,
                                                                                 const photos::Group& group) {
    return group.name == kDefaultGroupName;
}

bool ZYRVEMultiAssetPickViewController::assetPickerControllerShouldEnableAsset(photos::AssetPickerController&,
                                                                               const photos::Asset& asset) {
    // The length limit is for videos; an asset of another type stays enabled.
    if (asset.type != photos::AssetType::Video) return true;
    return ZYRVEVideoLastsAtLeast(asset.duration, kShortestDuration);
}

bool ZYRVEMultiAssetPickViewController::assetPickerControllerShouldSelectAsset(photos::AssetPickerController&,
                                                                               const photos::Asset& asset) {
    // A missing representation is taken as not downloaded: the alert is shown and the selection
    // refused.
    if (library()->defaultRepresentation(asset)) return true;
    ZYRVEShowAssetNotDownloadedAlert();
    return false;
}

void ZYRVEMultiAssetPickViewController::assetPickerControllerDidFinishPickingAssets(
    photos::AssetPickerController&, const std::vector<photos::Asset>& assets) {
    // The lock gives null once the delegate is gone; the picked list is then dropped silently.
    auto d = pickDelegate();
    if (d && d->respondsToDidPickAssets()) d->didPickAssets(assets);
}
