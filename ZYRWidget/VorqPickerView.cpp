/*
 * Runs a strip of titles in a collection view and keeps one item centred as the selection. The
 * adapter answers the collection view from the picker's state and the delegate, and sends taps and
 * ended scrolls to selectItem, where selections come together. Positions are computed from
 * measured title widths, so offsetForItem, itemWidth and the adapter's section insets have to
 * agree. initialize() builds the collection view and must have run before the methods that use it.
 */
#include "ZYRWidget/VorqPickerView.h"

#include <algorithm>
#include <cmath>

#include "dispatch/Dispatch.h"
#include "ZYRWidget/VorqCollectionViewCell.h"

namespace {
constexpr const char* kCellId = "VorqCollectionViewCell";
}

// The collection view's data source and delegate: the picker itself is not
// owned while it is being built, so a small object it owns answers for it.
class VorqPickerView::Adapter : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    explicit Adapter(VorqPickerView* p) : picker(p) {}
    // A plain back pointer: the picker owns this object, and the picker's destructor unhooks it
    // from the collection view.
    VorqPickerView* picker;

    // An empty picker reports no section at all, a case that the layout and didEndScrolling both
    // test for.
    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return picker->itemCount() > 0 ? 1 : 0; }
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int) override { return int(picker->itemCount()); }
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView& cv,
                                                                                 const ui::IndexPath& ip) override {
        auto cell = std::dynamic_pointer_cast<VorqCollectionViewCell>(cv.dequeueReusableCell(kCellId, ip));
        if (!cell) cell = std::make_shared<VorqCollectionViewCell>();
        // Cells are reused, so the whole state is set again here. The order matters: setOutOfBound
        // reads the colours and setSelected reads the fonts, so both come after the fields they
        // copy.
        cell->textColor = picker->textColor();
        cell->highlightColor = picker->highlightedTextColor();
        cell->outOfBoundColor = picker->outOfBoundTextColor();
        cell->setOutOfBound(picker->isOutOfBound(ip.item()));
        cell->font = picker->font();
        cell->highlightedFont = picker->highlightedFont();
        cell->label()->setFont(picker->font());
        std::string title;
        if (auto d = picker->delegate()) title = d->pickerViewTitleForItem(*picker, ip.item());
        cell->label()->setText(title);
        cell->setSelected(unsigned(ip.item()) == picker->selectedItem());
        return cell;
    }
    ui::Size collectionViewSizeForItemAtIndexPath(ui::CollectionView& cv, ui::CollectionViewFlowLayout&,
                                                  const ui::IndexPath& ip) override {
        return {picker->itemWidth(ip.item()), cv.bounds().height()};
    }
    double collectionViewMinimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                                  int) override {
        return 0;
    }
    double collectionViewMinimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                             int) override {
        return 0;
    }
    ui::EdgeInsets collectionViewInsetForSectionAtIndex(ui::CollectionView& cv, ui::CollectionViewFlowLayout&,
                                                        int) override {
        unsigned n = picker->itemCount();
        if (n == 0) return {};
        double w = cv.bounds().width();
        // Lets the first and last items reach the centre. In a view 320 wide with a first item of
        // 40, the left inset is 140, so at offset 0 the item's middle lies at 160.
        return {0, (w - picker->itemWidth(0)) / 2, 0, (w - picker->itemWidth(int(n) - 1)) / 2};
    }
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override {
        picker->selectItem(unsigned(ip.item()), true);
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override {
        if (auto d = picker->delegate()) d->pickerViewBeginSelect(*picker);
    }
    void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
        // If the strip is still going to coast, the choice waits for scrollViewDidEndDecelerating.
        if (!decelerate) picker->didEndScrolling();
    }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { picker->didEndScrolling(); }
    void scrollViewDidScroll(ui::ScrollView& sv) override {
        ui::Transaction::Scope scope(true);
        // The bounds of a scroll view move with its content offset, so the mask has to follow or
        // the fade would scroll away with the items.
        if (picker->mask_) picker->mask_->setFrame(sv.bounds());
    }
};

std::shared_ptr<VorqPickerView> VorqPickerView::create(const ui::Rect& frame) {
    // Building is split in two so that a shared_ptr already owns the picker when initialize()
    // runs.
    auto p = std::make_shared<VorqPickerView>(frame);
    p->initialize();
    return p;
}

VorqPickerView::~VorqPickerView() {
    if (collectionView_) {
        // collectionView() hands out shared ownership, so the view can outlive the picker; it must
        // not keep asking an adapter whose back pointer is dead.
        collectionView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>());
        collectionView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>());
    }
}

// Runs again whenever a font changes: the old collection view is taken out and a new one built,
// while the adapter and the fonts and colours already set are kept. Both bounds return to 0, which
// means no range, and pointers to the old collection view or mask are out of date afterwards.
void VorqPickerView::initialize() {
    if (!font_) font_ = ui::Font::systemFont(20);
    if (!highlightedFont_) highlightedFont_ = ui::Font::boldSystemFont(20);
    if (!textColor_) textColor_ = ui::Color::darkGray();
    if (!highlightedTextColor_) highlightedTextColor_ = ui::Color::black();
    if (!outOfBoundTextColor_) outOfBoundTextColor_ = ui::Color::red();
    lowerBound_ = 0;
    higherBound_ = 0;
    if (collectionView_) collectionView_->removeFromSuperview();
    if (!adapter_) adapter_ = std::make_shared<Adapter>(this);
    auto layout = std::make_shared<VorqCollectionViewLayout>();
    collectionView_ = std::make_shared<ui::CollectionView>(bounds(), layout);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setBackgroundColor(ui::Color::clear());
    collectionView_->setDecelerationRate(ui::ScrollView::kDecelerationRateFast);
    collectionView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    collectionView_->setDataSource(adapter_);
    collectionView_->setDelegate(adapter_);
    collectionView_->registerClass<VorqCollectionViewCell>(kCellId);
    addSubview(collectionView_);
    mask_ = ui::GradientLayer::make();
    mask_->setFrame(collectionView_->bounds());
    // Only the alpha counts in a mask: across a width of 300 the strip fades in up to 99, is
    // opaque to 198 and fades out to 300.
    mask_->setColors({ui::Color::clear(), ui::Color::black(), ui::Color::black(), ui::Color::clear()});
    mask_->setLocations({0.0, 0.33, 0.66, 1.0});
    mask_->setStartPoint({0, 0});
    mask_->setEndPoint({1, 0});
    collectionView_->layer()->setMask(mask_);
}

void VorqPickerView::setFont(const ui::Font& f) {
    if (font_ && *font_ == f) return;
    font_ = f;
    initialize();
}

void VorqPickerView::setHighlightedFont(const ui::Font& f) {
    if (highlightedFont_ && *highlightedFont_ == f) return;
    highlightedFont_ = f;
    initialize();
}

bool VorqPickerView::isOutOfBound(int item) const {
    // An empty or reversed range switches the check off. Otherwise both ends are inside: with 2
    // and 5, items 1 and 6 are out, 2 and 5 are not.
    if (lowerBound_ >= higherBound_) return false;
    return item < lowerBound_ || item > higherBound_;
}

void VorqPickerView::setLowerBound(int b) {
    if (b == lowerBound_) return;
    lowerBound_ = b;
    boundUpdated();
}

void VorqPickerView::setHigherBound(int b) {
    if (b == higherBound_) return;
    higherBound_ = b;
    boundUpdated();
}

void VorqPickerView::boundUpdated() {
    // Only cells on screen need a recolour; the others get their state from the adapter when they
    // are next configured.
    for (auto& c : collectionView_->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<VorqCollectionViewCell>(c);
        auto ip = collectionView_->indexPathForCell(c.get());
        if (cell && ip) cell->setOutOfBound(isOutOfBound(ip->item()));
    }
}

unsigned VorqPickerView::itemCount() {
    auto d = delegate();
    return d ? d->numberOfItemsInPickerView(*this) : 0;
}

ui::Size VorqPickerView::sizeForString(const std::string& s) const {
    // Measures in both fonts and keeps the larger, rounded up, so selecting an item does not
    // change its width: 41.2 and 43.6 give 44.
    ui::Size a = font_->sizeOfText(s), b = highlightedFont_->sizeOfText(s);
    return {std::ceil(std::max(a.width, b.width)), std::ceil(std::max(a.height, b.height))};
}

double VorqPickerView::itemWidth(int item) {
    std::string title;
    if (auto d = delegate()) title = d->pickerViewTitleForItem(*this, item);
    // The spacing is part of the item's width, since the adapter reports a spacing of 0 to the
    // layout; 44 with a spacing of 10 makes 54.
    return sizeForString(title).width + interitemSpacing_;
}

ui::Size VorqPickerView::intrinsicContentSize() const {
    return {-1, std::max(font_->lineHeight(), highlightedFont_->lineHeight())};
}

void VorqPickerView::layoutSubviews() {
    ui::View::layoutSubviews();
    collectionView_->collectionViewLayout()->invalidateLayout();
    // Re-centres without going through selectItem, so a layout pass sends the delegate no
    // selection calls. It comes before the mask is placed because it moves the bounds the mask
    // copies.
    scrollToItem(selectedItem_, false);
    mask_->setFrame(collectionView_->bounds());
    ui::Transform3D t;
    // The perspective term: 0 leaves the cylinder flat, and larger factors strengthen the depth
    // effect.
    t.m34 = -std::clamp(fisheyeFactor_, 0.0f, 1.0f);
    collectionView_->layer()->setSublayerTransform(t);
}

void VorqPickerView::reloadData() {
    invalidateIntrinsicContentSize();
    collectionView_->collectionViewLayout()->invalidateLayout();
    collectionView_->reloadData();
    auto weak = std::weak_ptr<ui::View>(weak_from_this().lock() ? self() : nullptr);
    // The selection is restored in a later turn of the main queue, after the reload call has
    // returned. The weak pointer lets the picker go away in between, and the count is asked again
    // because it may have changed.
    dispatch::asyncMain([weak] {
        if (auto v = weak.lock()) {
            auto* p = static_cast<VorqPickerView*>(v.get());
            if (p->itemCount() > 0) p->selectItem(p->selectedItem_, false);
        }
    });
}

float VorqPickerView::offsetForItem(unsigned item) {
    double offset = 0;
    for (unsigned i = 0; i < item; ++i) offset += itemWidth(int(i));
    // The content offset that centres the item. The left inset already centres item 0, so half the
    // difference in width is added: for widths 40, 60 and 80, item 2 gets 100 + (80 - 40) / 2 =
    // 120.
    offset += (itemWidth(int(item)) - itemWidth(0)) / 2;
    return static_cast<float>(offset);
}

void VorqPickerView::scrollToItem(unsigned item, bool animated) {
    if (itemCount() == 0) return;
    collectionView_->setContentOffset({offsetForItem(item), collectionView_->contentOffset().y}, animated);
}

void VorqPickerView::selectItem(unsigned item, bool animated) {
    collectionView_->selectItemAtIndexPath(ui::IndexPath(0, int(item)), animated, ui::CollectionViewScrollPositionNone);
    scrollToItem(item, animated);
    // Stored before the delegate is told, so a delegate that reads selectedItem() sees the new
    // value.
    selectedItem_ = item;
    auto d = delegate();
    // Only animated selections are reported as a choice; the end call below goes out in both
    // cases.
    if (animated && d) d->pickerViewDidSelectItem(*this, int(item));
    if (d) d->pickerVieweEndSelect(*this);
}

void VorqPickerView::didEndScrolling() {
    unsigned n = itemCount();
    if (n == 0 || collectionView_->numberOfSections() == 0 || collectionView_->numberOfItemsInSection(0) == 0) return;
    double x = collectionView_->contentOffset().x;
    for (unsigned i = 0; i < n; ++i) {
        // Picks the first item whose right edge lies beyond the centre line. With widths 40 and 60
        // the offsets are 0 and 50: at x = 25 item 0 ends at 20 and fails, item 1 ends at 80 and
        // is chosen, and the strip then snaps to 50.
        if (offsetForItem(i) + itemWidth(int(i)) / 2 > x) {
            selectItem(i, true);
            return;
        }
    }
}
