/*
 * Keeps one image view stretched over the cover, so moving or resizing the cover moves and scales
 * the snapshot with it.
 */
#include "album/ZYRPlaybackHandleImageView.h"

ZYRPlaybackHandleImageView::ZYRPlaybackHandleImageView(const ui::Rect& frame) : ZYRView(frame) {
    setBackgroundColor(ui::Color::clear());
    setUserInteractionEnabled(false);
    setAlpha(0);
    // The origin is 0, 0 because a child's frame is measured in its parent's coordinates, not the
    // screen's.
    imageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView_->setBackgroundColor(ui::Color::clear());
    addSubview(imageView_);
}

void ZYRPlaybackHandleImageView::setImage(ui::ImagePtr image) { imageView_->setImage(std::move(image)); }

ui::ImagePtr ZYRPlaybackHandleImageView::getImage() const { return imageView_->image(); }

void ZYRPlaybackHandleImageView::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    // Without this step the cover would change size while the picture inside kept its old one.
    if (imageView_) imageView_->setFrame(bounds());
}
