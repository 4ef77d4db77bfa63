/*
 * Shows a data source's items at the positions a layout object works out, inside a scroll view.
 * The data source gives the counts and supplies the cells and supplementary views, for which it
 * can call back into the view's dequeue methods; the factories these draw on are registered
 * beforehand under a reuse identifier. The views on screen are kept in one ordered map, keyed by
 * category, kind and index path. The selection is a separate set of index paths, so it does not
 * depend on which items have a cell. Data source and delegate are held weakly and must be owned
 * elsewhere.
 */
#pragma once
// A collection view: items in sections placed by a layout object, reused
// cells and supplementary views registered by class or layout resource,
// selection, reloads, scrolling to an item.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "ui/CollectionViewCell.h"
#include "ui/CollectionViewLayout.h"
#include "ui/ScrollView.h"

namespace ui {

// Declared ahead because the data source and delegate interfaces below take a CollectionView&
// before the class is defined.
class CollectionView;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int collectionViewNumberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView&, const IndexPath&) = 0;
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    // The default returns null, so a source without headers or footers need not override it; the
    // cast to void only silences the unused parameter warning.
    virtual std::shared_ptr<CollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        CollectionView&, const std::string& kind, const IndexPath&) {
        (void)kind;
        return nullptr;
    }
};

// Also a scroll delegate and a flow layout delegate, so one object answers for scrolling, item
// sizes and selection. The "should" methods default to true and the others do nothing: a subclass
// that overrides none of them vetoes no highlight, selection or deselection.
class CollectionViewDelegate : public ScrollViewDelegate, public CollectionViewDelegateFlowLayout {
public:
    virtual bool collectionViewShouldHighlightItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void collectionViewDidHighlightItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void collectionViewDidUnhighlightItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual bool collectionViewShouldDeselectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void collectionViewWillDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
    virtual void collectionViewDidEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
};

// Bit flags, so a vertical and a horizontal position can be combined: Top | CenteredHorizontally
// is 1 | 16 = 17. The combined value is no longer one of the enumerators, which is why the methods
// taking it declare a plain unsigned.
enum CollectionViewScrollPosition : unsigned {
    CollectionViewScrollPositionNone = 0,
    CollectionViewScrollPositionTop = 1,
    CollectionViewScrollPositionCenteredVertically = 2,
    CollectionViewScrollPositionBottom = 4,
    CollectionViewScrollPositionLeft = 8,
    CollectionViewScrollPositionCenteredHorizontally = 16,
    CollectionViewScrollPositionRight = 32,
};

class CollectionView : public ScrollView {
public:
    explicit CollectionView(std::shared_ptr<CollectionViewLayout> layout);
    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;
    std::string className() const override { return "CollectionView"; }

    // Returns a reference to the member: a caller that replaces the layout and still needs the old
    // one must copy the pointer first.
    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

    void setDataSource(std::weak_ptr<CollectionViewDataSource> d);
    // Null once the source has been destroyed or when none was set. The returned pointer keeps the
    // source alive while the caller holds it.
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return collectionDelegate_.lock(); }

    // ---- Reuse
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerClass(const std::string& reuseIdentifier, CellFactory factory);
    // T must derive from CollectionViewCell and be default constructible. The cast fixes the
    // lambda's return type to the base pointer that CellFactory returns; the call with two
    // arguments then picks the overload above.
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        registerClass(reuseIdentifier, [] { return std::static_pointer_cast<CollectionViewCell>(std::make_shared<T>()); });
    }
    bool registerLayout(const std::string& layoutName, const std::string& reuseIdentifier);
    void registerSupplementaryClass(const std::string& kind, const std::string& reuseIdentifier, SupplementaryFactory f);
    // Never null: an unregistered identifier gives a plain cell and an error in lastError.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& ip);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                             const std::string& reuseIdentifier,
                                                                             const IndexPath& ip);
    std::size_t queuedCellCount(const std::string& reuseIdentifier) const;
    // A reference to the live member, so copy the error if it has to outlast further calls on the
    // view.
    const std::optional<fnd::Error>& lastError() const { return lastError_; }

    // ---- Data
    void reloadData();
    void reloadItems(const std::vector<IndexPath>& items);
    void insertItems(const std::vector<IndexPath>& items);
    void deleteItems(const std::vector<IndexPath>& items);
    void reloadSections(const std::vector<int>& sections);
    int numberOfSections();
    int numberOfItemsInSection(int section);

    // ---- Items on screen
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& ip) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point p);
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip);
    void scrollToItemAtIndexPath(const IndexPath& ip, unsigned scrollPosition, bool animated);

    // ---- Selection
    bool allowsSelection() const { return allowsSelection_; }
    // Changes the flag alone: items already selected stay in the selection.
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    // Turning this off does not trim the selection: with three items selected, all three remain
    // until they are deselected.
    void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
    // A copy in index path order, not in the order of selection, and without duplicates since it
    // comes from a set. Deselecting items while looping over the result is therefore fine.
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    // Programmatic: no delegate calls.
    void selectItemAtIndexPath(const std::optional<IndexPath>& ip, bool animated, unsigned scrollPosition);
    void deselectItemAtIndexPath(const IndexPath& ip, bool animated);
    // What a tap on an item does: should/did select through the delegate.
    void tapItem(const IndexPath& ip);

    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    // Lets the layout's target offset rule shape flings.
    void layoutInvalidated();

protected:
    void contentOffsetDidChange() override;

private:
    // Identifies a view on screen. The index path alone is not enough, because a cell and a
    // supplementary view can share one, such as section 0, item 0; category and kind keep them
    // apart.
    struct Key {
        CollectionElementCategory category;
        std::string kind;
        IndexPath ip;
        // Compares category, then kind, then index path, the strict order std::map needs. Keys of
        // one category and kind are thus neighbours in the map, sorted by index path. A field
        // added to Key must be compared here too, or keys differing only in it would count as
        // equal.
        bool operator<(const Key& o) const {
            if (category != o.category) return category < o.category;
            if (kind != o.kind) return kind < o.kind;
            return ip < o.ip;
        }
    };
    void ensureCounts();
    void prepareIfNeeded();
    void layoutVisible();
    void recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view);
    void unhighlight();

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, int> registrations_;
    // The line break keeps pairs apart that plain joining would merge: "a" with "bc" and "ab" with
    // "c" would both give "abc".
    std::map<std::string, SupplementaryFactory> supplementaryFactories_;  // key: kind + "\n" + identifier
    // Holds base class pointers, so a cell taken from here has to be cast back to
    // CollectionViewCell.
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> pool_;
    std::optional<fnd::Error> lastError_;
    std::vector<int> counts_;
    // Kept apart from the vector because an empty vector is also the proper result for a source
    // with no sections.
    bool countsValid_ = false;
    bool inLayout_ = false;
    std::map<Key, std::shared_ptr<CollectionReusableView>> visible_;
    std::set<IndexPath> selected_;
    bool allowsSelection_ = true, allowsMultiple_ = false;
    // At most one path, so a single item is pressed at a time even when multiple selection is
    // allowed.
    std::optional<IndexPath> pressed_;
    Point touchStart_;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

}  // namespace ui
