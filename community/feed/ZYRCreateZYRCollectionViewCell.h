#pragma once
// One cell of the community grid (499 × 329): a group of up to three works of
// one kind in one style view, loaded afresh from its arrangement's layout at
// every fill. Thumbnails come through the image-view loader: centred over a
// 0.5-point grey frame with the placeholder while loading, filling the slot
// without frame once loaded, the break picture (frame kept) on failure; a
// video slot shows its play mark only once its picture has loaded. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "community/feed/ZYRCreateZYRModel.h"
#include "community/feed/ZYRCreateZYRStyleViews.h"
#include "net/Http.h"
#include "ui/CollectionViewCell.h"
#include "ui/Color.h"

namespace ui {
class ImageView;
}

inline constexpr const char* kZYRCreateZYRCellIdentifier = "zyrCreateZYRCollectionViewCell";
inline constexpr const char* kZYRCellPlaceholderImage = "createZYR_image_placeHolderIcon.png";
inline constexpr const char* kZYRCellBreakImage = "createZYR_image_placeHolderIcon_break.png";
// The frame of a slot while it loads.
inline constexpr ui::Color kZYRCellLoadingBorderColor = ui::Color::rgb(41, 41, 41);
inline constexpr double kZYRCellLoadingBorderWidth = 0.5;

using ZYRCreateZYRPhotoGroup = std::vector<std::shared_ptr<ZYRCreateZYRPhotoModel>>;
using ZYRCreateZYRVideoGroup = std::vector<std::shared_ptr<ZYRCreateZYRVideoModel>>;

class ZYRCreateZYRCollectionViewCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;
    std::string className() const override { return "ZYRCreateZYRCollectionViewCell"; }

    unsigned styleViewType() const { return styleViewType_; }
    void setStyleViewType(unsigned type) { styleViewType_ = type; }
    const std::shared_ptr<ZYRPhotoStyleView>& photoStyleView() const { return photoStyleView_; }
    const std::shared_ptr<ZYRVideoStyleView>& videoStyleView() const { return videoStyleView_; }

    // Loads the arrangement's layout of that kind and adds its view to the
    // cell's content view (the caller removes the previous one); another kind
    // does nothing.
    void switchStyleViewWithType(unsigned styleViewType, ZYRCreateZYRContentType contentType);
    // Slots 0..2 get records and requests (a fourth address and later are
    // ignored; the records' list is as long as the addresses'); slots past
    // the group keep what the layout shows. Each overload acts only for its kind.
    void updateImageViewsWithImageUrlArray(const std::vector<std::string>& imageUrls, unsigned styleViewType,
                                           ZYRCreateZYRContentType contentType, const ZYRCreateZYRPhotoGroup& models);
    void updateImageViewsWithImageUrlArray(const std::vector<std::string>& imageUrls, unsigned styleViewType,
                                           ZYRCreateZYRContentType contentType, const ZYRCreateZYRVideoGroup& models);

    static void updateImageViewWithRequest(const net::Request& request, const std::shared_ptr<ui::ImageView>& imageView);
    static void updateImageViewWithRequest(const net::Request& request, const std::shared_ptr<ui::ImageView>& imageView,
                                           const std::shared_ptr<ui::ImageView>& playButtonImageView);

private:
    unsigned styleViewType_ = 0;
    std::shared_ptr<ZYRPhotoStyleView> photoStyleView_;
    std::shared_ptr<ZYRVideoStyleView> videoStyleView_;
};
