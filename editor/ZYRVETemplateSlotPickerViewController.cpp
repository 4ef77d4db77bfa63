/*
 * Turns the general asset picker into a chooser of one video for one template slot by acting as
 * its own delegate. The hooks pick the opening album, disable videos too short for the slot and
 * refuse assets without a local representation. Selecting an asset finishes picking at once, and
 * the finish hook wraps it in a clip and passes it with the slot to slotDelegate. The hooks work
 * only once becomeOwnDelegate has run.
 */
#include "editor/ZYRVETemplateSlotPickerViewController.h"

#include <utility>

#include "av/Asset.h"
#include "editor/ZYRVEAssetPicking.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"

namespace {

// What a URL asset made from the library URL says of its length; 0 when the
// movie cannot be read.
double urlAssetDuration(photos::Library& library, const std::string& url) {
    // Two lookups can fail, the library's and the opening of the file, and both give 0, so a
    // caller cannot tell them from a movie of no length.
    const auto found = library.assetForURL(url);
    if (!found) return 0;
    const auto asset = av::Asset::open(found->path);
    return asset ? asset->duration().seconds() : 0;
}

}  // namespace

ZYRVETemplateSlotPickerViewController::ZYRVETemplateSlotPickerViewController(
    std::shared_ptr<ZYRVETemplateSlotObject> slot, std::shared_ptr<photos::Library> library)
    : AssetPickerController(std::move(library)), slot_(std::move(slot)) {
    setAssetsFilter(photos::AssetFilter::Videos);
    setShowsCancelButton(true);
}

std::shared_ptr<ZYRVETemplateSlotPickerViewController> ZYRVETemplateSlotPickerViewController::initWithTargetSlot(
    std::shared_ptr<ZYRVETemplateSlotObject> slot, std::shared_ptr<photos::Library> library) {
    // The picker becomes its own delegate only after make_shared returns, because self() has no
    // owning shared pointer to give while the constructor runs.
    auto picker = std::make_shared<ZYRVETemplateSlotPickerViewController>(std::move(slot), std::move(library));
    picker->becomeOwnDelegate();
    return picker;
}

void ZYRVETemplateSlotPickerViewController::becomeOwnDelegate() {
    setDelegate(std::static_pointer_cast<ZYRVETemplateSlotPickerViewController>(self()));
}

// Repeats the step from initWithTargetSlot so that a picker built straight through the public
// constructor also answers its own hooks.
void ZYRVETemplateSlotPickerViewController::viewDidLoad() {
    // Before the groups are read: the first group is asked of the hooks.
    becomeOwnDelegate();
    AssetPickerController::viewDidLoad();
}

double ZYRVETemplateSlotPickerViewController::requiredDuration() const {
    return slot_ && slot_->templateSegment() ? slot_->templateSegment()->duration() : 0;
}

bool ZYRVETemplateSlotPickerViewController::assetPickerControllerIsDefaultAssetsGroup(photos::AssetPickerController&,
                                                                                     const photos::Group& group) {
    // An exact match on the album's name, so a different case or spelling does not count as the
    // default.
    return group.name == kDefaultGroupName;
}

bool ZYRVETemplateSlotPickerViewController::assetPickerControllerShouldEnableAsset(photos::AssetPickerController&,
                                                                                   const photos::Asset& asset) {
    // The length rule concerns videos only. Other types pass here, and the constructor's filter is
    // what restricts the picker to videos.
    if (asset.type != photos::AssetType::Video) return true;
    return ZYRVEVideoLastsAtLeast(asset.duration, requiredDuration());
}

bool ZYRVETemplateSlotPickerViewController::assetPickerControllerShouldSelectAsset(photos::AssetPickerController&,
                                                                                   const photos::Asset& asset) {
    // Checked at selection, so the alert appears in answer to the user's tap and not while the
    // list is being drawn.
    if (!library()->defaultRepresentation(asset)) {
        ZYRVEShowAssetNotDownloadedAlert();
        return false;
    }
    return selectedAssets().size() <= 1;
}

void ZYRVETemplateSlotPickerViewController::assetPickerControllerDidSelectAsset(photos::AssetPickerController&,
                                                                                const photos::Asset& asset) {
    // Passes just this asset instead of selectedAssets(), so the result has one entry whatever
    // else is selected.
    finishPickingAssets({asset});
}

void ZYRVETemplateSlotPickerViewController::assetPickerControllerDidFinishPickingAssets(
    photos::AssetPickerController&, const std::vector<photos::Asset>& assets) {
    auto d = slotDelegate();
    // An empty result or a delegate that does not answer ends the pick without a clip being built.
    if (!d || !d->respondsToDidPickClip() || assets.empty()) return;
    d->didPickClip(clipForAsset(assets.front()), slot_);
}

std::shared_ptr<ZYRVEClipModel> ZYRVETemplateSlotPickerViewController::clipForAsset(const photos::Asset& asset) const {
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setClipStartTime(0);
    // The clip is cut to the slot while the source keeps the movie's full length: a 3 s slot over
    // a 10 s video gives a clip from 0 to 3 and a source duration of 10.
    clip->setClipEndTime(requiredDuration());
    auto source = std::make_shared<ZYRVEModel>();
    source->setUrl(asset.url);
    // Read from the movie file, not taken from asset.duration, which the enabling check uses. It
    // is 0 if the file cannot be opened, and the clip is still returned.
    source->setDuration(urlAssetDuration(*library(), asset.url));
    source->setType(ZYRVEResourceTypeVideo);
    source->setLocationType(ZYRVELocationTypeLocal);
    clip->setSourceObject(source);
    return clip;
}
