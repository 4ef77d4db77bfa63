/*
 * Fills one grid item from its model, then shows the selection and conversion progress its owner
 * reports. The outlets are weak pointers, so each use locks one first and skips that part when it
 * is gone. The model, the selected state and the progress are set separately: setting the model
 * changes neither of the other two values. A press on the selection button goes the other way, out
 * to the delegate.
 */
#include "album/ZYRAlbumStyleView.h"

#include "fnd/ThreadCheck.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/CircularProgressView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

void ZYRAlbumStyleView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("photoImageView", photoImageView_);
    outlets.outlet("videoTimeLabel", videoTimeLabel_);
    outlets.outlet("videoDurationView", videoDurationView_);
    outlets.outlet("selectContentButton", selectContentButton_);
    outlets.outlet("loadingIndicatorView", loadingIndicatorView_);
    outlets.outlet("processCover", processCover_);
    outlets.action("selectContentButtonAction:", [this](ui::Control&, const ui::Event*) { selectContentButtonAction(); });
}

// Reached from both viewDidInit and awakeFromNib, so it has to bear running twice; the first
// subview is taken as the content only while contentView_ is empty.
void ZYRAlbumStyleView::initContent() {
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    if (!contentView_ && !subviews().empty()) contentView_ = subviews().front();
    if (contentView_) contentView_->setFrame(bounds());
    // Aspect fill lets the picture run over the edges of its view, so it needs the clipping.
    if (auto photo = photoImageView()) {
        photo->setContentMode(ui::ContentMode::ScaleAspectFill);
        photo->setClipsToBounds(true);
    }
    setBackgroundColor(ui::Color::black());
    setClipsToBounds(true);
}

void ZYRAlbumStyleView::setContentModel(ZYRAlbumModelPtr item) {
    ZYR_ASSERT_MAIN_THREAD();
    contentModel_ = std::move(item);
    // Hidden first and shown again only for the two video types, so a photo set after a video does
    // not keep its badge.
    if (auto badge = videoDurationView()) badge->setHidden(true);
    if (auto button = selectContentButton()) button->setImage(nullptr);
    if (!contentModel_) return;
    if (auto photo = photoImageView()) photo->setImage(contentModel_->thumbnailImage());
    const unsigned type = contentModel_->contentTypeEnum();
    if (type == ZYRAlbumContentTypeVideo || type == ZYRAlbumContentTypeVideoPool) {
        if (auto badge = videoDurationView()) badge->setHidden(false);
        if (auto label = videoTimeLabel()) label->setText(contentModel_->videoTimeString());
    }
}

void ZYRAlbumStyleView::setSelectedState(unsigned state) {
    ZYR_ASSERT_MAIN_THREAD();
    selectedState_ = state;
    auto button = selectContentButton();
    if (!button) return;
    if (state == 1) {
        button->setImage(ui::Image::named(kSelectedImageName));
        button->setBackgroundColor(kSelectedColor);
    } else {
        button->setImage(nullptr);
        button->setBackgroundColor(ui::Color::clear());
    }
}

void ZYRAlbumStyleView::setProgress(float p) {
    ZYR_ASSERT_MAIN_THREAD();
    if (p == progress_) return;
    progress_ = p;
    auto cover = processCover();
    // Both ends of the range still show the ring: 0 an empty one, 1 a full one. Hiding the cover
    // keeps the ring for the next conversion.
    if (p < 0 || p > 1) {
        if (cover) cover->setHidden(true);
        return;
    }
    if (!cover) return;
    if (!progressView_) {
        // In a cover of 100 by 100 the centre is 50, 50, so the 40 point ring starts at 30, 30.
        const ui::Point c = cover->bounds().center();
        progressView_ = std::make_shared<ui::CircularProgressView>(
            ui::Rect{c.x - kProgressSide / 2, c.y - kProgressSide / 2, kProgressSide, kProgressSide});
        // With all four margins flexible the ring keeps its size and stays in the middle when the
        // cover is resized.
        progressView_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                           ui::FlexibleBottomMargin);
        progressView_->setTintColor(ui::Color::white());
        progressView_->setTickColor(ui::Color(0, 0, 0, 0.6));
        progressView_->setLineWidth(2);
        cover->addSubview(progressView_);
    }
    progressView_->setProgress(p);
    cover->setHidden(false);
}

void ZYRAlbumStyleView::selectContentButtonAction() {
    if (auto d = delegate_.lock()) d->touchDownOnZYRAlbumStyleView(*this);
}
