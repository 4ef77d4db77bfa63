// The stick-sensitivity page against the emulated flight controller's
// parameters and the emulated remote controller's channel push, on the
// manual clock: the curve's shape, values taken to whole hundredths (a typed
// 0.53 is written as 53), drag, tap and typed entry, the values read when the
// aircraft connects, and the stick markers following the stick mode.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "remotepanels/ZYREXPView.h"
#include "remotepanels/ZYRRCExpSettingCell.h"
#include "remotepanels/ZYRRCExpSettingView.h"
#include "remotepanels/ZYRRCPageRules.h"
#include "remotepanels/tests/ZYRRCPageTestFixture.h"
#include "flightkit/ZYRKeyboardAvoidance.h"
#include "ui/Keyboard.h"
#include "ui/Window.h"

namespace {

using rcpages::RCPageTest;

// Both parameters hold the curve's value at half stick in hundredths, so 40 stands for 0.40.
constexpr const char* kThrottle = kParam_MC_g_config_control_thr_exp_mid_point_0;
constexpr const char* kYaw = kParam_MC_g_config_control_yaw_exp_mid_point_0;

// The curve is a power of the stick position, so its exponent k solves 0.5^k = value, or k =
// ln(value) / ln(0.5). For 0.3 that is 1.204 / 0.693 = 1.737. Values below 0.5 give k above 1 and
// a curve that starts flat.
TEST(ZYREXPView, TheCurvePassesThroughTheValueAtHalfStick) {
    struct Case {
        float value, k;
    };
    for (const Case& c : {Case{0.5f, 1.0f}, Case{0.3f, 1.737f}, Case{0.7f, 0.515f}}) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(zyrExpExponent(c.value), c.k, 0.001);
        // In a 100 × 200 view (y down) the middle of the stick is at value × height from the bottom.
        const ui::Point mid = ZYREXPView::curvePoint(100, 200, zyrExpExponent(c.value), 50);
        // For 0.3 the point lies 60 above the bottom, at y = 140.
        EXPECT_NEAR(200 - mid.y, c.value * 200, 0.01);
    }
    // With k = 1 a quarter of the width gives a quarter of the height: 50 from the bottom, so y =
    // 150.
    EXPECT_NEAR(ZYREXPView::curvePoint(100, 200, 1, 25).y, 150, 1e-9) << "0.5 is the diagonal";
}

TEST(ZYREXPView, ValuesAreLimitedAndTakenToWholeHundredths) {
    ZYREXPView curve(ui::Rect(0, 0, 100, 100));
    struct Case {
        float given, drawn;
    };
    // Values are cut, not rounded, and held between 0.3 and 0.7: 0.356 becomes 0.35, 0.8 becomes
    // 0.7 and 0.1 becomes 0.3.
    const Case cases[] = {{0.356f, 0.35f}, {0.53f, 0.53f}, {0.59f, 0.59f}, {0.7f, 0.7f}, {0.8f, 0.7f},
                          {0.1f, 0.3f},    {0.3f, 0.3f},   {0.699f, 0.69f}};
    for (const Case& c : cases) {
        curve.setCurrentEXPValue(c.given);
        EXPECT_FLOAT_EQ(curve.currentEXPValue(), c.drawn) << c.given;
    }
    // The cut has to forgive binary error. 0.7f widens to about 0.69999999, and plain truncation
    // of 100 times that would give 69 instead of 70. The tolerance must stay small, as 0.356 still
    // has to give 35.
    const std::pair<double, int> hundredths[] = {{0.53, 53}, {0.59, 59}, {0.356, 35}, {0.3, 30}, {0.7f, 70}, {0.4f, 40}};
    for (const auto& [v, h] : hundredths) EXPECT_EQ(zyrHundredths(v), h) << v;
}

// SetUp runs in a fixed order: the base installs the emulated devices, the page is created and
// hosted on the panel, and the cell is fetched last, after the layout. The tests then compare
// three places: the cell's text, the drawn curve and the aircraft's own table.
class ExpPage : public RCPageTest {
protected:
    void SetUp() override {
        RCPageTest::SetUp();
        page = makePage<ZYRRCExpSettingView>("ZYRRCExpSettingView");
        ASSERT_TRUE(page);
        hostOnPanel(page, "rc_stick_sensitivity");
        cell = page->visibleCell();
        ASSERT_TRUE(cell);
    }
    // Reads the emulated aircraft's table directly, past the app's cache, so it shows what was
    // really written. The value is two bytes, low byte first: 55 is stored as {55, 0}. A missing
    // or short value gives -1, which lies outside the range of 30 to 70.
    int aircraftValue(const char* name) const {
        auto bytes = table->value(name);
        if (!bytes || bytes->size() < 2) return -1;
        return static_cast<std::int16_t>((*bytes)[0] | ((*bytes)[1] << 8));
    }
    // Changes the aircraft's side alone. The page shows the new value after its next fetch, so a
    // test has to cause one.
    void setAircraftValue(const char* name, int v) {
        table->setValue(name, fnd::Data{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)});
    }
    // Six backspaces more than clear the four characters of a text such as "0.40". The final step
    // gives the write time to reach the aircraft's table.
    void enter(ZYRTextField& field, const std::string& entry) {
        tap(field);
        for (int i = 0; i < 6; ++i) backspace();
        type(entry);
        pressReturn();
        step(0.5);
    }
    std::shared_ptr<ZYRRCExpSettingView> page;
    std::shared_ptr<ZYRRCExpSettingCell> cell;
};

TEST_F(ExpPage, ShowsTheDefaultsUntilTheAircraftConnectsThenItsValues) {
    EXPECT_EQ(cell->throttleExpLabel()->text(), text("rc_throttle_exp_curve"));
    EXPECT_EQ(cell->yawExpLabel()->text(), text("rc_yaw_exp_curve"));
    for (const char* key : {"rc_throttle_exp_curve", "rc_yaw_exp_curve", "rc_stick_sensitivity"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
    EXPECT_EQ(cell->throttleExpTextField()->text(), "0.40") << "the parameter list's default";
    EXPECT_EQ(cell->yawExpTextField()->text(), "0.40");
    // The parameter list's range: 30 … 70 hundredths.
    EXPECT_FLOAT_EQ(cell->throttleExpView()->minEXPValue(), 0.3f);
    EXPECT_FLOAT_EQ(cell->throttleExpView()->maxEXPValue(), 0.7f);
    EXPECT_FLOAT_EQ(cell->yawExpView()->defaultEXPValue(), 0.4f);
    // The values are set before the connection is announced, because that is the moment the page
    // reads them.
    setAircraftValue(kThrottle, 55);
    setAircraftValue(kYaw, 35);
    setDevice("MC", true);
    step(0.5);
    EXPECT_EQ(page->throttleExpValue(), 55);
    EXPECT_EQ(cell->throttleExpTextField()->text(), "0.55");
    EXPECT_FLOAT_EQ(cell->throttleExpView()->currentEXPValue(), 0.55f);
    EXPECT_EQ(cell->yawExpTextField()->text(), "0.35");
    // A value beyond the range is drawn at its end; the field says what was reported.
    setAircraftValue(kYaw, 80);
    // The page already holds 35 for the yaw, so the cached values are dropped and fetched again to
    // let the 80 through.
    ZYRDataManager::fetchByName(kYaw);
    ZYRDataManager::resetCacheByDevice("MC");
    page->fetchAllData();
    step(0.5);
    EXPECT_EQ(cell->yawExpTextField()->text(), "0.80");
    EXPECT_FLOAT_EQ(cell->yawExpView()->currentEXPValue(), 0.7f);
}

TEST_F(ExpPage, DraggingUpATenthOfTheHeightAddsATenthAndATapWritesTheDefault) {
    setDevice("MC", true);
    step(0.5);
    auto curve = cell->throttleExpView();
    ASSERT_FLOAT_EQ(curve->currentEXPValue(), 0.4f);
    const double h = curve->bounds().height();
    // The drag starts at 80 % of the height, measured downwards, so that even the later move up by
    // half the height ends inside the view, at 30 %. The point is converted to window coordinates
    // for the touch.
    const ui::Point from = curve->convertPointTo({curve->bounds().width() / 2, h * 0.8}, nullptr);
    drag(from, {from.x, from.y - h / 10});
    step(0.5);
    // The distance counts, not where the finger is: 0.4 plus a tenth is 0.5, although the start
    // point itself lies at 0.2 of the height.
    EXPECT_FLOAT_EQ(curve->currentEXPValue(), 0.5f);
    EXPECT_EQ(aircraftValue(kThrottle), 50);
    EXPECT_EQ(cell->throttleExpTextField()->text(), "0.50");
    // Half the height from 0.50 reaches the maximum.
    drag(from, {from.x, from.y - h / 2});
    step(0.5);
    // 0.5 + 0.5 would be 1.0 and is held at 0.7, so 70 is written.
    EXPECT_EQ(aircraftValue(kThrottle), 70);
    tap(*curve);
    step(0.5);
    EXPECT_EQ(aircraftValue(kThrottle), 40) << "the default";
    EXPECT_EQ(cell->throttleExpTextField()->text(), "0.40");
    EXPECT_EQ(aircraftValue(kYaw), 40) << "the other curve untouched";
}

TEST_F(ExpPage, TypedValuesAreWrittenInWholeHundredthsAndBadOnesNotAtAll) {
    setDevice("MC", true);
    step(0.5);
    analytics::RecordingSink sink;
    struct Case {
        const char* entry;
        int written;  // -1: refused, the old text back
    };
    // 0.71 and 0.29 are just outside the range. 0.555 is inside it but has a third decimal, and a
    // typed value like that is refused, not cut to 0.55 as the curve would do.
    const Case cases[] = {{"0.53", 53}, {"0.59", 59}, {"0.3", 30}, {"0.71", -1}, {"0.29", -1}, {"0.555", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Taken afresh for each entry, since accepted values stay: the refused entries must leave
        // the 30 and the text "0.30" of the third case in place.
        const int before = aircraftValue(kYaw);
        const std::string shown = cell->yawExpTextField()->text();
        enter(*cell->yawExpTextField(), c.entry);
        if (c.written < 0) {
            EXPECT_EQ(aircraftValue(kYaw), before);
            EXPECT_EQ(cell->yawExpTextField()->text(), shown);
        } else {
            EXPECT_EQ(aircraftValue(kYaw), c.written);
            EXPECT_EQ(cell->yawExpTextField()->text(), fnd::format("%.2f", c.written / 100.0));
        }
    }
    EXPECT_FALSE(page->activityTextField()) << "editing ended";
    ASSERT_FALSE(sink.events().empty());
    EXPECT_EQ(sink.events().front().name, "FPV_RCSettings_MasterRCControlSettings_StickEXPCurve_TextField_YawEXPCurve");
    EXPECT_EQ(aircraftValue(kThrottle), 40);
}

TEST_F(ExpPage, TheStickMarkersFollowTheStickMode) {
    struct Case {
        const char* what;
        fnd::Data mode;  // "RC_ControlMode"; empty: not known (USA)
        float throttle, yaw;
    };
    // Channels pushed: 364, 1024, 1684, 694 → 0, 0.5, 1, 0.25.
    const Case cases[] = {
        {"USA until known", {}, 1.0f, 0.25f},
        {"custom: throttle on channel 0, yaw on 1", fnd::Data{4, 3, 4, 1, 2}, 0.0f, 0.5f},
        {"Japanese", fnd::Data{1, 0, 0, 0, 0}, 0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.mode.empty()) {
            // The old mode is dropped from the cache before the fetch, so that the page gets the
            // new one before the channels are pushed.
            table->setValue(kParam_RC_ControlMode, c.mode);
            ZYRDataManager::resetCacheByDevice("RC");
            ZYRDataManager::fetchByName(kParam_RC_ControlMode);
            step(0.5);
        }
        pushChannels(364, 1024, 1684, 694, 1024);
        EXPECT_FLOAT_EQ(page->throttleCurrentPoint(), c.throttle);
        // The page's own value and the one on the curve are both checked, which covers the
        // hand-over to the cell.
        EXPECT_FLOAT_EQ(cell->throttleExpView()->currentRCPoint(), c.throttle);
        EXPECT_FLOAT_EQ(cell->yawExpView()->currentRCPoint(), c.yaw);
    }
}

TEST_F(ExpPage, TheKeyboardPushesTheEditedFieldClearOfItAndLetsGoWhenItHides) {
    auto field = cell->yawExpTextField();
    // With the panel low on the screen the keyboard covers the row's fields.
    panel->setFrame(ui::Rect(180, 115, 300, 260));
    layout();
    // Measured before the tap, because the scroll moves the field. The difference is how far the
    // field's bottom reaches below the keyboard's top edge less the margin. If it were not
    // positive, nothing would be covered and the test would prove nothing.
    const double keyboardTop = ui::Keyboard::frameForScreenSize(windowPtr()->bounds().size).minY();
    const double fieldBottom = frameInWindow(*field).maxY();
    const double difference = fieldBottom - (keyboardTop - ZYRKeyboardAvoidance::kMargin);
    ASSERT_GT(difference, 0);
    const double offset = page->contentOffset().y;
    tap(*field);
    EXPECT_EQ(page->activityTextField(), field);
    // The inset grows at once, while the scroll follows later by the same distance.
    step(0);
    EXPECT_NEAR(page->contentInset().bottom, difference, 0.5);
    step(0.05);
    EXPECT_EQ(page->contentOffset().y, offset) << "the scroll waits 0.1 s";
    step(1.0);
    EXPECT_NEAR(page->contentOffset().y, offset + difference, 0.5);
    pressReturn();
    step(1.0);
    // Return ends the editing: the extra inset is taken back and the page drops its reference to
    // the field.
    EXPECT_EQ(page->contentInset().bottom, 0);
    EXPECT_FALSE(page->activityTextField());
}

}  // namespace
