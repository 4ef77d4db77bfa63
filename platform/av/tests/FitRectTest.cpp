/*
 * Checks av::aspectFitRect against a table of shapes and boxes, including empty and negative ones.
 */
#include <gtest/gtest.h>

#include "av/FitRect.h"

namespace aspectratiotest {

TEST(FitRect, TheLargestCentredRectangleOfTheShapeInsideTheBox) {
    struct Case {
        const char* name;
        ui::Size aspect;
        ui::Rect box;
        ui::Rect fitted;
    };
    // The smaller of the two side ratios sets the scale, and the space left over is halved:
    // 1440×1080 in 320×180 scales by 1/6 to 240×180, so x = (320 - 240) / 2 = 40. The negative box
    // spans x 0 to 100 and y 50 to 100, so its square sits at (25, 50).
    const Case cases[] = {
        {"the box's own shape, exactly", {1920, 1080}, {0, 0, 320, 180}, {0, 0, 320, 180}},
        {"narrower: full height", {1440, 1080}, {0, 0, 320, 180}, {40, 0, 240, 180}},
        {"portrait", {1080, 1920}, {0, 0, 320, 180}, {109.375, 0, 101.25, 180}},
        {"wider: full width", {4000, 100}, {0, 0, 320, 180}, {0, 86, 320, 8}},
        {"a box away from the origin", {1, 1}, {10, 20, 100, 50}, {35, 20, 50, 50}},
        {"larger than the box is shrunk, smaller enlarged", {2, 1}, {0, 0, 1000, 1000}, {0, 250, 1000, 500}},
        {"a box given with negative sides", {1, 1}, {100, 100, -100, -50}, {25, 50, 50, 50}},
        {"no shape: nothing at the centre", {0, 1080}, {0, 0, 320, 180}, {160, 90, 0, 0}},
        {"no box: nothing at its centre", {16, 9}, {10, 10, 0, 0}, {10, 10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::Rect r = av::aspectFitRect(c.aspect, c.box);
        // Compared to within a few units in the last place, as the scaling may round.
        EXPECT_DOUBLE_EQ(r.x(), c.fitted.x());
        EXPECT_DOUBLE_EQ(r.y(), c.fitted.y());
        EXPECT_DOUBLE_EQ(r.width(), c.fitted.width());
        EXPECT_DOUBLE_EQ(r.height(), c.fitted.height());
    }
}

}  // namespace aspectratiotest
