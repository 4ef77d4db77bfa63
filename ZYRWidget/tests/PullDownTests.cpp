// The pull-down list: the open frame, the window of visible rows and the
// one report per pick.

#include "ZYRWidget/ZYRPullDownView.h"
#include "KitTest.h"

namespace {

// The tests check where the list opens, which rows it shows and when it tells its delegate. Picks
// stores each reported index, so both the value and the number of reports can be compared. A list
// is built closed from a frame and a set of items; taps and setIsDroped then open or close it,
// with settle letting the movement finish before frames are read.
class Picks : public ZYRPullDownButtonDelegate {
public:
    std::vector<unsigned> picks;
    void didPullDownButton(ZYRPullDownView&, unsigned i) override { picks.push_back(i); }
};

class PullDownTest : public KitTest {
protected:
    // The closed frame is 30 high, and that is also the height of a row in the frames checked
    // below.
    std::shared_ptr<ZYRPullDownView> make(int count) {
        auto v = ZYRPullDownView::create(ui::Rect(200, 300, 120, 30));
        std::vector<std::string> items;
        for (int i = 0; i < count; ++i) items.push_back("Item " + std::to_string(i));
        v->setItems(items);
        return v;
    }
};

TEST_F(PullDownTest, OpensUpwardOverAsManyRowsAsItHas) {
    auto v = make(3);
    // Upward, the last row covers the closed button: three rows run from y = 240 to 330, the
    // closed bottom edge.
    EXPECT_EQ(v->pullDownFrame(), ui::Rect(200, 300 - 2 * 30, 120, 3 * 30));
    // The container is six rows high even for three items; the content size alone follows the item
    // count.
    EXPECT_EQ(v->containerView()->frame(), ui::Rect(0, 0, 120, 6 * 30));
    EXPECT_EQ(v->containerView()->contentSize(), ui::Size(120, 3 * 30));
    v->setDirection(0);
    EXPECT_EQ(v->pullDownFrame(), ui::Rect(200, 300, 120, 90));
    auto many = make(10);
    // Ten items are cut to a window of six rows, from 150 to 330.
    EXPECT_EQ(many->pullDownFrame(), ui::Rect(200, 300 - 5 * 30, 120, 6 * 30));
}

TEST_F(PullDownTest, TheChosenRowTopsTheWindowExceptNearTheEnd) {
    auto v = make(10);
    showView(v);
    v->setSelectedIndex(8);
    step(0.5);
    // With ten rows and six visible the offset can't pass row 4, so row 8 doesn't reach the top
    // while row 2 below does.
    EXPECT_DOUBLE_EQ(v->containerView()->contentOffset().y, 4 * 30) << "rows 4 to 9";
    EXPECT_EQ(v->pullDownButton()->currentTitle().value_or(""), "Item 8");
    EXPECT_TRUE(v->itemButtons()[8]->isSelected());
    v->setSelectedIndex(2);
    step(0.5);
    EXPECT_DOUBLE_EQ(v->containerView()->contentOffset().y, 2 * 30) << "rows 2 to 7";
    EXPECT_FALSE(v->itemButtons()[8]->isSelected());
    // Index 10 is one past the last row and is ignored, leaving row 2 selected.
    v->setSelectedIndex(10);
    EXPECT_EQ(v->selectedIndex(), 2u);
    auto empty = ZYRPullDownView::create(ui::Rect(0, 0, 100, 30));
    empty->setSelectedIndex(0);
    EXPECT_EQ(empty->pullDownButton()->currentTitle().value_or(""), "None");
}

TEST_F(PullDownTest, NewItemsSelectTheFirst) {
    auto v = make(8);
    v->setSelectedIndex(5);
    v->setItems(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(v->selectedIndex(), 0u);
    EXPECT_EQ(v->pullDownButton()->currentTitle().value_or(""), "a");
}

TEST_F(PullDownTest, PickingARowReportsOnceAndCloses) {
    auto picks = std::make_shared<Picks>();
    auto v = make(4);
    v->setDelegate(picks);
    int opened = 0;
    v->setPullDownCompletion([&] { ++opened; });
    showView(v);
    tap(*v->pullDownButton());
    settle();
    EXPECT_TRUE(v->isDroped());
    EXPECT_EQ(opened, 1);
    // Opening enlarges the view's own frame, and closing brings back the original one.
    EXPECT_EQ(v->frame(), v->pullDownFrame());
    EXPECT_FALSE(v->containerView()->isHidden());
    tap(*v->itemButtons()[2]);
    settle();
    EXPECT_EQ(picks->picks, std::vector<unsigned>{2});
    EXPECT_FALSE(v->isDroped());
    EXPECT_EQ(v->frame(), ui::Rect(200, 300, 120, 30));
    v->setSelectedIndex(1);
    EXPECT_EQ(picks->picks.size(), 1u) << "selecting by code reports nothing";
    v->setIsDroped(false);
    EXPECT_TRUE(v->layer()->animationKeys().empty()) << "the same value runs no animation";
}

TEST_F(PullDownTest, ATouchElsewhereClosesTheList) {
    auto v = make(4);
    showView(v);
    v->setIsDroped(true);
    settle();
    // Outside the open frame, which spans x 200 to 320 and y 210 to 330.
    tap({20, 20});
    EXPECT_FALSE(v->isDroped());
}

}  // namespace
