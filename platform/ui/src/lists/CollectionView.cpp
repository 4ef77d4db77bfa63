/*
 * Keeps on screen a view for each element its layout places inside the current bounds, and turns
 * touches into highlighting and selection. Scrolling and reloading run layoutVisible() directly,
 * while frame changes and invalidations schedule it; that pass brings the layout up to date,
 * recycles views that left, and asks the data source for those that entered. The data source is
 * expected to call back into the dequeue methods, which draw on the pool that recycle() fills.
 * Item counts are cached until a reload or a new data source, and selection is held by index path
 * apart from the cells. The view must be owned by a shared_ptr, because layout and taps call
 * shared_from_this().
 */
#include "ui/CollectionView.h"

#include <algorithm>
#include <cmath>

#include "fnd/Console.h"
#include "ui/LayoutResource.h"

namespace ui {

namespace {
constexpr const char* kCollectionErrorDomain = "ui.CollectionView";
// Supplementary views share pool_ with cells, so their key joins both names. The line break keeps
// pairs apart that would merge if simply joined: "a" with "bc" and "ab" with "c" give different
// keys.
std::string supplementaryKey(const std::string& kind, const std::string& id) { return kind + "\n" + id; }
}

CollectionView::CollectionView(std::shared_ptr<CollectionViewLayout> layout) {
    setBackgroundColor(Color::black());
    // A null layout is replaced by a flow layout here, because setCollectionViewLayout() ignores
    // null and would leave layout_ empty.
    setCollectionViewLayout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>());
}

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : CollectionView(std::move(layout)) {
    // Runs after the delegated constructor, so the layout is already attached when setFrame() asks
    // it about the new bounds.
    setFrame(frame);
}

CollectionView::~CollectionView() {
    // The layout is shared and may outlive this view, so its pointer back to the view is cleared.
    if (layout_) layout_->attach(nullptr);
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    if (!layout) return;
    // The old layout is detached before being replaced, so that its later invalidations no longer
    // reach this view. Views already shown stay in visible_ and receive the new layout's
    // attributes in the next pass.
    if (layout_) layout_->attach(nullptr);
    layout_ = std::move(layout);
    layout_->attach(this);
    setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> d) {
    dataSource_ = std::move(d);
    // The cached counts came from the previous source; ensureCounts() asks the new one when they
    // are next needed.
    countsValid_ = false;
    layoutInvalidated();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
    collectionDelegate_ = d;
    // The same object also serves as the scroll view's delegate. Both references are weak, so the
    // caller has to keep the delegate alive.
    delegate_ = std::weak_ptr<ScrollViewDelegate>(d);
    layoutInvalidated();
}

void CollectionView::layoutInvalidated() { setNeedsLayout(); }

// ---- Reuse

void CollectionView::registerClass(const std::string& reuseIdentifier, CellFactory factory) {
    // Pooled cells came from the earlier factory and must not be handed out again. Cells still on
    // screen can't be dropped here, so the registration number is raised instead: a cell stamped 1
    // is refused by recycle() once the number is 2. A null factory removes the registration.
    pool_.erase(reuseIdentifier);
    ++registrations_[reuseIdentifier];
    if (factory) cellFactories_[reuseIdentifier] = std::move(factory);
    else cellFactories_.erase(reuseIdentifier);
}

bool CollectionView::registerLayout(const std::string& layoutName, const std::string& reuseIdentifier) {
    fnd::Error err;
    // The name is resolved now, so an unknown layout fails at registration. In that case the
    // earlier factory and its pooled cells are left as they were.
    auto name = LayoutResource::resolve(layoutName, LayoutResource::cellCandidates(layoutName, LayoutResource::currentScreenType()), &err);
    if (!name) {
        lastError_ = err;
        fnd::consoleWrite(err.message);
        return false;
    }
    std::string resource = *name;
    pool_.erase(reuseIdentifier);
    ++registrations_[reuseIdentifier];
    // The factory loads the resource anew for each cell it makes. It holds a plain pointer to this
    // view for error reporting, so it must not outlive the view.
    cellFactories_[reuseIdentifier] = [this, resource]() -> std::shared_ptr<CollectionViewCell> {
        LayoutLoadResult r = LayoutResource::load(resource);
        auto cell = std::dynamic_pointer_cast<CollectionViewCell>(r.contentView());
        // Null tells dequeueReusableCell() to use a plain cell. The reason is recorded here, and
        // that method doesn't overwrite it, since a factory was found.
        if (!r || !cell) {
            lastError_ = fnd::Error{kCollectionErrorDomain, LayoutResource::kErrorInvalid,
                                    "cell layout " + resource + " cannot be used: " +
                                        (r.error ? r.error->message : "its first object is not a collection view cell")};
            fnd::consoleWrite(lastError_->message);
            return nullptr;
        }
        return cell;
    };
    return true;
}

void CollectionView::registerSupplementaryClass(const std::string& kind, const std::string& reuseIdentifier,
                                                SupplementaryFactory f) {
    if (f) supplementaryFactories_[supplementaryKey(kind, reuseIdentifier)] = std::move(f);
    else supplementaryFactories_.erase(supplementaryKey(kind, reuseIdentifier));
}

// Tries the pool first, then the registered factory, then a plain cell, so the caller gets a cell
// even when registration or loading failed.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& ip) {
    auto it = pool_.find(reuseIdentifier);
    if (it != pool_.end() && !it->second.empty()) {
        // The pool holds the base type. An entry that isn't a cell is taken out and dropped, and
        // the search goes on to the factory.
        auto v = std::dynamic_pointer_cast<CollectionViewCell>(it->second.back());
        it->second.pop_back();
        if (v) {
            v->prepareForReuse();
            return v;
        }
    }
    std::shared_ptr<CollectionViewCell> cell;
    auto f = cellFactories_.find(reuseIdentifier);
    if (f != cellFactories_.end()) cell = f->second();
    // Stamps the cell with the current registration number, which recycle() compares when the cell
    // leaves the screen. The plain fallback cell below gets no stamp.
    if (cell) cell->registration_ = registrations_[reuseIdentifier];
    if (!cell) {
        if (f == cellFactories_.end()) {
            lastError_ = fnd::Error{kCollectionErrorDomain, LayoutResource::kErrorMissing,
                                    "no cell registered for reuse identifier '" + reuseIdentifier + "' (item " + ip.description() + ")"};
            fnd::consoleWrite(lastError_->message);
        }
        cell = std::make_shared<CollectionViewCell>();
    }
    // recycle() files the cell under this identifier, so without it the cell could not be found
    // again.
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                                         const std::string& reuseIdentifier,
                                                                                         const IndexPath& ip) {
    std::string key = supplementaryKey(kind, reuseIdentifier);
    auto it = pool_.find(key);
    if (it != pool_.end() && !it->second.empty()) {
        // The most recently recycled view is used first, and it is reset before the data source
        // fills it again.
        auto v = it->second.back();
        it->second.pop_back();
        v->prepareForReuse();
        return v;
    }
    std::shared_ptr<CollectionReusableView> v;
    auto f = supplementaryFactories_.find(key);
    if (f != supplementaryFactories_.end()) v = f->second();
    if (!v) {
        lastError_ = fnd::Error{kCollectionErrorDomain, LayoutResource::kErrorMissing,
                                "no view of kind " + kind + " registered for '" + reuseIdentifier + "' (" + ip.description() + ")"};
        fnd::consoleWrite(lastError_->message);
        v = std::make_shared<CollectionReusableView>();
    }
    // The joined key is stored, not the caller's identifier, because recycle() files the view by
    // this string and the lookup above searches for the same one.
    v->setReuseIdentifier(key);
    return v;
}

std::size_t CollectionView::queuedCellCount(const std::string& reuseIdentifier) const {
    auto it = pool_.find(reuseIdentifier);
    return it == pool_.end() ? 0 : it->second.size();
}

// Takes a view off screen and offers it to the pool. Removing the entry from visible_ is the
// caller's job. The end of display is reported for cells only, after the view has left its
// superview.
void CollectionView::recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view) {
    view->removeFromSuperview();
    if (key.category == CollectionElementCategory::Cell) {
        if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view)) {
            if (auto d = collectionDelegate()) d->collectionViewDidEndDisplayingCell(*this, *cell, key.ip);
        }
    }
    const std::string& id = view->reuseIdentifier();
    // A view without an identifier has no pool entry to go to, so it is simply released.
    if (id.empty()) return;
    // A cell made by a factory that has since been replaced is let go instead of pooled. A
    // negative number marks a view without a stamp and skips this test.
    if (view->registration_ >= 0 && key.category == CollectionElementCategory::Cell && view->registration_ != registrations_[id])
        return;
    pool_[id].push_back(view);
}

// ---- Data

void CollectionView::ensureCounts() {
    if (countsValid_) return;
    // Set before the source is asked, so a source that calls numberOfSections() while answering
    // doesn't start the count again. Such a call sees only the counts gathered so far.
    countsValid_ = true;
    counts_.clear();
    auto ds = dataSource();
    if (!ds) return;
    // Negative answers count as zero, both here and for the items of a section. Without a source
    // the cached result is no sections at all.
    int n = std::max(0, ds->numberOfSectionsInCollectionView(*this));
    for (int s = 0; s < n; ++s) counts_.push_back(std::max(0, ds->collectionViewNumberOfItemsInSection(*this, s)));
}

int CollectionView::numberOfSections() {
    ensureCounts();
    return int(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
    ensureCounts();
    // A section outside the data has zero items, so callers need not check the index first.
    return section >= 0 && section < int(counts_.size()) ? counts_[section] : 0;
}

void CollectionView::reloadData() {
    // Views go to the pool before the new pass, so the data source can get the same ones back from
    // the dequeue methods.
    for (auto& [k, v] : visible_) recycle(k, v);
    visible_.clear();
    countsValid_ = false;
    // The press is forgotten without an unhighlight callback. A finger lifted later finds nothing
    // pressed and selects nothing.
    pressed_.reset();
    ensureCounts();
    for (auto it = selected_.begin(); it != selected_.end();) {
        // Selection survives a reload where the index path still exists. With one section of 3
        // items, row 2 stays selected and row 3 is dropped. The section test must come first, as
        // it guards the index into counts_.
        if (it->section >= int(counts_.size()) || it->row >= counts_[it->section]) it = selected_.erase(it);
        else ++it;
    }
    // Must come before layoutVisible(), which recomputes frames only for a layout that is marked
    // invalid.
    if (layout_) layout_->invalidateLayout();
    layoutVisible();
}

// Replaces only the views of these items. Counts and frames are not asked for again, so this suits
// changes of content but not of number or size. Items off screen are skipped, since the source is
// asked for them when they scroll in.
void CollectionView::reloadItems(const std::vector<IndexPath>& items) {
    for (const auto& ip : items) {
        Key k{CollectionElementCategory::Cell, {}, ip};
        auto it = visible_.find(k);
        if (it == visible_.end()) continue;
        auto v = it->second;
        visible_.erase(it);
        recycle(k, v);
    }
    layoutVisible();
}

void CollectionView::insertItems(const std::vector<IndexPath>& items) {
    (void)items;
    // The paths are not used, as everything is counted again. The data source must therefore
    // already contain the new items.
    reloadData();
}

void CollectionView::deleteItems(const std::vector<IndexPath>& items) {
    // Cleared before the reload, as pruning there drops only paths beyond the end. If selected row
    // 2 of 5 is deleted, the item moving into row 2 would otherwise appear selected.
    for (const auto& ip : items) selected_.erase(ip);
    reloadData();
}

void CollectionView::reloadSections(const std::vector<int>& sections) {
    (void)sections;
    reloadData();
}

// ---- Layout

void CollectionView::prepareIfNeeded() {
    if (!layout_) return;
    // Counts come first because the layout's frames depend on them.
    ensureCounts();
    if (!layout_->isValid()) {
        // Marked before the work, so that an invalidation arriving during prepareLayout() isn't
        // overwritten afterwards and leads to another preparation.
        layout_->markPrepared();
        layout_->prepareLayout();
        Size cs = layout_->collectionViewContentSize();
        if (cs != contentSize()) setContentSize(cs);
    }
}

void CollectionView::setFrame(const Rect& frame) {
    // The base class goes first so that bounds() below already has the new size.
    ScrollView::setFrame(frame);
    if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layout_->invalidateLayout();
    setNeedsLayout();
}

void CollectionView::contentOffsetDidChange() {
    // An offset change made during a layout pass needs no pass of its own; a nested one would
    // alter visible_ while it is being walked.
    if (inLayout_) return;
    if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layout_->invalidateLayout();
    layoutVisible();
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    layoutVisible();
}

void CollectionView::layoutVisible() {
    if (inLayout_ || !layout_) return;
    inLayout_ = true;
    // Callbacks in this pass may release the last outside reference to the view; this one holds it
    // until the pass ends.
    auto keep = shared_from_this();
    prepareIfNeeded();
    // Read only after preparation, since a new content size may move the offset.
    Rect b = bounds();
    std::vector<CollectionViewLayoutAttributes> attrs = layout_->layoutAttributesForElementsInRect(b);
    // The map points into attrs, so that vector must stay unchanged until the pass is done. Its
    // key order also fixes the order in which new views are requested.
    std::map<Key, const CollectionViewLayoutAttributes*> want;
    for (const auto& a : attrs) {
        if (a.category == CollectionElementCategory::Cell) {
            // A layout may still describe items that the data no longer has. With 5 items in a
            // section, row 5 is skipped, so the source isn't asked for it.
            if (a.indexPath.section >= int(counts_.size()) || a.indexPath.row >= counts_[a.indexPath.section]) continue;
        }
        want[Key{a.category, a.elementKind, a.indexPath}] = &a;
    }
    // Departing views are recycled before new ones are requested, so that a cell leaving at one
    // edge can serve an item entering at the other in the same pass. Key and view are copied
    // first, as erase() destroys the map entry.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!want.count(it->first)) {
            auto k = it->first;
            auto v = it->second;
            it = visible_.erase(it);
            recycle(k, v);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    auto del = collectionDelegate();
    for (const auto& [key, a] : want) {
        auto it = visible_.find(key);
        // A view already on screen only gets its new position; the source isn't asked again, which
        // is why changed content needs a reload.
        if (it != visible_.end()) {
            it->second->applyLayoutAttributes(*a);
            continue;
        }
        if (!ds) break;
        std::shared_ptr<CollectionReusableView> view;
        if (key.category == CollectionElementCategory::Cell) {
            auto cell = ds->collectionViewCellForItemAtIndexPath(*this, key.ip);
            if (!cell) {
                lastError_ = fnd::Error{kCollectionErrorDomain, 4, "the data source gave no cell for item " + key.ip.description()};
                fnd::consoleWrite(lastError_->message);
                // The plain cell takes the item's place in visible_, so the error isn't repeated
                // on each scroll step.
                cell = std::make_shared<CollectionViewCell>();
            }
            // Cells lose their selected state on reuse, so it is restored from selected_.
            cell->setSelected(selected_.count(key.ip) != 0);
            view = cell;
        } else {
            view = ds->collectionViewViewForSupplementaryElementOfKind(*this, key.kind, key.ip);
            // Nothing is recorded for a missing supplementary view, so the source is asked again
            // in the next pass.
            if (!view) continue;
        }
        view->applyLayoutAttributes(*a);
        addSubview(view);
        // Recorded before the delegate is told, so that cellForItemAtIndexPath() already finds the
        // cell from within that callback.
        visible_[key] = view;
        if (key.category == CollectionElementCategory::Cell && del)
            del->collectionViewWillDisplayCell(*this, static_cast<CollectionViewCell&>(*view), key.ip);
        // Comes after the delegate call, so changes made there are laid out before the cell is
        // first drawn.
        view->layoutIfNeeded();
    }
    // Items drawn in the order of their z-index (then index path).
    std::vector<std::pair<std::pair<double, Key>, View*>> order;
    // The entries are gathered in key order, and the stable sort compares z alone, so equal z
    // keeps key order. Heights 5, 0, 5 become 0, 5, 5 with the two fives in their former order.
    // Bringing each to the front in turn leaves the highest on top.
    for (auto& [k, v] : visible_) order.push_back({{v->layer()->zPosition(), k}, v.get()});
    std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first.first < y.first.first; });
    for (auto& o : order) bringSubviewToFront(o.second);
    inLayout_ = false;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(Key{CollectionElementCategory::Cell, {}, ip});
    // The cast relies on layoutVisible() storing nothing but collection view cells under the Cell
    // category. Items off screen give null, even when they exist in the data.
    return it == visible_.end() ? nullptr : std::static_pointer_cast<CollectionViewCell>(it->second);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    // The result follows the order of the keys, not positions on screen.
    for (auto& [k, v] : visible_)
        if (k.category == CollectionElementCategory::Cell) out.push_back(std::static_pointer_cast<CollectionViewCell>(v));
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> out;
    for (auto& [k, v] : visible_)
        if (k.category == CollectionElementCategory::Cell) out.push_back(k.ip);
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
    for (auto& [k, v] : visible_)
        if (v.get() == cell && k.category == CollectionElementCategory::Cell) return k.ip;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
    prepareIfNeeded();
    if (!layout_) return std::nullopt;
    std::optional<IndexPath> best;
    int bestZ = 0;
    // Probes a 2 by 2 square around the point, because an empty rectangle on an item's edge could
    // miss a layout that tests for real overlap. Point (50, 80) probes 49 to 51 and 79 to 81; the
    // exact test against the frame follows.
    for (const auto& a : layout_->layoutAttributesForElementsInRect({p.x - 1, p.y - 1, 2, 2})) {
        if (a.category != CollectionElementCategory::Cell || a.hidden || a.alpha <= 0) continue;
        if (!a.frame.contains(p)) continue;
        // The highest z-index wins, and on a tie the later element in the layout's order.
        if (!best || a.zIndex >= bestZ) {
            best = a.indexPath;
            bestZ = a.zIndex;
        }
    }
    return best;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(const IndexPath& ip) {
    prepareIfNeeded();
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(ip) : std::nullopt;
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& ip, unsigned pos, bool animated) {
    auto a = layoutAttributesForItemAtIndexPath(ip);
    if (!a) {
        fnd::consoleWrite("collection: scroll to an item outside the data " + ip.description());
        return;
    }
    Rect f = a->frame;
    Rect b = bounds();
    // Starts from the current offset, so an axis without a position flag doesn't move. If several
    // flags of one axis are set, left or top wins, then centred.
    Point o = b.origin;
    if (pos & CollectionViewScrollPositionLeft) o.x = f.minX();
    else if (pos & CollectionViewScrollPositionCenteredHorizontally) o.x = f.midX() - b.size.width / 2;
    else if (pos & CollectionViewScrollPositionRight) o.x = f.maxX() - b.size.width;
    if (pos & CollectionViewScrollPositionTop) o.y = f.minY();
    else if (pos & CollectionViewScrollPositionCenteredVertically) o.y = f.midY() - b.size.height / 2;
    else if (pos & CollectionViewScrollPositionBottom) o.y = f.maxY() - b.size.height;
    // Without a wanted position, the scroll view is left to bring the frame into view.
    if (pos == CollectionViewScrollPositionNone) {
        scrollRectToVisible(f, animated);
        return;
    }
    // Keeps the target within the scrollable range. An item from 900 to 1000 centred in a view 400
    // high asks for 950 - 200 = 750; if the maximum is 600, it stops there. std::clamp requires
    // that the minimum not exceed the maximum.
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    o = {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
    setContentOffset(o, animated);
}

// ---- Selection

void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& ip, bool animated, unsigned scrollPosition) {
    if (!ip) {
        // Loops over a copy, because deselecting erases from the set.
        for (auto s : std::vector<IndexPath>(selected_.begin(), selected_.end())) deselectItemAtIndexPath(s, animated);
        return;
    }
    if (!allowsMultiple_) {
        for (auto s : std::vector<IndexPath>(selected_.begin(), selected_.end()))
            if (s != *ip) deselectItemAtIndexPath(s, animated);
    }
    selected_.insert(*ip);
    if (auto c = cellForItemAtIndexPath(*ip)) c->setSelected(true);
    if (scrollPosition != CollectionViewScrollPositionNone) scrollToItemAtIndexPath(*ip, scrollPosition, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool) {
    selected_.erase(ip);
    if (auto c = cellForItemAtIndexPath(ip)) c->setSelected(false);
}

void CollectionView::tapItem(const IndexPath& ip) {
    if (!allowsSelection_) return;
    auto keep = shared_from_this();
    auto del = collectionDelegate();
    // Only multiple selection toggles. In single mode a tap on the selected item runs through the
    // selecting branch again and is reported again.
    if (selected_.count(ip) && allowsMultiple_) {
        if (del && !del->collectionViewShouldDeselectItemAtIndexPath(*this, ip)) return;
        deselectItemAtIndexPath(ip, false);
        if (del) del->collectionViewDidDeselectItemAtIndexPath(*this, ip);
        return;
    }
    // Asked before other items are deselected, so a refusal leaves the old selection whole.
    if (del && !del->collectionViewShouldSelectItemAtIndexPath(*this, ip)) return;
    if (!allowsMultiple_) {
        for (auto s : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
            if (s == ip) continue;
            deselectItemAtIndexPath(s, false);
            if (del) del->collectionViewDidDeselectItemAtIndexPath(*this, s);
        }
    }
    selected_.insert(ip);
    if (auto c = cellForItemAtIndexPath(ip)) c->setSelected(true);
    if (del) del->collectionViewDidSelectItemAtIndexPath(*this, ip);
}

void CollectionView::unhighlight() {
    if (!pressed_) return;
    IndexPath ip = *pressed_;
    // Cleared before the callbacks, so a nested call finds nothing pressed and the unhighlight is
    // reported once.
    pressed_.reset();
    if (auto c = cellForItemAtIndexPath(ip)) c->setHighlighted(false);
    if (auto d = collectionDelegate()) d->collectionViewDidUnhighlightItemAtIndexPath(*this, ip);
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event&) {
    // A touch that halts a moving list is not a press on the item beneath it.
    if (touches.empty() || !allowsSelection_ || touchStoppedScrolling()) return;
    touchStart_ = touches.front()->locationInView(this);
    auto ip = indexPathForItemAtPoint(touchStart_);
    if (!ip) return;
    auto d = collectionDelegate();
    // A refusal leaves pressed_ unset, and so also prevents the tap from selecting.
    if (d && !d->collectionViewShouldHighlightItemAtIndexPath(*this, *ip)) return;
    pressed_ = ip;
    if (auto c = cellForItemAtIndexPath(*ip)) c->setHighlighted(true);
    if (d) d->collectionViewDidHighlightItemAtIndexPath(*this, *ip);
}

void CollectionView::touchesMoved(const TouchSet& touches, const Event&) {
    if (touches.empty() || !pressed_) return;
    Point d = touches.front()->locationInView(this) - touchStart_;
    // More than 10 units on either axis ends the press: (6, 11) does, (10, 10) does not. Moving
    // back doesn't restore it, so no selection follows.
    if (std::abs(d.x) > 10 || std::abs(d.y) > 10) unhighlight();
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!pressed_ || touches.empty()) return;
    // Copied because unhighlight() clears pressed_. The highlight is thus gone before selection is
    // reported, and the item is selected only if the finger lifts over the same one.
    IndexPath ip = *pressed_;
    unhighlight();
    auto at = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (at && *at == ip) tapItem(ip);
}

void CollectionView::touchesCancelled(const TouchSet&, const Event&) { unhighlight(); }

}  // namespace ui
