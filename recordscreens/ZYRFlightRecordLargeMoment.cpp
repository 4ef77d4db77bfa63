/*
 * Lays pictures side by side as pages of a scroll view and keeps the position label in step with
 * the offset. Loading appends pages, so clearScrollData or existMoment has to run between two
 * loads, or new pages land on top of the old ones.
 */
#include "recordscreens/ZYRFlightRecordLargeMoment.h"

#include "recordscreens/ZYRFlightRecordListModel.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

void ZYRFlightRecordLargeMoment::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("momentPicFrame", momentPicFrame_);
    r.outlet("momentPicScrollView", momentPicScrollView_);
    r.outlet("momentCount", momentCount_);
    r.action("existMoment:", [this](ui::Control&, const ui::Event*) { existMoment(); });
}

void ZYRFlightRecordLargeMoment::viewDidInit() {
    if (view_) {
        view_->setFrame(bounds());
        view_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    }
    customInit();
}

// Runs from both viewDidInit and awakeFromNib, so it must stay repeatable: it just sets
// properties, and a second run can set the delegate if the first found no owner.
void ZYRFlightRecordLargeMoment::customInit() {
    if (auto frame = momentPicFrame()) {
        frame->layer()->setCornerRadius(5);
        frame->setClipsToBounds(true);
    }
    auto scroll = momentPicScrollView();
    if (!scroll) return;
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    // Only once this view is owned (a layout owns it after decoding).
    if (auto me = std::dynamic_pointer_cast<ZYRFlightRecordLargeMoment>(weak_from_this().lock()))
        scroll->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(me));
}

// The index is zero-based and is not checked against the pictures: index 2 of 5 on pages 320 wide
// reads as position 3 and scrolls to offset 640.
void ZYRFlightRecordLargeMoment::loadData(const std::vector<ui::ImagePtr>& pictures, int index) {
    totalPicNum_ = static_cast<int>(pictures.size());
    if (auto count = momentCount()) count->setText(ZYRFlightRecordListModel::momentCountText(index + 1, totalPicNum_));
    auto scroll = momentPicScrollView();
    if (!scroll) return;
    const double w = scroll->bounds().width(), h = scroll->bounds().height();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto page = std::make_shared<ui::ImageView>(ui::Rect(w * double(i), 0, w, h));
        page->setContentMode(ui::ContentMode::ScaleAspectFit);
        page->setImage(pictures[i]);
        scroll->addSubview(page);
    }
    scroll->setContentSize({w * double(pictures.size()), h});
    scroll->setContentOffset({w * index, 0}, false);
}

void ZYRFlightRecordLargeMoment::existMoment() {
    if (isHidden()) return;
    setHidden(true);
    clearScrollData();
}

void ZYRFlightRecordLargeMoment::clearScrollData() {
    auto scroll = momentPicScrollView();
    if (!scroll) return;
    // The scroll view's own indicators are not pages.
    const auto pages = scroll->subviews();
    // The loop walks a copy of the subview list, so removing a page does not disturb it.
    for (const auto& v : pages)
        if (std::dynamic_pointer_cast<ui::ImageView>(v)) v->removeFromSuperview();
}

void ZYRFlightRecordLargeMoment::scrollViewDidScroll(ui::ScrollView& scroll) {
    const double w = scroll.bounds().width();
    // A view without a width would divide by zero below. The division is cut to a whole page: at
    // width 320, offset 639 still counts as page 2 and 640 as page 3.
    if (w <= 0) return;
    if (auto count = momentCount())
        count->setText(ZYRFlightRecordListModel::momentCountText(int(scroll.contentOffset().x / w) + 1, totalPicNum_));
}
