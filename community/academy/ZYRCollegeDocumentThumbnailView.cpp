/*
 * Draws one manual as a tappable cover with title, download badge and progress ring. The outlets
 * are bound first, then viewDidInit styles them and installs the tap, and updateWithModel fills
 * them from a manual. Progress and cover arrive separately through setDownloadProgress and
 * setThumbnail, and both of these also switch the download icon. A tap goes to the delegate
 * together with the manual last set.
 */
#include "community/academy/ZYRCollegeDocumentThumbnailView.h"

#include "ZYRWidget/ZYRUIKitText.h"
#include "fnd/ThreadCheck.h"
#include "ui/Strings.h"

void ZYRCollegeDocumentThumbnailView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("contentView", contentView_);
    outlets.outlet("bgImageView", bgImageView_);
    outlets.outlet("coverGroup", coverGroup_);
    outlets.outlet("unreadIcon", unreadIcon_);
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("downloadProgressView", downloadProgressView_);
    outlets.outlet("needDownLoadGroup", needDownLoadGroup_);
    outlets.outlet("onBookTitleLabel", onBookTitleLabel_);
    outlets.outlet("needDownLoadLabel", needDownLoadLabel_);
    outlets.outlet("downloadIcon", downloadIcon_);
}

void ZYRCollegeDocumentThumbnailView::viewDidInit() {
    if (contentView_) contentView_->setFrame(bounds());
    // Set directly, not through the setter, so a new view starts without a ring and no fade-out
    // runs.
    downloadProgress_ = kNoProgress;
    if (auto group = coverGroup()) {
        group->layer()->setBorderWidth(1);
        group->layer()->setBorderColor(ui::Color(210 / 255.0, 210 / 255.0, 210 / 255.0, 1));
    }
    if (auto badge = needDownLoadLabel()) {
        badge->setText(ui::localizedString("college_need_download"));
        badge->setBackgroundColor(ui::Color::clear());
        badge->layer()->setBorderWidth(1);
        badge->layer()->setBorderColor(badge->textColor());
        badge->layer()->setCornerRadius(5);
    }
    // The view keeps the recognizer, so the handler captures a plain this; a shared pointer to the
    // view would form a cycle.
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { tap(); });
    addGestureRecognizer(tapGesture_);
}

void ZYRCollegeDocumentThumbnailView::updateWithModel(ZYRCollegeDocumentModelPtr model) {
    ZYR_ASSERT_MAIN_THREAD();
    doc_ = std::move(model);
    // With a null model the previous texts and picture stay on screen, but doc_ is already null
    // and a tap passes that on.
    if (!doc_) return;
    setUnread(doc_->unread());
    auto title = titleLabel();
    auto onBook = onBookTitleLabel();
    auto badge = needDownLoadLabel();
    auto group = needDownLoadGroup();
    if (title) title->setText(doc_->localizedDesc());
    if (onBook) onBook->setText(doc_->localizedDesc());
    const bool downloaded = doc_->status() == kZYRCollegeDocDownloaded;
    if (title) title->setHidden(!downloaded);
    if (badge) badge->setHidden(downloaded);
    if (group) group->setHidden(downloaded);
    // The cover has the last word on the group, overriding the status above: with a cover it is
    // hidden even at status 0, without one it is shown even at status 2.
    if (const auto& cover = doc_->thumbnailImage()) {
        if (group) group->setHidden(true);
        if (auto icon = downloadIcon()) icon->setHidden(true);
        if (auto bg = bgImageView()) bg->setImage(cover);
    } else if (group) {
        group->setHidden(false);
    }
    if (title) alignTop(*title);
    if (onBook) alignTop(*onBook);
}

void ZYRCollegeDocumentThumbnailView::setUnread(bool unread) {
    if (auto icon = unreadIcon()) icon->setHidden(!unread);
}

void ZYRCollegeDocumentThumbnailView::setThumbnail(ui::ImagePtr image) {
    ZYR_ASSERT_MAIN_THREAD();
    const bool has = image != nullptr;
    if (auto icon = downloadIcon()) icon->setHidden(has);
    // A null image brings the icon back but leaves the picture already shown in place.
    if (has)
        if (auto bg = bgImageView()) bg->setImage(std::move(image));
}

void ZYRCollegeDocumentThumbnailView::setDownloadProgress(float progress) {
    ZYR_ASSERT_MAIN_THREAD();
    // Repeated values stop here, so a second kNoProgress does not start another fade-out.
    if (progress == downloadProgress_) return;
    downloadProgress_ = progress;
    auto area = downloadProgressView();
    if (showsProgress(progress)) {
        if (auto icon = downloadIcon()) icon->setHidden(true);
        // The ring is made on first need and centred: in an area 100 wide, a ring of 40 would
        // start 30 from the left edge.
        if (!circularView_ && area) {
            const ui::Rect b = area->bounds();
            circularView_ = std::make_shared<ui::CircularProgressView>(ui::Rect{
                b.x() + (b.width() - kRingSize) / 2, b.y() + (b.height() - kRingSize) / 2, kRingSize, kRingSize});
            circularView_->setTintColor(ui::Color::white());
            circularView_->setTickColor(ui::Color(0, 0, 0, 0.6));
            circularView_->setLineWidth(2);
            area->addSubview(circularView_);
        }
        // A ring shown again while it fades out fades back in (and is kept).
        if (area && (area->isHidden() || fadingOut_)) {
            // Only a hidden area restarts from alpha 0; resetting one caught in mid-fade would
            // make it blink.
            if (area->isHidden()) {
                area->setAlpha(0);
                area->setHidden(false);
            }
            // Clearing the flag makes the completion block of the earlier fade-out return without
            // removing the ring.
            fadingOut_ = false;
            std::weak_ptr<ui::View> weakArea = area;
            ui::View::animate(kFadeSeconds, [weakArea] {
                if (auto a = weakArea.lock()) a->setAlpha(1);
            });
        }
        if (circularView_) circularView_->setProgress(progress);
        return;
    }
    if (area) {
        // Set before the animation starts, because the completion block tidies up only while it
        // still finds the flag set. The blocks hold weak pointers, so a running fade does not keep
        // a discarded view alive.
        fadingOut_ = true;
        std::weak_ptr<ui::View> weakArea = area;
        std::weak_ptr<ui::View> weakSelf = self();
        ui::View::animate(
            kFadeSeconds,
            [weakArea] {
                if (auto a = weakArea.lock()) a->setAlpha(0);
            },
            [weakSelf](bool) {
                auto me = std::static_pointer_cast<ZYRCollegeDocumentThumbnailView>(weakSelf.lock());
                // A download shown again meanwhile keeps its ring.
                if (!me || !me->fadingOut_) return;
                me->fadingOut_ = false;
                if (auto a = me->downloadProgressView()) a->setHidden(true);
                if (me->circularView_) me->circularView_->removeFromSuperview();
                me->circularView_.reset();
            });
    }
    // The icon returns at once, without waiting for the fade, and only where no cover picture
    // takes its place.
    auto bg = bgImageView();
    if (!bg || !bg->image())
        if (auto icon = downloadIcon()) icon->setHidden(false);
}

void ZYRCollegeDocumentThumbnailView::tap() {
    // The delegate is held weakly, so a tap after it has gone does nothing.
    if (auto d = docDelegate_.lock())
        d->tapOnDoc(std::static_pointer_cast<ZYRCollegeDocumentThumbnailView>(self()), doc_);
}
