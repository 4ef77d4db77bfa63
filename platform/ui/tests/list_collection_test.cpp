// Collection views: the flow layout's placement, custom layouts with 3D
// transforms and alpha, reuse and selection.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/CollectionView.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Checks how collection views place, reuse and select cells, with flow layouts and with a layout
// that bends the flow around a cylinder. One object serves as data source and delegate: it
// supplies the counts, dequeues cells and headers, and notes the items a user selects. The fixture
// registers the factories, attaches that object, shows the view and reloads, so a test sets its
// counts and layout first and then reads attributes, cells and offsets. The custom layout lets the
// flow place an item and then adds a transform and alpha that depend on the scroll position.
class Items : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // One entry per section. The entries are read without a range check, so a section index has to
    // be below the size of this list.
    std::vector<int> counts{10};
    std::vector<IndexPath> selected;
    // Overrides for single items. An item not listed falls through to the base delegate, which
    // yields the layout's item size.
    std::map<IndexPath, Size> sizes;
    int numberOfSectionsInCollectionView(CollectionView&) override { return int(counts.size()); }
    int collectionViewNumberOfItemsInSection(CollectionView&, int s) override { return counts[s]; }
    std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override {
        auto c = cv.dequeueReusableCell("item", ip);
        // The tag carries the row, so a test can tell that a recycled cell was set up again for
        // its new item.
        c->setTag(ip.row);
        return c;
    }
    std::shared_ptr<CollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        CollectionView& cv, const std::string& kind, const IndexPath& ip) override {
        return cv.dequeueReusableSupplementaryView(kind, "header", ip);
    }
    void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override { selected.push_back(ip); }
    Size collectionViewSizeForItemAtIndexPath(CollectionView& cv, CollectionViewFlowLayout& l, const IndexPath& ip) override {
        auto it = sizes.find(ip);
        return it != sizes.end() ? it->second : CollectionViewDelegate::collectionViewSizeForItemAtIndexPath(cv, l, ip);
    }
};

// A cylinder in the manner of the kit's picker: items turn about the y axis
// and vanish beyond a quarter turn.
class CylinderLayout : public CollectionViewFlowLayout {
public:
    // Centre and half width of the visible area, refreshed by prepareLayout; the attributes are
    // computed from these two values.
    double midX = 0, halfWidth = 1;
    void prepareLayout() override {
        // The base class has to place the items first, since the attributes below start from its
        // frames.
        CollectionViewFlowLayout::prepareLayout();
        // The origin of the bounds moves with the content offset, so midX is the visible centre in
        // content coordinates, the same space as the item frames.
        Rect b = collectionView()->bounds();
        midX = b.midX();
        halfWidth = b.size.width / 2;
    }
    // The angles depend on the scroll position, so a bounds change must bring a new prepareLayout;
    // otherwise midX would go stale.
    bool shouldInvalidateLayoutForBoundsChange(const Rect&) const override { return true; }
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip) const override {
        auto a = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(ip);
        if (!a) return a;
        double d = a->frame.midX() - midX;
        // Distance over radius gives radians. In a 300-point view an item centred at 270 is 120
        // from the middle: 120 / 150 = 0.8.
        double angle = d / halfWidth;
        // The shifts around the rotation move its pivot away from the item's own centre, in depth
        // by the half width. At d = 0 the angle is 0 and the two shifts cancel, so the middle item
        // stays flat.
        a->transform3D = Transform3D::translation(-d, 0, -halfWidth)
                             .concat(Transform3D::rotation(angle, 0, 1, 0))
                             .concat(Transform3D::translation(d, 0, halfWidth));
        // Items turned too far are made transparent but keep their attributes, so they still have
        // cells.
        a->alpha = std::abs(angle) < M_PI / 2 ? 1.0 : 0.0;
        return a;
    }
    // Ignores the rectangle and returns the whole of section 0, so cells exist for items outside
    // the bounds too. The cost grows with the number of items.
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect&) const override {
        std::vector<CollectionViewLayoutAttributes> out;
        CollectionView* cv = collectionView();
        for (int i = 0; i < cv->numberOfItemsInSection(0); ++i)
            if (auto a = layoutAttributesForItemAtIndexPath({0, i})) out.push_back(*a);
        return out;
    }
};

class CollectionTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<Items> items = std::make_shared<Items>();
    // Counts the cells the factory builds; reused cells do not raise it.
    int made = 0;
    std::shared_ptr<CollectionView> make(std::shared_ptr<CollectionViewLayout> layout, Rect frame = {0, 0, 300, 200}) {
        auto cv = std::make_shared<CollectionView>(frame, layout);
        // The factories have to be registered before the reload, because the data source dequeues
        // by these identifiers.
        cv->registerClass("item", [this] {
            ++made;
            return std::make_shared<CollectionViewCell>();
        });
        cv->registerSupplementaryClass(kCollectionElementKindSectionHeader, "header",
                                       [] { return std::make_shared<CollectionReusableView>(); });
        cv->setDataSource(items);
        cv->setDelegate(items);
        showView(cv);
        cv->reloadData();
        return cv;
    }
};

TEST_F(CollectionTest, FlowLayoutFillsLinesWithSpacingAndInsets) {
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->setItemSize({80, 50});
    flow->setMinimumInteritemSpacing(10);
    flow->setMinimumLineSpacing(5);
    flow->setSectionInset({10, 10, 10, 10});
    flow->setHeaderReferenceSize({0, 30});
    items->counts = {7, 2};
    auto cv = make(flow);
    // 280 points of room: three items a line, spread to the edges.
    auto a0 = cv->layoutAttributesForItemAtIndexPath({0, 0});
    auto a2 = cv->layoutAttributesForItemAtIndexPath({0, 2});
    auto a3 = cv->layoutAttributesForItemAtIndexPath({0, 3});
    auto a6 = cv->layoutAttributesForItemAtIndexPath({0, 6});
    ASSERT_TRUE(a0 && a2 && a3 && a6);
    EXPECT_EQ(a0->frame, (Rect{10, 40, 80, 50}));
    // Three items need 240 of the 280 points; the remaining 40 make two gaps of 20, so x runs 10,
    // 110, 210. A fourth item would not fit even at the minimum gap of 10.
    EXPECT_EQ(a2->frame, (Rect{210, 40, 80, 50}));
    EXPECT_EQ(a3->frame, (Rect{10, 95, 80, 50}));
    EXPECT_EQ(a6->frame, (Rect{10, 150, 80, 50}));  // the last line keeps the minimum spacing
    auto s1 = cv->layoutAttributesForItemAtIndexPath({1, 0});
    ASSERT_TRUE(s1);
    // The first section ends at 150 + 50 + 10 = 210; the second header and top inset follow.
    EXPECT_EQ(s1->frame.origin.y, 210 + 30 + 10);
    EXPECT_EQ(cv->contentSize(), (Size{300, 250 + 50 + 10}));
    // Items and the first header on screen.
    EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 7u);
    int headers = 0;
    for (auto& v : cv->subviews())
        if (!std::dynamic_pointer_cast<CollectionViewCell>(v) && std::dynamic_pointer_cast<CollectionReusableView>(v)) {
            ++headers;
            EXPECT_EQ(v->frame(), (Rect{0, 0, 300, 30}));
        }
    EXPECT_EQ(headers, 1);
    EXPECT_TRUE(cv->cellForItemAtIndexPath({0, 4}));
    EXPECT_EQ(cv->cellForItemAtIndexPath({0, 4})->frame(), a0->frame.offsetBy(100, 55));
    // Sizes from the delegate; an item wider than the room takes a line of its own.
    items->sizes[{0, 1}] = {300, 20};
    cv->reloadData();
    EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({0, 1})->frame.origin.y, 40 + 50 + 5);
}

TEST_F(CollectionTest, HorizontalFlowAndReuseWhileScrolling) {
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->setScrollDirection(CollectionViewScrollDirection::Horizontal);
    flow->setItemSize({50, 200});
    flow->setMinimumLineSpacing(0);
    items->counts = {200};
    auto cv = make(flow);
    EXPECT_EQ(cv->contentSize(), (Size{200 * 50, 200}));
    EXPECT_EQ(cv->visibleCells().size(), 6u);
    // A step of 33 does not divide the cell width of 50, so cells are often cut at both edges and
    // a seventh is needed.
    for (double x = 0; x < 9000; x += 33) cv->setContentOffset({x, 0});
    EXPECT_LE(cv->visibleCells().size(), 7u);
    EXPECT_LE(made, 8);
    // A cell ever made is either on screen or waiting in the queue; none is lost or dropped while
    // scrolling.
    EXPECT_EQ(int(cv->visibleCells().size() + cv->queuedCellCount("item")), made);
    auto ip = cv->indexPathForItemAtPoint({cv->contentOffset().x + 10, 100});
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->row, int((cv->contentOffset().x + 10) / 50));
    EXPECT_EQ(cv->cellForItemAtIndexPath(*ip)->tag(), ip->row);
    cv->scrollToItemAtIndexPath({0, 100}, CollectionViewScrollPositionCenteredHorizontally, false);
    // Item 100 starts at 5000 and its centre is at 5025; taking off half the view's width, 150,
    // gives 4875.
    EXPECT_DOUBLE_EQ(cv->contentOffset().x, 100 * 50 + 25 - 150);
}

TEST_F(CollectionTest, CustomLayoutAppliesTransformAndAlphaToCells) {
    auto cyl = std::make_shared<CylinderLayout>();
    cyl->setScrollDirection(CollectionViewScrollDirection::Horizontal);
    cyl->setItemSize({60, 200});
    cyl->setMinimumLineSpacing(0);
    items->counts = {12};
    auto cv = make(cyl);
    // Every item has a cell; the one at the centre faces the viewer.
    EXPECT_EQ(cv->visibleCells().size(), 12u);
    auto centre = cv->cellForItemAtIndexPath({0, 2});  // 120..180 around 150
    ASSERT_TRUE(centre);
    EXPECT_TRUE(centre->layer()->transform().isIdentity() ||
                std::abs(centre->layer()->transform().m11 - 1) < 1e-9);
    auto side = cv->cellForItemAtIndexPath({0, 4});
    EXPECT_LT(side->layer()->transform().m11, 0.99);  // turned away
    EXPECT_DOUBLE_EQ(side->alpha(), 1.0);
    // Item 7 is centred at 450, so its angle is 300 / 150 = 2, above the quarter turn of about
    // 1.57.
    EXPECT_DOUBLE_EQ(cv->cellForItemAtIndexPath({0, 7})->alpha(), 0.0);  // beyond a quarter turn
    // Scrolling re-lays the items (the layout invalidates on bounds changes).
    cv->setContentOffset({120, 0});
    // The visible centre is now 270, which is the middle of item 4. Item 7 is 180 away, an angle
    // of 1.2, and shows again.
    EXPECT_NEAR(cv->cellForItemAtIndexPath({0, 4})->layer()->transform().m11, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(cv->cellForItemAtIndexPath({0, 7})->alpha(), 1.0);
}

TEST_F(CollectionTest, TapSelectsAnItem) {
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->setItemSize({90, 90});
    items->counts = {6};
    auto cv = make(flow);
    auto a = cv->layoutAttributesForItemAtIndexPath({0, 4});
    ASSERT_TRUE(a);
    // The view sits at the screen's origin and is not scrolled, so layout coordinates serve as
    // screen points.
    tap(a->frame.center());
    ASSERT_EQ(items->selected.size(), 1u);
    EXPECT_EQ(items->selected[0], (IndexPath{0, 4}));
    EXPECT_TRUE(cv->cellForItemAtIndexPath({0, 4})->isSelected());
    // Selecting from code replaces the user's selection but does not tell the delegate, whose list
    // stays at one entry.
    cv->selectItemAtIndexPath(IndexPath{0, 1}, false, CollectionViewScrollPositionNone);
    EXPECT_FALSE(cv->cellForItemAtIndexPath({0, 4})->isSelected());
    EXPECT_EQ(items->selected.size(), 1u);
}

}  // namespace
