/*
 * One zoomable page: a scroll view holding a picture view, a loading indicator and, once a video
 * has been shown, a play button. setImage lays the picture out at its full size and zooms out
 * until it fits, keeping the computed scales in members that setIsVideo applies again when the
 * kind of item changes. Zoom events come back through ZoomDelegate to centerContent, which keeps
 * the picture in the middle. A tap on the play button goes out through the weakly held action
 * delegate.
 */
#include "album/ZYRAlbumScrollPhotoView.h"

#include <algorithm>

#include "album/ZYRAlbumPreviewModel.h"
#include "fnd/ThreadCheck.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/ImageView.h"

// The page is its own zoom delegate; the scroll view holds delegates weakly,
// so a member object forwards (it goes with the page).
class ZYRAlbumScrollPhotoView::ZoomDelegate : public ui::ScrollViewDelegate {
public:
    // The raw pointer avoids an ownership cycle, as the page owns this object; nothing else should
    // keep it beyond the page's life.
    explicit ZoomDelegate(ZYRAlbumScrollPhotoView* page) : page_(page) {}
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override { return page_->imageView_; }
    void scrollViewDidZoom(ui::ScrollView&) override { page_->centerContent(); }

private:
    ZYRAlbumScrollPhotoView* page_;
};

ZYRAlbumScrollPhotoView::ZYRAlbumScrollPhotoView(const ui::Rect& frame) : ui::ScrollView(frame) {
    zoomDelegate_ = std::make_shared<ZoomDelegate>(this);
    delegate_ = zoomDelegate_;
    imageView_ = std::make_shared<ui::ImageView>(bounds());
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(imageView_);
    loadingIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    loadingIndicator_->setHidden(true);
    loadingIndicator_->setCenter({bounds().size.width / 2, bounds().size.height / 2});
    // Added after the picture view so that it is drawn on top of it.
    addSubview(loadingIndicator_);
    setBounces(false);
    setBouncesZoom(true);
    setBackgroundColor(ui::Color::black());
}

ZYRAlbumScrollPhotoView::~ZYRAlbumScrollPhotoView() {
    if (loadingProcess_) loadingProcess_->cancel();
}

// Moves only the indicator and the play button. The zoom range is worked out in setImage from the
// bounds at that moment, so give the page its size before its picture.
void ZYRAlbumScrollPhotoView::setFrame(const ui::Rect& frame) {
    ui::ScrollView::setFrame(frame);
    const ui::Point middle{frame.size.width / 2, frame.size.height / 2};
    loadingIndicator_->setCenter(middle);
    if (videoButton_) videoButton_->setCenter(middle);
}

void ZYRAlbumScrollPhotoView::resetZoom() {
    // Back to scale 1 before the picture view takes a new frame.
    setMinimumZoomScale(1);
    setMaximumZoomScale(1);
    setZoomScale(1);
    imageView_->setTransform(ui::AffineTransform::identity());
}

// Main thread only. Null empties the page for reuse and also ends its video and loading states. A
// 4000 x 3000 picture on a 1000 x 500 page gets a 4000 x 3000 frame and zoom 1/6, so it shows
// about 667 x 500.
void ZYRAlbumScrollPhotoView::setImage(ui::ImagePtr image) {
    ZYR_ASSERT_MAIN_THREAD();
    image_ = image;
    resetZoom();
    const ui::Size pageSize = bounds().size;
    if (!image) {
        imageView_->setImage(nullptr);
        imageView_->setFrame({{0, 0}, pageSize});
        // Reset before setIsVideo below, which copies these scales to the scroll view; otherwise
        // the previous picture's range would come back.
        imageMinZoomScale_ = imageMaxZoomScale_ = 1;
        setContentSize(pageSize);
        setIsVideo(false);
        setLoading(false);
        return;
    }
    imageView_->setImage(image);
    const ui::Size is = image->size();
    auto range = ZYRAlbumPreview::zoomRangeFor(is.width, is.height, pageSize.width, pageSize.height);
    if (!range) return;
    imageView_->setFrame({{0, 0}, is});
    setContentSize(is);
    imageMaxZoomScale_ = range->maximum;
    imageMinZoomScale_ = range->minimum;
    // The scroll view keeps a zoom between the minimum and the larger of the
    // two, so a picture smaller than the page stays fitted.
    setMaximumZoomScale(range->scrollMaximum(isVideo_));
    setMinimumZoomScale(imageMinZoomScale_);
    setZoomScale(imageMinZoomScale_);
    // Called directly, so the centring does not depend on the zoom change being reported to the
    // delegate.
    centerContent();
}

// The margin is half the spare room and never negative. Content 600 wide on a page 1000 wide gets
// margin 200 and centre 500; content 1500 wide gets margin 0 and centre 750, so its left edge
// stays at 0 and can be scrolled to.
void ZYRAlbumScrollPhotoView::centerContent() {
    const ui::Size b = bounds().size;
    const ui::Size c = contentSize();
    imageView_->setCenter({std::max(0.0, (b.width - c.width) / 2) + c.width / 2,
                           std::max(0.0, (b.height - c.height) / 2) + c.height / 2});
}

void ZYRAlbumScrollPhotoView::setLoading(bool loading) {
    // Repeated calls stop here, which keeps starts and stops of the animation paired.
    if (loading == loading_) return;
    loading_ = loading;
    loadingIndicator_->setHidden(!loading);
    if (loading)
        loadingIndicator_->startAnimating();
    else
        loadingIndicator_->stopAnimating();
    // Blocks touches on the whole page, the play button included, until loading ends.
    setUserInteractionEnabled(!loading);
}

void ZYRAlbumScrollPhotoView::setIsVideo(bool isVideo) {
    if (isVideo == isVideo_) return;
    isVideo_ = isVideo;
    // The button is made for the first video and then kept; later changes only hide or show it.
    if (isVideo && !videoButton_) {
        videoButton_ = std::make_shared<ui::Button>(
            ui::Rect{{0, 0}, {kVideoButtonSize, kVideoButtonSize}}, ui::ButtonType::System);
        videoButton_->setBackgroundColor(ui::Color::clear());
        videoButton_->setTintColor(ui::Color::white());
        videoButton_->setCenter({frame().size.width / 2, frame().size.height / 2});
        videoButton_->setImage(ui::Image::named(kVideoButtonImage));
        videoButton_->setAccessibilityIdentifier("previewPlayVideo");
        videoButton_->addTarget(this, "videoPlayButton", [this](ui::Control&, const ui::Event*) { videoPlayButton(); },
                                ui::ControlEventTouchUpInside);
        addSubview(videoButton_);
    }
    if (videoButton_) videoButton_->setHidden(!isVideo);
    // Equal limits lock a video at its fitted size. The scales are those of the last setImage, and
    // setImage reads isVideo_ itself, so the two calls may come in either order.
    setMaximumZoomScale(isVideo ? imageMinZoomScale_ : imageMaxZoomScale_);
    setMinimumZoomScale(imageMinZoomScale_);
    // A change of kind also drops the user's zoom and returns to the fitted size.
    setZoomScale(imageMinZoomScale_);
}

void ZYRAlbumScrollPhotoView::videoPlayButton() {
    // The lock keeps the delegate alive during the call; if it is already gone, the tap does
    // nothing.
    if (auto d = actionDelegate_.lock()) d->videoPlayButtonAction(*this);
}
