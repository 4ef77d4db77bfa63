// The flight controller's simulation mode: the handshake, the start and end
// of a simulated flight with its status pushes, the refusals, the simulated
// aircraft flown by the remote controller's sticks, its motors and landing
// gear, and the `sim` commands; through the application's pack manager on
// the manual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRSimulatorCommands.h"
#include "tools/emulator/protocol/EmulatorRemote.h"
#include "tools/emulator/protocol/EmulatorSimulator.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

// Starts and ends simulated flights with the flight-parameter request and reads the outcome from
// the state byte of the reply, the status pushes and the device's model. A start has to be
// accepted before the motors can be switched on, and the motors have to run before the sticks move
// the aircraft. Running the clock then advances the flight. Stick values are centred on 1024 and
// reach 660 to either side, from 364 to 1684.
constexpr double kSimTestPi = 3.14159265358979323846;

class EmulatorSimulatorTest : public emulator::testing::AircraftTest {
protected:
    void SetUp() override {
        AircraftTest::SetUp();
        sim = emulator::EmulatorSimulator::install(*device);
        commands->addExtension(sim);
        commands->addExtension(emulator::EmulatorRemote::install(*device));  // `rc-sticks`
    }
    void TearDown() override {
        sim.reset();
        AircraftTest::TearDown();
    }
    // The state byte of the flight-parameter reply; -1 without one.
    int flightParams(std::uint8_t command, std::uint8_t frequency = 20,
                     std::uint32_t selection = kSimulatorLeastStatusSelection, double lon = 0, double lat = 0) {
        auto pack = ZYRBasePack::createRequest<ZYRSimulatorFlightParamsPack>();
        // Ending has its own request and leaves the other arguments unused. Any other command is
        // written as given, so a test can also send one the emulator does not know.
        if (command == 2) {
            pack->request_endSimlulatorFlight();
        } else {
            pack->requestBody()->simCommand = command;
            pack->request_realRC();
            pack->request_setFreq(frequency);
            pack->request_setGPSNum(10);
            // The location goes out in radians; the caller converts from degrees.
            pack->request_setStartLocation(0, lon, lat);
            pack->requestBody()->statusSelection = selection;
        }
        ZYRPackPtr reply;
        const unsigned state = send(pack, &reply);
        // A reply of another type turns into null here and ends as -1, like a missing one.
        auto params = std::dynamic_pointer_cast<ZYRSimulatorFlightParamsPack>(reply);
        return state == PackStateReplied && params ? params->simulatorState() : -1;
    }
    // The status push bodies since frame `from`.
    std::vector<fnd::Data> statusBodies(std::size_t from = 0) const {
        std::vector<fnd::Data> out;
        // `from` is an index into all frames, so a frame count taken before the clock runs leaves
        // out the earlier pushes.
        for (std::size_t i = from; i < frames.size(); ++i)
            if (!frames[i].reply && frames[i].cmdSet == 11 && frames[i].cmdID == 6) out.push_back(frames[i].body);
        return out;
    }
    // Two bytes come before the floats, so field 1 starts at byte 6 and needs a body of 10; a
    // shorter body gives 0. The index counts the fields sent and equals the table's number only
    // when all are selected.
    static float field(const fnd::Data& body, unsigned index) {
        float f = 0;
        if (body.size() >= 2 + 4 * (index + 1)) std::memcpy(&f, body.bytes() + 2 + 4 * index, 4);
        return f;
    }
    // In the tests below 1 is lowered, 2 lowering, 3 raised and 4 raising.
    std::uint8_t gear() const { return last<TripodStateData>(3, 50).tripodState(); }
    // A copy of the moment: call it again after the clock has run.
    emulator::AircraftSimulation simulation() const { return device->model().sim; }

    std::shared_ptr<emulator::EmulatorSimulator> sim;
};

TEST_F(EmulatorSimulatorTest, PingAndParametersAnswerAndPushTheAircraftType) {
    ZYRPackPtr reply;
    ASSERT_EQ(send(ZYRBasePack::createRequest<ZYRSimulatorPingPack>(), &reply), PackStateReplied);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bodyLength(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reply->body()[i], 0);

    // Type 1 is the default and needs no command; 7 shows that the push follows the setting.
    for (int type : {1, 7}) {
        if (type != 1) {
            EXPECT_EQ(run("sim type 7"), "emulator: simulated aircraft type 7");
        }
        const std::size_t from = frames.size();
        ASSERT_EQ(send(ZYRBasePack::createRequest<ZYRSimulatorRequestMCParamsPack>()), PackStateReplied);
        std::vector<int> types;
        for (std::size_t i = from; i < frames.size(); ++i)
            if (!frames[i].reply && frames[i].cmdSet == 11 && frames[i].cmdID == 3) types.push_back(frames[i].body[0]);
        // Comparing whole lists also demands exactly one push for each request.
        EXPECT_EQ(types, std::vector<int>{type});
    }
}

TEST_F(EmulatorSimulatorTest, StartPushesTheSelectedFieldsAtTheFrequencyUntilTheEnd) {
    EXPECT_EQ(flightParams(0, 20, kSimulatorLeastStatusSelection), 3);
    std::size_t from = frames.size();
    runSeconds(1);
    auto bodies = statusBodies(from);
    EXPECT_EQ(bodies.size(), 20u);
    // Selection 0x3f has six bits set: 2 bytes and 6 fields of 4 make 26.
    for (const auto& b : bodies) ASSERT_EQ(b.size(), 26u);
    EXPECT_EQ(stateAt("sim.state"), "\"running\"");
    EXPECT_EQ(stateAt("sim.frequency"), "20");
    EXPECT_EQ(stateAt("sim.selection"), "\"0x3f\"");

    // A new start with every field and 10 a second.
    EXPECT_EQ(flightParams(0, 10, kSimulatorAllStatusSelection), 3);
    from = frames.size();
    runSeconds(1);
    bodies = statusBodies(from);
    EXPECT_EQ(bodies.size(), 10u);
    // All 24 fields: 2 + 24 * 4 = 98.
    for (const auto& b : bodies) ASSERT_EQ(b.size(), 98u);

    // Only some fields: they come in the table's order.
    EXPECT_EQ(flightParams(0, 20, (1u << 5) | (1u << 23)), 3);
    run("sim motors on");
    // The values are right, forward, throttle and yaw, in this order.
    run("rc-sticks 1024 1024 1684 1024");
    runSeconds(1);
    // Looks at the last frame alone, which therefore has to be a status push.
    bodies = statusBodies(frames.size() - 1);
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(bodies[0].size(), 10u);
    EXPECT_EQ(bodies[0][1] & 1, 1) << "the simulated motors";
    // z counts downwards and full throttle climbs 3 m/s. The last push can be 0.05 s old, which is
    // 0.15 m, hence the tolerance.
    EXPECT_NEAR(field(bodies[0], 0), -3.0, 0.2) << "z";
    EXPECT_NEAR(field(bodies[0], 1), 1.0, 0.06) << "flight time";

    EXPECT_EQ(flightParams(2), 5);
    from = frames.size();
    runSeconds(1);
    EXPECT_TRUE(statusBodies(from).empty());
    EXPECT_EQ(stateAt("sim.state"), "\"idle\"");
    // Starting again while running counts as a start too.
    EXPECT_EQ(stateAt("sim.starts"), "3");
    EXPECT_EQ(stateAt("sim.ends"), "1");
    EXPECT_EQ(flightParams(1), 0) << "a command it does not know";
}

TEST_F(EmulatorSimulatorTest, StartIsRefusedWhileTheRealMotorsRunOrWhenTold) {
    // These are the real aircraft's motors, kept apart from the simulated ones in `sim`.
    device->updateModel([](emulator::AircraftModel& m) { m.motorsOn = true; });
    EXPECT_EQ(flightParams(0), 1);
    device->updateModel([](emulator::AircraftModel& m) { m.motorsOn = false; });
    EXPECT_EQ(run("sim refuse 4"), "emulator: simulator refuses with state 4");
    // The number given to `sim refuse` comes back as the state byte.
    EXPECT_EQ(flightParams(0), 4);
    const std::size_t from = frames.size();
    runSeconds(0.5);
    EXPECT_TRUE(statusBodies(from).empty());
    EXPECT_EQ(stateAt("sim.refused"), "2");
    EXPECT_EQ(run("sim refuse off"), "emulator: simulator starts");
    EXPECT_EQ(flightParams(0), 3);
    EXPECT_EQ(run("sim refuse 300"), "emulator: sim refuse needs N (0-255) or off");
    EXPECT_EQ(run("sim fly"), "emulator: sim needs refuse N|off, motors on|off or type N");
}

TEST_F(EmulatorSimulatorTest, TheSticksFlyTheSimulatedAircraftFromTheStart) {
    const double lon = 8.5417 * kSimTestPi / 180, lat = 47.3769 * kSimTestPi / 180;
    EXPECT_EQ(run("sim motors on"), "emulator: the simulator is not running");
    ASSERT_EQ(flightParams(0, 20, kSimulatorAllStatusSelection, lon, lat), 3);
    // Reported in degrees. The expected text is converted back from radians in the same way, as
    // the round trip may not give exactly 47.3769.
    EXPECT_EQ(stateAt("sim.start.latitude"), fnd::json::serialize(fnd::Value(lat * 180 / kSimTestPi)));
    run("rc-sticks 1024 1684 1684 1024");
    runSeconds(1);
    EXPECT_DOUBLE_EQ(simulation().z, 0) << "the motors are off";

    EXPECT_EQ(run("sim motors on"), "emulator: simulated motors on");
    run("rc-sticks 1024 1024 1684 1024");  // full throttle
    runSeconds(2);
    EXPECT_NEAR(simulation().z, -6, 1e-6);
    run("rc-sticks 1024 1684 1024 1024");  // full forward, heading north
    runSeconds(1);
    auto s = simulation();
    // Full forward is 8 m/s, and north is positive x.
    EXPECT_NEAR(s.x, 8, 1e-6);
    EXPECT_NEAR(s.y, 0, 1e-6);
    EXPECT_NEAR(s.pitch, -25 * kSimTestPi / 180, 1e-9);
    EXPECT_NEAR(s.z, -6, 1e-6);
    const fnd::Data body = statusBodies().back();
    // A push up to 0.05 s old lags by as much as 0.4 m at 8 m/s; the speed is steady and can be
    // checked closely.
    EXPECT_NEAR(field(body, SimulatorStatusX), 8, 0.5);
    EXPECT_NEAR(field(body, SimulatorStatusSpeedX), 8, 1e-4);
    EXPECT_NEAR(field(body, SimulatorStatusPitch), -25 * kSimTestPi / 180, 1e-6);
    EXPECT_GT(field(body, SimulatorStatusMotor1), 0);
    EXPECT_EQ(field(body, SimulatorStatusMotor1 + 4), 0) << "four motors";

    run("rc-sticks 1024 1024 1024 1684");  // full yaw to the right
    runSeconds(1);
    // Full yaw turns 90 degrees in a second.
    EXPECT_NEAR(simulation().yaw, kSimTestPi / 2, 1e-6);
    run("rc-sticks 1684 1024 1024 1024");  // full right, now heading east: south
    runSeconds(1);
    s = simulation();
    // South is negative x, so one second at 8 m/s takes x from 8 back to 0.
    EXPECT_NEAR(s.x, 0, 1e-6);
    EXPECT_NEAR(s.roll, 25 * kSimTestPi / 180, 1e-9);
    run("rc-sticks 1024 1024 364 1024");  // full down: lands and stays
    // Coming down 6 m at 3 m/s takes two seconds; the third shows that the ground holds the
    // aircraft at 0.
    runSeconds(3);
    EXPECT_DOUBLE_EQ(simulation().z, 0);
}

TEST_F(EmulatorSimulatorTest, SticksDownAndInwardForASecondStartAndStopTheMotors) {
    ASSERT_EQ(flightParams(0), 3);
    run("rc-sticks 364 364 364 1684");
    // 0.9 s is just short of the second needed, and the next step takes the hold to 1.1 s.
    runSeconds(0.9);
    EXPECT_FALSE(simulation().motors);
    runSeconds(0.2);
    EXPECT_TRUE(simulation().motors);
    runSeconds(2);
    EXPECT_TRUE(simulation().motors) << "once a hold";
    EXPECT_EQ(statusBodies().back()[1] & 1, 1);
    // The sticks must leave the corner before another hold counts, otherwise the motors would stay
    // as they are.
    run("rc-sticks 1024 1024 1024 1024");
    runSeconds(0.2);
    run("rc-sticks 364 364 364 1684");
    runSeconds(1.1);
    EXPECT_FALSE(simulation().motors);
    EXPECT_EQ(statusBodies().back()[1] & 1, 0);
    run("rc-sticks 1684 364 364 364");  // outward: nothing
    runSeconds(1.5);
    EXPECT_FALSE(simulation().motors);
}

TEST_F(EmulatorSimulatorTest, TheGearRisesAboveOneMetreTwoAndLowersBelowOne) {
    ASSERT_EQ(flightParams(0), 3);
    runSeconds(0.2);
    EXPECT_EQ(gear(), 1) << "pushed while simulating";
    run("sim motors on");
    run("rc-sticks 1024 1024 1684 1024");
    runSeconds(0.5);  // above 1.2 m after 0.4 s, now 1.5 m
    run("rc-sticks 1024 1024 1024 1024");
    // Now 1.3 s after the climb began and 0.9 s above 1.2 m, so the second's wait is not over.
    runSeconds(0.8);
    EXPECT_EQ(gear(), 1);
    runSeconds(0.2);
    EXPECT_EQ(gear(), 4) << "raising since 1.4 s";
    // Raising takes 4 s: 3.9 s have passed here and 4.1 s after the next step.
    runSeconds(3.8);
    EXPECT_EQ(gear(), 4);
    runSeconds(0.2);
    EXPECT_EQ(gear(), 3);
    run("rc-sticks 1024 1024 364 1024");
    runSeconds(0.3);  // 0.6 m
    // Lowering does not wait a second: from 1.5 m the aircraft was below 1 m after about 0.17 s.
    EXPECT_EQ(gear(), 2);
    runSeconds(4.1);
    EXPECT_EQ(gear(), 1);

    // `tripod` forces a state, and ends a change under way.
    run("rc-sticks 1024 1024 1684 1024");
    // From the ground 1.2 m is passed after 0.4 s, so raising began at 1.4 s and is still under
    // way.
    runSeconds(2.5);
    EXPECT_EQ(gear(), 4);
    run("tripod 1");
    // Still above 1.2 m, but the forced state starts the wait anew: 0.5 s is too early, 1.6 s is
    // enough.
    runSeconds(0.5);
    EXPECT_EQ(gear(), 1) << "no longer raising";
    runSeconds(1.1);
    EXPECT_EQ(gear(), 4) << "a second above 1.2 m again";
    EXPECT_EQ(stateAt("sim.gear"), "4");
}

}  // namespace
