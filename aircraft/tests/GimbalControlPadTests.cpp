// The touch position control and the control pads on the manual clock,
// driven by real touches on a shown window: the 10-point drag rule and the
// position command's bytes, the guides, the velocity pad's modes and tick
// loop, the motion pad's alpha rule and its loop, the acknowledgement check.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "aircraft/gimbal/BaseControlPad.h"
#include "aircraft/gimbal/GimbalPositionControl.h"
#include "aircraft/gimbal/SensorControlPad.h"
#include "aircraft/gimbal/VelocityControlPad.h"
#include "geo/ManualMotionProvider.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/testing/ScreenTest.h"

namespace {

// One degree in radians. The motion test multiplies its angles by it because it delivers attitudes
// in radians and expects the pad to report degrees.
constexpr double kPadDegree = 3.14159265358979323846 / 180.0;

// The owner of the bound view: forwards its touches to the control.
class TouchHost : public ui::View {
public:
    using ui::View::View;
    void touchesBegan(const ui::TouchSet& t, const ui::Event& e) override { control->touchesBegan(t, e); }
    void touchesMoved(const ui::TouchSet& t, const ui::Event& e) override { control->touchesMoved(t, e); }
    void touchesEnded(const ui::TouchSet& t, const ui::Event& e) override { control->touchesEnded(t, e); }
    std::shared_ptr<GimbalPositionControl> control;
};

// Replaces the pad's tick handler with a counter and doesn't call the base, so the test measures
// the loop's rhythm alone. The count is atomic and so holds whichever thread the loop ticks on.
class TickingVelocityPad : public VelocityControlPad {
public:
    using VelocityControlPad::VelocityControlPad;
    void onDispatchTimerTicked(const void*) override { ++ticks; }
    std::atomic<int> ticks{0};
};

// Does the same for the motion pad: a step is counted and the base's steering is left out, so the
// test sees how often the loop runs.
class SteeringSensorPad : public SensorControlPad {
public:
    using SensorControlPad::SensorControlPad;
    void handleMotionAttitude() override { ++steps; }
    std::atomic<int> steps{0};
};

class GimbalControlPadTest : public ui::testing::ScreenTest {
protected:
    // The base fixture comes up before the device and goes down after it, so the device exists
    // only while the screen environment does.
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<paramtest::Device>();
    }
    void TearDown() override {
        device.reset();
        ScreenTest::TearDown();
    }
    // Pumps the main queue until the condition holds. The result has to be asserted, since a false
    // return means that the awaited state was never reached.
    static bool until(const std::function<bool()>& done) { return fnd::testing::pumpMainUntil(done); }
    std::unique_ptr<paramtest::Device> device;
};

TEST_F(GimbalControlPadTest, ADragOfMoreThanTenPointsSendsThePositionInThousandthsOfTheView) {
    auto host = std::make_shared<TouchHost>(ui::Rect(0, 0, 400, 200));
    auto control = GimbalPositionControl::create();
    host->control = control;
    control->bindWithView(host);
    showView(host);
    auto guide = control->guideImageView();
    ASSERT_TRUE(guide && guide->image()) << "the guide's image";
    EXPECT_EQ(guide->superview().get(), host.get());
    EXPECT_EQ(guide->alpha(), 0.0);

    // Each move's command: the drag from the press, or none within 10 points.
    struct Row {
        ui::Point to;
        std::initializer_list<std::uint8_t> body;  // empty: nothing sent
    };
    // The press is at (100, 100) and each row is measured from there, not from the row before. The
    // bodies carry little-endian 16-bit values: the vertical drag in bytes 0 and 1, as thousandths
    // of the height 200, the horizontal one in bytes 4 and 5, as thousandths of the width 400. So
    // 20 points up is -100, or 9C FF, and 11 points left is -27, or E5 FF. The first row moves
    // exactly 10 points, which is not yet a drag.
    const Row rows[] = {
        {{110, 110}, {}},                                       // 10 points on both axes
        {{111, 100}, {0, 0, 0, 0, 27, 0, 0, 0}},                // 11 × 1000 / 400 = 27.5
        {{100, 80}, {0x9C, 0xFF, 0, 0, 0, 0, 0, 0}},            // -20 × 1000 / 200
        {{89, 100}, {0, 0, 0, 0, 0xE5, 0xFF, 0, 0}},            // -27.5 truncated toward zero
        {{100, 199}, {0xEF, 0x01, 0, 0, 0, 0, 0, 0}},           // 99 × 5 = 495
    };
    touchDown({100, 100});
    EXPECT_TRUE(control->isTouched());
    EXPECT_EQ(guide->alpha(), 0.5);
    EXPECT_EQ(guide->center(), ui::Point(100, 100));
    // Commands are sent from the control's own queue. Without draining it first, an empty list
    // would prove nothing, because a command could still be waiting.
    control->asyncDispatchQueue()->drain();
    EXPECT_TRUE(device->sent(4, 1).empty()) << "no drag yet";
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.to.x << ", " << row.to.y);
        // Forgets the commands of the row before, so the count of one below belongs to this move
        // alone.
        device->clear();
        touchMove(row.to);
        control->asyncDispatchQueue()->drain();
        fnd::testing::pumpMain();
        const auto sent = device->sent(4, 1);
        if (row.body.size() == 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].body, fnd::Data(row.body));
        }
        EXPECT_EQ(guide->alpha(), 0.0) << "hidden once the finger moves";
    }
    device->clear();
    // Lifting the finger sends one more command, eight zero bytes, even though the finger is still
    // 99 points from the press.
    touchUp({100, 199});
    control->asyncDispatchQueue()->drain();
    EXPECT_FALSE(control->isTouched());
    ASSERT_EQ(device->sent(4, 1).size(), 1u);
    EXPECT_EQ(device->sent(4, 1)[0].body, fnd::Data(std::size_t{8})) << "the stop";

    // Once hidden for good, touches show no guide and still steer.
    control->hideGuideImage();
    // The control gives up its guide here. The guide variable taken at the start still reaches the
    // view, which is how the last check can show that it stayed hidden.
    EXPECT_FALSE(control->guideImageView());
    device->clear();
    touchDown({100, 100});
    touchMove({100, 150});
    touchUp({100, 150});
    control->asyncDispatchQueue()->drain();
    const auto sent = device->sent(4, 1);
    ASSERT_GE(sent.size(), 2u);  // the drag's commands (the finger's steps), then the stop
    // 50 points down in a view 200 high is 250 thousandths, 0x00FA, with the low byte first.
    EXPECT_EQ(sent.front().body, fnd::Data({0xFA, 0x00, 0, 0, 0, 0, 0, 0})) << "50 × 5";
    EXPECT_EQ(sent.back().body, fnd::Data(std::size_t{8}));
    EXPECT_EQ(guide->alpha(), 0.0);
}

TEST_F(GimbalControlPadTest, TheVelocityPadsSideChoosesTheModeAndItsLoopTicksWhileTouched) {
    auto pad = std::make_shared<TickingVelocityPad>(ui::Rect(0, 0, 400, 200));
    showView(pad);
    auto pitchGuide = pad->guideImageViewLeft(), yawGuide = pad->guideImageViewRight();
    ASSERT_TRUE(pitchGuide->image() && yawGuide->image());
    EXPECT_EQ(pitchGuide->frame().origin.x, 290);
    EXPECT_NEAR(pitchGuide->frame().origin.y, 200.0 / 6, 1e-9);
    EXPECT_EQ(pitchGuide->frame().size, pitchGuide->image()->size());
    EXPECT_EQ(yawGuide->center(), ui::Point(145, 100));
    // The divider starts at x = 260 in a pad 400 wide. The presses below at 300 and 259 fall on
    // either side of it.
    EXPECT_EQ(pad->dividerView()->frame(), ui::Rect(260, 0, 1.5, 200));
    EXPECT_EQ(pitchGuide->alpha(), 0.0);
    EXPECT_EQ(yawGuide->alpha(), 0.0);

    GimbalLoopPacer& pacer = pad->pacer();
    touchDown({300, 100});
    EXPECT_TRUE(pad->isPitchControlMode());
    EXPECT_EQ(pitchGuide->alpha(), 0.1);
    EXPECT_EQ(yawGuide->alpha(), 0.0);
    // The loop ticks before it sleeps, so one begun sleep means one finished tick. Waiting for the
    // sleep also matters for the clock: time advanced before the loop sleeps would not wake it.
    ASSERT_TRUE(until([&] { return pacer.sleepsBegun() == 1; }));
    EXPECT_EQ(pad->ticks.load(), 1) << "a tick at once";
    // Three intervals, each followed by a wait for the next sleep, bring the count from 1 to 4.
    // Advancing all three at once would not show one tick per interval.
    for (int i = 2; i <= 4; ++i) {
        advance(VelocityControlPad::kTickInterval);
        ASSERT_TRUE(until([&] { return pacer.sleepsBegun() == static_cast<std::uint64_t>(i); }));
    }
    EXPECT_EQ(pad->ticks.load(), 4);
    touchMove({320, 60});
    EXPECT_EQ(pad->touchEndPoint(), ui::Point(320, 60));
    EXPECT_EQ(pad->touchBeginPoint(), ui::Point(300, 100));
    touchUp({320, 60});  // the loop ends without clock time
    ASSERT_TRUE(until([&] { return pacer.runningLoops() == 0; }));
    EXPECT_FALSE(pad->isTouched());
    EXPECT_EQ(pitchGuide->alpha(), 0.0);

    touchDown({259, 100});  // left of the divider: yaw
    EXPECT_FALSE(pad->isPitchControlMode());
    EXPECT_EQ(yawGuide->alpha(), 0.1);
    touchUp({259, 100});
    // The yaw loop must be gone before the next press, or the wait for one running loop could be
    // met by the old one.
    ASSERT_TRUE(until([&] { return pacer.runningLoops() == 0; }));

    // A cancelled touch (the system took it) ends the loop as a lifted one does.
    touchDown({300, 100});
    // Makes sure the loop has started. Otherwise the wait for zero after the cancel could pass
    // before there was a loop to end.
    ASSERT_TRUE(until([&] { return pacer.runningLoops() == 1; }));
    // The touch set is empty, so the pad has to stop without reading a touch from it.
    pad->touchesCancelled({}, ui::Event{});
    ASSERT_TRUE(until([&] { return pacer.runningLoops() == 0; }));
    EXPECT_FALSE(pad->isTouched());
    EXPECT_EQ(pitchGuide->alpha(), 0.0);
}

TEST_F(GimbalControlPadTest, TheMotionPadSteersExactlyWhileFullyShown) {
    auto provider = geo::makeManualMotionProvider();
    geo::installMotionProvider(provider);
    auto pad = std::make_shared<SteeringSensorPad>(ui::Rect(0, 0, 200, 200));
    GimbalLoopPacer& pacer = pad->pacer();
    // Just below full alpha counts as not shown: no motion updates are started and no loop runs.
    pad->setAlpha(0.99);
    EXPECT_FALSE(pad->sensorControlEnable());
    EXPECT_EQ(provider->starts, 0);
    EXPECT_EQ(pacer.runningLoops(), 0);

    // The orientation is set before the pad is shown, since showing it is what the reference angle
    // is checked after: 4 gives 45 degrees here, and 3 gives -45 further down.
    ui::Device::setStatusBarOrientation(4);
    pad->setAlpha(1.0);
    pad->setAlpha(1.0);  // shown again: one loop
    EXPECT_TRUE(pad->sensorControlEnable());
    EXPECT_FALSE(pad->bBlockSendExitFlag());
    EXPECT_EQ(provider->starts, 1);
    EXPECT_EQ(pad->attitude().baseRefAngle, 45.0);
    ASSERT_TRUE(until([&] { return pacer.sleepsBegun() == 1; }));
    advance(SensorControlPad::kBlockSendInterval);
    ASSERT_TRUE(until([&] { return pacer.sleepsBegun() == 2; }));
    // One step comes at once and one after the interval. A second loop from the repeated setAlpha
    // would have raised the count further.
    EXPECT_EQ(pad->steps.load(), 2);
    EXPECT_EQ(pacer.runningLoops(), 1);

    geo::DeviceMotion m;
    m.attitude.pitch = 10 * kPadDegree;
    // The negative roll shows that the sign survives the conversion to degrees.
    m.attitude.roll = -20 * kPadDegree;
    m.attitude.yaw = 30 * kPadDegree;
    provider->deliver(m);
    fnd::testing::pumpMain();
    EXPECT_NEAR(pad->attitude().attiPitch, 10, 1e-9);
    EXPECT_NEAR(pad->attitude().attiRoll, -20, 1e-9);
    EXPECT_NEAR(pad->attitude().attiYaw, 30, 1e-9);

    pad->setAlpha(0.5);  // the loop ends without clock time
    EXPECT_FALSE(pad->sensorControlEnable());
    EXPECT_TRUE(pad->bBlockSendExitFlag());
    // One stop in total, so the earlier alpha of 0.99, set while nothing was running, did not
    // count as a stop.
    EXPECT_EQ(provider->stops, 1);
    ASSERT_TRUE(until([&] { return pacer.runningLoops() == 0; }));

    ui::Device::setStatusBarOrientation(3);
    pad->setAlpha(1.0);
    EXPECT_EQ(pad->attitude().baseRefAngle, -45.0);
    // Hides the pad and waits for its loop to end, so that no loop outlives the test.
    pad->setAlpha(0);
    ASSERT_TRUE(until([&] { return pacer.runningLoops() == 0; }));
}

TEST_F(GimbalControlPadTest, ThePadsAcknowledgementCheck) {
    auto pad = std::make_shared<BaseControlPad>(ui::Rect(0, 0, 10, 10));
    struct Row {
        GimbalAck ack;
        bool taken;
    };
    // The first row is the accepted acknowledgement: command 36, a zero second field and six bytes
    // of data. Each later row departs from it in one respect. The row without data still states a
    // length of 6, so the length alone is not enough.
    const Row rows[] = {
        {{36, 0, fnd::Data(std::size_t{6}), 6}, true},
        {{35, 0, fnd::Data(std::size_t{6}), 6}, false},
        {{36, 1, fnd::Data(std::size_t{6}), 6}, false},
        {{36, 0, std::nullopt, 6}, false},
        {{36, 0, fnd::Data(std::size_t{5}), 5}, false},
    };
    for (const Row& row : rows) EXPECT_EQ(pad->attitudeDetectionHandler()(row.ack), row.taken) << row.ack.cmd << " " << row.ack.len;
}

}  // namespace
