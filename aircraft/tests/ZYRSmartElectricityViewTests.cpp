// The smart battery bar: its three segments, the go-home mark, the end marker
// and the time box that follows it, and the warning marks, on a 200-point bar.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "aircraft/battery/ZYRSmartElectricityView.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Each test gets a new bar from SetUp, so it starts hidden and with no earlier charge. Within one
// test the updates build on each other.
class SmartBattery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        bar = ZYRView::create<ZYRSmartElectricityView>();
        ASSERT_TRUE(bar) << ZYRView::lastLayoutError();
        // The width of 200 turns fractions into expected points: a charge of 0.6 ends at 0.6 * 200
        // = 120, and a warning level of 30 % lies at 60.
        bar->setFrame({10, 10, 200, 19});
        showView(bar);
    }
    // Steps the screen by 0.35 before the caller reads any frame. With the default levels of 0
    // both warning marks stay out of the way.
    void update(float land, float home, float power, std::uint32_t t = 600, int first = 0, int second = 0) {
        bar->updateElectricityWithTotalTime(t, land, home, power, first, second);
        step(0.35);
    }
    static double left(const std::shared_ptr<ui::View>& v) { return v->frame().x(); }
    static double right(const std::shared_ptr<ui::View>& v) { return v->frame().maxX(); }
    std::shared_ptr<ZYRSmartElectricityView> bar;
};

TEST_F(SmartBattery, SegmentsFillTheChargeFromTheLeft) {
    EXPECT_TRUE(bar->isHidden()) << "hidden until a charge is reported";
    // Second row: the land segment is cut to the charge, 0.2 * 200 = 40 instead of 60, while the
    // go-home segment keeps its width of (0.5 - 0.3) * 200 = 40 and so ends at 80.
    struct Case {
        float land, home, power;
        double landEnd, homeEnd, flyEnd, mark;
    } cases[] = {
        {0.1f, 0.25f, 0.6f, 20, 50, 120, 50},
        {0.3f, 0.5f, 0.2f, 40, 80, 80, 80},   // below the landing reserve: land shrinks, no fly
        {0.3f, 0.1f, 0.6f, 60, 60, 120, 60},  // home below land is raised to land
        {-0.2f, 0.5f, 1.5f, 0, 100, 200, 100},
    };
    for (const auto& c : cases) {
        update(c.land, c.home, c.power);
        SCOPED_TRACE(std::to_string(c.land) + " " + std::to_string(c.home) + " " + std::to_string(c.power));
        EXPECT_FALSE(bar->isHidden());
        EXPECT_NEAR(left(bar->landBarView()), 0, 1e-6);
        EXPECT_NEAR(right(bar->landBarView()), c.landEnd, 1e-3);
        EXPECT_NEAR(left(bar->gohomeBarView()), c.landEnd, 1e-3);
        EXPECT_NEAR(right(bar->gohomeBarView()), c.homeEnd, 1e-3);
        EXPECT_NEAR(left(bar->flyElectricityBarView()), c.homeEnd, 1e-3);
        EXPECT_NEAR(right(bar->flyElectricityBarView()), c.flyEnd, 1e-3);
        EXPECT_NEAR(bar->ghomeCircleView()->center().x, c.mark, 1e-3);
        EXPECT_NEAR(left(bar->timeLabelSeperator()), c.flyEnd, 1e-3) << "the end marker starts at the charge's end";
    }
    // These read what the loop's last row left behind: power 1.5 comes back as 1 and land -0.2 as
    // 0. A row added at the end of the table changes both expectations.
    EXPECT_FLOAT_EQ(bar->powerPercent(), 1.0f);
    EXPECT_FLOAT_EQ(bar->landPercent(), 0.0f);
    update(0, 0, 0);
    EXPECT_FALSE(bar->isHidden()) << "nothing hides it again";
    EXPECT_TRUE(bar->ghomeCircleView()->isHidden()) << "no go-home reserve, no mark";
}

// Minutes are not carried into hours, so 6000 seconds give 100:00, and 754 is 12 * 60 + 34. Zero
// stands for no reported time.
TEST_F(SmartBattery, TimeText) {
    EXPECT_EQ(ZYRSmartElectricityView::timeText(754), "12:34");
    EXPECT_EQ(ZYRSmartElectricityView::timeText(0), "--/--");
    EXPECT_EQ(ZYRSmartElectricityView::timeText(6000), "100:00");
    update(0.1f, 0.2f, 0.5f, 754);
    EXPECT_EQ(bar->timeLabel()->text(), "12:34");
}

TEST_F(SmartBattery, TimeBoxFollowsTheEndAndTurnsAtTheEdges) {
    // The box is 44 wide: u = 22 - 9 = 13; the end marker 2 wide.
    struct Case {
        float power;
        const char* image;
        double center;
    } cases[] = {
        {0.97f, "osd_electricity_time_label_bg_right", 195 - 13},  // 5 points from the right edge
        {0.02f, "osd_electricity_time_label_bg_left", 5 + 13},
        {0.5f, "osd_electricity_time_label_bg_center", 101},
    };
    // The end marker's middle is the charge's end plus 1: 0.97 * 200 + 1 = 195. Half the box is
    // 22, so centred there it would reach 217, past the bar's 200; it shifts by 13 to 182 instead.
    for (const auto& c : cases) {
        update(0, 0, c.power);
        EXPECT_EQ(bar->timeBackgroundImageView()->image(), ui::Image::named(c.image)) << c.power;
        EXPECT_NEAR(bar->timeView()->center().x, c.center, 1e-3) << c.power;
    }
}

TEST_F(SmartBattery, AnUnchangedUpdateMovesOnlyTheWarningMarks) {
    update(0.1f, 0.25f, 0.6f, 600, 30, 10);
    EXPECT_FALSE(bar->batteryWarningCircleView()->isHidden());
    EXPECT_NEAR(left(bar->batteryWarningCircleView()), 60, 1e-6);
    EXPECT_NEAR(left(bar->seriousCircleView()), 20, 1e-6);
    // Within 0.001 of the last values: the segments stay, the marks move.
    bar->landBarView()->setFrame({0, 0, 5, 3});
    // Calls the bar directly, with each fraction 0.0005 off the last. The land segment was set to
    // 5 points by hand, so a new layout would show as about 20.
    bar->updateElectricityWithTotalTime(600, 0.1005f, 0.2505f, 0.5995f, 20, 0);
    EXPECT_NEAR(right(bar->landBarView()), 5, 1e-6) << "nothing recomputed";
    EXPECT_FALSE(bar->landBarView()->animationForKey("view_frame"));
    EXPECT_NEAR(left(bar->batteryWarningCircleView()), 40, 1e-6);
    EXPECT_TRUE(bar->seriousCircleView()->isHidden()) << "level 0: no mark";

    // A level the charge has passed downwards hides its mark.
    update(0.05f, 0.1f, 0.25f, 500, 30, 20);
    // The charge of 25 % is under the first level of 30 but still above the second of 20, so just
    // the second mark shows, at 40.
    EXPECT_TRUE(bar->batteryWarningCircleView()->isHidden());
    EXPECT_FALSE(bar->seriousCircleView()->isHidden());
    EXPECT_NEAR(left(bar->seriousCircleView()), 40, 1e-6);
    EXPECT_EQ(bar->firstBatteryWarning(), 30);
    EXPECT_EQ(bar->secondBatteryWarning(), 20);
}

// A NaN charge must not count as a report: the bar keeps its starting hidden state and the fly
// segment ends at 0.
TEST_F(SmartBattery, ABrokenRecordDrawsNothingStrange) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    update(nan, nan, nan);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_NEAR(right(bar->flyElectricityBarView()), 0, 1e-6);
}

}  // namespace
