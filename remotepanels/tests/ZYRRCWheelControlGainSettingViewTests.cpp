// The wheel gain page and the slave's gimbal speed page against the emulated
// remote controller on the manual clock: snapping to tens on release (and
// only on release), what is written, the usage events, the values shown
// from the controller (limited to 100), a failed write putting the sliders
// back, and the gimbal speed page waiting for the link.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "protocol/ZYRDataZYRPack.h"
#include "remotepanels/ZYRRCPageRules.h"
#include "remotepanels/ZYRRCSignalGimbalSpeedView.h"
#include "remotepanels/ZYRRCWheelControlGainSettingView.h"
#include "remotepanels/tests/ZYRRCPageTestFixture.h"

namespace {

using rcpages::RCPageTest;

// A control event of one touch in a phase, as the slider sends it.
ui::Event touchEvent(ui::TouchPhase phase) {
    // The event holds a single touch with nothing but its phase set, so the tests that use it pass
    // the slider to the handler themselves and set its value beforehand.
    ui::Event e;
    auto t = std::make_shared<ui::Touch>();
    t->phase_ = phase;
    e.touches_.push_back(t);
    return e;
}

TEST(ZYRRCPageRules, SnapsToTheNearestTenWithHalvesAwayFromZero) {
    // 45 and 5 are the telling cases: rounding halves to even would turn 4.5 into 4 and 0.5 into
    // 0, giving 40 and 0 instead of 50 and 10.
    const std::pair<float, float> cases[] = {{44, 40}, {45, 50}, {96, 100}, {4.9f, 0}, {5, 10}, {0, 0}, {100, 100}};
    for (const auto& [in, out] : cases) EXPECT_FLOAT_EQ(zyrSnapToTens(in), out) << in;
}

class WheelGainPage : public RCPageTest {
protected:
    void SetUp() override {
        RCPageTest::SetUp();
        // Set before the page is made, so the 70 it first shows must have been read from the
        // controller.
        table->setValue(kParam_RC_GimbalControlGain, fnd::Data{70});
        page = makePage<ZYRRCWheelControlGainSettingView>("ZYRRCWheelControlGainSettingView");
        ASSERT_TRUE(page);
        hostOnPanel(page, "rc_wheel_control_gain");
    }
    // The finger lets go with the slider at a value.
    void releaseAt(double value) {
        // Setting the value stands for the drag; the Ended event after it is what makes the page
        // snap and write. The short step lets the write and the report of the new gain come back.
        page->gainSlider()->setValue(value);
        const ui::Event up = touchEvent(ui::TouchPhase::Ended);
        page->handleSlider(*page->gainSlider(), &up);
        step(0.1);
    }
    // Reads the emulator's stored byte, so a test sees what was really written, apart from what
    // the page shows. The parameter must exist, which SetUp() sees to.
    int controllerGain() const { return (*table->value(kParam_RC_GimbalControlGain))[0]; }
    std::shared_ptr<ZYRRCWheelControlGainSettingView> page;
};

TEST_F(WheelGainPage, ShowsTheControllersGainAndWritesTheSnappedValueOnRelease) {
    EXPECT_EQ(page->gainValue()->text(), "70");
    EXPECT_DOUBLE_EQ(page->gainSlider()->value(), 70);
    EXPECT_EQ(page->fastLabel()->text(), text("channel_gimbal_speed_fast"));
    EXPECT_EQ(page->slowLabel()->text(), text("channel_gimbal_speed_slow"));
    for (const char* key : {"channel_gimbal_speed_fast", "channel_gimbal_speed_slow", "rc_wheel_control_gain"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
    struct Case {
        double at;
        int written;
    };
    // The last case releases at 3 and expects 0, so zero has to be written like other gains and
    // not be taken for no change.
    for (const Case& c : {Case{44, 40}, Case{45, 50}, Case{96, 100}, Case{3, 0}}) {
        SCOPED_TRACE(c.at);
        releaseAt(c.at);
        EXPECT_EQ(controllerGain(), c.written);
        EXPECT_EQ(page->gainValue()->text(), std::to_string(c.written));
        EXPECT_DOUBLE_EQ(page->gainSlider()->value(), c.written);
        // lastGain() is the value reported back, so this closes the circle from slider to
        // controller to page.
        EXPECT_FLOAT_EQ(page->lastGain(), static_cast<float>(c.written)) << "the subscription reports the new gain";
    }
}

TEST_F(WheelGainPage, AFingerOnTheSliderShowsTheSnappedValueAndWritesOnlyWhenItLetsGo) {
    // Made before the touch, so the usage event sent when the finger goes down is caught.
    analytics::RecordingSink sink;
    auto slider = page->gainSlider();
    const ui::Rect track = slider->trackRectForBounds(slider->bounds());
    const ui::Rect thumb = slider->thumbRectForBounds(slider->bounds(), track, slider->value());
    const ui::Point from = slider->convertPointTo({thumb.midX(), thumb.midY()}, nullptr);
    // The thumb's centre travels the track's width less its own, and that distance covers the gain
    // range of 100. One unit of gain is therefore a hundredth of it.
    const double perUnit = (track.width() - thumb.width()) / 100.0;
    touchDown(from);
    EXPECT_EQ(events(sink),
              std::vector<std::string>{"FPV_RCSettings_MasterRCControlSettings_GimbalWheelSpeed_Slider_SlowFast"});
    // 26 units to the left of 70 is 44. While the finger is down the slider keeps that raw value
    // and only the label snaps, to 40.
    touchMove({from.x - 26 * perUnit, from.y});
    step(0.1);
    EXPECT_NEAR(slider->value(), 44, 1);
    EXPECT_EQ(page->gainValue()->text(), "40") << "snapped while moving";
    EXPECT_EQ(controllerGain(), 70) << "nothing written yet";
    touchUp({from.x - 26 * perUnit, from.y});
    step(0.1);
    EXPECT_EQ(controllerGain(), 40);
    // On release the thumb itself moves from about 44 to the written 40.
    EXPECT_DOUBLE_EQ(slider->value(), 40);
}

TEST_F(WheelGainPage, AGainAbove100ShowsAs100AndAWriteThatTimesOutGoesBack) {
    table->setValue(kParam_RC_GimbalControlGain, fnd::Data{120});
    // The table was changed without the page's knowing, so the cached gain is dropped and fetched
    // again for the 120 to reach it.
    ZYRDataManager::resetCacheByDevice("RC");
    ZYRDataManager::fetchByName(kParam_RC_GimbalControlGain);
    step(0.1);
    EXPECT_EQ(page->gainValue()->text(), "100");
    EXPECT_DOUBLE_EQ(page->gainSlider()->value(), 100);
    // Withholds one reply, so the coming write goes unanswered.
    device->dropReplies(kRC, 51, 1);
    releaseAt(61);
    // The label takes the snapped 61 at once, without waiting for the controller's answer.
    EXPECT_EQ(page->gainValue()->text(), "60");
    // Carries the manual clock past the write's timeout. The gain put back is the reported 120,
    // shown as 100.
    step(10);
    EXPECT_EQ(page->gainValue()->text(), "100") << "the last reported gain again";
    EXPECT_DOUBLE_EQ(page->gainSlider()->value(), 100);
}

class GimbalSpeedPage : public RCPageTest {
protected:
    void SetUp() override {
        RCPageTest::SetUp();
        page = makePage<ZYRRCSignalGimbalSpeedView>("ZYRRCSignalGimbalSpeedView");
        ASSERT_TRUE(page);
        hostOnPanel(page, "rc_slaver_gimbalSpeed");
    }
    // Pitch, roll, yaw: the same order as the bytes read from and written to the controller.
    std::vector<std::string> shown() {
        return {page->pitchValueLabel()->text(), page->rollValueLabel()->text(), page->yawValueLabel()->text()};
    }
    std::shared_ptr<ZYRRCSignalGimbalSpeedView> page;
};

TEST_F(GimbalSpeedPage, MovingOneSliderWritesAllThreeSnapped) {
    EXPECT_EQ(shown(), (std::vector<std::string>{"50", "50", "50"})) << "the emulator's speeds";
    for (const char* key : {"channel_gimbal_speed_pitch", "channel_gimbal_speed_roll", "channel_gimbal_speed_yaw",
                            "rc_slaver_gimbalSpeed"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
    analytics::RecordingSink sink;
    // The pitch slider was left between tens; only the roll slider is touched.
    page->pitchSlider()->setValue(33);
    const ui::Event down = touchEvent(ui::TouchPhase::Began);
    // Putting the finger down on the roll slider sends the usage event but writes nothing; the
    // pitch slider's 33 is left as it is.
    page->handleSlider(*page->rollSlider(), &down);
    // The two literals join into one name, and the space after "StickMode_" belongs to it.
    EXPECT_EQ(events(sink), std::vector<std::string>{"FPV_RCSettings_SlaveRCControlSettings_StickMode_ "
                                                     "CustomChannels_GimbalSpeedSetting_Slider_Roll"});
    page->rollSlider()->setValue(76);
    // The path taken while the slider moves: the label snaps 76 to 80, and no request goes out
    // yet.
    page->sliderValueChange(*page->rollSlider());
    EXPECT_EQ(page->rollValueLabel()->text(), "80");
    EXPECT_TRUE(bodiesOf(43).empty());
    // A touch that ends without further movement arrives as Stationary, and the handler writes on
    // it just as on Ended.
    const ui::Event up = touchEvent(ui::TouchPhase::Stationary);
    page->handleSlider(*page->rollSlider(), &up);
    step(0.1);
    ASSERT_EQ(bodiesOf(43).size(), 1u);
    // One request carries the three speeds as bytes: 0x1e is 30, snapped from the pitch slider's
    // 33, 0x50 is 80 from 76, and 0x32 is the untouched yaw of 50.
    EXPECT_EQ(bodiesOf(43)[0].toHex(true), "1e 50 32");
    EXPECT_EQ(page->lastGimbalSpeed().pitchSpeed, 30);
    EXPECT_EQ(page->lastGimbalSpeed().rollSpeed, 80);
    EXPECT_EQ(shown(), (std::vector<std::string>{"30", "80", "50"}));
}

TEST_F(GimbalSpeedPage, SpeedsFromTheControllerAreLimitedAndAFailedWriteGoesBack) {
    const auto& speeds = ZYRRCLogic::sharedInstance()->gimbalChannelContrlSpeed();
    struct Case {
        fnd::Data value;
        std::vector<std::string> shown;
    };
    // Values from the controller are cut at 100 but not snapped: 7 and 99 stay as they are, and
    // 101 becomes 100. The short case follows one that showed 100 for roll and yaw, so their 0
    // shows that old values are not kept.
    const Case cases[] = {
        {fnd::Data{150, 20, 7}, {"100", "20", "7"}},
        {fnd::Data{99, 100, 101}, {"99", "100", "100"}},
        {fnd::Data{40}, {"40", "0", "0"}},                 // short: the rest 0
        {fnd::Data{10, 20, 30, 40, 50}, {"10", "20", "30"}},  // long: cut
    };
    for (const Case& c : cases) {
        // Feeds the value in as a finished read, without a request to the emulator. The empty step
        // then runs what is waiting without moving the clock.
        speeds->completeReadingWithData(fnd::Value(c.value), 0);
        step(0);
        EXPECT_EQ(shown(), c.shown) << c.value.toHex(true);
    }
    // The last case leaves 10, 20, 30 as the reported speeds, which the failed write below must
    // return to.
    EXPECT_DOUBLE_EQ(page->yawSlider()->value(), 30);
    device->dropReplies(kRC, 43, 1);
    page->yawSlider()->setValue(90);
    const ui::Event up = touchEvent(ui::TouchPhase::Ended);
    page->handleSlider(*page->yawSlider(), &up);
    step(0.1);
    EXPECT_EQ(page->yawValueLabel()->text(), "90");
    step(10);
    EXPECT_EQ(shown(), (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_DOUBLE_EQ(page->yawSlider()->value(), 30);
}

TEST_F(GimbalSpeedPage, WithTheLinkDownItWaitsForTheLinkToComeUp) {
    ZYRLinkState::setConnectedOverride(false);
    // SetUp() has already made a page that read its speeds; clearing those requests leaves the
    // list empty for the check below.
    device->clearRequests();
    auto offline = ZYRRCSignalGimbalSpeedView::create();
    ASSERT_TRUE(offline);
    step(0.1);
    EXPECT_TRUE(bodiesOf(44).empty());
    EXPECT_EQ(offline->pitchValueLabel()->text(), "0");
    ZYRLinkState::setConnectedOverride(true);
    // The link posts from its own thread; the page reads on the main one.
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess); }).join();
    // The join above waits for the post alone. The read it leads to is handed to the main thread
    // and needs this step to run.
    step(0.1);
    // A lower bound, since the page from SetUp() is still alive and may read on the same
    // notification.
    EXPECT_GE(bodiesOf(44).size(), 1u);
    EXPECT_EQ(offline->pitchValueLabel()->text(), "50");
    // From here on the check is that the calls return: a handler still tied to the destroyed page
    // would run on freed memory.
    offline.reset();
    // Gone: a later value or link-up reaches nothing.
    ZYRRCLogic::sharedInstance()->gimbalChannelContrlSpeed()->completeReadingWithData(fnd::Value(fnd::Data{1, 2, 3}), 0);
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess);
    step(0.1);
}

}  // namespace
