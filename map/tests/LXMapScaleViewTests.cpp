// The scale bar: its steps in metres, kilometres, feet and miles (the
// examples, 2000 m in kilometres, below the first step, beyond the last),
// update from a map's scale, the longest width and frame rules, and the six
// places with their autoresizing.

#include <gtest/gtest.h>

#include <cmath>

#include "fnd/testing/Testing.h"
#include "geo/MapMath.h"
#include "map/LXMapScaleView.h"

namespace {

TEST(LXMapScaleView, StepsOfTheTables) {
    struct Case {
        float metres;
        bool metric;
        int value;
        const char* unit;
        double width;  // < 0: none
    } cases[] = {
        {1440, true, 1000, "m", 120.0 * 1000 / 1440},
        {2400, true, 2, "km", 100},
        {2000, true, 2, "km", 120},  // 2000 m reads in kilometres
        {1999, true, 1000, "m", 120.0 * 1000 / 1999},
        {1000, true, 1000, "m", 120},
        {0.5f, true, 1, "m", 120},  // below the first step: the first step, no longer than the room
        {100, false, 200, "ft", 120 * 200 / (100 * 3.280839895013123)},
        {10000, false, 5, "mile", 120 * 5 / (10000 * 3.280839895013123 / 5280)},
        {1e11f, true, 0, "km", -1},  // beyond the table: the bar stays
    };
    for (const auto& c : cases) {
        const auto s = LXMapScaleView::scaleFor(c.metres, 120, c.metric);
        EXPECT_EQ(s.value, c.value) << c.metres;
        EXPECT_EQ(s.unit, c.unit) << c.metres;
        if (c.width < 0) {
            EXPECT_FALSE(s.width) << c.metres;
        } else {
            ASSERT_TRUE(s.width) << c.metres;
            EXPECT_NEAR(*s.width, c.width, 1e-3) << c.metres;
        }
    }
}

class ScaleBar : public fnd::testing::AppTest {
protected:
    // A 400 × 300 map on the equator showing `metresPerPoint`.
    std::shared_ptr<geo::MapView> mapAt(double metresPerPoint) {
        auto map = ui::View::make<geo::MapView>(ui::Rect{{0, 0}, {400, 300}});
        const double k = geo::metersPerMapPointAtLatitude(0);
        const double w = metresPerPoint * 400 / k, h = w * 300 / 400;
        map->setVisibleMapRect({{geo::kMapWorldSize / 2 - w / 2, geo::kMapWorldSize / 2 - h / 2}, {w, h}}, false);
        return map;
    }
};

TEST_F(ScaleBar, UpdateFromTheMapsScale) {
    auto map = mapAt(12);
    auto bar = LXMapScaleView::mapScaleForMapView(map);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview().get(), map.get());
    EXPECT_EQ(LXMapScaleView::mapScaleForMapView(map), bar) << "the same bar the second time";
    EXPECT_FALSE(LXMapScaleView::mapScaleForMapView(nullptr));
    EXPECT_FALSE(LXMapScaleView::mapScaleForMapView(map, nullptr));
    EXPECT_EQ(bar->scaleWidth(), 0.0f);
    EXPECT_TRUE(bar->isMetric());
    EXPECT_EQ(bar->style(), 0);
    EXPECT_EQ(bar->position(), 3);
    EXPECT_FALSE(bar->isUserInteractionEnabled());

    bar->update();
    EXPECT_EQ(bar->maxLabel()->text(), "1000");
    EXPECT_EQ(bar->unitLabel()->text(), "m");
    EXPECT_NEAR(bar->scaleWidth(), 83.33, 0.01);
    // Imperial at once: 1440 m are 4724 ft.
    bar->setMetric(false);
    EXPECT_EQ(bar->maxLabel()->text(), "2000");
    EXPECT_EQ(bar->unitLabel()->text(), "ft");

    // The longest width: under 80 ignored; 100 gives L = 60 at the next update.
    bar->setMetric(true);
    bar->setMaxWidth(60);
    EXPECT_EQ(bar->maxWidth(), 160.0f);
    bar->setMaxWidth(100);
    EXPECT_NEAR(bar->scaleWidth(), 83.33, 0.01);
    bar->update();
    EXPECT_EQ(bar->maxLabel()->text(), "500");
    EXPECT_NEAR(bar->scaleWidth(), 60.0 * 500 / 720, 0.01);
    // A frame only gives its width as the longest width.
    const ui::Rect before = bar->frame();
    bar->setFrame({{50, 60}, {200, 5}});
    EXPECT_EQ(bar->maxWidth(), 200.0f);
    EXPECT_EQ(bar->frame(), before);
    bar->setAlpha(0.5);
    EXPECT_EQ(bar->unitLabel()->alpha(), 0.5);
    // Inside its own map, the bar does not keep the map alive.
    std::weak_ptr<geo::MapView> weakMap = map;
    map.reset();
    EXPECT_TRUE(weakMap.expired());
    bar->update();  // no map: nothing
    EXPECT_EQ(bar->maxLabel()->text(), "500");
}

TEST_F(ScaleBar, PlacesInItsSuperview) {
    auto map = mapAt(12);
    auto host = ui::View::make<ui::View>(ui::Rect{{0, 0}, {500, 400}});
    auto bar = LXMapScaleView::mapScaleForMapView(map, host);
    ASSERT_TRUE(bar);
    EXPECT_EQ(LXMapScaleView::mapScaleForMapView(map, host), bar);
    bar->setPadding({5, 6, 7, 8});
    bar->update();
    const double w = bar->frame().size.width, h = bar->frame().size.height;
    EXPECT_GT(w, 83);
    EXPECT_EQ(h, 30);
    struct Case {
        int position;
        double x, y;
        unsigned mask;
    } cases[] = {
        {0, 6, 5, ui::FlexibleRightMargin | ui::FlexibleBottomMargin},
        {1, (500 - w) / 2, 5, ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleBottomMargin},
        {2, 500 - 8 - w, 5, ui::FlexibleLeftMargin | ui::FlexibleBottomMargin},
        {4, (500 - w) / 2, 400 - 7 - h, ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin},
        {5, 500 - 8 - w, 400 - 7 - h, ui::FlexibleLeftMargin | ui::FlexibleTopMargin},
        {9, 6, 400 - 7 - h, ui::FlexibleRightMargin | ui::FlexibleTopMargin},  // others as 3
        {3, 6, 400 - 7 - h, ui::FlexibleRightMargin | ui::FlexibleTopMargin},
    };
    for (const auto& c : cases) {
        bar->setPosition(c.position);
        bar->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(bar->frame().origin.x, c.x) << c.position;
        EXPECT_DOUBLE_EQ(bar->frame().origin.y, c.y) << c.position;
        EXPECT_EQ(bar->autoresizingMask(), c.mask) << c.position;
    }
    // The value and unit stand together over the bar's right end.
    const double end = bar->zeroLabel()->frame().size.width * 0.5 + 5 + bar->scaleWidth();
    const ui::Rect m = bar->maxLabel()->frame(), u = bar->unitLabel()->frame();
    EXPECT_EQ(u.origin.x, m.origin.x + m.size.width);
    const double wUnit = bar->unitLabel()->font().widthOfText(bar->unitLabel()->text());
    EXPECT_NEAR(m.origin.x, end - (m.size.width - 1) / 2 - wUnit / 2, 1e-9);
}

}  // namespace
