// The ground station's compass rules: the stored mode and its fall-backs, the
// toggle, what each mode changes with and without a heading sensor, the turns
// for a heading, the button icons, the overview's insets and its way back.

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "map/groundstation/ZYRGSCompassModel.h"

namespace {

// The tests share the standard defaults through defaults(). The first one expects the compass key
// to be absent when it starts, so a value left over from elsewhere would break it.
class GSCompassModelTest : public fnd::testing::AppTest {
protected:
    fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }
};

TEST_F(GSCompassModelTest, TheStoredModeFallsBackToHeadingUp) {
    // This check has to come before the table, because the rows write the same key and do not
    // remove it.
    EXPECT_EQ(ZYRGSStoredCompassType(defaults()), kZYRGSCompassHeadingUp) << "nothing stored";
    struct Row {
        const char* what;
        fnd::Value stored;
        unsigned mode;
    };
    // The type of the stored value counts as much as its size. An integer 0, signed or unsigned,
    // gives north up, while the text "0" and the real 0.0 fall back to heading up, as do integers
    // other than 0 such as -1 and 2.
    const Row rows[] = {
        {"0", fnd::Value(0u), kZYRGSCompassNorthUp},
        {"1", fnd::Value(1u), kZYRGSCompassHeadingUp},
        {"2", fnd::Value(2u), kZYRGSCompassHeadingUp},
        {"signed 0", fnd::Value(0), kZYRGSCompassNorthUp},
        {"-1", fnd::Value(-1), kZYRGSCompassHeadingUp},
        {"largest unsigned", fnd::Value(~0ull), kZYRGSCompassHeadingUp},
        {"a text", fnd::Value(std::string("0")), kZYRGSCompassHeadingUp},
        {"a real", fnd::Value(0.0), kZYRGSCompassHeadingUp},
    };
    for (const Row& row : rows) {
        defaults().setObject(kZYRGSCompassTypeKey, row.stored);
        EXPECT_EQ(ZYRGSStoredCompassType(defaults()), row.mode) << row.what;
    }
}

TEST_F(GSCompassModelTest, TheStoredModeSurvivesAReloadAndTwoPressesReturnToIt) {
    ZYRGSStoreCompassType(defaults(), kZYRGSCompassNorthUp);
    ASSERT_TRUE(defaults().synchronize());
    // The reload after the successful synchronize makes the next read depend on what was written
    // out, not just on the value held in memory.
    defaults().reload();
    EXPECT_EQ(ZYRGSStoredCompassType(defaults()), kZYRGSCompassNorthUp);

    for (unsigned first : {kZYRGSCompassNorthUp, kZYRGSCompassHeadingUp}) {
        const unsigned once = ZYRGSToggledCompassType(first);
        EXPECT_NE(once, first);
        EXPECT_EQ(ZYRGSToggledCompassType(once), first);
    }
}

TEST_F(GSCompassModelTest, WhatEachModeChanges) {
    struct Row {
        unsigned mode;
        bool sensor;
        ZYRGSCompassApply apply;
    };
    // The second value of the expected result is empty without a sensor, which is not the same as
    // false: false switches something off, empty leaves it alone.
    const Row rows[] = {
        {kZYRGSCompassNorthUp, true, {true, false}},
        {kZYRGSCompassNorthUp, false, {true, std::nullopt}},
        {kZYRGSCompassHeadingUp, true, {false, true}},
        {kZYRGSCompassHeadingUp, false, {false, std::nullopt}},  // only the icon changes
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZYRGSCompassApplyForType(row.mode, row.sensor), row.apply) << row.mode << " sensor " << row.sensor;

    const auto northUp = ZYRGSCompassIconsForType(kZYRGSCompassNorthUp);
    EXPECT_STREQ(northUp.background, "gs_compass_indicator");
    EXPECT_STREQ(northUp.image, "gs_compass_lock");
    const auto headingUp = ZYRGSCompassIconsForType(kZYRGSCompassHeadingUp);
    EXPECT_STREQ(headingUp.background, "gs_compass_button");
    // Heading up has no front image at all, so the pointer itself is compared; a string comparison
    // would need a text here.
    EXPECT_EQ(headingUp.image, nullptr);
}

// ASSERT_TRUE returns from this helper only. A transform that is not affine skips the two
// coordinate checks, and the caller's loop goes on with its next row.
void expectPoint(const ui::Transform3D& t, ui::Point from, ui::Point to, const std::string& what) {
    ASSERT_TRUE(t.isAffine()) << what;
    const ui::Point p = t.toAffine().apply(from);
    EXPECT_NEAR(p.x, to.x, 1e-9) << what;
    EXPECT_NEAR(p.y, to.y, 1e-9) << what;
}

TEST_F(GSCompassModelTest, AHeadingTurnsTheMapBackAndTheAnnotationsUpright) {
    // East (1, 0) under the map's turn, with y pointing down on screen.
    struct Row {
        float heading;
        ui::Point mapEast;
    };
    // The sine and cosine of 45 degrees, about 0.7071, for the row with that heading.
    const double half = std::sqrt(0.5);
    // The map turns against the heading. At 90 the turn is -90 degrees, which with y pointing down
    // carries (1, 0) to (0, -1), the top of the screen: facing east, east is ahead.
    for (const Row& row : {Row{0, {1, 0}}, Row{90, {0, -1}}, Row{-90, {0, 1}}, Row{45, {half, -half}},
                           Row{180, {-1, 0}}, Row{360, {1, 0}}}) {
        const auto r = ZYRGSCompassRotationForHeading(row.heading);
        const std::string what = "heading " + std::to_string(row.heading);
        expectPoint(r.map, {1, 0}, row.mapEast, what);
        // The annotations' turn undoes the map's: they stand as without a rotation.
        expectPoint(r.map.concat(r.annotations), {3, 4}, {3, 4}, what);
    }
}

TEST_F(GSCompassModelTest, TheOverviewFitsIntoTheShownPartOfTheSquareMap) {
    struct Row {
        double width, height;
    };
    for (const Row& row : {Row{1024, 768}, Row{812, 375}, Row{375, 812}, Row{500, 500}}) {
        // The diagonal as the side lets the square cover the screen at whatever angle it is
        // turned.
        const double side = std::hypot(row.width, row.height);
        const ui::EdgeInsets insets = ZYRGSOverviewInsets(side, {row.width, row.height});
        EXPECT_DOUBLE_EQ(insets.top, (side - row.height) / 2);
        EXPECT_DOUBLE_EQ(insets.bottom, insets.top);
        EXPECT_DOUBLE_EQ(insets.left, (side - row.width) / 2);
        EXPECT_DOUBLE_EQ(insets.right, insets.left);
        // What remains of the square is the screen's own rectangle, centred.
        const ui::Rect shown = insets.apply({0, 0, side, side});
        EXPECT_NEAR(shown.size.width, row.width, 1e-9);
        EXPECT_NEAR(shown.size.height, row.height, 1e-9);
    }
    // By hand: the diagonal of 1024 by 768 is 1280, so top and bottom take (1280 - 768) / 2 = 256
    // and left and right (1280 - 1024) / 2 = 128.
    const ui::EdgeInsets tablet = ZYRGSOverviewInsets(1280, {1024, 768});
    EXPECT_EQ(tablet, ui::EdgeInsets(256, 128, 256, 128));
}

// Compares bytes, with no tolerance. That suits a region handed back unchanged; one that was
// recomputed could differ in its last bit and fail.
bool sameRegion(const geo::CoordinateRegion& a, const geo::CoordinateRegion& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(GSCompassModelTest, OverviewOnThenOffReturnsToTheRegionAndFollowsAgain) {
    const geo::CoordinateRegion before{{47.123456, 8.654321}, {0.01, 0.02}};
    const geo::CoordinateRegion fitted{{47.2, 8.7}, {0.3, 0.4}};
    ZYRGSOverview overview;
    EXPECT_FALSE(overview.isOn());

    auto on = overview.toggle(before);
    EXPECT_TRUE(on.on);
    EXPECT_EQ(on.mapUpdateType, 0) << "stops following the aircraft";
    EXPECT_FALSE(on.restore);

    // The second press is given the region now on screen. It must not replace the one remembered
    // at the first press, or the way back would end at the fitted region.
    auto off = overview.toggle(fitted);
    EXPECT_FALSE(off.on);
    EXPECT_EQ(off.mapUpdateType, 1);
    ASSERT_TRUE(off.restore);
    EXPECT_TRUE(sameRegion(*off.restore, before)) << "the region shown before, not the fitted one";

    // Leaving for the widget deselects without going back; the next press starts afresh.
    overview.toggle(fitted);
    overview.cancel();
    EXPECT_FALSE(overview.isOn());
    // After cancel() this press switches on again and remembers its own region. Had cancel() left
    // the state on, it would have switched off and asked for a restore.
    auto again = overview.toggle(before);
    EXPECT_TRUE(again.on);
    EXPECT_TRUE(sameRegion(*overview.preMapRegion(), before));
}

}  // namespace
