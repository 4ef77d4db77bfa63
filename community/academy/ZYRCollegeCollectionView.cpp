/*
 * Shows an array of borrowed views as one horizontal row, each view placed in a reusable cell.
 * viewDidInit makes the row its collection view's data source and delegate; updateContents swaps
 * the array and reloads, which brings the collection view back to the two data source methods.
 * Scrolling drives a gradient mask on the container when the left fade is on.
 */
#include "community/academy/ZYRCollegeCollectionView.h"

#include "fnd/ThreadCheck.h"
#include "ui/Animation.h"

void ZYRCollegeCellContainerView::resetView() {
    ZYR_ASSERT_MAIN_THREAD();
    const auto& content = contentView();
    // A copy, because removing a view changes the content view's own list while the loop runs.
    const std::vector<std::shared_ptr<ui::View>> old = content->subviews();
    for (const auto& v : old) v->removeFromSuperview();
    content->setAutoresizesSubviews(true);
    content->setClipsToBounds(false);
    content->setBackgroundColor(ui::Color::clear());
    setAutoresizesSubviews(true);
    setClipsToBounds(false);
    setBackgroundColor(ui::Color::clear());
}

ZYRCollegeCollectionView::~ZYRCollegeCollectionView() {
    if (auto cv = collectionView()) {
        cv->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>());
        cv->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>());
    }
}

void ZYRCollegeCollectionView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("contentView", contentView_);
    outlets.outlet("collectionContainer", collectionContainer_);
    outlets.outlet("collectionView", collectionView_);
}

void ZYRCollegeCollectionView::viewDidInit() {
    if (auto content = contentView()) content->setFrame(bounds());
    auto cv = collectionView();
    if (!cv) return;
    auto layout = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(cv->collectionViewLayout());
    // flowLayout_ stays null when the layout is of another kind; cells then keep their own bounds,
    // even empty ones.
    if (layout) layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    flowLayout_ = layout;
    cv->registerClass<ZYRCollegeCellContainerView>(kCellReuseIdentifier);
    auto me = std::static_pointer_cast<ZYRCollegeCollectionView>(self());
    cv->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(me));
    cv->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(me));
}

void ZYRCollegeCollectionView::updateContents(std::vector<std::shared_ptr<ui::View>> views) {
    ZYR_ASSERT_MAIN_THREAD();
    // Old views are detached before the array is replaced, so none stays behind in a cell that the
    // reload does not reuse.
    for (const auto& v : contentViewArray_)
        if (v) v->removeFromSuperview();
    contentViewArray_ = std::move(views);
    if (auto cv = collectionView()) cv->reloadData();
}

int ZYRCollegeCollectionView::collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) {
    return section == 0 ? int(contentViewArray_.size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ZYRCollegeCollectionView::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ZYRCollegeCellContainerView>(cv.dequeueReusableCell(kCellReuseIdentifier, ip));
    if (!cell) cell = std::make_shared<ZYRCollegeCellContainerView>();
    cell->resetView();
    const int row = ip.item();
    if (row >= 0 && std::size_t(row) < contentViewArray_.size()) {
        // A null entry still counts as an item and gives an empty cell, so rows and array indexes
        // stay in step.
        if (const auto& view = contentViewArray_[std::size_t(row)]) {
            // The view may still sit in another cell from an earlier pass.
            view->removeFromSuperview();
            // A cell not laid out yet is empty: the item's size, not a view squeezed to nothing.
            ui::Rect frame = cell->bounds();
            if (frame.size.width <= 0 || frame.size.height <= 0)
                if (auto layout = flowLayout()) frame = {{0, 0}, layout->itemSize()};
            view->setFrame(frame);
            cell->contentView()->addSubview(view);
        }
    }
    return cell;
}

void ZYRCollegeCollectionView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (!grandintOnLeft_) return;
    // Work is done only when the row leaves or regains offset 0. As enableGrandint_ starts false,
    // the mask is first built on a scroll to the right.
    const bool show = scrollView.contentOffset().x > 0;
    if (show == enableGrandint_) return;
    enableGrandint_ = show;
    auto cv = collectionView();
    const double height = 2 * (cv ? cv->bounds().height() : 0);
    ui::Transaction::Scope scope(true);
    if (!gradientLayer_) {
        gradientLayer_ = ui::GradientLayer::make();
        gradientLayer_->setFrame({0, 0, kMaskWidth, height});
        gradientLayer_->setColors({ui::Color::clear(), ui::Color::white()});
        gradientLayer_->setStartPoint({0, 1});
        // The end point is a fraction of the layer's width: 60 / 2048, about 0.029. Beyond it the
        // mask is plain white and hides nothing.
        gradientLayer_->setEndPoint({kFadeWidth / kMaskWidth, 1});
        if (auto container = collectionContainer()) container->layer()->setMask(gradientLayer_);
    }
    // Scrolled, the mask starts at x = 0 and the ramp fades the first 60 points. Back at the start
    // it moves to x = -60, so the ramp lies outside the container and its opaque part covers the
    // row.
    gradientLayer_->setFrame({show ? 0 : -kFadeWidth, 0, kMaskWidth, height});
}
