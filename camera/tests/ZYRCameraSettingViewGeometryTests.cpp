// The settings dial's angle arithmetic: ring turns, capped value steps, the
// arc-end rules, zone boundaries, the doubled drag and the full-circle tap
// angle of the settings ring.

#include <gtest/gtest.h>

#include <cmath>

#include "camera/settings/ZYRCameraSettingGeometry.h"

namespace {

using namespace ZYRCameraSettingAngles;

constexpr float kDeg = kPI / 180;
constexpr float kTol = 1e-4f;

// The point at a ring angle (from 12 o'clock, clockwise) and radius about c.
ui::Point atRing(ui::Point c, float ringRad, float radius) {
    return {c.x + radius * std::sin(ringRad), c.y - radius * std::cos(ringRad)};
}

ZYRCameraSettingGeometry twelveItems() {
    ZYRCameraSettingGeometry g;
    g.setCounts(12, {8, 9, 10}, 4);
    return g;
}

TEST(ZYRCameraSettingGeometry, AngleNormalisation) {
    struct Case { float in, surePI, pop; };
    const Case cases[] = {
        {-kPI / 12, 23 * kPI / 12, -kPI / 12},
        {5 * kPI, kPI, 5 * kPI - 2 * kPI},        // makeSurePopRad takes one step only
        {3 * kPI / 2, 3 * kPI / 2, -kPI / 2},
        {kPI, kPI, -kPI},                          // π itself turns round
        {-kPI, kPI, -kPI},
        {-3 * kPI / 2, kPI / 2, kPI / 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(makeSurePI(c.in), c.surePI, kTol) << c.in;
        EXPECT_NEAR(makeSurePopRad(c.in), c.pop, kTol) << c.in;
    }
    EXPECT_EQ(makeSurePI(NAN), 0.0f);
    EXPECT_EQ(makeSurePI(INFINITY), 0.0f);
    EXPECT_GE(makeSurePI(1e30f), 0.0f);  // no endless loop on a huge angle
    // The short way: from just below 0 to 345° is 15° back, not 345° forward.
    EXPECT_NEAR(makeSureFromRad(-0.1f, 23 * kPI / 12), -kPI / 12, kTol);
    EXPECT_NEAR(makeSureFromRad(3.0f, -3.0f), -3.0f + 2 * kPI, kTol);
    EXPECT_NEAR(makeSureFromRad(0.0f, kPI / 2), kPI / 2, kTol);
}

TEST(ZYRCameraSettingGeometry, RingTurnsToBringAnItemUnderTheMarker) {
    const auto g = twelveItems();
    EXPECT_NEAR(g.menuUnitRad(), kPI / 6, kTol);
    EXPECT_NEAR(g.radByIndex(0), 5 * kPI / 12, kTol);   // 75°
    EXPECT_NEAR(g.radByIndex(3), 23 * kPI / 12, kTol);  // makeSurePI(-15°) = 345°
    // From a ring at 75° the short way to item 3 goes back by 90°.
    EXPECT_NEAR(makeSureFromRad(g.radByIndex(0), g.radByIndex(3)), -kPI / 12, kTol);
    for (unsigned i = 0; i < 12; ++i) {
        // The item's centre lands at 3 o'clock.
        EXPECT_EQ(g.indexByRad(kPI / 2 - g.radByIndex(i)), i);
    }
    EXPECT_EQ(g.indexByRad(2 * kPI), 11u);  // 2π is kept: k = 12 gives the last
    EXPECT_EQ(g.indexByRad(0), 0u);
}

TEST(ZYRCameraSettingGeometry, FastAndExposureRingsCoverTheRightHalf) {
    const auto g = twelveItems();
    struct Case { float ringDeg; int fast; unsigned exposure; };
    const Case cases[] = {{10, 8, 0}, {70, 9, 1}, {100, 9, 2}, {170, 10, 3}, {185, 10, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(g.fastIndexByRad(c.ringDeg * kDeg), c.fast) << c.ringDeg;
        EXPECT_EQ(g.exposureIndexByRad(c.ringDeg * kDeg), c.exposure) << c.ringDeg;
    }
    EXPECT_NEAR(g.fastRadByIndex(1), kPI / 2, kTol);
    EXPECT_NEAR(g.exposureRadByIndex(0), kPI / 8, kTol);
    ZYRCameraSettingGeometry none;
    none.setCounts(0, {}, 0);
    EXPECT_EQ(none.fastIndexByRad(1), -1);
    EXPECT_EQ(none.indexByRad(1), 0u);
}

TEST(ZYRCameraSettingGeometry, ValueStepsAreCapped) {
    struct Case { unsigned count; bool scene; float stepDeg; };
    const Case cases[] = {{5, false, 15}, {10, false, 15}, {20, false, 8.1f}, {12, false, 13.5f},
                          {7, true, 22.5f}, {9, true, 18}, {3, true, 22.5f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(valueUnitRad(c.count, c.scene) / kDeg, c.stepDeg, 1e-3) << c.count << " " << c.scene;
        EXPECT_NEAR(maxRotate(c.count, c.scene) / kDeg, c.stepDeg * c.count / 2, 1e-3);
    }
    // Five values over 75°: the first at -30° (kept as 2π - π/6), the last at +30°.
    EXPECT_NEAR(radByValueIndex(0, 5, false), 2 * kPI - kPI / 6, kTol);
    EXPECT_NEAR(radByValueIndex(2, 5, false), 0, kTol);
    EXPECT_NEAR(radByValueIndex(4, 5, false), kPI / 6, kTol);
    for (unsigned j = 0; j < 20; ++j) EXPECT_EQ(valueIndexByRad(radByValueIndex(j, 20, false), 20, false), j);
}

TEST(ZYRCameraSettingGeometry, ArcEndsSelectTheLastThenTheFirstValue) {
    // Five values: an arc of 75°, half arc 37.5°.
    struct Case { float arcDeg; unsigned index; };
    const Case cases[] = {{60, 4}, {-60, 0}, {170, 4}, {190, 0}, {-35, 0}, {-20, 1}, {36, 4}, {0, 2}};
    for (const Case& c : cases) EXPECT_EQ(valueIndexByRad(c.arcDeg * kDeg, 5, false), c.index) << c.arcDeg;
    EXPECT_EQ(valueIndexByRad(1.0f, 0, false), 0u);
}

TEST(ZYRCameraSettingGeometry, ZonesAndTheirBoundaries) {
    ZYRCameraSettingGeometry::Circles c;
    c.center = {100, 100};
    c.buttonRadius = 15;
    c.exposureRadius = 60;
    c.sceneRadius = 90;
    c.fastRadius = 30;
    c.menuRadius = 60;
    c.valueRadius = 90;
    struct Case { double dx; unsigned type; bool scene; ZYRCameraSettingZone zone; };
    const Case cases[] = {
        {0, 1, false, ZYRCameraSettingZoneButton},
        {14.9, 1, false, ZYRCameraSettingZoneButton},
        {15, 1, false, ZYRCameraSettingZoneFast},   // on a circle: the next zone outward
        {30, 1, false, ZYRCameraSettingZoneMenu},
        {60, 1, false, ZYRCameraSettingZoneValue},
        {90, 1, false, ZYRCameraSettingZoneOutside},
        {15, 2, true, ZYRCameraSettingZoneExposure},
        {60, 2, true, ZYRCameraSettingZoneScene},
        {60, 2, false, ZYRCameraSettingZoneOutside},  // the scene arc hidden
        {90, 2, true, ZYRCameraSettingZoneOutside},
        {0, 2, true, ZYRCameraSettingZoneButton},
        {20, 3, false, ZYRCameraSettingZoneOutside},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ZYRCameraSettingGeometry::zoneForPoint({100 + k.dx, 100}, c, k.type, k.scene), k.zone)
            << k.dx << " type " << k.type;
        // The same distance to the left and below.
        EXPECT_EQ(ZYRCameraSettingGeometry::zoneForPoint({100, 100 + k.dx}, c, k.type, k.scene), k.zone);
    }
}

TEST(ZYRCameraSettingGeometry, HalfRingAnglesReflectThroughTheCentre) {
    const ui::Point c{100, 100};
    // Right half: the ring angle itself; left half: that of its reflection.
    struct Case { float ringDeg; float answerDeg; };
    const Case cases[] = {{30, 30}, {90, 90}, {150, 150}, {210, 30}, {270, 90}, {330, 150}};
    for (const Case& k : cases) {
        EXPECT_NEAR(ZYRCameraSettingGeometry::halfRingTapRad(atRing(c, k.ringDeg * kDeg, 40), c) / kDeg, k.answerDeg,
                    1e-2)
            << k.ringDeg;
    }
    EXPECT_NEAR(radDist({100, 140}, c), kPI / 2, kTol);  // straight below: dy / 0
    EXPECT_EQ(radDist(c, c), 0.0f);
}

TEST(ZYRCameraSettingGeometry, SettingsRingTapsSelectTheItemTouchedOnBothHalves) {
    const auto g = twelveItems();
    const ui::Point c{200, 150};
    for (float rotation : {0.0f, g.radByIndex(0), g.radByIndex(3), g.radByIndex(7)}) {
        for (unsigned i = 0; i < 12; ++i) {
            // Item i sits at ring angle (i + 0.5) u + rotation on the screen.
            const float screenRad = (static_cast<float>(i) + 0.5f) * g.menuUnitRad() + rotation;
            const ui::Point tap = atRing(c, screenRad, 70);
            EXPECT_EQ(g.indexByRad(ZYRCameraSettingGeometry::menuTapRad(tap, c, rotation)), i)
                << "item " << i << " rotation " << rotation;
        }
    }
    // Item 9 of an unturned ring lies at 285°, on the left half; its reflection (105°) is item 3.
    const ui::Point left = atRing(c, 285 * kDeg, 70);
    EXPECT_EQ(g.indexByRad(ZYRCameraSettingGeometry::menuTapRad(left, c, 0)), 9u);
    EXPECT_EQ(g.indexByRad(ZYRCameraSettingGeometry::halfRingTapRad(left, c)), 3u);
}

TEST(ZYRCameraSettingGeometry, TheRingTurnsTwiceAsFarAsTheFinger) {
    const auto g = twelveItems();
    const ui::Point pivot{0, 0};
    // A finger at 40 points right of the pivot moving 20° about it (arc angle from -10° to +10°).
    const float r = 40;
    const ui::Point start{r * std::cos(-10 * kDeg), r * std::sin(-10 * kDeg)};
    const ui::Point end{r * std::cos(10 * kDeg), r * std::sin(10 * kDeg)};
    EXPECT_NEAR(radStart(start, end - start, pivot) / kDeg, 20, 1e-3);
    const float r0 = g.radByIndex(0);
    EXPECT_NEAR(ZYRCameraSettingGeometry::dragRingRotation(r0, start, end - start, pivot) / kDeg, 75 + 40, 1e-3);
    EXPECT_NEAR(ZYRCameraSettingGeometry::dragRingRotation(0, end, start - end, pivot) / kDeg, 360 - 40, 1e-3);
    // Item 0's ring turned 40° further clockwise: ring angle -25° lies at 3 o'clock, item 11;
    // the same drag backwards leaves 55° there, item 1.
    EXPECT_EQ(g.dragLandingIndex(r0, start, end - start, pivot), 11u);
    EXPECT_EQ(g.dragLandingIndex(r0, end, start - end, pivot), 1u);
}

}  // namespace
