/*
 * Fills a collection cell with a photo or video style view and loads a picture into each of its
 * slots. switchStyleViewWithType comes first, as it creates the view for the content type; the
 * update methods do nothing without it. Both update methods set a slot's model and then hand its
 * image view to one shared loader. That loader shows a loading look and replaces it when the
 * picture arrives or fails.
 */
#include "community/feed/ZYRCreateZYRCollectionViewCell.h"

#include <algorithm>

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "web/ImageLoader.h"

namespace {

// The classes are registered before the load, since the layout creates its views by class. Gives
// null when the layout can't be loaded or its content view is not a StyleView, which callers check
// before adding it.
template <class StyleView>
std::shared_ptr<StyleView> loadStyleView(const std::string& layoutName) {
    ZYRPhotoStyleView::registerClasses();
    auto loaded = ui::LayoutResource::load(layoutName);
    if (!loaded) return nullptr;
    return std::dynamic_pointer_cast<StyleView>(loaded.contentView());
}

net::Request requestFor(const std::string& address) {
    net::Request request;
    request.url = address;
    return request;
}

// The smallest of the three counts, so an index below it is valid in the addresses, the models and
// the slots. With 3 addresses and 2 models it is at most 2; an empty list gives 0 and the loops
// don't run.
std::size_t slotsOf(const std::vector<std::string>& urls, std::size_t models) {
    return std::min({urls.size(), models, static_cast<std::size_t>(kZYRStyleViewSlots)});
}

}  // namespace

// The style type picks the layout and the content type picks the family of views. If the load
// fails the pointer is null and later updates return early. A content type that is neither photo
// nor video changes nothing.
void ZYRCreateZYRCollectionViewCell::switchStyleViewWithType(unsigned styleViewType,
                                                             ZYRCreateZYRContentType contentType) {
    if (contentType == ZYRCreateZYRContentTypePhoto) {
        photoStyleView_ = loadStyleView<ZYRPhotoStyleView>(ZYRPhotoStyleView::layoutName(styleViewType));
        if (photoStyleView_) contentView()->addSubview(photoStyleView_);
    } else if (contentType == ZYRCreateZYRContentTypeVideo) {
        videoStyleView_ = loadStyleView<ZYRVideoStyleView>(ZYRVideoStyleView::layoutName(styleViewType));
        if (videoStyleView_) contentView()->addSubview(videoStyleView_);
    }
}

void ZYRCreateZYRCollectionViewCell::updateImageViewsWithImageUrlArray(const std::vector<std::string>& imageUrls,
                                                                       unsigned /*styleViewType*/,
                                                                       ZYRCreateZYRContentType contentType,
                                                                       const ZYRCreateZYRPhotoGroup& models) {
    // The overload is chosen by the type of the models, so this guards against a photo group
    // passed with another content type.
    if (contentType != ZYRCreateZYRContentTypePhoto || !photoStyleView_) return;
    for (std::size_t i = 0; i < slotsOf(imageUrls, models.size()); ++i) {
        const int slot = static_cast<int>(i);
        // The model is set even where the slot has no image view; only the picture is skipped
        // then.
        photoStyleView_->setPhotoModel(slot, models[i]);
        if (auto imageView = photoStyleView_->photoImageView(slot))
            updateImageViewWithRequest(requestFor(imageUrls[i]), imageView);
    }
}

void ZYRCreateZYRCollectionViewCell::updateImageViewsWithImageUrlArray(const std::vector<std::string>& imageUrls,
                                                                       unsigned /*styleViewType*/,
                                                                       ZYRCreateZYRContentType contentType,
                                                                       const ZYRCreateZYRVideoGroup& models) {
    if (contentType != ZYRCreateZYRContentTypeVideo || !videoStyleView_) return;
    for (std::size_t i = 0; i < slotsOf(imageUrls, models.size()); ++i) {
        const int slot = static_cast<int>(i);
        videoStyleView_->setVideoModel(slot, models[i]);
        // The slot's play mark goes along so that it appears together with its picture.
        if (auto imageView = videoStyleView_->videoImageView(slot))
            updateImageViewWithRequest(requestFor(imageUrls[i]), imageView, videoStyleView_->playButtonImageView(slot));
    }
}

void ZYRCreateZYRCollectionViewCell::updateImageViewWithRequest(const net::Request& request,
                                                                const std::shared_ptr<ui::ImageView>& imageView) {
    // Photos have no play mark; the null makes the shared loader skip those steps.
    updateImageViewWithRequest(request, imageView, nullptr);
}

void ZYRCreateZYRCollectionViewCell::updateImageViewWithRequest(
    const net::Request& request, const std::shared_ptr<ui::ImageView>& imageView,
    const std::shared_ptr<ui::ImageView>& playButtonImageView) {
    if (!imageView) return;
    // Hidden before the request starts, so a slot that showed a video earlier has no mark over the
    // placeholder.
    if (playButtonImageView) playButtonImageView->setHidden(true);
    // Centre mode shows the placeholder at its own size; the picture itself later fills the view.
    imageView->setContentMode(ui::ContentMode::Center);
    imageView->layer()->setBorderColor(kZYRCellLoadingBorderColor);
    imageView->layer()->setBorderWidth(kZYRCellLoadingBorderWidth);
    // The handlers run on the main queue while the view lives; a refilled
    // cell's old views are gone by then and take their requests with them.
    std::weak_ptr<ui::ImageView> weakView = imageView, weakMark = playButtonImageView;
    web::setImage(
        imageView, request, ui::Image::named(kZYRCellPlaceholderImage),
        [weakView, weakMark](const net::Request&, const net::Response&, const ui::ImagePtr& image) {
            auto view = weakView.lock();
            if (!view) return;
            view->layer()->setBorderColor(ui::Color::clear());
            view->layer()->setBorderWidth(0);
            view->setContentMode(ui::ContentMode::ScaleAspectFill);
            view->setImage(image);
            // For a photo the weak reference is empty, lock() gives null and nothing is shown.
            if (auto mark = weakMark.lock()) mark->setHidden(false);
        },
        [weakView](const net::Request&, const net::Response&, const fnd::Error&) {
            // Only the image changes on failure: the centred mode and the loading border stay, and
            // the play mark remains hidden.
            if (auto view = weakView.lock()) view->setImage(ui::Image::named(kZYRCellBreakImage));
        });
}
