// The simulator's tips: nine pages (eight pictures with their texts, then
// the remote controller's page), the page dots while scrolling, and the
// close action.

#include <gtest/gtest.h>

#include <memory>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "map/simulator/ZYRFlySimulatorRCTipsView.h"
#include "map/simulator/ZYRFlySimulatorTipsView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Builds the tips view, shows it and checks it through its scroll view, page list and page
// control. SetUp registers the widget classes before it creates the view, and a failed creation
// ends the test there with the layout error, so the tests use tips without a null check. One test
// reads the freshly loaded pages, one moves the scroll offset and reads the dots, and one closes
// the view, loads the pages again and closes it while it is still hidden.
class FlySimulatorTipsTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        tips = ZYRView::create<ZYRFlySimulatorTipsView>();
        ASSERT_NE(tips, nullptr) << ZYRView::lastLayoutError();
        showView(tips);
    }
    std::shared_ptr<ZYRFlySimulatorTipsView> tips;
};

TEST_F(FlySimulatorTipsTest, NinePagesOfPicturesAndTextsThenTheControllerPage) {
    auto scroll = tips->tipsScrollView();
    ASSERT_NE(scroll, nullptr);
    const double w = scroll->frame().size.width, h = scroll->frame().size.height;
    ASSERT_EQ(tips->pages().size(), 9u);
    // Counts the picture pages alone; the page list and the dots have one more for the
    // controller's page.
    EXPECT_EQ(tips->totalNum(), 8);
    EXPECT_EQ(tips->pageControl()->numberOfPages(), 9);
    EXPECT_EQ(tips->pageControl()->currentPage(), 0);
    EXPECT_EQ(scroll->contentSize().width, 9 * w);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto& page = tips->pages()[static_cast<std::size_t>(i)];
        EXPECT_EQ(page->frame().origin.x, w * i);
        // The order matters to the casts below: the picture is the first subview, its text the
        // second.
        ASSERT_EQ(page->subviews().size(), 2u);
        auto image = std::dynamic_pointer_cast<ui::ImageView>(page->subviews()[0]);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->image()) << "simulatorTips_image" << i;
        EXPECT_DOUBLE_EQ(image->frame().origin.x, 0.02 * w);
        EXPECT_DOUBLE_EQ(image->frame().size.height, 0.8 * h);
        auto label = std::dynamic_pointer_cast<ui::Label>(page->subviews()[1]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), ui::localizedString("simulator_tips" + std::to_string(i)));
        // A lookup that handed back its own key would pass the equality above, so the text must
        // also differ from the key.
        EXPECT_NE(label->text(), "simulator_tips" + std::to_string(i)) << "a real text";
        EXPECT_DOUBLE_EQ(label->frame().origin.x, 0.45 * w);
    }
    auto rc = std::dynamic_pointer_cast<ZYRFlySimulatorRCTipsView>(tips->pages()[8]);
    ASSERT_TRUE(rc);
    EXPECT_EQ(rc->frame().origin.x, 8 * w);
    ASSERT_TRUE(rc->gimbalDial());
    EXPECT_EQ(rc->gimbalDial()->text(), ui::localizedString("manual_gimbalDial"));
}

TEST_F(FlySimulatorTipsTest, ThePageDotsFollowTheScrollTruncated) {
    auto scroll = tips->tipsScrollView();
    const double w = scroll->frame().size.width;
    struct Case {
        double offset;
        int page;
    };
    // 2.99 widths tells truncation from rounding, which would give page 3; 3 widths exactly
    // already counts as page 3.
    for (const Case& c : {Case{2.5 * w, 2}, Case{2.99 * w, 2}, Case{3 * w, 3}, Case{8 * w, 8}, Case{0.4 * w, 0}}) {
        scroll->setContentOffset({c.offset, 0});
        EXPECT_EQ(tips->pageControl()->currentPage(), c.page) << c.offset / w;
    }
}

TEST_F(FlySimulatorTipsTest, CloseHidesAShownViewAndRemovesThePagesAndAHiddenOneIgnoresIt) {
    auto scroll = tips->tipsScrollView();
    tips->existMoment();
    EXPECT_TRUE(tips->isHidden());
    EXPECT_TRUE(tips->pages().empty());
    // Other small subviews may stay in the scroll view, so just those wider than 100 count as
    // pages left behind.
    EXPECT_TRUE(scroll->subviews().empty() || std::none_of(scroll->subviews().begin(), scroll->subviews().end(),
                                                            [](const auto& v) { return v->frame().size.width > 100; }));
    // Hidden: the pages put back stay.
    tips->loadPages();
    ASSERT_EQ(tips->pages().size(), 9u);
    // loadPages does not show the view again, so this second close meets a hidden view and must
    // leave all nine pages.
    tips->existMoment();
    EXPECT_EQ(tips->pages().size(), 9u);
}

}  // namespace
