/*
 * Computes the frames of all sections in one pass and answers later queries from that stored
 * result. Invalidation only marks the layout and asks the view for a pass, in which
 * prepareLayout() runs again. Sizes and spacings are requested from the delegate for each section
 * or item, and the default answers are the layout's own properties. One set of arithmetic serves
 * both scroll directions by swapping width and height.
 */
#include "ui/CollectionViewLayout.h"

#include <algorithm>

#include "ui/CollectionView.h"

namespace ui {

// This and the following defaults return the layout's uniform values, so a delegate overrides only
// what varies.
Size CollectionViewDelegateFlowLayout::collectionViewSizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout& l,
                                                                           const IndexPath&) {
    return l.itemSize();
}
EdgeInsets CollectionViewDelegateFlowLayout::collectionViewInsetForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& l, int) {
    return l.sectionInset();
}
double CollectionViewDelegateFlowLayout::collectionViewMinimumLineSpacingForSectionAtIndex(CollectionView&,
                                                                                          CollectionViewFlowLayout& l, int) {
    return l.minimumLineSpacing();
}
double CollectionViewDelegateFlowLayout::collectionViewMinimumInteritemSpacingForSectionAtIndex(CollectionView&,
                                                                                               CollectionViewFlowLayout& l, int) {
    return l.minimumInteritemSpacing();
}
Size CollectionViewDelegateFlowLayout::collectionViewReferenceSizeForHeaderInSection(CollectionView&, CollectionViewFlowLayout& l, int) {
    return l.headerReferenceSize();
}
Size CollectionViewDelegateFlowLayout::collectionViewReferenceSizeForFooterInSection(CollectionView&, CollectionViewFlowLayout& l, int) {
    return l.footerReferenceSize();
}

void CollectionViewLayout::invalidateLayout() {
    valid_ = false;
    // A detached layout just keeps the mark until it is next prepared.
    if (collectionView_) collectionView_->layoutInvalidated();
}

void CollectionViewFlowLayout::prepareLayout() {
    // Cleared before the view is checked, so a detached layout answers with nothing instead of old
    // frames.
    sections_.clear();
    contentSize_ = {};
    CollectionView* cv = collectionView();
    if (!cv) return;
    auto del = cv->collectionDelegate();
    // Stands in when there is no delegate, so the loop below needs no second path.
    CollectionViewDelegateFlowLayout fallback;
    CollectionViewDelegateFlowLayout& d = del ? static_cast<CollectionViewDelegateFlowLayout&>(*del) : fallback;
    bool vertical = direction_ == CollectionViewScrollDirection::Vertical;
    Size view = cv->bounds().size;
    // Remembered for shouldInvalidateLayoutForBoundsChange(), which compares later sizes with it.
    preparedFor_ = view;
    // Positions along the scrolling axis (main) and across it (cross).
    double main = 0;
    int n = cv->numberOfSections();
    for (int s = 0; s < n; ++s) {
        SectionFrames sec;
        EdgeInsets in = d.collectionViewInsetForSectionAtIndex(*cv, *this, s);
        double lineGap = d.collectionViewMinimumLineSpacingForSectionAtIndex(*cv, *this, s);
        double itemGap = d.collectionViewMinimumInteritemSpacingForSectionAtIndex(*cv, *this, s);
        Size hs = d.collectionViewReferenceSizeForHeaderInSection(*cv, *this, s);
        Size fs = d.collectionViewReferenceSizeForFooterInSection(*cv, *this, s);
        double headerLen = vertical ? hs.height : hs.width;
        // A length of zero means no header: no attributes and no space. Headers span the full
        // width or height across, regardless of the section inset.
        if (headerLen > 0) {
            auto a = CollectionViewLayoutAttributes::forSupplementaryView(kCollectionElementKindSectionHeader, {s, 0});
            a.frame = vertical ? Rect{0, main, view.width, headerLen} : Rect{main, 0, headerLen, view.height};
            a.zIndex = 10;
            sec.header = a;
            main += headerLen;
        }
        main += vertical ? in.top : in.left;
        double crossStart = vertical ? in.left : in.top;
        double crossRoom = (vertical ? view.width - in.left - in.right : view.height - in.top - in.bottom);
        int items = cv->numberOfItemsInSection(s);
        // Lines of items; each line is as thick as its largest item.
        std::vector<std::pair<int, Size>> line;
        auto flush = [&](bool last) {
            if (line.empty()) return;
            double thickness = 0, used = 0;
            for (auto& [i, sz] : line) {
                thickness = std::max(thickness, vertical ? sz.height : sz.width);
                used += vertical ? sz.width : sz.height;
            }
            // Spare room is spread between the items of a full line. Three items of 100 in a room
            // of 320 with a minimum of 5 leave 20 for two gaps, so each is 10.
            double gap = line.size() > 1 ? std::max(itemGap, (crossRoom - used) / double(line.size() - 1)) : 0;
            // A lone item or the last line keeps the minimum spacing, left-aligned.
            if (last || line.size() == 1) gap = itemGap;
            double cross = crossStart;
            for (auto& [i, sz] : line) {
                auto a = CollectionViewLayoutAttributes::forCell({s, i});
                double len = vertical ? sz.height : sz.width;
                // Thinner items are centred in their line: 40 in a line of 60 starts 10 further
                // in.
                double off = (thickness - len) / 2;
                a.frame = vertical ? Rect{cross, main + off, sz.width, sz.height} : Rect{main + off, cross, sz.width, sz.height};
                sec.items.push_back(a);
                cross += (vertical ? sz.width : sz.height) + gap;
            }
            // Adds only the line itself. The caller adds the line gap when another line follows,
            // so none trails the last.
            main += thickness;
            line.clear();
        };
        double lineUsed = 0;
        for (int i = 0; i < items; ++i) {
            Size sz = d.collectionViewSizeForItemAtIndexPath(*cv, *this, {s, i});
            double along = vertical ? sz.width : sz.height;
            // Room the line takes with this item. For items of 100, a gap of 5 and a room of 320,
            // the sums are 100, 205, 310 and 415, so the fourth item wraps. The small tolerance
            // keeps rounding from wrapping an exact fit. An empty line accepts an item of whatever
            // size, so an oversized one gets its own line.
            double need = line.empty() ? along : lineUsed + itemGap + along;
            if (!line.empty() && need > crossRoom + 1e-9) {
                flush(false);
                main += lineGap;
                lineUsed = 0;
                need = along;
            }
            line.push_back({i, sz});
            lineUsed = need;
        }
        flush(true);
        // layoutAttributesForItemAtIndexPath() uses the row as an index into this vector, so entry
        // i must describe row i.
        std::sort(sec.items.begin(), sec.items.end(),
                  [](const auto& a, const auto& b) { return a.indexPath < b.indexPath; });
        main += vertical ? in.bottom : in.right;
        double footerLen = vertical ? fs.height : fs.width;
        if (footerLen > 0) {
            auto a = CollectionViewLayoutAttributes::forSupplementaryView(kCollectionElementKindSectionFooter, {s, 0});
            a.frame = vertical ? Rect{0, main, view.width, footerLen} : Rect{main, 0, footerLen, view.height};
            a.zIndex = 10;
            sec.footer = a;
            main += footerLen;
        }
        sections_.push_back(std::move(sec));
    }
    // Across the scrolling direction the content is as large as the view, so wider items don't
    // extend it.
    contentSize_ = vertical ? Size{view.width, main} : Size{main, view.height};
}

Size CollectionViewFlowLayout::collectionViewContentSize() const { return contentSize_; }

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
    std::vector<CollectionViewLayoutAttributes> out;
    auto hit = [&rect](const Rect& f) {
        // The comparisons are strict, so merely touching isn't a hit: a frame ending at 100 is
        // left out of a rectangle starting at 100.
        return f.maxX() > rect.minX() && f.minX() < rect.maxX() && f.maxY() > rect.minY() && f.minY() < rect.maxY();
    };
    for (const auto& s : sections_) {
        if (s.header && hit(s.header->frame)) out.push_back(*s.header);
        for (const auto& a : s.items)
            if (hit(a.frame)) out.push_back(a);
        if (s.footer && hit(s.footer->frame)) out.push_back(*s.footer);
    }
    return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= int(sections_.size())) return std::nullopt;
    const auto& items = sections_[ip.section].items;
    if (ip.row < 0 || ip.row >= int(items.size())) return std::nullopt;
    return items[ip.row];
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= int(sections_.size())) return std::nullopt;
    const auto& s = sections_[ip.section];
    // The row is ignored, as a section has at most one header and one footer. The result is empty
    // if the section was prepared without one.
    if (kind == kCollectionElementKindSectionHeader) return s.header;
    if (kind == kCollectionElementKindSectionFooter) return s.footer;
    return std::nullopt;
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const {
    // Only the size counts, so scrolling, which moves the origin, keeps the computed frames.
    return newBounds.size != preparedFor_;
}

}  // namespace ui
