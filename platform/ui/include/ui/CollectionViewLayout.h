/*
 * Computes where the elements of a collection view go and how they look, apart from the views that
 * show them. Setters and attach leave the layout in need of preparing; prepareLayout then builds
 * the geometry, markPrepared records that it is current, and the const queries answer from it with
 * attribute values. The queries therefore depend on a prepare having run since the last change.
 * The flow layout keeps its results per section, and a delegate can answer per item or per section
 * in place of its uniform settings.
 */
#pragma once
// Layouts of a collection view: per-element attributes (frame, 3D transform,
// alpha, z-index, hidden) for the items and supplementary views in a rect.
// The flow layout lines items up in rows (vertical scrolling) or columns
// (horizontal), with spacings, section insets, headers and footers; custom
// layouts derive from it or from the base and override the attribute queries.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/IndexPath.h"

namespace ui {

class CollectionView;

// Kinds are passed and stored as std::string, so they match by their characters and not by the
// address of these constants.
inline constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class CollectionElementCategory { Cell = 0, SupplementaryView = 1, DecorationView = 2 };

struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    CollectionElementCategory category = CollectionElementCategory::Cell;
    // Stays empty in attributes made by forCell, so category is what tells a cell from a
    // supplementary view.
    std::string elementKind;  // supplementary views
    Rect frame;
    Transform3D transform3D;
    double alpha = 1;
    int zIndex = 0;
    bool hidden = false;

    // Sets only the index path; the category keeps its Cell default, alpha is 1 and hidden is
    // false. The frame still has to be filled in by the layout that asked for the attributes.
    static CollectionViewLayoutAttributes forCell(const IndexPath& ip) {
        CollectionViewLayoutAttributes a;
        a.indexPath = ip;
        return a;
    }
    static CollectionViewLayoutAttributes forSupplementaryView(const std::string& kind, const IndexPath& ip) {
        CollectionViewLayoutAttributes a;
        a.indexPath = ip;
        a.category = CollectionElementCategory::SupplementaryView;
        a.elementKind = kind;
        return a;
    }
    Point center() const { return frame.center(); }
    // Moves the origin by half the current size, so the size must be set first: a 50 x 50 frame
    // centred on (100, 100) gets the origin (75, 75). Assigning frame.size afterwards would shift
    // the centre, which is derived from the frame and not stored.
    void setCenter(Point c) { frame.origin = {c.x - frame.size.width / 2, c.y - frame.size.height / 2}; }
    Size size() const { return frame.size; }
    // Resizes around the centre, which has to be read before the size changes. A frame at (0, 0)
    // of 50 x 50 has its centre at (25, 25); set to 30 x 30 it moves to the origin (10, 10).
    void setSize(Size s) {
        Point c = center();
        frame.size = s;
        setCenter(c);
    }
};

class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;
    CollectionView* collectionView() const { return collectionView_; }

    // Called before a layout pass when the layout was invalidated.
    virtual void prepareLayout() {}
    virtual Size collectionViewContentSize() const = 0;
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const = 0;
    // An empty optional lets a layout answer that it has no attributes for this path, so callers
    // must test the result before using it.
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip) const = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const IndexPath& ip) const {
        (void)kind; (void)ip;
        // A layout without headers or footers need not override this; callers get an empty
        // optional for every kind.
        return std::nullopt;
    }
    // True: every change of the visible rect re-lays the items.
    virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const { (void)newBounds; return false; }
    // Where a fling should come to rest (velocity in points per millisecond).
    virtual Point targetContentOffsetForProposedContentOffset(Point proposed, Point velocity) const {
        (void)velocity;
        return proposed;
    }
    void invalidateLayout();
    bool isValid() const { return valid_; }

    // The collection view's side.
    void attach(CollectionView* cv) { collectionView_ = cv; valid_ = false; }
    // Sets the flag that attach clears. It belongs after prepareLayout has returned, since isValid
    // would otherwise vouch for geometry not yet built.
    void markPrepared() { valid_ = true; }

private:
    // A plain pointer that owns nothing: the layout does not keep its view alive, and it is null
    // until attach is called, so overrides that ask the view for data must allow for that.
    CollectionView* collectionView_ = nullptr;
    // Starts false so that a new layout counts as unprepared before its first pass.
    bool valid_ = false;
};

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

class CollectionViewFlowLayout;

// Per-item answers of a flow layout (the collection view's delegate may implement it).
class CollectionViewDelegateFlowLayout {
public:
    virtual ~CollectionViewDelegateFlowLayout() = default;
    // None of these queries is pure, so a delegate overrides just the ones it wants to answer
    // itself. Each is given the layout that asks, which lets one delegate serve several layouts.
    virtual Size collectionViewSizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout& layout, const IndexPath&);
    virtual EdgeInsets collectionViewInsetForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, int section);
    virtual double collectionViewMinimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, int section);
    virtual double collectionViewMinimumInteritemSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, int section);
    virtual Size collectionViewReferenceSizeForHeaderInSection(CollectionView&, CollectionViewFlowLayout& layout, int section);
    virtual Size collectionViewReferenceSizeForFooterInSection(CollectionView&, CollectionViewFlowLayout& layout, int section);
};

class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    CollectionViewScrollDirection scrollDirection() const { return direction_; }
    // Like the setters below, this invalidates even when the value is unchanged, because there is
    // no comparison with the old one. Calling it on each pass would cost a new prepare each time.
    void setScrollDirection(CollectionViewScrollDirection d) { direction_ = d; invalidateLayout(); }
    Size itemSize() const { return itemSize_; }
    void setItemSize(Size s) { itemSize_ = s; invalidateLayout(); }
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double s) { lineSpacing_ = s; invalidateLayout(); }
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double s) { interitemSpacing_ = s; invalidateLayout(); }
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(EdgeInsets i) { sectionInset_ = i; invalidateLayout(); }
    Size headerReferenceSize() const { return headerSize_; }
    void setHeaderReferenceSize(Size s) { headerSize_ = s; invalidateLayout(); }
    Size footerReferenceSize() const { return footerSize_; }
    void setFooterReferenceSize(Size s) { footerSize_ = s; invalidateLayout(); }

    void prepareLayout() override;
    Size collectionViewContentSize() const override;
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const IndexPath& ip) const override;
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const override;

private:
    // The header and footer are optional because a section may lack either one, while the items
    // sit in a vector of their own.
    struct SectionFrames {
        std::optional<CollectionViewLayoutAttributes> header, footer;
        std::vector<CollectionViewLayoutAttributes> items;
    };
    CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
    Size itemSize_{50, 50};
    double lineSpacing_ = 10, interitemSpacing_ = 10;
    EdgeInsets sectionInset_;
    Size headerSize_, footerSize_;
    // The const queries cannot rebuild this or the content size, as neither is mutable; filling
    // them is left to prepareLayout, which is not const.
    std::vector<SectionFrames> sections_;
    Size contentSize_;
    Size preparedFor_;
};

}  // namespace ui
