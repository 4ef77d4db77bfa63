// The gimbal attitude controllers on the manual clock: the hooks that answer
// NO, the set-attitude commands as written bytes, the velocity and steering
// loops stepped pass by pass on their queue (a recording subclass takes the
// hook's calls), the steering step's boundaries, the camera attitude watch,
// the motor monitor's statuses and every loop's end within its pass.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "aircraft/gimbal/GimbalController.h"
#include "aircraft/gimbal/PTZAttiDelegate.h"
#include "geo/ManualMotionProvider.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/testing/ScreenTest.h"

namespace {

using P = GimbalControlParameter;
using Sent = std::pair<P, P>;

// Multiplies degrees into radians: the rows are written in degrees, while a motion sample carries
// radians.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Takes the hook's calls; the motor read answers as scripted.
class RecordingController : public GimbalController {
public:
    // The loops call this on their own queue while the test reads the list, hence the lock. The
    // command is recorded and reported as accepted.
    bool setPitch(P pitch, P yaw) override {
        std::lock_guard lock(m);
        sets.emplace_back(pitch, yaw);
        return true;
    }
    bool getPitch(P* pitch, P* roll, P* yaw) override {
        (void)roll;
        (void)yaw;
        // A negative code makes the read fail; any other is handed back as the pitch angle, which
        // is where the motor monitor finds its status code.
        const int code = motorCode.load();
        if (code < 0) return false;
        pitch->ptzAngle = code;
        return true;
    }
    using GimbalController::getPitch;
    // Copies and clears under one lock, so a command arriving meanwhile is kept for the next call,
    // and what is returned is just what came since the last one.
    std::vector<Sent> taken() {
        std::lock_guard lock(m);
        auto out = sets;
        sets.clear();
        return out;
    }
    // Starts negative, so motor reads fail until a test scripts a code. Atomic because the monitor
    // reads it off the test's thread.
    std::atomic<int> motorCode{-1};

private:
    std::mutex m;
    std::vector<Sent> sets;
};

// Counts the controller's notices in plain fields without a lock. The tests therefore read them
// right after the call that raises them, or once the loop has ended.
class CountingDelegate : public PTZAttiDelegate {
public:
    void attiControllerDidStartVelocityControl(GimbalController&) override { ++velocityStarts; }
    void attiControllerDidEndVelocityControl(GimbalController&) override { ++velocityEnds; }
    void attiControllerDidStartSensorControl(GimbalController&) override { ++sensorStarts; }
    void attiControllerDidEndSensorControl(GimbalController&) override { ++sensorEnds; }
    void attiControllerDidUpdateAttitude(GimbalController&, GimbalAttitude a) override { attitudes.push_back(a); }
    int velocityStarts = 0, velocityEnds = 0, sensorStarts = 0, sensorEnds = 0;
    std::vector<GimbalAttitude> attitudes;
};

class GimbalAttitudeControllerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The device comes before the controller and goes after it in TearDown, so it is there for
        // as long as the controller may send.
        device = std::make_unique<paramtest::Device>();
        controller = std::make_shared<RecordingController>();
        delegate = std::make_shared<CountingDelegate>();
        controller->setDelegate(delegate);
    }
    void TearDown() override {
        // Runs after every test, also those that started nothing, so the stop calls must be
        // harmless on a loop that is not running. The update loop has to be gone before the
        // controller is released.
        controller->stopVelocityControl();
        controller->stopSensorControl();
        controller->stopMonitorCloudTerraceMotoStatus();
        EXPECT_TRUE(ended(controller->updatePacer()));
        controller.reset();
        device.reset();
        ScreenTest::TearDown();
    }
    // The loop has begun its n-th sleep (its deadline fixed on the clock).
    static bool sleeping(GimbalLoopPacer& pacer, std::uint64_t n) {
        // Wait for this before moving the clock. A deadline counts from the clock's value when the
        // sleep begins, so an advance made earlier would not shorten that sleep.
        return fnd::testing::pumpMainUntil([&] { return pacer.sleepsBegun() >= n; });
    }
    // Pumps the main queue without moving the clock, so it succeeds only if the loop leaves
    // without needing its sleep to run out.
    static bool ended(GimbalLoopPacer& pacer) {
        return fnd::testing::pumpMainUntil([&] { return pacer.runningLoops() == 0; });
    }
    // One pass: the clock moves on by `seconds` and the loop reaches its next sleep.
    void pass(GimbalLoopPacer& pacer, double seconds) {
        // Read before the clock moves; read afterwards, it might already include the new sleep and
        // the wait would be for one more.
        const auto n = pacer.sleepsBegun();
        advance(seconds);
        // A loop that ends instead of sleeping also satisfies the wait, so this serves for a last
        // pass too. A failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return pacer.sleepsBegun() > n || pacer.runningLoops() == 0; }));
    }
    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<RecordingController> controller;
    std::shared_ptr<CountingDelegate> delegate;
};

TEST_F(GimbalAttitudeControllerTest, TheFamilysHooksAnswerNoAndTouchNothing) {
    auto base = std::make_shared<GimbalBaseController>();
    P pitch{1, 7, 1, 1}, roll{1, 8, 1, 1}, yaw{1, 9, 1, 1};
    EXPECT_FALSE(base->setPitch(pitch, yaw));
    EXPECT_FALSE(base->getPitch(&pitch, &yaw));
    EXPECT_FALSE(base->getPitch(&pitch, &roll, &yaw));
    // The starting angles 7 and 9 are neither zero nor equal, so a hook that cleared or swapped
    // its outputs would show up here.
    EXPECT_EQ(pitch, (P{1, 7, 1, 1}));
    EXPECT_EQ(yaw, (P{1, 9, 1, 1}));
    // The initial records and constants.
    auto plain = GimbalController::create();
    // The second field is the angle, or the speed when the fourth is 0; the third is the
    // direction. The pitch speed of 150 is what the velocity loop sends later.
    EXPECT_EQ(plain->pitchParameter(), (P{1, 150, 0, 0}));
    EXPECT_EQ(plain->yawParameter(), (P{1, 0, 0, 0}));
    EXPECT_EQ(plain->currentAckPitchAngle(), kGimbalNoValue);
    EXPECT_EQ(plain->getCloudTerraceMotoRunningStatus(), -1);
    EXPECT_FLOAT_EQ(plain->projection(), 15.0f);
    EXPECT_TRUE(device->sent().empty()) << "the hooks send nothing";

    // A controller no shared_ptr owns starts no loop (none could hold it).
    GimbalController unowned;
    unowned.startVelocityControl();
    unowned.startMonitorCloudTerraceMotoStatus();
    unowned.startWatchCameraAttitudeUsingBlock([](std::int32_t, std::int32_t, std::int32_t, bool*) {});
    EXPECT_EQ(unowned.updatePacer().runningLoops(), 0);
    EXPECT_EQ(unowned.monitorPacer().runningLoops(), 0);
    EXPECT_FALSE(GimbalBaseController::isWatchingCameraAttitude());
    // No loop was started, so this must return without waiting for one.
    unowned.stopVelocityControl();
}

TEST_F(GimbalAttitudeControllerTest, TheDirectionSettersAndTheSetAttitudeCommandsBytes) {
    struct DirectionRow {
        bool pitch, up;
        std::int32_t direction;
    };
    // Up is 1 for pitch but 0 for yaw: the two setters use opposite senses, and the four rows pin
    // both.
    for (const DirectionRow& r : {DirectionRow{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 1}}) {
        if (r.pitch) controller->setPitchDirection(r.up);
        else controller->setYawDirection(r.up);
        EXPECT_EQ((r.pitch ? controller->pitchParameter() : controller->yawParameter()).ptzDirection, r.direction)
            << r.pitch << r.up;
    }

    struct CommandRow {
        std::function<void()> send;
        std::initializer_list<std::uint8_t> body;
    };
    // Angles go out as the low 16 bits, low byte first. 70000 is 0x11170, so 0x1170 remains and is
    // sent as 70 11; -300 becomes FED4, sent as D4 FE; 65536 + 12 leaves 12. The follow switch is
    // the seventh byte.
    const CommandRow rows[] = {
        {[&] { controller->setGimbalFollowDroneHead(true); }, {0, 0, 0, 0, 0, 0, 1, 0}},
        {[&] { controller->setGimbalFollowDroneHead(false); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {[&] { controller->updateGimbalOnPitch(70000, -2, 5); }, {0x70, 0x11, 0, 0, 0xFE, 0xFF, 0, 0}},  // 4464, the yaw not sent
        {[&] { controller->updateGimbalOnPitch(-300, 65536 + 12, 0); }, {0xD4, 0xFE, 0, 0, 12, 0, 0, 0}},
        {[&] { controller->stopGimbal(); }, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const CommandRow& row : rows) {
        // Cleared per row, so the count of one below belongs to this row's command alone.
        device->clear();
        row.send();
        fnd::testing::pumpMain();
        const auto sent = device->sent(4, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, fnd::Data(row.body));
        EXPECT_EQ(sent[0].ext.isNeedRes(), 0) << "no reply asked";
    }
}

TEST_F(GimbalAttitudeControllerTest, TheVelocityLoopSendsEveryFortyMillisecondsAndStopsWithinItsPass) {
    controller->setPitchDirection(true);
    controller->startVelocityControl();
    controller->startVelocityControl();  // running: nothing
    EXPECT_EQ(delegate->velocityStarts, 1);
    GimbalLoopPacer& pacer = controller->updatePacer();
    // The first command goes out before the first sleep, so the two passes that follow bring the
    // total to three: at 0, 0.04 and 0.08 seconds.
    ASSERT_TRUE(sleeping(pacer, 1));
    pass(pacer, 0.04);
    pass(pacer, 0.04);
    auto sent = controller->taken();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& s : sent) {
        EXPECT_EQ(s.first, (P{1, 150, 1, 0}));
        EXPECT_EQ(s.second, (P{1, 0, 0, 0}));
    }
    controller->setYawDirection(false);  // read at the next pass
    // Uses advance and not pass, since the loop is still asleep 1 ms short of its 40 ms and there
    // is no new sleep to wait for.
    advance(0.039);
    EXPECT_TRUE(controller->taken().empty());
    pass(pacer, 0.001);
    // The yaw direction set during the sleep appears in the very next command, with no restart of
    // the loop.
    EXPECT_EQ(controller->taken().at(0).second.ptzDirection, 1);

    controller->stopVelocityControl();  // no clock time: the sleep is cut
    ASSERT_TRUE(ended(pacer));
    sent = controller->taken();
    ASSERT_EQ(sent.size(), 1u);
    // Only the angles drop to 0: the directions stay as last set, pitch up (1) and yaw not up (1).
    EXPECT_EQ(sent[0].first, (P{1, 0, 1, 0})) << "the last command: both angles 0";
    EXPECT_EQ(sent[0].second, (P{1, 0, 1, 0}));
    EXPECT_EQ(delegate->velocityEnds, 1);
}

TEST_F(GimbalAttitudeControllerTest, OneSteeringStepByTheYawAndPitchBoundaries) {
    // One row is one call of the steering step. Yaw is judged first: from 6 degrees off its
    // reference it steers at speed 60 and holds pitch at 0. Below that, a pitch difference over 10
    // degrees steers at speed 150, and a smaller one enters angle mode.
    struct Row {
        const char* what;
        double attiYaw, attiPitch;  // degrees, the references 0 and 20
        std::int32_t orientation;
        bool yawEnabled;
        P pitch, yaw;       // the command sent (the last, for the entry into angle mode)
        // 0 is forward, 1 backward and 2 no yaw.
        std::int32_t told;  // the yaw action handler's direction
    };
    const Row rows[] = {
        {"5.9 degrees of yaw: no yaw", 5.9, 20, 0, true, {1, 460, 0, 1}, {1, 30, 0, 1}, 2},
        {"6.0 degrees: yaw forward", 6.0, 20, 0, true, {1, 0, 0, 0}, {1, 60, 0, 0}, 0},
        {"6.0 degrees, orientation 4: backward", 6.0, 20, 4, true, {1, 0, 0, 0}, {1, 60, 1, 0}, 1},
        {"-6.0 degrees: backward", -6.0, 20, 0, true, {1, 0, 0, 0}, {1, 60, 1, 0}, 1},
        {"yaw off: no yaw", 30, 20, 0, false, {1, 460, 0, 1}, {1, 30, 0, 1}, 2},
        {"exactly 10 degrees of pitch: angle mode", 0, 30, 0, true, {1, 460, 0, 1}, {1, 30, 0, 1}, 2},
        {"10.01 degrees up: speed down", 0, 30.01, 0, true, {1, 150, 0, 0}, {1, 0, 0, 0}, 2},
        {"10.01 degrees down: speed up", 0, 9.99, 0, true, {1, 150, 1, 0}, {1, 0, 0, 0}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new controller per row, because the step remembers whether it is in angle mode and a
        // second call would then send something else.
        auto c = std::make_shared<RecordingController>();
        std::vector<std::int32_t> told;
        c->setPtzYawActionHandler([&](std::int32_t d) { told.push_back(d); });
        c->setYawControlEnabled(row.yawEnabled);
        c->onDeviceOrientationChanged(row.orientation);
        // The acknowledged pitch, 460, differs from the reference angle, 450, so the rows show
        // that entering angle mode sends the acknowledged one.
        c->setCurrentAckPitchAngle(460);
        c->setCurrentAckYawAngle(30);
        GimbalController::MotionReference r;
        r.attiYaw = row.attiYaw;
        r.attiPitch = row.attiPitch;
        r.baseYawRefAtti = 0;
        // With the reference at 20, a phone pitch of 30 is exactly 10 degrees off and still angle
        // mode, while 30.01 and 9.99 are 10.01 off and give speed in opposite directions.
        r.basePitchRefAtti = 20;
        r.basePitchRefAngle = 450;
        c->setMotionReference(r);
        c->handleMotionAttitude();
        const auto sent = c->taken();
        ASSERT_FALSE(sent.empty());
        // Entering angle mode sends a stop first, so the last command is the one to compare.
        EXPECT_EQ(sent.back().first, row.pitch);
        EXPECT_EQ(sent.back().second, row.yaw);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), row.told);
        EXPECT_EQ(c->isYawInAction(), row.told != 2);
    }
}

TEST_F(GimbalAttitudeControllerTest, AngleModeTargetsFollowThePhoneWithinZeroToNineHundred) {
    // Entering angle mode: a stop, then the acknowledged angle, the reference
    // standing for the phone's present tilt (ack − 15 × e, within 0…900).
    struct EntryRow {
        std::int32_t ack;
        double e;
        std::int32_t base;
    };
    // The reference is moved so that the present tilt maps onto the present angle: 450 - 15 × 4 =
    // 390. The last two rows reach the limits: 100 - 150 = -50 becomes 0, and 890 + 150 = 1040
    // becomes 900.
    for (const EntryRow& row : {EntryRow{450, 0, 450}, {450, 4, 390}, {100, 10, 0}, {890, -10, 900}}) {
        auto c = std::make_shared<RecordingController>();
        c->setCurrentAckPitchAngle(row.ack);
        c->setCurrentAckYawAngle(0);
        GimbalController::MotionReference r;
        r.basePitchRefAtti = 0;
        r.attiPitch = row.e;
        // 1 is none of the expected results, so the check at the end of the row proves that the
        // step rewrote the reference.
        r.basePitchRefAngle = 1;
        c->setMotionReference(r);
        c->handleMotionAttitude();
        const auto sent = c->taken();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].first, (P{1, 0, 0, 0})) << "the stop first";
        EXPECT_EQ(sent[1].first, (P{1, row.ack, 0, 1}));
        EXPECT_EQ(c->motionReference().basePitchRefAngle, row.base) << row.ack << " " << row.e;
    }
    // In angle mode: base + e × 15, truncated, within 0…900.
    struct TargetRow {
        std::int32_t base;
        double e;
        std::int32_t target;
    };
    auto c = std::make_shared<RecordingController>();
    c->setCurrentAckPitchAngle(450);
    c->setCurrentAckYawAngle(12);
    GimbalController::MotionReference r;
    r.basePitchRefAtti = 0;
    r.basePitchRefAngle = 450;
    c->setMotionReference(r);
    c->handleMotionAttitude();  // into angle mode
    // Drops the stop and the first angle command, so the rows below see one command per step.
    c->taken();
    // The sum is truncated, not the offset: 450 - 1.05 = 448.95 gives 448, where truncating -1.05
    // first would give 449. 800 + 150 and 100 - 150 are held at 900 and 0.
    for (const TargetRow& row : {TargetRow{450, 4, 510}, {800, 10, 900}, {100, -10, 0}, {450, 0.07, 451}, {450, -0.07, 448}}) {
        r.basePitchRefAngle = row.base;
        r.attiPitch = row.e;
        // Replacing the reference does not leave angle mode, which the single command per row
        // confirms: a new entry would send a stop as well.
        c->setMotionReference(r);
        c->handleMotionAttitude();
        const auto sent = c->taken();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, (P{1, row.target, 0, 1})) << row.base << " " << row.e;
        // Yaw is held at its acknowledged angle, 12, while pitch follows the phone.
        EXPECT_EQ(sent[0].second, (P{1, 12, 0, 1}));
    }
}

TEST_F(GimbalAttitudeControllerTest, MotionSteeringWaitsForTheGimbalsAngleThenFollowsThePhone) {
    auto provider = geo::makeManualMotionProvider();
    // Installed before steering starts, so that the controller subscribes to this provider and not
    // to another.
    geo::installMotionProvider(provider);
    auto sample = [&](double rollDegrees, double pitchDegrees) {
        geo::DeviceMotion m;
        // The phone's roll is what steers the gimbal's pitch, so the first argument is the one
        // that moves the targets below.
        m.attitude.roll = rollDegrees * kDegree;
        m.attitude.pitch = pitchDegrees * kDegree;
        provider->deliver(m);
        fnd::testing::pumpMain();
    };
    GimbalLoopPacer& pacer = controller->updatePacer();
    controller->startSensorControl();
    EXPECT_EQ(delegate->sensorStarts, 1);
    EXPECT_EQ(provider->starts, 1);
    EXPECT_NEAR(provider->lastInterval, 1.0 / 60.0, 1e-12);
    // Read before any wait for the loop, so the stop has to come from the start call itself.
    EXPECT_EQ(controller->taken(), (std::vector<Sent>{{P{1, 0, 0, 0}, P{1, 0, 0, 0}}})) << "a stop at once";
    ASSERT_TRUE(sleeping(pacer, 1));
    pass(pacer, 0.1);  // the references cleared; no gimbal angle yet: a stop every 30 ms
    pass(pacer, 0.03);
    // One stop at the end of the 100 ms wait and one 30 ms later; the stop from the start was
    // already taken above.
    EXPECT_EQ(controller->taken().size(), 2u);

    controller->setCurrentAckPitchAngle(450);
    controller->setCurrentAckYawAngle(0);
    pass(pacer, 0.03);  // the reference angle taken; no phone reference yet: nothing sent
    // Both references are needed before steering. The gimbal's angle is known now but the phone's
    // is not, so this pass sends neither a stop nor a target.
    EXPECT_TRUE(controller->taken().empty());
    EXPECT_EQ(controller->motionReference().basePitchRefAngle, 450);
    sample(20, 0);  // the phone's pitch (its roll) at that moment becomes the reference
    EXPECT_DOUBLE_EQ(controller->motionReference().basePitchRefAtti, 20);
    EXPECT_DOUBLE_EQ(controller->motionReference().baseYawRefAtti, 0);
    // The stop and the angle command are separated by a sleep of 10 ms, so two passes are needed
    // before both are recorded.
    pass(pacer, 0.05);  // entering angle mode: the stop, then 10 ms
    pass(pacer, 0.01);
    auto sent = controller->taken();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, (P{1, 450, 0, 1}));
    // 4.01 × 15 = 60.15, and 450 + 60.15 truncates to 510. The extra hundredth leaves room for
    // rounding in the trip through radians, where a hair under 4 degrees would give 509.
    sample(24.01, 0);
    pass(pacer, 0.05);
    sent = controller->taken();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, (P{1, 510, 0, 1})) << "4 degrees of tilt: 60 units";

    controller->stopSensorControl();  // ends within the pass, no clock time
    ASSERT_TRUE(ended(pacer));
    EXPECT_TRUE(controller->taken().empty()) << "angle mode: nothing after the loop";
    EXPECT_EQ(provider->stops, 1);
    EXPECT_EQ(delegate->sensorEnds, 1);
    // Stopping clears the phone's reference too, so the next start has to take a fresh one.
    EXPECT_EQ(controller->motionReference().basePitchRefAtti, kGimbalNoValue);
}

TEST_F(GimbalAttitudeControllerTest, TheAcknowledgementHandlerTakesOnlyASuccessWithData) {
    // Seeded with 300 so that an ignored acknowledgement can be told from one that sets the angle
    // to 0.
    controller->setCurrentAckPitchAngle(300);
    // This one has data but 1 as its second field, the next has 0 there but no data; both must
    // leave the angle and the delegate alone.
    controller->handleAck(GimbalAck{1, 1, fnd::Data{1}, 1});
    controller->handleAck(GimbalAck{1, 0, std::nullopt, 0});
    EXPECT_EQ(controller->currentAckPitchAngle(), 300);
    EXPECT_TRUE(delegate->attitudes.empty());
    // The bytes 1 and 2 do not show up in the result: both angles become 0 and the delegate is
    // told of a zero attitude.
    controller->handleAck(GimbalAck{1, 0, fnd::Data{1, 2}, 2});
    EXPECT_EQ(controller->currentAckPitchAngle(), 0);
    EXPECT_EQ(controller->currentAckYawAngle(), 0);
    EXPECT_EQ(delegate->attitudes, (std::vector<GimbalAttitude>{{0, 0, 0}}));
}

TEST_F(GimbalAttitudeControllerTest, TheMotorMonitorReportsEverySecondAndStopsWithinItsSleep) {
    GimbalLoopPacer& pacer = controller->monitorPacer();
    controller->startMonitorCloudTerraceMotoStatus();
    controller->startMonitorCloudTerraceMotoStatus();  // one thread
    ASSERT_TRUE(sleeping(pacer, 1));
    EXPECT_EQ(controller->getCloudTerraceMotoRunningStatus(), -1);
    EXPECT_TRUE(controller->isGimbalError()) << "the read failed";
    struct Row {
        int code;
        std::int32_t status;
        bool error;
    };
    // 1900 gives status 2 and 1800 status 1, both errors. Ordinary angles such as 0 and 450 give 0
    // without error, and a failed read gives -1 with one.
    for (const Row& row : {Row{1900, 2, true}, {1800, 1, true}, {0, 0, false}, {450, 0, false}, {-1, -1, true}}) {
        // Set while the monitor sleeps, so the read at the end of this second is the first to see
        // it.
        controller->motorCode = row.code;
        // 0.999 s must not wake the loop and the last millisecond must, which pins the period at
        // one second.
        advance(0.999);
        pass(pacer, 0.001);
        EXPECT_EQ(controller->getCloudTerraceMotoRunningStatus(), row.status) << row.code;
        EXPECT_EQ(controller->isGimbalError(), row.error) << row.code;
    }
    // One sleep from the start and one for each of the five rows. A second loop from the repeated
    // start would have added its own.
    EXPECT_EQ(pacer.sleepsBegun(), 6u) << "once a second";
    // A monitor that survived the stop would read this code and report 2, so the unchanged -1 two
    // seconds later shows that it is gone.
    controller->motorCode = 1900;
    controller->stopMonitorCloudTerraceMotoStatus();  // joined at once, no clock time
    EXPECT_EQ(pacer.runningLoops(), 0);
    EXPECT_EQ(controller->getCloudTerraceMotoRunningStatus(), -1);
    // Stopping clears the error as well, although the last read before it had failed.
    EXPECT_FALSE(controller->isGimbalError());
    advance(2);
    EXPECT_EQ(controller->getCloudTerraceMotoRunningStatus(), -1);

    // The family's own hook fails every read.
    auto plain = GimbalController::create();
    plain->startMonitorCloudTerraceMotoStatus();
    ASSERT_TRUE(sleeping(plain->monitorPacer(), 1));
    pass(plain->monitorPacer(), 1.0);
    EXPECT_EQ(plain->getCloudTerraceMotoRunningStatus(), -1);
    EXPECT_TRUE(plain->isGimbalError());
    // TearDown stops the fixture's controller and not this one, so it is stopped here.
    plain->stopMonitorCloudTerraceMotoStatus();
}

TEST_F(GimbalAttitudeControllerTest, OneCameraAttitudeWatchForTheWholeClassUntilItsBlockStops) {
    // Overrides the read with two outputs, which has no roll; the watch block then receives 0 for
    // roll, as the first recorded triple shows.
    struct Reading : GimbalController {
        bool getPitch(P* pitch, P* yaw) override {
            pitch->ptzAngle = 123;
            yaw->ptzAngle = -45;
            return true;
        }
        using GimbalController::getPitch;
    };
    auto reading = std::make_shared<Reading>();
    GimbalLoopPacer& pacer = GimbalBaseController::watchPacer();
    // The pacer belongs to the class and keeps its count across tests, so sleeps are counted from
    // this baseline.
    const auto before = pacer.sleepsBegun();
    // The block runs on the watch's queue. It also refers to these locals, so the watch must have
    // ended before the test returns.
    std::mutex m;
    std::vector<std::array<std::int32_t, 3>> seen;
    std::atomic<int> passes{0};
    reading->startWatchCameraAttitudeUsingBlock([&](std::int32_t p, std::int32_t r, std::int32_t y, bool* stop) {
        std::lock_guard lock(m);
        seen.push_back({p, r, y});
        // The stop flag is set in the third call: the passes run at 0, 0.1 and 0.2 seconds, and
        // the third ends the loop.
        if (++passes == 3) *stop = true;
    });
    bool secondCalled = false;
    // Started on another controller, which shows that the limit of one watch holds across
    // instances.
    controller->startWatchCameraAttitudeUsingBlock([&](std::int32_t, std::int32_t, std::int32_t, bool* stop) {
        secondCalled = true;
        *stop = true;
    });
    ASSERT_TRUE(sleeping(pacer, before + 1));
    EXPECT_TRUE(GimbalBaseController::isWatchingCameraAttitude());
    pass(pacer, 0.1);
    pass(pacer, 0.1);  // the third pass ends the watch without a sleep
    ASSERT_TRUE(ended(pacer));
    EXPECT_FALSE(GimbalBaseController::isWatchingCameraAttitude());
    EXPECT_FALSE(secondCalled) << "a second watch while one runs does nothing";
    {
        std::lock_guard lock(m);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0], (std::array<std::int32_t, 3>{123, 0, -45}));
    }
    // Without a block the watch ends at its first pass; then another may start.
    controller->startWatchCameraAttitudeUsingBlock(nullptr);
    // Reached without moving the clock. The watch before it had ended by itself, so the class was
    // free to start this one.
    ASSERT_TRUE(ended(pacer));
    EXPECT_FALSE(GimbalBaseController::isWatchingCameraAttitude());
}

}  // namespace
