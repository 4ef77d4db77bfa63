/*
 * Fills the outlets of a video cell from its model and passes taps on to a weakly held delegate.
 * updateWithModel stores the model and sends its parts through setThumbnail and setUnread, which
 * can also be called alone when a picture arrives later. Outlets are looked up at each use and
 * skipped when absent.
 */
#include "community/academy/ZYRCollegeVideoThumbnailView.h"

#include "fnd/ThreadCheck.h"

void ZYRCollegeVideoThumbnailView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("contentView", contentView_);
    outlets.outlet("thumbnailBG", thumbnailBG_);
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("loadingView", loadingView_);
    outlets.outlet("loadingIndecator", loadingIndecator_);
    outlets.outlet("unreadIcon", unreadIcon_);
}

void ZYRCollegeVideoThumbnailView::viewDidInit() {
    setAutoresizesSubviews(true);
    if (contentView_) contentView_->setFrame(bounds());
    // The view owns the recognizer, so a strong capture of the view would make a cycle.
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { tap(); });
    addGestureRecognizer(tapGesture_);
}

void ZYRCollegeVideoThumbnailView::updateWithModel(ZYRCollegeContentModelPtr model) {
    ZYR_ASSERT_MAIN_THREAD();
    content_ = std::move(model);
    // A null model is stored, but the cell goes on showing the last one.
    if (!content_) return;
    setThumbnail(content_->thumbnailImage());
    if (auto title = titleLabel()) title->setText(content_->localizedDesc());
    setUnread(content_->unread());
}

void ZYRCollegeVideoThumbnailView::setUnread(bool unread) {
    if (auto icon = unreadIcon()) icon->setHidden(!unread);
}

void ZYRCollegeVideoThumbnailView::setThumbnail(ui::ImagePtr image) {
    ZYR_ASSERT_MAIN_THREAD();
    // Read before the move below empties image.
    const bool loaded = image != nullptr;
    if (auto bg = thumbnailBG()) bg->setImage(std::move(image));
    if (auto spinner = loadingIndecator()) {
        if (loaded)
            spinner->stopAnimating();
        else
            spinner->startAnimating();
    }
    if (auto cover = loadingView()) {
        // Held weakly, so the animation block does not keep the cover alive.
        std::weak_ptr<ui::View> weak = cover;
        ui::View::animate(kFadeSeconds, [weak, loaded] {
            if (auto v = weak.lock()) v->setAlpha(loaded ? 0 : 1);
        });
    }
}

void ZYRCollegeVideoThumbnailView::tap() {
    if (auto d = videoDelegate_.lock())
        d->tapOnVideo(std::static_pointer_cast<ZYRCollegeVideoThumbnailView>(self()), content_);
}
