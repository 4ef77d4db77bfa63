/*
 * Lets the photo page react after its image view's image changes.
 */
#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"

void ZYRCreateZYRScrollPhotoImageView::setImage(ui::ImagePtr image) {
    ui::ImageView::setImage(std::move(image));
    if (observer_) observer_();
}
