/*
 * Paints one asset into a grid cell through outlet views that the cell holds only weakly. setAsset
 * fills in the state, setThumbnail brings the picture, possibly later, and prepareForReuse drops
 * the id and the picture. A missing outlet is skipped, so a cell without its layout simply shows
 * less.
 */
#include "photos/picker/AssetPickerCell.h"

#include "photos/PhotoLibrary.h"
#include "photos/picker/AssetPickerController.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"

namespace photos {

AssetPickerCell::AssetPickerCell() { setClipsToBounds(true); }

void AssetPickerCell::registerOutlets(ui::OutletRegistry& outlets) {
    ui::CollectionViewCell::registerOutlets(outlets);
    outlets.outlet("thumbnailView", thumbnailView_);
    outlets.outlet("durationBar", durationBar_);
    outlets.outlet("durationLabel", durationLabel_);
    outlets.outlet("notDownloadedLabel", notDownloadedLabel_);
    outlets.outlet("disabledView", disabledView_);
    outlets.outlet("selectionView", selectionView_);
}

void AssetPickerCell::awakeFromLayout() {
    ui::CollectionViewCell::awakeFromLayout();
    moveSubviewsIntoContentView();
}

void AssetPickerCell::prepareForReuse() {
    ui::CollectionViewCell::prepareForReuse();
    // With the id empty, a thumbnail that arrives late for the former asset finds no match here,
    // since the controller picks cells by assetId().
    assetId_.clear();
    setThumbnail(nullptr);
}

void AssetPickerCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    if (auto v = selectionView()) v->setHidden(!selected);
}

void AssetPickerCell::setAsset(const Asset& asset, bool enabled, bool downloaded) {
    assetId_ = asset.id;
    enabled_ = enabled;
    downloaded_ = downloaded;
    const bool video = asset.type == AssetType::Video;
    if (auto bar = durationBar_.lock()) bar->setHidden(!video);
    // A photo gets an empty text, so a recycled cell does not keep the length of the video it
    // showed before.
    if (auto label = durationLabel()) label->setText(video ? AssetPickerController::durationText(asset.duration) : "");
    if (auto label = notDownloadedLabel()) label->setHidden(downloaded);
    if (auto v = disabledView()) v->setHidden(enabled);
    setAccessibilityIdentifier("asset-" + asset.id);
}

void AssetPickerCell::setThumbnail(std::shared_ptr<ui::Image> image) {
    if (auto v = thumbnailView()) v->setImage(std::move(image));
}

}  // namespace photos
