// The simulator screen against the emulated flight controller's simulation
// mode in process, on the manual clock: the heartbeat and the handshake, the
// start request's bytes, the replies, the status, landing-gear and gimbal
// pushes and what reaches the scene, restart and reset, the lost link, and
// the stop. A recording world layer stands in for the scene.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "map/simulator/ZYRFlySimulatorViewController.h"
#include "map/simulator/ZYRFlySimulatorWorldLayer.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRSimulatorRecords.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorSimulator.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Runs the simulator screen against an emulated aircraft and checks both ends: the request bytes
// the device received, and the calls and poses the recording layer kept. The fixture links the
// device to the shared pack manager, then open brings the aircraft up or switches its flight
// controller off, hands the layer to a new screen and shows it. Time moves just through fly and
// step, so the tests can place an event between two clock steps. Several objects are shared
// singletons, which is why SetUp resets their values and TearDown unhooks the device from them.
constexpr double kSimTestPi = 3.14159265358979323846;
// Serves as the module to switch on and off and as the sender of the hand-made pushes.
constexpr std::uint8_t kSimTestMC = 3;

// Stands in for the scene: keeps what the screen hands it.
class RecordingWorldLayer : public ZYRFlySimulatorWorldLayer {
public:
    // One position update as the scene receives it, with the gimbal values that came along in the
    // same call.
    struct Pose {
        ZYRSimulatorStatusValues values;
        int gimbalYaw, gimbalPitch, gimbalMode;
    };
    void runInView(const std::shared_ptr<ui::View>& view) override {
        calls.push_back("runInView");
        // Held weakly, so the recorder does not keep the screen's view alive after the screen has
        // gone.
        placedIn = view;
        animating = true;
    }
    void stopAnimation() override { animating = false; }
    // Once end has been called, a later start leaves the layer still.
    void startAnimation() override { animating = !ended; }
    void end() override {
        calls.push_back("end");
        animating = false;
        ended = true;
    }
    bool isAnimating() const override { return animating; }
    void updateLayerDronePosition(const ZYRSimulatorStatusValues& status, int yaw, int pitch, int mode) override {
        poses.push_back({status, yaw, pitch, mode});
    }
    void updateLayerTripodState(int state) override { tripods.push_back(state); }
    void layerMotorUp() override { calls.push_back("motorUp"); }
    void layerMotorDown() override { calls.push_back("motorDown"); }
    void layerMoveCamAtStart() override { calls.push_back("moveCamAtStart"); }
    void layerResetSimulatorGimbal() override { calls.push_back("resetGimbal"); }

    // Each comparison adds 0 or 1, so the sum is the number of calls with this name.
    std::size_t count(const std::string& call) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }

    // Keeps the order of the named calls. Starting and stopping the animation, poses and gear
    // states are not entered here, so a test can compare the whole list without them.
    std::vector<std::string> calls;
    std::vector<Pose> poses;
    std::vector<int> tripods;
    std::weak_ptr<ui::View> placedIn;
    bool animating = false, ended = false;
};

class FlySimulatorTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        sim = emulator::EmulatorSimulator::install(*device);
        emulatortest::linkToSharedPackManager(*device);
        ZYRProductManager::setServiceTypeProvider([] { return 1u; });
        products = ZYRProductManager::sharedInstance();
        auto& center = fnd::NotificationCenter::defaultCenter();
        warnings = center.addObserver(kShowWarningNotification, [this](const fnd::Notification& n) {
            // The pointer form of any_cast gives null for an object that is not a string, so such
            // notifications are passed over instead of throwing.
            if (const auto* text = std::any_cast<std::string>(&n.object)) shownWarnings.push_back(*text);
        });
        notices = center.addObserver(kShowTipsNotification, [this](const fnd::Notification& n) {
            if (const auto* text = std::any_cast<std::string>(&n.object)) shownNotices.push_back(*text);
        });
        // The receiver is shared between tests; a location or motor flag left by an earlier one
        // would change the start request or the warnings.
        records()->setRcLocation(std::nullopt);
        records()->setEveryMotor(false);
    }
    void TearDown() override {
        while (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        // Tests that stopped the screen themselves must not stop it a second time here.
        if (screen && !screen->isStopped()) screen->stopAnimation();
        screen.reset();
        // The observers' callbacks capture the fixture, so they are released while it still
        // exists.
        warnings.reset();
        notices.reset();
        device->stopPushing();
        sim.reset();
        // The pack manager outlives the test, so its writer is cleared before the device goes.
        ZYRPackManager::sharedInstance()->setPackWriter(nullptr);
        device->setOutput(nullptr);
        ZYRProductManager::setServiceTypeProvider(nullptr);
        products.reset();
        ScreenTest::TearDown();
    }
    static std::shared_ptr<ZYRFlightRecordReceiverBinary> records() { return ZYRFlightRecordReceiverBinary::sharedInstance(); }
    // The aircraft connected (its status words heard) or its flight
    // controller off, then the screen.
    void open(bool connected = true) {
        if (connected) {
            device->startPushing();
            // Long enough for the device's pushes to register the flight controller as connected
            // before the screen exists. The assertion after it returns from this helper alone, not
            // from the calling test.
            fly(1.2);
            ASSERT_TRUE(ZYRProductManager::isConnectedDevice("MC"));
        } else {
            device->setModuleOn(kSimTestMC, false);
        }
        screen = std::make_shared<ZYRFlySimulatorViewController>();
        // Set before the screen is shown, because loading the view already places the layer with
        // runInView.
        screen->setWorldLayer(layer);
        show(screen);
        // Whatever was sent up to this point is dropped, so the tests count requests from the
        // shown screen onwards.
        device->clearRequests();
    }
    void fly(double seconds) {
        // Advances in steps of 0.05 s. The small tolerance keeps accumulated rounding from adding
        // a step: 1.0 s makes 20 steps, 2.25 s makes 45.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) step(0.05);
    }
    // The bodies of the simulator requests of one command since the last clear.
    std::vector<fnd::Data> sent(std::uint8_t cmdID) const {
        std::vector<fnd::Data> out;
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == 11 && r.ext.cmdID == cmdID) out.push_back(r.body);
        return out;
    }
    std::vector<int> pingBytes() const {
        std::vector<int> out;
        // The second byte of the body is the one that tells the handshake state; -1 marks a body
        // too short to have it.
        for (const auto& b : sent(1)) out.push_back(b.size() > 1 ? b[1] : -1);
        return out;
    }
    // Through the handshake to the aircraft's "ready".
    void handshake() {
        // The first heartbeat comes about one second after the load; the remaining 0.3 s lets the
        // replies run through to the accepted start.
        fly(1.3);
        ASSERT_TRUE(screen->isFirstPingSuccess());
        ASSERT_EQ(device->model().sim.running, true);
    }
    // A push from the flight controller through the link.
    void push(std::uint8_t cmdSet, std::uint8_t cmdID, const fnd::Data& body) {
        // Sends the frame as the flight controller, then takes a step of zero length so that it is
        // handled without moving any timer forward.
        device->sendFrame(kSimTestMC, cmdSet, cmdID, body.view());
        step(0);
    }
    // Builds a status body: a zero byte, the motor byte, then four bytes for each float. Six
    // floats give 2 + 24 = 26 bytes, the short form, and all 24 fields give 98, the full form. A
    // given length pads the rest with zeros, which makes bodies of neither form.
    static fnd::Data status(std::uint8_t motors, const std::vector<float>& fields, std::size_t length = 0) {
        fnd::Data body{0, motors};
        for (float f : fields) {
            std::uint8_t b[4];
            std::memcpy(b, &f, 4);
            body.append(b, 4);
        }
        while (body.size() < length) body.append(static_cast<std::uint8_t>(0));
        return body;
    }
    // The tips centre posts the title and the content.
    std::size_t count(const std::vector<std::string>& shown, const char* key) const {
        const std::string text = ui::localizedString(key);
        std::size_t n = 0;
        // Compares the end of each shown text with the localized string, since the title stands in
        // front of the content.
        for (const auto& s : shown) n += s.size() >= text.size() && s.compare(s.size() - text.size(), text.size(), text) == 0;
        return n;
    }
    std::string alertTitle() const {
        auto a = ui::AlertView::visibleAlert();
        // The placeholder makes a missing alert fail the title comparison instead of dereferencing
        // null.
        return a ? a->title() : "<none>";
    }
    static SimulatorFlightParams params(const fnd::Data& body) {
        SimulatorFlightParams p{};
        // Copies at most the size of the struct; the fields a shorter body does not reach stay
        // zero.
        std::memcpy(&p, body.bytes(), std::min(body.size(), sizeof p));
        return p;
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorSimulator> sim;
    std::shared_ptr<ZYRProductManager> products;
    std::shared_ptr<RecordingWorldLayer> layer = std::make_shared<RecordingWorldLayer>();
    std::shared_ptr<ZYRFlySimulatorViewController> screen;
    fnd::Observation warnings, notices;
    std::vector<std::string> shownWarnings, shownNotices;
};

TEST_F(FlySimulatorTest, StartUpShowsTheSetupTipRunsTheSceneAndWarnsWithoutTheAircraft) {
    // The manager is shared and may already have listeners, so the test compares with this count
    // rather than with zero.
    const std::size_t listeners = ZYRPackManager::sharedInstance()->listenerCount();
    open(false);
    EXPECT_EQ(count(shownNotices, "simulator_setup"), 1u);
    EXPECT_EQ(layer->calls.front(), "runInView");
    EXPECT_EQ(layer->placedIn.lock(), screen->simulatorView());
    EXPECT_TRUE(screen->isAnimating());
    EXPECT_EQ(screen->savedTripodState(), 8);
    EXPECT_EQ(ZYRPackManager::sharedInstance()->listenerCount(), listeners + 6);
    // 45 steps end at 2.25 s, just before the connection check; the next 0.1 s carries the clock
    // past 2.3 s.
    fly(2.25);
    EXPECT_EQ(count(shownWarnings, "simulator_checkConnection"), 0u);
    fly(0.1);
    EXPECT_EQ(count(shownWarnings, "simulator_checkConnection"), 1u) << "2.3 s after the load";
    // Two heartbeats fit into 2.35 s, and both carry 1 because without the flight controller the
    // handshake never completes.
    EXPECT_EQ(pingBytes(), (std::vector<int>{1, 1})) << "the heartbeat keeps going";
}

TEST_F(FlySimulatorTest, ConnectedNoWarningAndTheHandshakeStartsTheFlight) {
    open();
    fly(2.5);
    EXPECT_EQ(count(shownWarnings, "simulator_checkConnection"), 0u);
    EXPECT_EQ(count(shownNotices, "simulator_ready"), 1u) << "once per reply";
    EXPECT_EQ(layer->count("moveCamAtStart"), 1u);
    EXPECT_EQ(sent(2).size(), 1u) << "one request while the handshake holds";
    EXPECT_EQ(sent(4).size(), 1u);
}

TEST_F(FlySimulatorTest, PingByteIsOneUntilTheHandshakeThenZeroAndOneAgainAfterARefusal) {
    open();
    fly(1.0);
    EXPECT_EQ(pingBytes(), std::vector<int>{1});
    // Brings the clock to 4.0 s and the fourth ping. The handshake completed after the first one,
    // so the following three carry 0.
    fly(3.0);
    EXPECT_EQ(pingBytes(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(sent(2).size(), 1u) << "no request while the handshake holds";

    // A refused start: back to the handshake, warned when the real motors run.
    sim->perform("sim refuse 1");
    // The real motors run (the flight controller's pushes keep saying so).
    device->updateModel([](emulator::AircraftModel& m) { m.motorsOn = true; });
    records()->setEveryMotor(true);
    device->clearRequests();
    // Restart first sends the end (command 2) and, at its reply, the start (command 0). The
    // emulator refuses that start, which throws the screen back to the handshake; the zero step is
    // enough for the whole exchange.
    screen->restartButtonClicked();
    step(0);
    EXPECT_FALSE(screen->isFirstPingSuccess());
    EXPECT_EQ(count(shownWarnings, "simulator_motorIsOn"), 1u);
    EXPECT_EQ(sent(4).size(), 2u) << "the end, then the start answered 5 at once";
    EXPECT_EQ(params(sent(4)[0]).simCommand, 2);
    EXPECT_EQ(params(sent(4)[1]).simCommand, 0);
    fly(1.0);
    ASSERT_FALSE(pingBytes().empty());
    EXPECT_EQ(pingBytes().front(), 1);
    // Carries the clock past the next heartbeat's exchange: the ping leads to another start, the
    // emulator refuses it again, and the running motors bring a second warning.
    fly(0.3);
    EXPECT_EQ(count(shownWarnings, "simulator_motorIsOn"), 2u) << "each heartbeat cycle until it answers 3";
    // The motors stop and the simulator accepts.
    device->updateModel([](emulator::AircraftModel& m) { m.motorsOn = false; });
    sim->perform("sim refuse off");
    // Covers the next heartbeat, whose start is now accepted.
    fly(1.5);
    EXPECT_TRUE(screen->isFirstPingSuccess());
    EXPECT_EQ(count(shownNotices, "simulator_ready"), 2u);
    EXPECT_EQ(layer->count("motorDown"), 1u) << "the end's reply";
}

TEST_F(FlySimulatorTest, TheStartRequestCarriesTheStartLocationOrTheOffsetAlone) {
    struct Case {
        std::optional<geo::Coordinate> phone;
    };
    for (const Case& c : {Case{geo::Coordinate{47.3769, 8.5417}}, Case{std::nullopt}}) {
        SCOPED_TRACE(c.phone ? "with a start location" : "without");
        if (c.phone) {
            geo::Location l;
            l.coordinate = *c.phone;
            records()->setRcLocation(l);
        } else {
            records()->setRcLocation(std::nullopt);
        }
        // A new recorder for each pass, so that calls and the ended state of the previous screen
        // do not carry over.
        layer = std::make_shared<RecordingWorldLayer>();
        // The screen of the first pass is stopped before open replaces it, so two screens do not
        // send at the same time.
        if (screen) screen->stopAnimation();
        open();
        fly(1.3);
        const auto starts = sent(4);
        ASSERT_EQ(starts.size(), 1u);
        ASSERT_EQ(starts[0].size(), 36u);
        const SimulatorFlightParams p = params(starts[0]);
        EXPECT_EQ(p.simCommand, 0);
        EXPECT_EQ(p.flags, 1) << "the real remote controller, the mode from the flight controller";
        EXPECT_EQ(p.pushFrequency, 20);
        EXPECT_EQ(p.simGpsNum, 10);
        const double lat = c.phone ? c.phone->latitude : 0, lon = c.phone ? c.phone->longitude : 0;
        EXPECT_DOUBLE_EQ(p.startLongitude, lon * kSimTestPi / 180);
        // The latitude gets a fixed offset in degrees before the conversion to radians; the
        // longitude gets none. For 47.3769 the request carries 47.377016 degrees, and without a
        // location it carries the 0.000116 degrees alone.
        EXPECT_DOUBLE_EQ(p.startLatitude, (lat + 0.000116) * kSimTestPi / 180);
        EXPECT_DOUBLE_EQ(p.startValue, 0.0);
        // The six low bits are set, as many as there are floats in a short status body.
        EXPECT_EQ(p.statusSelection, 0x3Fu);
        for (std::uint8_t r : p.reserved) EXPECT_EQ(r, 0);
    }
}

TEST_F(FlySimulatorTest, StatusPushesReachTheSceneConvertedAndOnlyTheMotorFlagForOtherLengths) {
    open();
    handshake();
    // Silences the emulator so that the poses counted below come from this test's own pushes: the
    // device stops pushing, the restart ends the simulated flight, and the refusal keeps a new one
    // from starting.
    device->stopPushing();
    sim->perform("sim refuse 1");  // nothing further from the emulator's own stream
    device->updateModel([](emulator::AircraftModel& m) { m.sim.frequency = 0; });
    screen->restartButtonClicked();
    step(0);
    fly(0.2);
    layer->poses.clear();
    layer->calls.clear();

    // The gimbal's last push is handed on negated.
    GimbalData gimbal{};
    gimbal.pitchAngleValue = -300;
    gimbal.yawAngleOppositeDrone = 155;
    // The mode sits in the top two bits of the byte: 2 shifted up by six is 128, and the scene
    // receives 2.
    gimbal.modeByte = static_cast<std::uint8_t>(2u << 6);
    push(4, 5, fnd::Data(reinterpret_cast<const std::uint8_t*>(&gimbal), sizeof gimbal));
    // The screen keeps the gimbal values and hands them over with the next status, as the pose
    // below shows.
    EXPECT_TRUE(layer->poses.empty()) << "a gimbal push alone shows nothing";

    const float roll = 0.1f, pitch = 0.2f, yaw = -0.3f;
    // Six floats make the 26-byte short form: three angles in radians, then the position with its
    // third value pointing down.
    push(11, 6, status(1, {roll, pitch, yaw, 5, 6, -10}));
    ASSERT_EQ(layer->poses.size(), 1u);
    const auto& p = layer->poses[0];
    EXPECT_FLOAT_EQ(records()->simulatorHeight(), 10);
    // The axes change places on the way to the scene. The third position value, -10, is negated
    // and becomes Y, so the aircraft is 10 up, while the second, 6, becomes Z.
    EXPECT_FLOAT_EQ(p.values[SimulatorStatusY], 10) << "up";
    EXPECT_FLOAT_EQ(p.values[SimulatorStatusX], 5);
    EXPECT_FLOAT_EQ(p.values[SimulatorStatusZ], 6);
    // Angles reach the scene in degrees, with pitch and yaw negated: 0.1 stays positive as about
    // 5.73, pitch 0.2 becomes about -11.46 and yaw -0.3 about 17.19. The expected values repeat
    // the mix of float and double arithmetic to stay within the float comparison.
    EXPECT_FLOAT_EQ(p.values[SimulatorStatusRoll], static_cast<float>((roll * 180.0f) / 3.1415926535));
    EXPECT_FLOAT_EQ(p.values[SimulatorStatusPitch], static_cast<float>((pitch * -180.0f) / 3.1415926535));
    EXPECT_FLOAT_EQ(p.values[SimulatorStatusYaw], static_cast<float>((yaw * -180.0f) / 3.1415926535));
    // The short form does not carry these fields, so they arrive as zero.
    for (unsigned i = 6; i < SimulatorStatusFieldCount; ++i) EXPECT_EQ(p.values[i], 0) << i;
    EXPECT_EQ(p.gimbalYaw, -155);
    EXPECT_EQ(p.gimbalPitch, 300);
    EXPECT_EQ(p.gimbalMode, 2);
    EXPECT_EQ(layer->calls, std::vector<std::string>{"motorUp"});
    EXPECT_EQ(screen->motorFlag(), 1);

    // Other lengths: the motor flag, nothing else.
    for (std::size_t length : {25u, 27u, 90u, 97u}) {
        SCOPED_TRACE(length);
        // The motor byte is the opposite of the current flag, so every length has a visible change
        // to make. 25 and 27 lie on either side of the short form's 26 bytes, and 90 and 97 lie
        // below the full form's 98.
        const std::uint8_t motors = screen->motorFlag() ? 0 : 1;
        push(11, 6, status(motors, {}, length));
        EXPECT_EQ(layer->poses.size(), 1u);
        EXPECT_EQ(screen->motorFlag(), motors);
        EXPECT_FLOAT_EQ(records()->simulatorHeight(), 10);
    }
    EXPECT_EQ(layer->calls, (std::vector<std::string>{"motorUp", "motorDown", "motorUp", "motorDown", "motorUp"}));
    push(11, 6, status(1, {}, 1));
    EXPECT_EQ(screen->motorFlag(), 1) << "shorter than the head: ignored";

    // The full form passes the other 18 on; the height stays.
    std::vector<float> all;
    // Each field gets its own value, 100 to 123, so a field passed on in the wrong place would
    // show.
    for (unsigned i = 0; i < SimulatorStatusFieldCount; ++i) all.push_back(100.0f + static_cast<float>(i));
    all[SimulatorStatusZ] = -4;
    push(11, 6, status(1, all));
    ASSERT_EQ(layer->poses.size(), 2u);
    const auto& full = layer->poses[1];
    for (unsigned i = 6; i < SimulatorStatusFieldCount; ++i) EXPECT_EQ(full.values[i], 100.0f + static_cast<float>(i)) << i;
    // The full form swaps and negates the position as the short form does: a raw Z of -4 arrives
    // as Y of 4.
    EXPECT_FLOAT_EQ(full.values[SimulatorStatusY], 4);
    EXPECT_FLOAT_EQ(records()->simulatorHeight(), 10) << "the full form leaves the height";
}

TEST_F(FlySimulatorTest, AStatusWithANonFiniteValueIsDroppedWhole) {
    open();
    handshake();
    sim->perform("sim refuse 1");
    // With the flight refused and the frequency at zero, the emulator's own stream cannot add
    // poses or motor calls to the ones counted here.
    device->updateModel([](emulator::AircraftModel& m) { m.sim.frequency = 0; });
    screen->restartButtonClicked();
    fly(0.2);
    layer->poses.clear();
    layer->calls.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The motor byte says on and the height would be 2, so accepting any part of this body would
    // leave a trace in the checks below.
    push(11, 6, status(1, {0, 0, nan, 0, 0, -2}));
    std::vector<float> all(SimulatorStatusFieldCount, 1.0f);
    // Here the bad value sits in a field that only the full form carries, so the check has to
    // cover more than angles and position.
    all[SimulatorStatusFlightTime] = inf;
    push(11, 6, status(1, all));
    EXPECT_TRUE(layer->poses.empty());
    EXPECT_TRUE(layer->calls.empty()) << "not even the motor bit";
    EXPECT_NE(records()->simulatorHeight(), 2);
    // The same motor byte and height with a finite yaw get through, which ties the earlier
    // rejection to the value itself.
    push(11, 6, status(1, {0, 0, 0.5f, 0, 0, -2}));
    ASSERT_EQ(layer->poses.size(), 1u);
    EXPECT_TRUE(std::isfinite(layer->poses[0].values[SimulatorStatusYaw]));
    EXPECT_FLOAT_EQ(records()->simulatorHeight(), 2);
}

TEST_F(FlySimulatorTest, TheEmulatorsStreamFliesTheSceneAndRaisesTheSharedHeight) {
    open();
    handshake();
    sim->perform("sim motors on");
    device->updateModel([](emulator::AircraftModel& m) { m.rcChannels[2] = 1500; });
    fly(2.0);
    EXPECT_EQ(screen->motorFlag(), 1);
    EXPECT_EQ(layer->count("motorUp"), 1u);
    EXPECT_GT(layer->poses.size(), 30u);
    const float height = records()->simulatorHeight();
    // The stick is 476 above its centre of 1024, out of a full travel of 660. At 3 m/s for full
    // travel this gives about 2.16 m/s, so about 4.33 m after two seconds; the tolerance leaves
    // room for the start and the push interval.
    EXPECT_NEAR(height, 2 * 3 * (1500 - 1024) / 660.0, 0.4);
    EXPECT_FLOAT_EQ(layer->poses.back().values[SimulatorStatusY], height);
    // A second above 1.2 m: the gear rises.
    EXPECT_EQ(layer->tripods.front(), 1) << "down at the start";
    // At about 2.16 m/s the aircraft passes 1.2 m after roughly 0.6 s, so the second it must stay
    // above that height is over well before 3.5 s.
    fly(1.5);
    EXPECT_EQ(layer->tripods.back(), 4);
}

// The short form carries positions only: the shared speeds are the simulated aircraft's moves.
TEST_F(FlySimulatorTest, TheEmulatorsStreamGivesTheSharedSpeeds) {
    open();
    handshake();
    // Half a second of flight time with the motors still off: the position does not change, so
    // neither speed may.
    fly(0.5);
    EXPECT_FLOAT_EQ(records()->simulatorHorizontalSpeed(), 0) << "on the ground";
    EXPECT_FLOAT_EQ(records()->simulatorVerticalSpeed(), 0);
    sim->perform("sim motors on");
    device->updateModel([](emulator::AircraftModel& m) {
        m.rcChannels[2] = 1354;  // half throttle: 1.5 m/s up
        m.rcChannels[1] = 1354;  // half forward: 4 m/s
    });
    fly(2.0);
    // Each stick is 330 of 660 from its centre, so both speeds are half of their full values.
    EXPECT_NEAR(records()->simulatorHorizontalSpeed(), 4.0, 0.05);
    EXPECT_NEAR(records()->simulatorVerticalSpeed(), 1.5, 0.05);
}

TEST_F(FlySimulatorTest, LandingGearGoesToTheSceneOnlyWhenItsStateChanges) {
    sim->perform("sim refuse 1");  // no simulated flight: only these pushes
    open();
    // The state sits above the lowest bit: 4 shifted up by one is 8. Setting bit 0 gives 9 and
    // still means state 4; 0x10 added to 3 shifted up gives 0x16 and still means 3.
    const auto gear = [this](std::uint8_t byte) { push(3, 50, fnd::Data{byte}); };
    gear(0);
    EXPECT_TRUE(layer->tripods.empty()) << "a first push of 0 changes nothing";
    gear(4 << 1);
    gear(4 << 1);
    gear((4 << 1) | 1);  // the protection bit alone
    gear(3 << 1);
    gear(0x10 | (3 << 1));  // reserved bits alone
    // This zero does count, unlike the first push, because the state before it was 3.
    gear(0);
    EXPECT_EQ(layer->tripods, (std::vector<int>{4, 3, 0}));
    EXPECT_EQ(screen->savedTripodState(), 0);
}

TEST_F(FlySimulatorTest, RestartKeepsAStartWithinTwoDegreesAndReplacesOneFurther) {
    open();
    handshake();
    struct Case {
        geo::Coordinate start;
        std::optional<double> phoneLon;  // at latitude 47
        bool kept;
    };
    // The limit itself is outside: 10.0 against 8.0 is exactly two degrees and is replaced, while
    // 8.0 against 6.05 is 1.95 and is kept. 12.5 lies on the other side of the start, so the sign
    // of the difference must not matter. Without a phone position the start is compared with (0,
    // 0), which keeps the start near it and drops the far one.
    const Case cases[] = {
        {{47.0, 10.0}, 8.1, true},   // 1.9 degrees
        {{47.0, 10.0}, 8.0, false},  // 2.0 degrees
        {{47.0, 10.0}, 12.5, false},
        {{47.0, 8.0}, 6.05, true},
        {{0.5, -0.9}, std::nullopt, true},  // no phone position: (0, 0)
        {{47.0, 8.0}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.longitude - c.phoneLon.value_or(0));
        geo::Location start;
        start.coordinate = c.start;
        screen->setStartLocation(start);
        if (c.phoneLon) {
            geo::Location phone;
            phone.coordinate = {47.0, *c.phoneLon};
            records()->setRcLocation(phone);
        } else {
            records()->setRcLocation(std::nullopt);
        }
        device->clearRequests();
        // One screen serves all the cases; each restart judges the start location set just above
        // against the phone's current position.
        screen->restartButtonClicked();
        step(0);
        if (c.kept) {
            ASSERT_TRUE(screen->startLocation());
            EXPECT_EQ(screen->startLocation()->coordinate.longitude, c.start.longitude);
        } else if (c.phoneLon) {
            ASSERT_TRUE(screen->startLocation());
            EXPECT_EQ(screen->startLocation()->coordinate.longitude, *c.phoneLon);
        } else {
            EXPECT_FALSE(screen->startLocation()) << "the missing phone position";
        }
        const auto requests = sent(4);
        ASSERT_EQ(requests.size(), 2u) << "the end, then at its reply the start";
        // With no start location left, the request falls back to longitude 0.
        const double lon = screen->startLocation() ? screen->startLocation()->coordinate.longitude : 0;
        EXPECT_DOUBLE_EQ(params(requests[1]).startLongitude, lon * kSimTestPi / 180);
    }
    EXPECT_EQ(ui::AlertView::visibleAlert(), nullptr) << "connected: no alert";
}

TEST_F(FlySimulatorTest, ResetIsSilentForItsSecondsAndASecondResetMeanwhileDoesNothing) {
    open();
    handshake();
    layer->calls.clear();
    screen->ResetButton();
    EXPECT_TRUE(screen->resetFlag());
    EXPECT_FALSE(screen->isFirstPingSuccess());
    // Drops what the reset call itself may have sent; from here on the screen has to stay silent.
    device->clearRequests();
    fly(1.0);
    // Comes one second into the first reset. If it began the waiting anew, the flag would still be
    // set at 2.35 s, and a second notice would be counted below.
    screen->resetSimulation();
    fly(1.25);
    EXPECT_TRUE(device->requests().empty()) << "no ping, handshake or request";
    EXPECT_EQ(count(shownNotices, "simulator_reset"), 1u);
    EXPECT_TRUE(layer->calls.empty());
    fly(0.1);
    EXPECT_FALSE(screen->resetFlag()) << "the first reset's timer ends it";
    EXPECT_EQ(layer->calls, std::vector<std::string>{"motorDown"});
    EXPECT_EQ(screen->motorFlag(), 0);
    // A full second after the reset ended comes the first ping, again with 1, and its answer
    // brings the handshake request.
    fly(1.0);
    EXPECT_EQ(pingBytes(), std::vector<int>{1}) << "the handshake from the beginning";
    EXPECT_EQ(sent(2).size(), 1u);
    fly(0.5);
    EXPECT_TRUE(screen->isFirstPingSuccess());

    // A ping's answer that arrives during a reset asks for nothing.
    device->setReplyDelay(11, 1, 0.5);
    device->clearRequests();
    while (sent(1).empty()) step(0.05);
    screen->resetSimulation();
    fly(1.0);
    EXPECT_EQ(sent(1).size(), 1u);
    EXPECT_TRUE(sent(2).empty());
}

TEST_F(FlySimulatorTest, ALinkLostInTheForegroundOrBackgroundIsToldOnceAndARegainedOneNot) {
    open();
    handshake();
    const std::string title = ui::localizedString("simulator_disconnected_title");
    // In the foreground: at once.
    device->setModuleOn(kSimTestMC, false);
    // Gives the connection watch time to notice that the flight controller has fallen silent.
    fly(4.0);
    EXPECT_EQ(alertTitle(), title);
    EXPECT_EQ(ui::AlertView::visibleAlert()->message(), "\n" + ui::localizedString("simulator_disconnected_content"));
    ASSERT_EQ(ui::AlertView::visibleAlert()->numberOfButtons(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlert()->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(count(shownWarnings, "simulator_checkConnection"), 1u);
    // The flag remembers a loss for the return to the foreground; this one was told at once, so
    // nothing is left to remember.
    EXPECT_FALSE(screen->loseConnection());
    // Cleared away so that a later visible alert can only be a new one.
    ui::AlertView::visibleAlert()->dismiss();
    device->setModuleOn(kSimTestMC, true);
    fly(1.5);

    // In the background: on the return.
    screen->simulatorDidEnterBackground();
    EXPECT_FALSE(screen->isAnimating());
    device->setModuleOn(kSimTestMC, false);
    fly(4.0);
    // No alert appears in the background; the loss is kept in the flag, and the return below shows
    // the alert and clears it.
    EXPECT_TRUE(screen->loseConnection());
    EXPECT_EQ(ui::AlertView::visibleAlert(), nullptr);
    screen->simulatorWillEnterForeground();
    EXPECT_TRUE(screen->isAnimating());
    EXPECT_EQ(alertTitle(), title);
    EXPECT_FALSE(screen->loseConnection());
    ui::AlertView::visibleAlert()->dismiss();

    // Lost and regained in the background: nothing.
    device->setModuleOn(kSimTestMC, true);
    fly(1.5);
    screen->simulatorDidEnterBackground();
    device->setModuleOn(kSimTestMC, false);
    fly(4.0);
    device->setModuleOn(kSimTestMC, true);
    // The link is back before the return, so the remembered loss is withdrawn and no alert
    // follows.
    fly(1.5);
    screen->simulatorWillEnterForeground();
    EXPECT_EQ(ui::AlertView::visibleAlert(), nullptr);

    // Other devices are not the flight controller's link.
    fnd::Dictionary lost;
    lost.set("isConnected", false);
    // The notification's object names the device. The same loss reported for another name than the
    // flight controller's must not raise the alert.
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("RC")), lost);
    step(0);
    EXPECT_EQ(ui::AlertView::visibleAlert(), nullptr);
}

TEST_F(FlySimulatorTest, RestartWithoutTheAircraftWarnsAlertsAndStillEnds) {
    open(false);
    screen->restartButtonClicked();
    step(0);
    // No time has passed since the load, so this warning comes from the restart and not from the
    // delayed check at 2.3 s.
    EXPECT_EQ(count(shownWarnings, "simulator_checkConnection"), 1u);
    EXPECT_EQ(alertTitle(), ui::localizedString("simulator_disconnected_title"));
    const auto requests = sent(4);
    // Only the end goes out. The start waits for the end's reply, which a switched-off flight
    // controller does not give.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(params(requests[0]).simCommand, 2);
}

TEST_F(FlySimulatorTest, StopEndsTheFlightAndRemovesTheSixListenersAndBothObservers) {
    const std::size_t listeners = ZYRPackManager::sharedInstance()->listenerCount();
    open();
    handshake();
    // The recorder is emptied after the handshake, so the comparison below sees nothing but what
    // stopping does.
    layer->calls.clear();
    layer->poses.clear();
    layer->tripods.clear();
    device->clearRequests();
    screen->stopAnimation();
    step(0);
    // Back to the count taken before the screen was opened, so the screen leaves no listener in
    // the shared manager.
    EXPECT_EQ(ZYRPackManager::sharedInstance()->listenerCount(), listeners);
    ASSERT_EQ(sent(4).size(), 1u);
    EXPECT_EQ(params(sent(4)[0]).simCommand, 2);
    EXPECT_EQ(layer->calls, std::vector<std::string>{"end"});
    EXPECT_FALSE(screen->isAnimating());
    EXPECT_FALSE(device->model().sim.running);

    // Nothing more reaches the screen, and it sends nothing.
    device->clearRequests();
    // Each event from here on would have an effect on a running screen: a gimbal reset, an alert,
    // a pose, a gear state. The three seconds after them also cover the times of three heartbeats.
    fnd::NotificationCenter::defaultCenter().post(kResetSimulatorGimbalNotification);
    fnd::Dictionary lost;
    lost.set("isConnected", false);
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("MC")), lost);
    push(11, 6, status(1, {0, 0, 0, 0, 0, -3}));
    push(3, 50, fnd::Data{4 << 1});
    fly(3.0);
    EXPECT_EQ(layer->calls, std::vector<std::string>{"end"});
    EXPECT_TRUE(layer->poses.empty());
    EXPECT_TRUE(layer->tripods.empty());
    EXPECT_FALSE(screen->loseConnection());
    EXPECT_EQ(ui::AlertView::visibleAlert(), nullptr);
    EXPECT_TRUE(sent(1).empty()) << "the heartbeat stopped";

}

TEST_F(FlySimulatorTest, TheScreenGoingAwayClearsTheSharedFlagAndItsTimers) {
    // Set by hand, so that finding it cleared at the end can be credited to the screen's
    // destruction.
    records()->setSimulatorIsOn(true);
    std::weak_ptr<ZYRFlySimulatorViewController> gone;
    {
        auto other = std::make_shared<ZYRFlySimulatorViewController>();
        other->setWorldLayer(layer);
        other->view();  // loads: listeners, heartbeat, delayed checks
        // A weak pointer does not prolong the screen's life. If a timer or listener held the
        // screen strongly, it would survive the block and the check below would fail.
        gone = other;
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(records()->simulatorIsOn());
    device->clearRequests();
    // Passes both the heartbeat's second and the 2.3 s of the delayed check, so a timer that was
    // still alive would have fired.
    fly(3.0);
    EXPECT_TRUE(device->requests().empty()) << "no heartbeat from a screen that has gone";
}

TEST_F(FlySimulatorTest, TheGimbalResetNotificationReachesTheScene) {
    // The flight controller is off here: the reset travels as a local notification and needs no
    // link.
    open(false);
    fnd::NotificationCenter::defaultCenter().post(kResetSimulatorGimbalNotification);
    step(0);
    EXPECT_EQ(layer->count("resetGimbal"), 1u);
}

}  // namespace
