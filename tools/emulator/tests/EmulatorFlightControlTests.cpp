// The flight controller's function commands, limitation get and set, the
// fly-limit setting and the `fly-zone` command, sent through the
// application's pack manager and read back from the answers and pushes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/protocol/EmulatorFlightControl.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

constexpr const char* kFcTestLock = kParam_MC_g_config_device_is_locked_0;

class EmulatorFlightControlTest : public emulator::testing::AircraftTest {
protected:
    // The base class has to build the device, the table and the commands first: the control is
    // installed on the first two and then adds its own console commands.
    void SetUp() override {
        AircraftTest::SetUp();
        control = emulator::EmulatorFlightControl::install(*device, table);
        commands->addExtension(control);
    }
    void TearDown() override {
        // Lets go of the control before the base class takes down the device it was installed on.
        control.reset();
        AircraftTest::TearDown();
    }
    // The function's answer: its result, or -1 without one.
    int function(std::uint8_t f) {
        ZYRPackPtr reply;
        const unsigned state = send(ZYRMCFunctionControlPack::packWithType(f), &reply);
        return state == PackStateReplied && reply ? reply->result() : -1;
    }
    std::optional<float> getLimit(const ZYRPackPtr& pack) {
        pack->setRetryTime(0);
        ZYRPackPtr reply;
        const unsigned state = send(pack, &reply);
        // An answered get takes no further time. Without an answer the clock runs 2.5 s on, so
        // that the request, which has no retry, is over before the next one is sent.
        runSeconds(state == PackStateReplied ? 0 : 2.5);
        // The cast gives null both for no reply and for a reply of another type, so both come back
        // as nullopt, which the callers' value_or(-1) turns into a failed comparison.
        auto limit = std::dynamic_pointer_cast<ZYRMCGetLimitationPack>(reply);
        if (!limit) return std::nullopt;
        return limit->getLimitValue();
    }
    int mode() { return osd().mode(); }

    std::shared_ptr<emulator::EmulatorFlightControl> control;
};

TEST_F(EmulatorFlightControlTest, TakeoffClimbsInModeElevenUnlessLockedOrRunning) {
    table->setValue(kFcTestLock, fnd::Data{1});
    EXPECT_EQ(function(1), 1) << "locked";
    runSeconds(0.5);
    EXPECT_FALSE(device->model().motorsOn);

    table->setValue(kFcTestLock, fnd::Data{0});
    // The same result 1 as from the lock, but made by a reply rule: starting the motors depends on
    // the answer sent, not just on the lock. The rule must be cleared again or the takeoff below
    // would be refused too.
    device->setResult(3, 42, 1);  // `reply 3 42 result 1`
    EXPECT_EQ(function(1), 1);
    runSeconds(0.5);
    EXPECT_FALSE(device->model().motorsOn) << "a refused answer starts nothing";
    device->clearRule(3, 42);

    EXPECT_EQ(function(1), 0);
    runSeconds(0.5);
    EXPECT_TRUE(device->model().motorsOn);
    // Started by this function the climb shows mode 11, where the console's `takeoff` shows 10.
    EXPECT_EQ(mode(), 11);
    EXPECT_EQ(function(1), 1) << "the motors run";
    // Makes 2 s in all since the request, enough for 1.2 m at 1 m/s.
    runSeconds(1.5);
    EXPECT_EQ(mode(), 6) << "hovering";
    EXPECT_NEAR(device->model().height, emulator::EmulatorFlight::kDefaultTakeoffHeight, 1e-6);
}

TEST_F(EmulatorFlightControlTest, LandingAndTheEndOfGoingHome) {
    flyAt(5);
    EXPECT_EQ(function(2), 0);
    runSeconds(0.3);
    EXPECT_EQ(mode(), 12);
    // From about 5 m at 0.8 m/s the ground is reached after some 6.3 s.
    runSeconds(8);
    EXPECT_FALSE(device->model().motorsOn) << "landed";

    flyAt(5);
    device->flight().goHome();
    runSeconds(0.3);
    EXPECT_EQ(mode(), 15);
    EXPECT_EQ(function(12), 0);
    runSeconds(0.3);
    EXPECT_EQ(mode(), 6);
    EXPECT_EQ(function(12), 0) << "answered on the ground too";
}

TEST_F(EmulatorFlightControlTest, TheTransformationSetsTheGearPushBitAndTheCourseLockIsAnswered) {
    struct Row {
        std::uint8_t function;
        bool protect;
    };
    // Function 11 turns the bit on and 10 turns it off. The 1.1 s let a gear push made after the
    // change arrive before it is read.
    for (const Row& row : {Row{11, true}, Row{10, false}}) {
        EXPECT_EQ(function(row.function), 0);
        runSeconds(1.1);
        const auto gear = last<TripodStateData>(3, 50);
        EXPECT_EQ(gear.isTripodProtectOn(), row.protect) << int(row.function);
        EXPECT_EQ(gear.tripodState(), 1) << "the gear's state stays";
    }
    EXPECT_EQ(function(5), 0);
    EXPECT_EQ(stateAt("flightControl.tripodProtect"), "false");
}

TEST_F(EmulatorFlightControlTest, LimitationsAreKeptInTheTableInTheirUnits) {
    EXPECT_FLOAT_EQ(getLimit(ZYRMCGetLimitationPack::packForMaxHeight()).value_or(-1), 120.0f);
    EXPECT_FLOAT_EQ(getLimit(ZYRMCGetLimitationPack::packForMinHeight()).value_or(-1), 2.0f);
    EXPECT_FLOAT_EQ(getLimit(ZYRMCGetLimitationPack::packForMaxRadius()).value_or(-1), 500.0f);

    struct Row {
        ZYRPackPtr set, get;
        float back;
    };
    // The table keeps the two maxima in whole metres and the minimum in tenths: 250.4 is stored as
    // 250, 3.5 as 35. Values take two bytes, low one first: 1200 is 0x04B0, kept as B0 04.
    const std::vector<Row> rows = {
        {ZYRMCSetLimitationPack::packForMaxHeight(250.4f), ZYRMCGetLimitationPack::packForMaxHeight(), 250.0f},
        {ZYRMCSetLimitationPack::packForMinHeight(3.5f), ZYRMCGetLimitationPack::packForMinHeight(), 3.5f},
        {ZYRMCSetLimitationPack::packForMaxRadius(1200), ZYRMCGetLimitationPack::packForMaxRadius(), 1200.0f},
    };
    for (const Row& row : rows) {
        ZYRPackPtr reply;
        ASSERT_EQ(send(row.set, &reply), static_cast<unsigned>(PackStateReplied));
        EXPECT_FLOAT_EQ(getLimit(row.get).value_or(-1), row.back);
    }
    EXPECT_EQ(table->value(kParam_MC_g_config_flying_limit_max_height_0), (fnd::Data{250, 0}));
    EXPECT_EQ(table->value(kParam_MC_g_config_flying_limit_min_height_0), (fnd::Data{35, 0}));
    EXPECT_EQ(table->value(kParam_MC_g_config_flying_limit_max_radius_0), (fnd::Data{0xB0, 0x04}));
    // The state reports decimetres, so the stored 250 m reads 2500 here.
    EXPECT_EQ(stateAt("flightControl.limits.maxHeightDm"), "2500");

    // An unknown item is not answered; a dropped set changes nothing.
    EXPECT_FALSE(getLimit(ZYRMCGetLimitationPack::packWithType(4)));
    device->dropReplies(3, 45, 1);
    auto dropped = ZYRMCSetLimitationPack::packForMaxRadius(99);
    // Without this a second try could pass the rule, which is set for one drop, and store 99.
    dropped->setRetryTime(0);
    send(dropped);
    runSeconds(2.5);
    EXPECT_FLOAT_EQ(getLimit(ZYRMCGetLimitationPack::packForMaxRadius()).value_or(-1), 1200.0f);
}

TEST_F(EmulatorFlightControlTest, TheFlyLimitSettingIsAnsweredAndTheZoneIsPlacedByCommand) {
    const FlightLimitSetting setting = FlightLimitSetting::forGroundStation(22.6, 114.0);
    auto pack = ZYRBasePack::createRequest<ZYRMCSetFlightLimitPack>();
    pack->setRequestRecord(setting);
    ZYRPackPtr reply;
    ASSERT_EQ(send(pack, &reply), static_cast<unsigned>(PackStateReplied));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bodyLength(), 18);
    const FlightLimitReply r = reply->bodyRecord<FlightLimitReply>();
    EXPECT_DOUBLE_EQ(r.latitude, 22.6);
    EXPECT_DOUBLE_EQ(r.longitude, 114.0);
    EXPECT_EQ(r.value, 120);
    EXPECT_EQ(stateAt("flightControl.lastFlyLimit.limitValue3"), "8000");

    // By default 2 km north of home, in degrees.
    runSeconds(1.1);
    FlightLimitState zone = last<FlightLimitState>(3, 85);
    const double homeLatitude = device->model().homeLatitude;
    // One degree of latitude is about 111 km, so 0.018 degrees are about 2 km.
    EXPECT_NEAR(zone.latitude, homeLatitude + 0.018, 1e-9);
    EXPECT_EQ(run("fly-zone 22.55 113.95 800 1600"), "emulator: fly zone at 22.5500000, 113.9500000, radius 800 to 1600 m");
    runSeconds(1.1);
    zone = last<FlightLimitState>(3, 85);
    EXPECT_DOUBLE_EQ(zone.latitude, 22.55);
    EXPECT_DOUBLE_EQ(zone.longitude, 113.95);
    EXPECT_EQ(zone.innerRadius, 800);
    EXPECT_EQ(zone.outerRadius, 1600);
    // The bad lines cover missing values, a latitude past 90, a longitude past 180, an inner
    // radius above the outer one, a radius that 16 bits cannot hold, and nan. None may change the
    // zone: inner is still 800 afterwards.
    for (const char* bad : {"fly-zone", "fly-zone 91 0 1 2", "fly-zone 0 181 1 2", "fly-zone 0 0 5 4",
                            "fly-zone 0 0 1 70000", "fly-zone nan 0 1 2", "fly-zone 0 0 1"}) {
        EXPECT_EQ(run(bad).rfind("emulator: fly-zone needs", 0), 0u) << bad;
    }
    EXPECT_EQ(stateAt("flightControl.flyZone.inner"), "800");
    EXPECT_EQ(run("fly-zone off"), "emulator: fly zone back 2 km north of home");
    runSeconds(1.1);
    EXPECT_NEAR(last<FlightLimitState>(3, 85).latitude, homeLatitude + 0.018, 1e-9);
}

}  // namespace
