/*
 * Draws one look's preview and name, and fades a border in or out as the selection changes.
 * Setters store the new state first and then push it to the outlets, which are weak and are
 * skipped when absent.
 */
#include "editor/ZYRVEFilterImageCell.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "fnd/ThreadCheck.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"

std::shared_ptr<ZYRVEFilterImageCell> ZYRVEFilterImageCell::create(ZYRVEFilterObject filter) {
    return ZYRView::create<ZYRVEFilterImageCell>(std::move(filter));
}

void ZYRVEFilterImageCell::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("selectBoundView", selectBoundView_);
    outlets.outlet("thumbnailView", thumbnailView_);
    outlets.outlet("titleLabel", titleLabel_);
}

void ZYRVEFilterImageCell::viewDidInit() {
    highlightColor_ = UIColorZYRUIKit::colorWithR(168, 81, 188, 1);
    normalColor_ = UIColorZYRUIKit::colorWithR(168, 168, 168, 1);
    // The frame starts both hidden and transparent, so the first selection has an alpha of 0 to
    // fade up from.
    if (auto frame = selectBoundView()) {
        frame->layer()->setBorderWidth(kFrameBorderWidth);
        frame->layer()->setBorderColor(highlightColor_);
        frame->setHidden(true);
        frame->setAlpha(0);
    }
    if (auto title = titleLabel()) title->setTextColor(normalColor_);
    updateUI();
}

void ZYRVEFilterImageCell::updateUI() {
    if (auto view = thumbnailView()) view->setImage(thumbnailImage_);
    if (auto title = titleLabel()) title->setText(filter_.localizedName());
}

void ZYRVEFilterImageCell::setThumbnailImage(std::shared_ptr<ui::Image> image) {
    ZYR_ASSERT_MAIN_THREAD();
    thumbnailImage_ = std::move(image);
    updateUI();
}

void ZYRVEFilterImageCell::setSelected(bool selected) {
    ZYR_ASSERT_MAIN_THREAD();
    selected_ = selected;
    auto frame = selectBoundView();
    // Unhidden before the fade starts, since a hidden view would show nothing of it.
    if (selected && frame) frame->setHidden(false);
    if (auto title = titleLabel()) title->setTextColor(selected ? highlightColor_ : normalColor_);
    if (!frame) return;
    std::weak_ptr<ZYRVEFilterImageCell> weak = std::static_pointer_cast<ZYRVEFilterImageCell>(self());
    animateAlphaTo(*frame, selected ? 1.0f : 0.0f, kFrameFadeSeconds, [weak](bool finished) {
        auto cell = weak.lock();
        // Selecting again during the 0.3 second fade-out leaves selected_ true, so a late
        // completion of the old fade does not hide the frame now in use. The weak pointer lets the
        // cell go while a fade is running.
        if (!finished || !cell || cell->selected_) return;
        if (auto f = cell->selectBoundView()) f->setHidden(true);
    });
}
