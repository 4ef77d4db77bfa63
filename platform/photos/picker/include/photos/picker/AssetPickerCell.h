#pragma once
// One asset of the picker's grid: its square thumbnail, a video's length,
// the greyed-out look of a disabled asset, the mark of an asset that is not
// yet downloaded to the device and the selection frame. Laid out by
// "AssetPickerCell".

#include <memory>
#include <string>

#include "ui/CollectionViewCell.h"

namespace ui {
class Image;
class ImageView;
class Label;
class View;
}  // namespace ui

namespace photos {

struct Asset;

class AssetPickerCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kLayoutName = "AssetPickerCell";

    AssetPickerCell();
    std::string className() const override { return kLayoutName; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // The layout's views move into the content view, which would otherwise lie over them.
    void awakeFromLayout() override;
    void prepareForReuse() override;
    void setSelected(bool selected) override;

    // Shows the asset; its thumbnail follows with setThumbnail.
    void setAsset(const Asset& asset, bool enabled, bool downloaded);
    void setThumbnail(std::shared_ptr<ui::Image> image);

    const std::string& assetId() const { return assetId_; }
    bool isAssetEnabled() const { return enabled_; }
    bool isDownloaded() const { return downloaded_; }
    std::shared_ptr<ui::ImageView> thumbnailView() const { return thumbnailView_.lock(); }
    std::shared_ptr<ui::Label> durationLabel() const { return durationLabel_.lock(); }
    std::shared_ptr<ui::Label> notDownloadedLabel() const { return notDownloadedLabel_.lock(); }
    std::shared_ptr<ui::View> disabledView() const { return disabledView_.lock(); }
    std::shared_ptr<ui::View> selectionView() const { return selectionView_.lock(); }

private:
    std::weak_ptr<ui::ImageView> thumbnailView_;
    std::weak_ptr<ui::Label> durationLabel_, notDownloadedLabel_;
    std::weak_ptr<ui::View> durationBar_, disabledView_, selectionView_;
    std::string assetId_;
    bool enabled_ = true, downloaded_ = true;
};

}  // namespace photos
