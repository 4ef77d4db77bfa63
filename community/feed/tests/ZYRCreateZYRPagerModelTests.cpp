// What the work pages decide without views: the pages of the bounds beside
// the opened work's page, the page of an offset, the bars, the one open
// panel, and toggles that follow only the replies of the current work.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "community/feed/ZYRCreateZYRPagerModel.h"

namespace pager_model_tests {

using namespace ZYRCreateZYRPager;

TEST(ZYRCreateZYRPagerModel, PagesForTheBoundsAreClampedToTheList) {
    struct Case {
        double minX, maxX;
        int count, first, last;
    };
    const Case cases[] = {
        {300, 400, 10, 3, 3},     // exactly one page
        {310, 410, 10, 3, 4},     // between two
        {-30, 70, 10, 0, 0},      // bounced at the start
        {950, 1050, 10, 9, 9},    // bounced at the end
        {1000, 1100, 10, 10, 9},  // past the end: nothing
        {0, 100, 0, 0, -1},       // no works
    };
    for (const auto& c : cases) {
        const auto r = pagesForBounds(c.minX, c.maxX, 100, c.count);
        if (c.last < c.first) {
            EXPECT_TRUE(r.empty()) << c.minX;
            continue;
        }
        EXPECT_EQ(r.first, c.first) << c.minX;
        EXPECT_EQ(r.last, c.last) << c.minX;
    }
    EXPECT_TRUE(pagesForBounds(0, 100, 0, 10).empty());
    EXPECT_TRUE(pagesForBounds(std::nan(""), 100, 100, 10).empty());
}

TEST(ZYRCreateZYRPagerModel, TheOffsetsPageRoundsHalvesAwayFromZero) {
    EXPECT_EQ(pageForOffset(349, 100), 3);
    EXPECT_EQ(pageForOffset(350, 100), 4);
    EXPECT_EQ(pageForOffset(-50, 100), -1);
    EXPECT_EQ(pageForOffset(-49, 100), 0);
    EXPECT_FALSE(pageForOffset(100, 0));
    EXPECT_FALSE(pageForOffset(std::numeric_limits<double>::infinity(), 100));
}

TEST(ZYRCreateZYRPagerModel, ThePlanNeverMakesASecondPageForTheOpenedWork) {
    // Opening index 3 shows 3: nothing to make.
    EXPECT_TRUE(planPages({}, {3, 3}, 3).make.empty());
    // Half-way to 4: only 4 is made.
    EXPECT_EQ(planPages({}, {3, 4}, 3).make, std::vector<int>{4});
    // Back from 4 to 3: 4 leaves, 3 is the temporary page's.
    const auto back = planPages({4}, {3, 3}, 3);
    EXPECT_EQ(back.recycle, std::vector<int>{4});
    EXPECT_TRUE(back.make.empty());
    // Without a temporary page every index of the range gets one.
    EXPECT_EQ(planPages({5}, {5, 6}, std::nullopt).make, std::vector<int>{6});
    EXPECT_EQ(planPages({5, 6}, {}, std::nullopt).recycle, (std::vector<int>{5, 6}));
}

TEST(ZYRCreateZYRPagerModel, BarsPanelsAndToggles) {
    Bars bars;
    EXPECT_FALSE(bars.showWhenEnterPostsHiddenFirst());
    EXPECT_TRUE(bars.showWhenEnterPostsHiddenFirst());
    EXPECT_TRUE(bars.toggle());
    EXPECT_FALSE(bars.toggle());
    EXPECT_EQ(Bars::hiddenTopY(0, 44), -44);
    EXPECT_EQ(Bars::hiddenBottomY(331, 44), 375);

    Panels panels;
    panels = panels.toggled(Panel::Share);
    EXPECT_TRUE(panels.share);
    panels = panels.toggled(Panel::Comments);
    EXPECT_TRUE(panels.comments);
    EXPECT_FALSE(panels.share);
    EXPECT_FALSE(panels.toggled(Panel::Comments).anyOpen());

    Toggle like;
    auto token = like.sent();
    EXPECT_FALSE(like.replied(token, false, true));  // refused: stays off
    EXPECT_FALSE(like.isOn());
    EXPECT_TRUE(like.replied(token, true, true));
    EXPECT_TRUE(like.wantsRemoval());
    token = like.sent();
    like.reset();  // another work became current before the reply
    EXPECT_FALSE(like.replied(token, true, true));
    EXPECT_FALSE(like.isOn());
}

}  // namespace pager_model_tests
