// The emulated aircraft in the air on the manual clock: take-off, the motor
// lock's refusal, landing, the sticks, going home, the battery's drain, the
// home point command through the application's pack manager, and the remote
// controller's GPS push; read back from the pushed records as the
// application receives them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCPack.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/tests/DeviceFrames.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorVersions.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/src/EmulatorControl.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using emulator::EmulatorFlight;
using emulator::EmulatorProtocolDevice;

// The model and the console use degrees, the pushed OSD and home records radians.
constexpr double kFlightTestRad = 3.14159265358979323846 / 180.0;
constexpr const char* kFlightLockName = kParam_MC_g_config_device_is_locked_0;

// Joins an emulated device and the application's pack manager directly: DeviceWriter carries
// requests in, the output callback carries answers and pushes back, and the tests compare what was
// pushed with the device's model.
class EmulatorFlightTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        manager = std::make_shared<ZYRPackManager>();
        writer = std::make_shared<emulator::testing::DeviceWriter>(*device);
        manager->setPackWriter(writer);
        // Each frame the device sends is kept for the tests and then given to the manager, which
        // matches answers to the requests it sent.
        device->setOutput([this](const fnd::Data& f) {
            frames.push_back(emulator::testing::DeviceFrame::of(f));
            manager->receiveCommandData(f);
        });
        commands = std::make_unique<emulator::EmulatorCommands>(link, video, device.get());
        commands->addExtension(std::make_shared<emulator::EmulatorFlightCommands>(device->flight()));
        commands->addExtension(
            std::make_shared<emulator::EmulatorControl>(*device, std::make_shared<emulator::EmulatorVersions>(), table));
        device->startPushing();
    }
    void TearDown() override {
        // Order matters: pushing stops while the output callback's manager still exists, the
        // commands go before the device they were given a plain pointer to, and the table, which
        // outlives this function, drops its sink before the fixture releases the device.
        device->stopPushing();
        commands.reset();
        table->setPushSink(nullptr);
        manager.reset();
        device.reset();
        AppTest::TearDown();
    }
    std::string run(std::string_view line) { return commands->perform(line).line; }
    void runSeconds(double s) {
        // Steps of 0.1 s, each followed by a pump so that work due then is delivered before the
        // clock moves again. The 1e-9 takes up rounding: ten additions of 0.1 give slightly less
        // than 1, which would add an eleventh step to runSeconds(1).
        for (double t = 0; t < s - 1e-9; t += 0.1) {
            advance(0.1);
            fnd::testing::pumpMain();
        }
    }
    template <class T>
    std::vector<T> pushes(int cmdSet, int cmdID) const {
        return emulator::testing::pushedRecords<T>(frames, cmdSet, cmdID);
    }
    ZYROsdStruct lastOsd() const {
        const auto all = pushes<ZYROsdStruct>(3, 67);
        // The expectation fails the test but does not stop it, so the empty case still needs a
        // record to return: back() on an empty vector is undefined.
        EXPECT_FALSE(all.empty());
        return all.empty() ? ZYROsdStruct{} : all.back();
    }
    // Metres north and east of the model's home.
    std::pair<double, double> offsetFromHome() const {
        const auto m = device->model();
        return {(m.latitude - m.homeLatitude) * kFlightTestRad * 6378137.0,
                (m.longitude - m.homeLongitude) * kFlightTestRad * 6378137.0 * std::cos(m.latitude * kFlightTestRad)};
    }

    // The state stays 0 until the manager calls back; in these tests 1 comes with a reply and 2
    // when none came.
    struct Outcome {
        ZYRPackPtr reply;
        unsigned state = 0;
    };
    Outcome send(const ZYRPackPtr& pack, double wait) {
        // Shared with the callback, which may run after send() has returned if `wait` was too
        // short; a local captured by reference would be gone by then. What is returned is the
        // outcome at the end of the wait.
        auto o = std::make_shared<Outcome>();
        manager->sendPack(pack, [o](const ZYRPackPtr& r, unsigned s) {
            o->reply = r;
            o->state = s;
        });
        fnd::testing::pumpMain();
        runSeconds(wait);
        return *o;
    }

    emulator::Emulator link;  // not started: only for the commands' status
    EmulatorVideoSource video;
    std::shared_ptr<EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<ZYRPackManager> manager;
    std::shared_ptr<emulator::testing::DeviceWriter> writer;
    std::unique_ptr<emulator::EmulatorCommands> commands;
    std::vector<emulator::testing::DeviceFrame> frames;
};

TEST_F(EmulatorFlightTest, TakeoffClimbsAtOneMetreASecondInModeTenThenHoversInModeSix) {
    EXPECT_EQ(run("takeoff"), "emulator: taking off to 1.2 m");
    runSeconds(0.5);
    ZYROsdStruct osd = lastOsd();
    EXPECT_EQ(osd.mode(), 10);
    EXPECT_TRUE(osd.isMotorUp());
    // The pushed height is in tenths of a metre and the speed in tenths of a metre a second, so 5
    // is 0.5 m and -10 is 1 m/s upwards.
    EXPECT_EQ(osd.barometerHeight, 5) << "0.5 m after 0.5 s";
    EXPECT_EQ(osd.speedZ, -10) << "climbing at 1 m/s (down is positive)";
    // The climb ends after 1.2 s and 1.5 s will have passed, so the values read next are the
    // hover's.
    runSeconds(1.0);
    osd = lastOsd();
    EXPECT_EQ(osd.mode(), 6);
    EXPECT_EQ(osd.barometerHeight, 12) << "stops at 1.2 m, no overshoot";
    EXPECT_EQ(osd.speedZ, 0);
    EXPECT_EQ(osd.groundOrSky(), 2);
    EXPECT_EQ(run("takeoff"), "emulator: takeoff: already in the air (1.2 m)");

    // A given height; a bad one is refused without a change.
    EXPECT_EQ(run("takeoff 0"), "emulator: takeoff needs a height above 0 and up to 500 m");
    EXPECT_EQ(run("takeoff nan"), "emulator: takeoff needs [METRES], not \" nan\"");
    EXPECT_EQ(run("takeoff 3 4"), "emulator: takeoff needs [METRES], not \" 3 4\"");
}

TEST_F(EmulatorFlightTest, TheMotorLockRefusesTakeoffWithReasonThreeForTwoSeconds) {
    ASSERT_TRUE(table->setValue(kFlightLockName, fnd::Data{1}));
    EXPECT_EQ(run("takeoff"), "emulator: takeoff refused: motors locked (MC_g_config.device.is_locked_0 is 1), reason 3");
    runSeconds(0.5);
    ZYROsdStruct osd = lastOsd();
    EXPECT_TRUE(osd.isTakeoffFail());
    EXPECT_EQ(osd.takeoffFailReason(), 3);
    EXPECT_FALSE(osd.isMotorUp());
    EXPECT_EQ(osd.mode(), 6);
    EXPECT_EQ(osd.barometerHeight, 0);
    EXPECT_EQ(run("motors on"), "emulator: motors locked (MC_g_config.device.is_locked_0 is 1): take-off failure, reason 3");
    // Timed from the refusal of `motors on`, the later of the two: 2.1 s is just past the two
    // seconds the failure stays in the pushes.
    runSeconds(2.1);
    osd = lastOsd();
    EXPECT_FALSE(osd.isTakeoffFail()) << "cleared, so that the next refusal is a new one";
    EXPECT_FALSE(osd.isMotorUp());

    ASSERT_TRUE(table->setValue(kFlightLockName, fnd::Data{0}));
    EXPECT_EQ(run("takeoff"), "emulator: taking off to 1.2 m");
    runSeconds(0.2);
    EXPECT_EQ(lastOsd().mode(), 10);
}

TEST_F(EmulatorFlightTest, LandingDescendsAndStopsTheMotorsOnTheGround) {
    EXPECT_EQ(run("motors off"), "emulator: motors already off");
    EXPECT_EQ(run("land"), "emulator: land: already on the ground, motors off");
    run("takeoff 2");
    runSeconds(2.5);
    EXPECT_EQ(run("motors off"), "emulator: motors stay on in the air (2.0 m): land first");
    EXPECT_EQ(run("land"), "emulator: landing from 2.0 m");
    // 2.0 m less 0.8 m after one second is 1.2 m, pushed as 12. The other 1.2 m takes 1.5 s, so
    // the 2 s after that reach the ground, where the motors stop by themselves.
    runSeconds(1.0);
    ZYROsdStruct osd = lastOsd();
    EXPECT_EQ(osd.mode(), 12);
    EXPECT_EQ(osd.barometerHeight, 12) << "0.8 m lower after 1 s";
    EXPECT_EQ(osd.speedZ, 8);
    EXPECT_TRUE(osd.isMotorUp());
    runSeconds(2.0);
    osd = lastOsd();
    EXPECT_EQ(osd.barometerHeight, 0);
    EXPECT_FALSE(osd.isMotorUp());
    EXPECT_EQ(osd.mode(), 6);
    EXPECT_EQ(osd.groundOrSky(), 0);

    // Motors on and off on the ground; landing there only stops them.
    EXPECT_EQ(run("motors on"), "emulator: motors on");
    runSeconds(0.2);
    EXPECT_TRUE(lastOsd().isMotorUp());
    EXPECT_EQ(lastOsd().barometerHeight, 0) << "the motors alone do not lift it";
    EXPECT_EQ(run("land"), "emulator: on the ground, motors off");
    EXPECT_FALSE(device->model().motorsOn);
    EXPECT_EQ(run("motors"), "emulator: motors needs on|off");
}

TEST_F(EmulatorFlightTest, SticksAreHeldUntilTheNextAndHoverCentresThem) {
    EXPECT_EQ(run("stick 1 0 0 0"), "emulator: stick: the motors are off (motors on or takeoff first)");
    run("takeoff 5");
    runSeconds(6);
    ASSERT_EQ(lastOsd().mode(), 6);

    // Full forward at yaw 0 is north at 10 m/s, nose down.
    EXPECT_EQ(run("stick 1 0 0 0"), "emulator: stick pitch 1.00 roll 0.00 throttle 0.00 yaw 0.00");
    // Two seconds at 10 m/s give 20 m north. In the record speedX is north and speedY east, in
    // tenths of a metre a second, and pitch is in tenths of a degree.
    runSeconds(2);
    auto [north, east] = offsetFromHome();
    EXPECT_NEAR(north, 20, 0.1);
    EXPECT_NEAR(east, 0, 0.01);
    ZYROsdStruct osd = lastOsd();
    EXPECT_EQ(osd.speedX, 100);
    EXPECT_EQ(osd.pitch, -150) << "15 degrees nose down at full speed";

    // Full yaw turns at 90 degrees a second; forward then follows the nose.
    run("stick 0 0 0 1");
    runSeconds(1);
    EXPECT_NEAR(device->model().yaw, 90, 1e-6);
    // A new stick line replaces the whole previous one, so the turn ends at 90 degrees. Both
    // sticks full would add up to 14.1 m/s; the speed is held to 10, which leaves 7.07 on each
    // axis, pushed as 71.
    run("stick 1 1 0 0");  // pitch and roll together are still 10 m/s
    runSeconds(1);
    osd = lastOsd();
    EXPECT_NEAR(std::hypot(osd.speedX, osd.speedY), 100, 1.0);
    EXPECT_NEAR(osd.speedY, 71, 1) << "facing east, forward is east";
    EXPECT_NEAR(osd.speedX, -71, 1) << "and right is south";

    // Throttle: 4 m/s; down stops on the ground without going below it.
    run("hover");
    // From 5 m one second up at 4 m/s gives 9 m. Down again takes 2.25 s of the 4, and for the
    // rest the height must hold at 0.
    run("stick 0 0 1 0");
    runSeconds(1);
    EXPECT_NEAR(device->model().height, 9, 1e-6);
    run("stick 0 0 -1 0");
    runSeconds(4);
    EXPECT_EQ(device->model().height, 0);
    EXPECT_TRUE(device->model().motorsOn) << "sticks down do not stop the motors";

    EXPECT_EQ(run("hover"), "emulator: on the ground, motors on");
    runSeconds(0.2);
    osd = lastOsd();
    EXPECT_EQ(osd.speedX, 0);
    EXPECT_EQ(osd.speedY, 0);
    EXPECT_EQ(osd.speedZ, 0);

    for (const char* bad : {"stick 1.5 0 0 0", "stick 0 0 0", "stick a b c d", "stick 0 0 0 -1.01", "stick inf 0 0 0"})
        EXPECT_EQ(run(bad), "emulator: stick needs PITCH ROLL THROTTLE YAW, each -1...1") << bad;
}

TEST_F(EmulatorFlightTest, GoingHomeClimbsToTheGoHomeHeightFliesHomeAndLands) {
    device->flight().goHome();
    runSeconds(0.2);
    EXPECT_EQ(lastOsd().mode(), 6) << "nothing to bring home on the ground";

    run("takeoff 10");
    runSeconds(11);
    run("stick 0 1 0 0");  // 100 m east in 10 s
    runSeconds(10);
    run("hover");
    ASSERT_NEAR(offsetFromHome().second, 100, 0.5);

    device->flight().goHome();
    // One second adds 4 m to the 10, pushed as 140. The climb to 30 m takes 5 s in all, so the
    // read after 6 s finds it over and the way home begun.
    runSeconds(1);
    ZYROsdStruct osd = lastOsd();
    EXPECT_EQ(osd.mode(), 15);
    EXPECT_EQ(osd.barometerHeight, 140) << "climbing at 4 m/s";
    EXPECT_NEAR(offsetFromHome().second, 100, 0.5) << "no way home before the go-home height";
    runSeconds(5);
    EXPECT_EQ(lastOsd().barometerHeight, 300) << "the home record's go-home height, 30 m";
    // Makes about six seconds on the way home, some 48 of the 100 m at 8 m/s, so it is still
    // flying in mode 15.
    runSeconds(5);
    osd = lastOsd();
    EXPECT_EQ(osd.mode(), 15);
    EXPECT_EQ(osd.barometerHeight, 300);
    EXPECT_NEAR(std::hypot(osd.speedX, osd.speedY), 80, 1) << "home at 8 m/s";
    EXPECT_NEAR(device->model().yaw, -90, 1) << "nose towards home, west";

    // Stopping holds it where it is; going home again carries on.
    device->flight().stopGoHome();
    const double east = offsetFromHome().second;
    runSeconds(1);
    EXPECT_EQ(lastOsd().mode(), 6);
    EXPECT_NEAR(offsetFromHome().second, east, 1e-6);
    device->flight().goHome();
    // About 52 m remain at 8 m/s, some 6.5 s with no climb needed, so within 10 s it is home and
    // already landing. From 30 m at 0.8 m/s that takes up to 37.5 s, hence the 40 below.
    runSeconds(10);
    EXPECT_NEAR(offsetFromHome().first, 0, 1e-6);
    EXPECT_NEAR(offsetFromHome().second, 0, 1e-6);
    EXPECT_EQ(lastOsd().mode(), 12) << "landing at home";
    runSeconds(40);
    osd = lastOsd();
    EXPECT_EQ(osd.barometerHeight, 0);
    EXPECT_FALSE(osd.isMotorUp());
    EXPECT_EQ(osd.mode(), 6);

    // Above the go-home height it flies home at its own height.
    device->updateModel([](emulator::AircraftModel& m) { m.goHomeHeight = 20; });
    run("takeoff 25");
    runSeconds(26);
    run("stick -1 0 0 0");
    runSeconds(3);
    run("hover");
    device->flight().goHome();
    runSeconds(2);
    EXPECT_EQ(lastOsd().barometerHeight, 250);
    EXPECT_NEAR(std::hypot(lastOsd().speedX, lastOsd().speedY), 80, 1);
    EXPECT_EQ(pushes<OsdHomeData>(3, 68).back().goHomeHeight, 20);
}

TEST_F(EmulatorFlightTest, TheBatteryDrainsOnlyWhileTheMotorsRun) {
    const int start = device->model().batteryPercent;
    runSeconds(30);
    EXPECT_EQ(device->model().batteryPercent, start);
    run("motors on");
    // Twenty minutes for 100 percent is 12 s a percent, so 60 s take 5. The flight time is pushed
    // in tenths of a second, hence 600.
    runSeconds(60);
    EXPECT_EQ(device->model().batteryPercent, start - 5) << "20 minutes from full to empty";
    EXPECT_NEAR(lastOsd().lastFlightTime, 600, 1);

    // Empty in the air: it lands where it is (with no warning levels, which
    // would land it before).
    run("param MC_VoltageWarning 0");
    run("param MC_SeriousVoltageWarning 0");
    device->updateModel([](emulator::AircraftModel& m) { m.batteryPercent = 1; });
    run("takeoff 3");
    // The one percent lasts 12 s; landing from 3 m then takes 3.75 s, less than the 5 s that
    // follow.
    runSeconds(12.5);
    EXPECT_EQ(device->model().batteryPercent, 0);
    runSeconds(5);
    EXPECT_FALSE(device->model().motorsOn);
    EXPECT_EQ(device->model().height, 0);
}

TEST_F(EmulatorFlightTest, TheHomePointTakesTheAircraftsPositionOrTheBodysAndCanBeRefused) {
    run("takeoff 3");
    runSeconds(3.5);
    run("stick 1 0 0 0");
    runSeconds(5);
    run("hover");
    const auto m = device->model();
    // Five seconds at 10 m/s are about 50 m, or 0.00045 degrees. The aircraft and the home must be
    // apart, or the comparisons below could pass without the home having moved.
    ASSERT_GT(m.latitude - m.homeLatitude, 1e-4);

    Outcome o = send(ZYRMCSetHomepointPack::packForAircraftLoc(), 0.2);
    EXPECT_EQ(o.state, 1u);
    ASSERT_TRUE(o.reply);
    EXPECT_EQ(o.reply->result(), 0);
    EXPECT_DOUBLE_EQ(device->model().homeLatitude, m.latitude);
    EXPECT_DOUBLE_EQ(device->model().homeLongitude, m.longitude);
    frames.clear();
    runSeconds(1.0);
    const auto homes = pushes<OsdHomeData>(3, 68);
    ASSERT_FALSE(homes.empty());
    EXPECT_NEAR(homes.back().latitude, m.latitude * kFlightTestRad, 1e-12) << "the home record follows";
    EXPECT_TRUE(homes.back().recordCount());

    // Source 1: the body's radians at bytes 1 and 9.
    auto rc = ZYRMCSetHomepointPack::packForRCLoc();
    HomePointSetting setting{1, 22.5 * kFlightTestRad, 114.0 * kFlightTestRad, 1};
    rc->setRequestRecord(setting);
    o = send(rc, 0.2);
    EXPECT_EQ(o.state, 1u);
    EXPECT_EQ(o.reply->result(), 0);
    EXPECT_NEAR(device->model().homeLatitude, 22.5, 1e-9);
    EXPECT_NEAR(device->model().homeLongitude, 114.0, 1e-9);

    // Coordinates off the earth, a refusal by rule, a dropped request: the home stays.
    for (auto bad : {HomePointSetting{1, NAN, 0, 1}, HomePointSetting{1, 2.0, 0.5, 1}, HomePointSetting{7, 0.1, 0.1, 1}}) {
        auto p = ZYRMCSetHomepointPack::packForRCLoc();
        p->setRequestRecord(bad);
        o = send(p, 0.2);
        EXPECT_EQ(o.state, 1u);
        EXPECT_EQ(o.reply->result(), 1);
    }
    // Built by hand and given straight to the device to get a body shorter than a
    // HomePointSetting. The clock does not move after frames.clear(), so the one frame kept is the
    // answer and not a push.
    EmulatorProtocolDevice::Request shortBody;  // 5 bytes, not 18
    shortBody.ext.sender = PackDevice::make(2, 0);
    shortBody.ext.receiver = PackDevice::make(3, 0);
    shortBody.ext.setIsNeedRes(2);
    shortBody.ext.cmdSet = 3;
    shortBody.ext.cmdID = 49;
    frames.clear();
    device->commandBytesFromApp(EmulatorProtocolDevice::encodeFrame(shortBody.ext, nullptr, fnd::Data(5)).view());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].reply);
    EXPECT_EQ(frames[0].body, fnd::Data{1}) << "refused, result 1";

    // The generic reply rules hold for it.
    EXPECT_EQ(run("reply 3 49 result 2"), "emulator: reply (3,49): result 2");
    o = send(ZYRMCSetHomepointPack::packForAircraftLoc(), 0.2);
    EXPECT_EQ(o.reply->result(), 2);
    run("reply 3 49 normal");
    EXPECT_EQ(run("reply 3 49 drop all"), "emulator: reply (3,49): drop all");
    auto timed = ZYRMCSetHomepointPack::packForAircraftLoc();
    // The shorter interval lets the unanswered request end with state 2 inside the one second
    // waited.
    timed->setRetryInterval(0.7);
    o = send(timed, 1.0);
    EXPECT_EQ(o.state, 2u);
    EXPECT_NEAR(device->model().homeLatitude, 22.5, 1e-9);
    EXPECT_NEAR(device->model().homeLongitude, 114.0, 1e-9);
}

TEST_F(EmulatorFlightTest, TheRemoteControllersGpsIsPushedOnceASecondAtThePilot) {
    runSeconds(3);
    auto gps = pushes<RCGPSInfo>(6, 27);
    ASSERT_EQ(gps.size(), 3u);
    const auto m = device->model();
    // The record holds ten-millionths of a degree as whole numbers, so -33.8568 below reads
    // -338568000. The unary plus hands the macro a value rather than a reference to the record's
    // field.
    EXPECT_EQ(+gps.back().latitude, std::lround((m.homeLatitude - EmulatorFlight::kPilotSouthOfHome) * 1e7))
        << "0.0005 degrees south of home";
    EXPECT_EQ(+gps.back().longitude, std::lround(m.homeLongitude * 1e7));
    EXPECT_TRUE(ZYRRCPack::checkGPSInfo(gps.back())) << "a record the application keeps";

    EXPECT_EQ(run("pilot -33.8568 151.2153"), "emulator: pilot at -33.8568000, 151.2153000");
    frames.clear();
    runSeconds(1);
    gps = pushes<RCGPSInfo>(6, 27);
    ASSERT_EQ(gps.size(), 1u);
    EXPECT_EQ(+gps[0].latitude, -338568000);
    EXPECT_EQ(+gps[0].longitude, 1512153000);

    EXPECT_EQ(run("pilot none"), "emulator: pilot none (no remote-controller GPS push)");
    frames.clear();
    runSeconds(3);
    EXPECT_TRUE(pushes<RCGPSInfo>(6, 27).empty());
    EXPECT_FALSE(pushes<ZYROsdStruct>(3, 67).empty()) << "the other pushes go on";

    // Hexadecimal is refused as well, although the C library's strtod would read 0x10 as 16.
    for (const char* bad : {"pilot 91 0", "pilot 0 -180.5", "pilot 1", "pilot x y", "pilot 0x10 5"})
        EXPECT_EQ(run(bad), "emulator: pilot needs LAT (-90...90) LON (-180...180) or none") << bad;
    EXPECT_EQ(device->model().pilotKnown, false) << "a refused line changes nothing";
}

TEST_F(EmulatorFlightTest, AircraftAtAndHomePutTheModelAnywhereAtOnceInTheirPushes) {
    EXPECT_EQ(run("aircraft at 43.85 87.58 120 -90"), "emulator: aircraft at 43.8500000, 87.5800000, 120.0 m, yaw -90.0");
    EXPECT_EQ(run("home -45.92429 170.2"), "emulator: home at -45.9242900, 170.2000000");
    frames.clear();
    runSeconds(1);
    ZYROsdStruct osd = lastOsd();
    EXPECT_NEAR(osd.latitude / kFlightTestRad, 43.85, 1e-9);
    EXPECT_NEAR(osd.longitude / kFlightTestRad, 87.58, 1e-9);
    EXPECT_EQ(osd.barometerHeight, 1200);
    EXPECT_EQ(osd.yaw, -900);
    const auto homes = pushes<OsdHomeData>(3, 68);
    ASSERT_FALSE(homes.empty());
    EXPECT_NEAR(homes.back().latitude / kFlightTestRad, -45.92429, 1e-9);
    EXPECT_NEAR(homes.back().longitude / kFlightTestRad, 170.2, 1e-9);
    EXPECT_TRUE(homes.back().recordCount()) << "a home the pilot set";

    // Height and yaw stay when not given; a yaw past 180 wraps.
    EXPECT_EQ(run("aircraft at 0 0"), "emulator: aircraft at 0.0000000, 0.0000000, 120.0 m, yaw -90.0");
    // A yaw of 270 becomes 270 - 360 = -90. The height of 0 is taken as given and not as left out,
    // so the 120 m do not stay.
    EXPECT_EQ(run("aircraft at -10.5 -179.25 0 270"),
              "emulator: aircraft at -10.5000000, -179.2500000, 0.0 m, yaw -90.0");

    const auto before = device->model();
    // Besides missing, surplus and unreadable values these go past each range: latitude 91,
    // longitude 180.5, height -1 and 3001, yaw 361.
    for (const char* bad : {"aircraft", "aircraft at", "aircraft at 1", "aircraft 1 2", "aircraft at 91 0",
                            "aircraft at 0 180.5", "aircraft at 0 0 -1", "aircraft at 0 0 3001", "aircraft at 0 0 1 361",
                            "aircraft at 0 0 1 2 3", "aircraft at x 0", "aircraft at 0 nan"})
        EXPECT_EQ(run(bad).rfind("emulator: aircraft at needs LAT", 0), 0u) << bad;
    for (const char* bad : {"home", "home 1", "home 1 2 3", "home -90.1 0", "home 0 inf"})
        EXPECT_EQ(run(bad), "emulator: home needs LAT (-90...90) LON (-180...180)") << bad;
    const auto after = device->model();
    EXPECT_EQ(after.latitude, before.latitude) << "a refused line changes nothing";
    EXPECT_EQ(after.homeLatitude, before.homeLatitude);
    EXPECT_NE(run("help").find("aircraft at LAT LON [HEIGHT [YAW]]"), std::string::npos);
    EXPECT_NE(run("help").find("home LAT LON"), std::string::npos);
}

TEST_F(EmulatorFlightTest, StateAndHelpTellTheFlight) {
    run("takeoff");
    runSeconds(0.5);
    auto state = fnd::json::parse(run("state"));
    ASSERT_TRUE(state);
    // `f` refers into `state`, so the parsed value has to stay alive and unchanged while `f` is
    // used; the check after `pilot none` parses a state of its own.
    const fnd::Value& f = (*state)["flight"];
    EXPECT_EQ(f["mode"].toInt(), 10);
    EXPECT_EQ(f["automatic"].string(), "takeoff");
    EXPECT_EQ(f["motors"].toBool(), true);
    EXPECT_NEAR(f["height"].toDouble(), 0.5, 1e-9);
    EXPECT_EQ(f["home"]["goHomeHeight"].toDouble(), 30);
    EXPECT_NEAR(f["pilot"]["latitude"].toDouble(), device->model().homeLatitude - 0.0005, 1e-9);
    run("pilot none");
    // The pilot is an object with coordinates while there is one and the plain string "none" once
    // removed.
    EXPECT_EQ((*fnd::json::parse(run("state")))["flight"]["pilot"].string(), "none");

    const std::string help = run("help");
    for (const char* word : {"motors on|off", "takeoff [METRES]", "land", "hover", "stick PITCH ROLL THROTTLE YAW",
                             "pilot LAT LON|none"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
