// The attitude view's drawing widgets: the ball's segment, the yaw arcs'
// steady and blinking red, the range rings, the speed sector and its gauge
// block, the vision panel's read-out, on the manual clock.

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRView.h"
#include "preferences/ZYRAppSettings.h"
#include "flight/AttitudeBall.h"
#include "flight/ZYRAttitudeBallYawDrawView.h"
#include "flight/ZYRAttitudeIndicateView.h"
#include "flight/ZYRAttitudeRadarScaleView.h"
#include "flight/ZYRAttitudeVisionView.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRIndicateSectorView.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Feeds angles, distances, speeds and heights straight into the attitude view's small widgets and
// compares the state they expose: segment angles, layer paths and colours, ring lists, icons and
// label texts. Apart from the vision panel, which comes from ZYRView::create, the widgets are
// built directly from a frame, and only the ball is also checked by its pixels. Several widgets
// remember earlier input, so the order of calls within a test is part of what it checks. The unit
// setting lives in the shared ZYRAppSettings, and the texts depend on its value when the widget is
// fed.
constexpr double kInstPi = std::numbers::pi;
constexpr double kInstDeg = kInstPi / 180.0;

class AttitudeInstruments : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
    }
};

// A missing path and a path of zero length both count as empty; the null test comes first so that
// length() is not called without a path.
bool arcPathIsEmpty(const ui::ShapeLayer& layer) { return !layer.path() || layer.path()->length() < 1e-6; }

TEST_F(AttitudeInstruments, BallSegmentAngles) {
    struct Case {
        float pitchInput;
        bool full, empty;
        int start, end;
    };
    // Radius 28: stored pitch = -input; c = trunc(p - 35), d = trunc(p + 35), f = 2 r d / 70.
    const Case cases[] = {
        {+10.0f, false, false, 196, 343},   // d 25, f 20, a = arccos(8 / 28), about 73.4 degrees
        {-34.5f, true, false, 0, 0},        // c = 0: the whole disc
        {+34.5f, false, true, 0, 0},        // d = 0: nothing
        {-20.0f, false, false, 145, 34},    // f 44 over r: a = arcsin(16 / 28) + 90; the end wraps past 360
        {+40.0f, false, true, 0, 0},
        {-80.0f, true, false, 0, 0},
        {NAN, false, true, 0, 0},  // never truncated
        {-1e30f, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        AttitudeBall ball(ui::Rect{0, 0, 56, 56});
        ball.setPitch(c.pitchInput);
        // NaN compares unequal even to itself, so the stored pitch can't be checked in that row.
        if (!std::isnan(c.pitchInput)) {
            EXPECT_FLOAT_EQ(ball.pitch(), -c.pitchInput);
        }
        const AttitudeBallSegment s = ball.segment();
        EXPECT_EQ(s.full, c.full) << c.pitchInput;
        EXPECT_EQ(s.empty, c.empty) << c.pitchInput;
        // The zeros in the full and empty rows are fillers and are not compared.
        if (!c.full && !c.empty) {
            EXPECT_EQ(s.startAngle, c.start) << c.pitchInput;
            EXPECT_EQ(s.endAngle, c.end) << c.pitchInput;
        }
    }
}

TEST_F(AttitudeInstruments, BallRollTurnsHalfATurnAndANewFrameKeepsIt) {
    auto ball = std::make_shared<AttitudeBall>(ui::Rect{0, 0, 56, 56});
    ball->setRoll(0);
    EXPECT_NEAR(ball->transform().a, -1.0, 1e-9);  // the filled segment lies at the bottom
    ball->setFrame({10, 10, 80, 80});
    EXPECT_NEAR(ball->transform().a, -1.0, 1e-9);
    EXPECT_FLOAT_EQ(ball->radius(), 40.0f);
    ball->setRoll(30);
    // Roll 30 plus the fixed half turn is 210 degrees, which atan2 reports as -150, hence the 360
    // taken off.
    EXPECT_NEAR(std::atan2(ball->transform().b, ball->transform().a), (30 + 180 - 360) * kInstDeg, 1e-6);
    // Pitch alone does not redraw; the ball is drawn when asked and the pixels show the fill.
    ball->setPitch(-10);
    showView(ball);
    layout();
    // The ball now spans y 10 to 90. The stored pitch of 10 gives d = 45, so the fill is 2 * 40 *
    // 45 / 70, about 51 points high: y 85 lies inside it and y 15 above it.
    const ui::Color bottom = pixelAt({50, 85});
    const ui::Color top = pixelAt({50, 15});
    EXPECT_GT(colorDistance(bottom, top), 0.05);
}

TEST_F(AttitudeInstruments, YawArcsSteadyRedThenGone) {
    ZYRAttitudeBallYawDrawView arcs(ui::Rect{0, 0, 64, 64});
    ASSERT_TRUE(arcPathIsEmpty(*arcs.redLayer()));
    EXPECT_NEAR(arcs.redLayer()->affineTransform().b, -1.0, 1e-9);  // turned by -90 degrees: 0 points up

    arcs.updateGimbalYawAngle(static_cast<float>(200 * kInstDeg));
    EXPECT_FALSE(arcPathIsEmpty(*arcs.redLayer()));
    EXPECT_DOUBLE_EQ(arcs.redLayer()->strokeColor().a, 1.0);
    // The arc's radius is 31, one point less than half the 64-point frame, so 200 degrees make
    // about 108 points.
    EXPECT_NEAR(arcs.blueLayer()->path()->length(), 31.0 * 200 * kInstDeg, 0.5);
    const double redLength = arcs.redLayer()->path()->length();
    // The red arc covers 30 degrees, about 16.2 points, not just the 10 degrees past 190.
    EXPECT_NEAR(redLength, 31.0 * kInstPi / 6, 0.3);

    // The red has hysteresis: it appears past 190 and goes below 90. The 200-degree update must
    // come first, or this step would have no red to keep.
    arcs.updateGimbalYawAngle(static_cast<float>(150 * kInstDeg));  // between 90 and 190: as it was
    EXPECT_FALSE(arcPathIsEmpty(*arcs.redLayer()));
    arcs.updateGimbalYawAngle(static_cast<float>(80 * kInstDeg));
    EXPECT_TRUE(arcPathIsEmpty(*arcs.redLayer()));

    // The other side, the same rule.
    arcs.updateGimbalYawAngle(static_cast<float>(-200 * kInstDeg));
    EXPECT_FALSE(arcPathIsEmpty(*arcs.redLayer()));
    arcs.updateGimbalYawAngle(static_cast<float>(-100 * kInstDeg));
    EXPECT_FALSE(arcPathIsEmpty(*arcs.redLayer()));
    arcs.updateGimbalYawAngle(static_cast<float>(-80 * kInstDeg));
    EXPECT_TRUE(arcPathIsEmpty(*arcs.redLayer()));
    // Not a number changes nothing.
    const double blue = arcs.blueLayer()->path()->length();
    arcs.updateGimbalYawAngle(NAN);
    EXPECT_DOUBLE_EQ(arcs.blueLayer()->path()->length(), blue);
}

TEST_F(AttitudeInstruments, YawArcsBlinkPast270Degrees) {
    for (double sign : {1.0, -1.0}) {
        // A new view for each sign, so that both directions start with a fresh blink count.
        ZYRAttitudeBallYawDrawView arcs(ui::Rect{0, 0, 64, 64});
        std::vector<double> alphas;
        // The clock is not stepped here: the blink advances with the updates, not with time.
        for (int i = 0; i < 64; ++i) {
            arcs.updateGimbalYawAngle(static_cast<float>(sign * 300 * kInstDeg));
            alphas.push_back(arcs.redLayer()->strokeColor().a);
        }
        for (int i = 0; i < 64; ++i) {
            // Updates 1 to 22 are dim, 23 to 43 solid and 44 to 64 dim again; the first phase is
            // one update longer than the second.
            const double want = i < 22 ? 0.3 : i < 43 ? 1.0 : 0.3;
            EXPECT_NEAR(alphas[static_cast<std::size_t>(i)], want, 1e-9) << "update " << i + 1 << " sign " << sign;
        }
        EXPECT_FALSE(arcPathIsEmpty(*arcs.redLayer()));
        // Back to a steady angle: solid, and the blink starts again from "off".
        arcs.updateGimbalYawAngle(static_cast<float>(sign * 200 * kInstDeg));
        EXPECT_DOUBLE_EQ(arcs.redLayer()->strokeColor().a, 1.0);
        EXPECT_FALSE(arcs.redFlashLight());
    }
}

TEST_F(AttitudeInstruments, RangeRings) {
    struct Case {
        float distance;
        std::vector<float> rings;
    };
    // Up to 400 the rings stay at the round hundreds. Beyond that the first ring is 100 less the
    // remainder: 1234 leaves 34, so the rings start at 66 and go up by 100.
    const Case cases[] = {
        {0, {100, 200, 300, 400}},
        {399, {100, 200, 300, 400}},
        {400, {100, 200, 300, 400}},
        {650, {50, 150, 250, 350}},
        {1234, {66, 166, 266, 366}},
        {NAN, {}},  // never loops on a value that is not a number
    };
    for (const Case& c : cases) {
        ZYRAttitudeRadarScaleView rings(ui::Rect{0, 0, 92, 92});
        rings.setDistance(c.distance);
        const std::vector<float> got = rings.ringDistances();
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.rings.size()) << c.distance;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.rings[i], 1e-3) << c.distance;
    }
    ZYRAttitudeRadarScaleView zero(ui::Rect{0, 0, 92, 92});
    // A scale area of zero yields no rings, while the radar area and the scale number keep their
    // values.
    zero.setScaleArea(0);
    EXPECT_TRUE(zero.ringDistances().empty());
    EXPECT_EQ(zero.radarArea(), 400);
    EXPECT_EQ(zero.scaleNum(), 3u);
}

TEST_F(AttitudeInstruments, SpeedSectorSixtyPercentInRed) {
    const double s = ZYRIndicateSectorView::kSweep;
    const double start = kInstPi / 2;
    struct Case {
        float value;
        int type;
        double valueEnd;
        bool excess;
    };
    // Type 0 has a full scale of 5 m/s and type 1 of 25 m/s, so 4 and 20 both reach 80 % of the
    // sweep.
    const Case cases[] = {
        {4, 0, start + 0.8 * s, true},    // 80 % of 5 m/s; 60 % to 80 % in red
        {6, 0, start + s, true},          // beyond the full scale: stops at the end
        {-4, 0, start + 0.8 * s, true},   // sinking counts by its size
        {2, 0, start + 0.4 * s, false},
        {3, 0, start + 0.6 * s, false},   // exactly 60 %: nothing red
        {20, 1, start + 0.8 * s, true},   // 25 m/s full scale
        {10, 1, start + 0.4 * s, false},
        {0, 1, start, false},
    };
    for (const Case& c : cases) {
        const ZYRIndicateSectorArcs a = ZYRIndicateSectorView::arcsForValue(c.value, c.type);
        EXPECT_NEAR(a.valueEnd, c.valueEnd, 1e-9) << c.value << " type " << c.type;
        EXPECT_EQ(a.hasExcess, c.excess) << c.value << " type " << c.type;
        if (c.excess) {
            // The red starts at the same 60 % mark whatever the value. The literal also pins
            // kSweep: the other expectations are computed from it and would follow a change
            // unnoticed.
            EXPECT_NEAR(a.excessStart, 4.038229715025711, 1e-12);
        }
        EXPECT_NEAR(a.end, start + s, 1e-12);
    }
}

TEST_F(AttitudeInstruments, GaugeIconsTextsAndReset) {
    ZYRAttitudeIndicateView gauge(ui::Rect{0, 0, 85, 35});
    EXPECT_EQ(gauge.numberLabel()->text(), "N/A");
    // Type 1 hides the icon before the unknown type 7 is tried, so "left alone" can be told from
    // "shown".
    gauge.configureIndicateSectorViewType(1);
    EXPECT_TRUE(gauge.positiveIcon()->isHidden());
    gauge.configureIndicateSectorViewType(7);  // neither: the icons stay as they are
    EXPECT_TRUE(gauge.positiveIcon()->isHidden());
    gauge.configureIndicateSectorViewType(0);
    EXPECT_FALSE(gauge.positiveIcon()->isHidden());

    struct Case {
        float speed;
        const char* up;
        const char* down;
        const char* text;
    };
    // The text gives the speed's size, and the highlighted icon tells its direction. 2.25 is exact
    // in binary, so it is a true tie, and it reads 2.2. No unit is set before this point, so the
    // texts rely on metric being in force.
    const Case cases[] = {
        {1.5f, "osd_attitude_speed_up_highlighted", "osd_attitude_speed_down_normal", "1.5 M/S"},
        {0.0f, "osd_attitude_speed_up_normal", "osd_attitude_speed_down_normal", "0.0 M/S"},
        {-2.25f, "osd_attitude_speed_up_normal", "osd_attitude_speed_down_highlighted", "2.2 M/S"},
    };
    for (const Case& c : cases) {
        gauge.updateAttitudeViewWithSpeed(c.speed);
        EXPECT_EQ(gauge.positiveIcon()->image(), ui::Image::named(c.up)) << c.speed;
        EXPECT_EQ(gauge.negativeIcon()->image(), ui::Image::named(c.down)) << c.speed;
        // Two null images would compare equal, so this catches an up icon whose artwork was not
        // found.
        ASSERT_NE(gauge.positiveIcon()->image(), nullptr);
        EXPECT_EQ(gauge.numberLabel()->text(), c.text);
        // The sector view keeps the sign that the text drops.
        EXPECT_FLOAT_EQ(gauge.sectorView()->currentValue(), c.speed);
    }
    // Unit 0 is imperial: 10 m/s is about 22.37 mph, shown as 22.4.
    ZYRAppSettings::instance()->setUnit(0);
    ZYRAttitudeIndicateView horizontal(ui::Rect{0, 0, 85, 35});
    horizontal.configureIndicateSectorViewType(1);
    horizontal.updateAttitudeViewWithSpeed(10);
    EXPECT_EQ(horizontal.numberLabel()->text(), "22.4 MPH");
    horizontal.reset();
    EXPECT_EQ(horizontal.numberLabel()->text(), "N/A");
}

TEST_F(AttitudeInstruments, VisionHeightInBothUnits) {
    auto vision = ZYRView::create<ZYRAttitudeVisionView>();
    ASSERT_NE(vision, nullptr);
    ASSERT_NE(vision->heightLabel(), nullptr);
    EXPECT_EQ(vision->heightLabel()->font().name(), "AvantGardeCE-Demi");
    vision->setVisionHeight(2.5f);
    EXPECT_EQ(vision->heightLabel()->text(), "2.5 M");
    ZYRAppSettings::instance()->setUnit(0);
    // The height is set again after the unit change, so the text is formatted anew: 2.5 * 3.28 =
    // 8.2 feet.
    vision->setVisionHeight(2.5f);
    EXPECT_EQ(vision->heightLabel()->text(), "8.2 FT");
    // The stored height stays in metres; only the text is converted.
    EXPECT_FLOAT_EQ(vision->visionHeight(), 2.5f);
}

}  // namespace
