/*
 * Lays clip cells out in a row inside a scroll view and turns taps and long presses into
 * selection, dragging and deletion. The order of clipArray_ decides each cell's place, and
 * manageContents recomputes the frames from it after an add or a drag. Cell frames are in
 * collectionContainer_ coordinates, so strip points are converted first. setupUI must come before
 * any layout; addClip calls it itself. status_ and holdingCell_ carry a drag from one recogniser
 * call to the next.
 */
#include "editor/ZYRVEClipCollectionView.h"

#include <algorithm>

#include "fnd/ThreadCheck.h"
#include "ui/Gestures.h"
#include "ui/ScrollView.h"

ZYRVEClipCollectionView::ZYRVEClipCollectionView(const ui::Rect& frame) : ZYRView(frame) {
    longPressGR_ = std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& g) { longPress(g); });
    longPressGR_->minimumPressDuration = kLongPressSeconds;
    longPressGR_->numberOfTouchesRequired = 1;
    addGestureRecognizer(longPressGR_);
    tapGR_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) { tap(g); });
    tapGR_->numberOfTapsRequired = 1;
    tapGR_->numberOfTouchesRequired = 1;
    addGestureRecognizer(tapGR_);
}

void ZYRVEClipCollectionView::setupUI() {
    if (scroller_) return;
    // A lifted cell stays visible outside the strip.
    setClipsToBounds(false);
    scroller_ = std::make_shared<ui::ScrollView>(bounds());
    scroller_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    scroller_->setBackgroundColor(ui::Color::clear());
    scroller_->setShowsHorizontalScrollIndicator(false);
    scroller_->setBounces(true);
    scroller_->setAlwaysBounceHorizontal(true);
    scroller_->setAlwaysBounceVertical(false);
    scroller_->setContentInset(ui::EdgeInsets(0, kContentInset, 0, kContentInset));
    scroller_->setClipsToBounds(false);
    // longPressGR_ exists since the constructor. The pan waits for it to fail, so holding a cell
    // and then moving drags the cell and does not scroll the strip.
    scroller_->panGestureRecognizer()->requireGestureRecognizerToFail(longPressGR_);
    collectionContainer_ = std::make_shared<ui::View>(bounds());
    collectionContainer_->setBackgroundColor(ui::Color::clear());
    scroller_->addSubview(collectionContainer_);
    addSubview(scroller_);
}

void ZYRVEClipCollectionView::sortCells() {
    // The sort is stable, so clips with equal starts keep their order and a new one, pushed to the
    // end, lands after its equals: starts 0, 5, 9 and a new 5 give 0, 5, new 5, 9. A cell without
    // a clip counts as 0.
    std::stable_sort(clipArray_.begin(), clipArray_.end(), [](const auto& a, const auto& b) {
        const double sa = a->clip() ? a->clip()->clipStartTime() : 0, sb = b->clip() ? b->clip()->clipStartTime() : 0;
        return sa < sb;
    });
}

void ZYRVEClipCollectionView::addClip(std::shared_ptr<ZYRVEClipModel> clip, bool animated, ui::Point fromPos) {
    ZYR_ASSERT_MAIN_THREAD();
    setupUI();
    auto cell = ZYRVEClipCollectionCellView::initWithClipModel(std::move(clip));
    if (!cell) return;
    const ui::Point origin = collectionContainer_->convertPointFrom(fromPos, this);
    cell->setFrame({origin.x, origin.y, cell->frame().width(), cell->frame().height()});
    collectionContainer_->addSubview(cell);
    clipArray_.push_back(cell);
    sortCells();
    // Adding ends a running drag: longPress ignores further moves while idle, and the layout puts
    // the held cell back, as it never left clipArray_.
    status_ = StatusIdle;
    if (!animated) {
        manageContents();
        return;
    }
    ui::View::animate(kAddSeconds, [this, cell] {
        // The layout comes first, since the scrolling reads the cell's final frame.
        manageContents();
        scroller_->scrollRectToVisible(collectionContainer_->convertRectTo(cell->frame(), scroller_.get()), false);
    });
}

void ZYRVEClipCollectionView::manageContents() {
    if (!scroller_) return;
    double x = 0;
    // Each cell's gap follows it, the last one's too: widths 100 and 60 with a gap of 16 start at
    // 0 and 116 and give x = 192.
    for (const auto& cell : clipArray_) {
        cell->setFrame({x, 0, cell->frame().width(), cell->frame().height()});
        x += cell->frame().width() + cellInset_;
    }
    const double half = bounds().height() / 2;
    if (clipArray_.empty()) {
        collectionContainer_->setFrame({0, half, 0, 0});
    } else {
        // The last cell's height stands for the whole row, which is centred: a strip 120 high and
        // cells 80 high give y = 60 - 40 = 20.
        const double h = clipArray_.back()->frame().height();
        collectionContainer_->setFrame({0, half - h / 2, x, h});
    }
    // A content height of 1: no vertical scrolling.
    scroller_->setContentSize({x, 1});
}

void ZYRVEClipCollectionView::updateClip(const std::shared_ptr<ZYRVEClipModel>& clip) {
    ZYR_ASSERT_MAIN_THREAD();
    for (const auto& cell : clipArray_)
        if (cell->clip() == clip) cell->updateWithClip(clip);
}

std::vector<std::shared_ptr<ZYRVEClipModel>> ZYRVEClipCollectionView::getClips() const {
    std::vector<std::shared_ptr<ZYRVEClipModel>> clips;
    for (const auto& cell : clipArray_)
        if (cell->clip()) clips.push_back(cell->clip());
    return clips;
}

std::shared_ptr<ZYRVEClipCollectionViewDelegate> ZYRVEClipCollectionView::answering(
    ZYRVEClipCollectionViewCall call) const {
    auto d = collectionDelegate_.lock();
    return d && d->respondsToCall(call) ? d : nullptr;
}

void ZYRVEClipCollectionView::removeClip(const std::shared_ptr<ZYRVEClipCollectionCellView>& cell) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!cell) return;
    // The argument may be a reference into clipArray_, as from removeClipAtIndex, and the erase
    // would change what it refers to; the copy holds the cell to the end. A cell already out of
    // the array, as after a drag, is still detached and reported.
    auto keep = cell;
    keep->removeFromSuperview();
    clipArray_.erase(std::remove(clipArray_.begin(), clipArray_.end(), keep), clipArray_.end());
    if (keep->selected())
        if (auto d = answering(ZYRVEClipCollectionViewCall::selectClip)) d->selectClip(nullptr);
    if (auto d = answering(ZYRVEClipCollectionViewCall::removeClip)) d->removeClip(keep->clip());
}

void ZYRVEClipCollectionView::removeClipAtIndex(std::size_t index) {
    if (index < clipArray_.size()) removeClip(clipArray_[index]);
}

void ZYRVEClipCollectionView::removeAllClipWithAnimation(bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    // The strip is held weakly, so a completion that comes after its end does nothing. Until this
    // runs, getCount still counts the shrinking cells.
    auto clear = [weak = std::weak_ptr<ui::View>(self())](bool) {
        auto strip = std::static_pointer_cast<ZYRVEClipCollectionView>(weak.lock());
        if (!strip) return;
        for (const auto& cell : strip->clipArray_) cell->removeFromSuperview();
        strip->clipArray_.clear();
        strip->holdingCell_.reset();
    };
    if (!animated) {
        clear(true);
        return;
    }
    ui::View::animate(kRemoveAllSeconds, [this] {
        for (const auto& cell : clipArray_) {
            const ui::Rect f = cell->frame();
            cell->setFrame({f.x(), f.y(), 0, f.height()});
        }
    }, clear);
}

std::shared_ptr<ZYRVEClipCollectionCellView> ZYRVEClipCollectionView::cellHitTest(ui::Point point) const {
    for (const auto& cell : clipArray_)
        if (cell->convertRectTo(cell->bounds(), this).contains(point)) return cell;
    return nullptr;
}

void ZYRVEClipCollectionView::tap(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureState::Ended) return;
    auto hit = cellHitTest(recognizer.locationInView(this));
    // Stays null when the tap misses the cells or deselects the hit one; the delegate is told
    // either way. With A selected, a tap on B sends B's clip and a second tap on B sends null.
    std::shared_ptr<ZYRVEClipModel> selected;
    for (const auto& cell : clipArray_) {
        if (cell == hit) {
            cell->setSelected(!cell->selected());
            if (cell->selected()) selected = cell->clip();
        } else {
            cell->setSelected(false);
        }
    }
    if (auto d = answering(ZYRVEClipCollectionViewCall::selectClip)) d->selectClip(selected);
}

ui::Rect ZYRVEClipCollectionView::heldFrame(ui::Point finger) const {
    const ui::Point p = collectionContainer_->convertPointFrom(finger, this);
    // Needs holdingCell_ to be set. A finger at (100, 90) and a cell 40 by 60 give the origin (80,
    // 30).
    const ui::Size size = holdingCell_->frame().size;
    return {p.x - size.width / 2, p.y - size.height, size.width, size.height};
}

void ZYRVEClipCollectionView::longPress(ui::GestureRecognizer& recognizer) {
    if (!scroller_) return;
    const ui::Point finger = recognizer.locationInView(this);
    switch (recognizer.state()) {
        case ui::GestureState::Began: {
            auto hit = cellHitTest(finger);
            if (!hit) return;
            status_ = StatusDragging;
            collectionContainer_->bringSubviewToFront(hit.get());
            holdingCell_ = hit;
            const ui::Rect to = heldFrame(finger);
            ui::View::animate(kDragSeconds, [hit, to] { hit->setFrame(to); });
            return;
        }
        case ui::GestureState::Changed:
            if (status_ == StatusDragging && holdingCell_) holdingCell_->setFrame(heldFrame(finger));
            return;
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled: {
            if (status_ != StatusDragging || !holdingCell_) return;
            if (bounds().contains(finger)) {
                // Still in clipArray_, the cell returns to its old slot; dragging does not
                // reorder.
                ui::View::animate(kDragSeconds, [this] { manageContents(); });
            } else {
                auto cell = holdingCell_;
                const ui::Point at = collectionContainer_->convertPointFrom(finger, this);
                // Taken out before the animation, so manageContents closes the gap and leaves the
                // shrinking cell's frame alone. removeClip waits for the completion, as it takes
                // the view away at once.
                clipArray_.erase(std::remove(clipArray_.begin(), clipArray_.end(), cell), clipArray_.end());
                ui::View::animate(kDragSeconds, [this, cell, at] {
                    cell->setFrame({at.x, at.y, 0, 0});
                    manageContents();
                }, [weak = std::weak_ptr<ui::View>(self()), cell](bool) {
                    auto strip = std::static_pointer_cast<ZYRVEClipCollectionView>(weak.lock());
                    if (!strip) return;
                    strip->removeClip(cell);
                    strip->holdingCell_.reset();
                });
            }
            status_ = StatusIdle;
            return;
        }
        default:
            return;
    }
}
