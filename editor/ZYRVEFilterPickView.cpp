/*
 * Keeps one long-lived cell per look and lends it to whichever strip container shows its row. A
 * new picture cancels the waiting previews, clears the cells and queues one render job per cell;
 * each result reaches its cell later on the main queue. Taps and programmatic selection share one
 * routine for the marking, but only a tap is reported to the delegate.
 */
#include "editor/ZYRVEFilterPickView.h"

#include "editor/ZYRVEFilterHelper.h"
#include "editor/ZYRVEFilterRenderOperation.h"
#include "editor/ZYRVETemplateCellContainer.h"
#include "fnd/ThreadCheck.h"

std::shared_ptr<ZYRVEFilterPickView> ZYRVEFilterPickView::create() { return ZYRView::create<ZYRVEFilterPickView>(); }

std::shared_ptr<ZYRVEFilterPickView> ZYRVEFilterPickView::create(const ui::Rect& frame) {
    auto view = create();
    if (view) view->setFrame(frame);
    return view;
}

ZYRVEFilterPickView::~ZYRVEFilterPickView() { cancelPendingPreviews(); }

void ZYRVEFilterPickView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("containerView", containerView_);
    outlets.outlet("collectionView", collectionView_);
}

void ZYRVEFilterPickView::viewDidInit() {
    if (containerView_) containerView_->setFrame(bounds());
    // The cells are built before the strip is wired up, because the item size is read from the
    // first one and reloadData needs their count. A cell that does not load is left out.
    for (const auto& filter : ZYRVEFilterHelper::instance()->getFilterList())
        if (auto cell = ZYRVEFilterImageCell::create(filter)) filterList_.push_back(std::move(cell));
    if (auto strip = collectionView()) {
        auto layout = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(strip->collectionViewLayout());
        if (layout) {
            layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
            if (!filterList_.empty()) layout->setItemSize(filterList_.front()->frame().size);
            layout->setMinimumLineSpacing(kItemSpacing);
            layout->setMinimumInteritemSpacing(kItemSpacing);
            layout->setSectionInset({0, kSideInset, 0, kSideInset});
        }
        collectionLayout_ = layout;
        strip->registerClass<ZYRVETemplateCellContainer>(kCellReuseIdentifier);
        auto me = std::static_pointer_cast<ZYRVEFilterPickView>(self());
        strip->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(me));
        strip->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(me));
        strip->reloadData();
    }
    renderQueue_ = dispatch::createConcurrentQueue("ZYRVEFilterPickView.render");
}

void ZYRVEFilterPickView::cancelPendingPreviews() {
    // Clearing the list does not destroy a queued operation, as its block on the queue holds it
    // too; the cancel mark is what stops it.
    for (const auto& preview : previews_) preview->cancel();
    previews_.clear();
}

void ZYRVEFilterPickView::renderFiltersByImage(const std::shared_ptr<ui::Image>& picture) {
    ZYR_ASSERT_MAIN_THREAD();
    // Comes before the queue check, so earlier previews are dropped even when there is no queue
    // for new ones.
    cancelPendingPreviews();
    if (!renderQueue_) return;
    for (const auto& cell : filterList_) {
        cell->setThumbnailImage(nullptr);
        // A fresh job is made for each picture, because a job gives up its cell when it runs.
        auto job = std::make_shared<ZYRVEFilterRenderOperation>(cell->filter(), cell);
        auto preview = std::make_shared<dispatch::Operation>([job, picture] { job->renderImageToCell(picture); });
        // The operation is held twice: here so that it can be cancelled, and in the queued block
        // so that it can run.
        previews_.push_back(preview);
        renderQueue_->async([preview] { preview->main(); });
    }
}

void ZYRVEFilterPickView::selectFilter(std::int32_t filterType) {
    // The type is used directly as the cell index, which relies on filterList_ holding the looks
    // in type order without gaps.
    if (filterType < 0 || filterType >= std::int32_t(filterList_.size())) return;
    selectFilterIndexAction(filterType);
}

void ZYRVEFilterPickView::selectFilterIndexAction(std::int32_t index) {
    ZYR_ASSERT_MAIN_THREAD();
    for (std::size_t i = 0; i < filterList_.size(); ++i) {
        // Every cell is told its state on each call: with index 2 of eight cells, cell 2 gets true
        // and the other seven false, whatever was marked before.
        const bool chosen = index >= 0 && std::size_t(index) == i;
        filterList_[i]->setSelected(chosen);
        if (chosen) selectedFilter_ = filterList_[i]->filter();
    }
}

int ZYRVEFilterPickView::collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) {
    return section == 0 ? int(filterList_.size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ZYRVEFilterPickView::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& strip, const ui::IndexPath& indexPath) {
    auto item = strip.dequeueReusableCell(kCellReuseIdentifier, indexPath);
    auto container = std::dynamic_pointer_cast<ZYRVETemplateCellContainer>(item);
    if (!container) return item;
    // Reset before the range check, so a reused container does not carry over its former look even
    // when the row has no cell.
    container->resetView();
    const int row = indexPath.row;
    if (indexPath.section == 0 && row >= 0 && row < int(filterList_.size())) {
        const auto& cell = filterList_[std::size_t(row)];
        // Only the origin is set to zero; the cell keeps the size from its layout.
        cell->setFrame({{0, 0}, cell->frame().size});
        container->contentView()->addSubview(cell);
    }
    return container;
}

void ZYRVEFilterPickView::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const std::int32_t row = indexPath.row;
    // Marked before the delegate is told, so a delegate reading selectedFilter() during the
    // callback already sees the new look.
    selectFilterIndexAction(row);
    auto delegate = delegate_.lock();
    if (delegate && delegate->respondsToDidPickFilter()) delegate->didPickFilter(row);
}
