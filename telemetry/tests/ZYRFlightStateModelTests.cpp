// The flight-state model against real frames through the real pack manager:
// push bodies recorded from the emulated aircraft in flight give every field;
// each push's change event, the modules' goings and the link, the distance's
// ends, the battery rule by OSD version.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/Value.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "telemetry/ZYRBatteryPercentRule.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "telemetry/ZYRFlightStateRecords.h"

namespace {

using F = ZYRFlightField;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Push bodies as the emulated aircraft sent them 11 s after "takeoff 12" and a
// stick forward (version 4, 55 %, battery warning 1, ultrasonic 3.4 m, the
// gimbal at -30 and 12 degrees, 11 satellites, the remote controller's GPS).
namespace recorded {
const char* const kOsd =
    "dc8046cdecd1ff3ff8d573f1562ed93f6400ecff3c00fcffa5ff1b00960306001c9200000b00000037228200009e8a0400";
const char* const kHome = "0414bf32e8d1ff3fabdd7e704e2ed93f0000000001001e000000";
const char* const kEnergy = "94022e000d000400020051791945abaaaa3d0000000000002639379e8a";
const char* const kSmartBattery = "372639a00980116400000000000020d1490e490e490e490e490e490e00000000a50b00";
const char* const kLandingGear = "06";
const char* const kGimbal = "d4fe000078000000000000";
const char* const kStatusWord = "04100000";
const char* const kVideoSignal = "5a";  // the video link, code 90
const char* const kRCSignal = "cc";     // the remote controller's link, 76 %
const char* const kRCBattery = "d81e000040";
const char* const kRCGps = "020516df07060150ba6f0de0e6ea430000000000000000010000c03f0300";
}  // namespace recorded

fnd::Data hex(const std::string& text) {
    fnd::Data d;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        d.append(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return d;
}

struct Event {
    ZYRFlightState state;
    ZYRFlightFields changed;
};

class FlightStateModelTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<paramtest::Device>();
        // The model first: it still hears the version the first OSD push sets.
        model = ZYRFlightStateModel::sharedInstance();
        ZYRProductManager::sharedInstance()->changeToProduct(1);  // a product with a flight controller
        observation = model->observe([this](const ZYRFlightState& s, ZYRFlightFields changed) {
            events.push_back({s, changed});
        });
    }
    void TearDown() override {
        observation.reset();
        model.reset();
        device.reset();
        AppTest::TearDown();
    }

    template <class Pack>
    void pushBody(const fnd::Data& body, std::uint8_t sender) {
        device->push(sender, Pack::kCmdSet, Pack::kCmdID, body);
    }
    template <class Pack, class Record>
    void push(const Record& record, std::uint8_t sender) {
        pushBody<Pack>(fnd::Data(&record, sizeof record), sender);
    }
    // From the ground radio, or the flight controller's own copy.
    void pushOsd(const ZYROsdStruct& osd, bool fromMC = false) {
        if (fromMC) push<ZYRMCPushOsdPack>(osd, DeviceTypeMC);
        else push<ZYROFDMPushOsdPack>(osd, DeviceTypeGroundOFDM);
    }
    void pushHome(const OsdHomeData& home, bool fromMC = false) {
        if (fromMC) push<ZYRMCPushLowFreqOsdPack>(home, DeviceTypeMC);
        else push<ZYROFDMPushLowFreqOsdPack>(home, DeviceTypeGroundOFDM);
    }
    void pushEnergy(int percent) {
        PushedBatteryData e{};
        e.powerPercent = static_cast<std::uint8_t>(percent);
        push<ZYRMCPushElectricityDataPack>(e, DeviceTypeMC);
    }
    void pushSignal(std::uint8_t bits) {
        push<ZYROFDMPushRadioSignalPack>(RadioSignalByte{bits}, DeviceTypeGroundOFDM);
    }
    void module(const std::string& name, bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(name), info);
        fnd::testing::pumpMain();
    }
    // Every recorded push once, in the order the aircraft sends them.
    void pushRecordedFlight() {
        pushBody<ZYRMCPushOsdPack>(hex(recorded::kOsd), DeviceTypeMC);
        pushBody<ZYRMCPushLowFreqOsdPack>(hex(recorded::kHome), DeviceTypeMC);
        pushBody<ZYRMCPushElectricityDataPack>(hex(recorded::kEnergy), DeviceTypeMC);
        pushBody<ZYRCenterPushBatteryCommonInfoPack>(hex(recorded::kSmartBattery), DeviceTypeCenter);
        pushBody<ZYRMCPushTripodStatePack>(hex(recorded::kLandingGear), DeviceTypeMC);
        pushBody<ZYRGimbalPushGimbalAttiPack>(hex(recorded::kGimbal), DeviceTypeGimbal);
        pushBody<ZYRCommonPushStatusPack>(hex(recorded::kStatusWord), DeviceTypeMC);
        pushBody<ZYROFDMPushRadioSignalPack>(hex(recorded::kVideoSignal), DeviceTypeGroundOFDM);
        pushBody<ZYROFDMPushRadioSignalPack>(hex(recorded::kRCSignal), DeviceTypeGroundOFDM);
        pushBody<ZYRRCPushBatteryPack>(hex(recorded::kRCBattery), DeviceTypeRC);
        pushBody<ZYRRCPushGPSInfoPack>(hex(recorded::kRCGps), DeviceTypeRC);
    }

    // The events since the last call.
    std::vector<Event> takeEvents() { return std::exchange(events, {}); }

    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<ZYRFlightStateModel> model;
    fnd::Observation observation;
    std::vector<Event> events;
};

ZYROsdStruct flyingOsd() {
    ZYROsdStruct osd{};
    osd.versionC = 1;
    osd.latitude = 47.5 * kRadiansPerDegree;
    osd.longitude = -8.25 * kRadiansPerDegree;
    osd.barometerHeight = 123;  // 12.3 m
    osd.speedX = 30;
    osd.speedY = -40;  // 5 m/s over ground
    osd.speedZ = -20;  // climbing 2 m/s
    osd.pitch = -15;
    osd.roll = 25;
    osd.yaw = 1800;
    osd.gpsNum = 11;
    osd.setMode(6);
    osd.setIsMotorUp(true);
    osd.setGroundOrSky(2);
    osd.powerPercentReserve = 77;  // not the percentage from version 1
    return osd;
}

TEST_F(FlightStateModelTest, TheRecordedPushesGiveEveryField) {
    pushRecordedFlight();
    const ZYRFlightState& s = model->state();
    const ZYRFlightFields pushFields{F::OsdPush,         F::HomePush,   F::EnergyPush,
                                     F::SmartBatteryPush, F::LandingGearPush, F::GimbalPush,
                                     F::FlightControllerStatusPush, F::SignalPush, F::RCBatteryPush};
    int pushEvents = 0;
    for (const Event& e : takeEvents()) pushEvents += e.changed.containsAny(pushFields) ? 1 : 0;
    EXPECT_EQ(pushEvents, 10) << "one event a push (the position has no push field of its own)";

    EXPECT_EQ(s.batteryPercent, 55) << "version 4: the energy push's";
    EXPECT_FLOAT_EQ(s.height, 10.0f);
    EXPECT_NEAR(s.horizontalSpeed, std::sqrt(2.0f * 2.0f + 6.0f * 6.0f), 1e-5);
    EXPECT_FLOAT_EQ(s.verticalSpeed, 0.4f);
    EXPECT_EQ(s.attitude, (ZYRFlightState::Attitude{-9.1f, 2.7f, 91.8f}));
    EXPECT_EQ(s.satellites, 11);
    EXPECT_EQ(s.flightMode, 6);
    EXPECT_TRUE(s.motorsOn);
    EXPECT_TRUE(s.inAir);
    EXPECT_NEAR(s.position.latitude, 22.543216164, 1e-9);
    EXPECT_NEAR(s.position.longitude, 113.947051549, 1e-9);
    EXPECT_TRUE(s.homePoint.recorded);
    EXPECT_NEAR(s.homePoint.coordinate.latitude, 22.5431, 1e-9);
    EXPECT_NEAR(s.homePoint.coordinate.longitude, 113.9468, 1e-9);
    EXPECT_FLOAT_EQ(s.homePoint.altitude, 0.0f);
    EXPECT_NEAR(s.distanceToHome, 28.9, 0.1) << "about 13 m north and 26 m east of home";
    EXPECT_EQ(s.energy, (ZYRFlightState::Energy{660, 0.02f, 0.04f}));
    EXPECT_EQ(s.batteryWarning, 1);
    EXPECT_EQ(s.vision, (ZYRFlightState::Vision{true, 3.4f}));
    EXPECT_EQ(s.radioSignalPercent, 30);
    EXPECT_EQ(s.rcSignalPercent, 76);
    EXPECT_EQ(s.rcBatteryPercent, 64);
    EXPECT_NEAR(s.rcPosition.latitude, 22.5426, 1e-5);
    EXPECT_NEAR(s.rcPosition.longitude, 113.9468, 1e-5);
    EXPECT_TRUE(s.flightControllerConnected) << "the product manager saw the flight controller's OSD push";
    EXPECT_EQ(s.osdVersion, 4);

    // The records the fields do not name.
    ASSERT_TRUE(s.records.osd && s.records.home && s.records.energy && s.records.smartBattery &&
                s.records.landingGear && s.records.gimbal && s.records.flightControllerStatus && s.records.signal);
    EXPECT_EQ(int(s.records.osd->lastFlightTime), 130);  // packed members: read by value
    EXPECT_EQ(int(s.records.smartBattery->relativeVolume), 55);
    EXPECT_EQ(s.records.landingGear->tripodState(), 3);
    EXPECT_EQ(int(s.records.gimbal->pitchAngleValue), -300);
    EXPECT_EQ(int(s.records.gimbal->yawAngleValue), 120);
    EXPECT_EQ(*s.records.flightControllerStatus, 0x1004u);
    EXPECT_EQ(s.records.signal->bits, 0xcc) << "the last signal push";

    const ZYRFlightFields values{F::BatteryPercent, F::Height,      F::HorizontalSpeed, F::VerticalSpeed, F::Attitude,
                                 F::Satellites,     F::FlightMode,  F::MotorsOn,        F::InAir,         F::Position,
                                 F::HomePoint,      F::RCSignal,    F::RadioSignal,     F::DistanceToHome, F::Energy,
                                 F::BatteryWarning, F::Vision,      F::RCBattery,       F::RCPosition};
    for (unsigned f = 0; f <= static_cast<unsigned>(F::RCPosition); ++f)
        EXPECT_EQ(s.known.contains(static_cast<ZYRFlightField>(f)),
                  values.contains(static_cast<ZYRFlightField>(f)) || static_cast<ZYRFlightField>(f) == F::Connected ||
                      static_cast<ZYRFlightField>(f) == F::FlightControllerConnected)
            << "field " << f;

    // What a screen made now reads: the values and the pushes held.
    ZYRFlightFields present = values;
    present.insert({F::OsdPush, F::HomePush, F::EnergyPush, F::SmartBatteryPush, F::LandingGearPush, F::GimbalPush,
                    F::FlightControllerStatusPush, F::SignalPush});
    EXPECT_EQ(ZYRFlightStateRecords::present(s), present);
}

TEST_F(FlightStateModelTest, TheOsdPushFillsItsFieldsAndEachPushPostsOneEventOfWhatChanged) {
    pushOsd(flyingOsd());
    auto got = takeEvents();
    // The push's, then the flight controller's coming (the product manager saw it).
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].changed, ZYRFlightFields{F::FlightControllerConnected});
    const ZYRFlightFields osdFields{F::Height,     F::HorizontalSpeed, F::VerticalSpeed, F::Attitude,
                                    F::Satellites, F::FlightMode,      F::MotorsOn,      F::InAir,
                                    F::Position,   F::BatteryWarning,  F::Vision};
    ZYRFlightFields withPush = osdFields;
    withPush.insert({F::OsdPush, F::OsdVersion});  // the product manager took the version from this push
    EXPECT_EQ(got[0].changed, withPush);
    EXPECT_EQ(got[0].state.osdVersion, 1);
    const ZYRFlightState& s = model->state();
    ZYRFlightFields known = osdFields;
    known.insert({F::Connected, F::FlightControllerConnected, F::OsdVersion});
    EXPECT_EQ(s.known, known);
    EXPECT_FLOAT_EQ(s.height, 12.3f);
    EXPECT_FLOAT_EQ(s.horizontalSpeed, 5.0f);
    EXPECT_FLOAT_EQ(s.verticalSpeed, 2.0f);
    EXPECT_FLOAT_EQ(s.attitude.pitch, -1.5f);
    EXPECT_FLOAT_EQ(s.attitude.roll, 2.5f);
    EXPECT_FLOAT_EQ(s.attitude.yaw, 180.0f);
    EXPECT_DOUBLE_EQ(s.position.latitude, 47.5);
    EXPECT_DOUBLE_EQ(s.position.longitude, -8.25);
    EXPECT_FALSE(s.known.contains(F::BatteryPercent)) << "version 1: the energy push carries it";
    EXPECT_EQ(got[0].state.height, s.height) << "the event carries the new state";

    // The same record again: one event, of the push alone (the rules act on each).
    pushOsd(flyingOsd(), /*fromMC*/ true);
    got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, ZYRFlightFields{F::OsdPush});

    // Landed with the motors still on: on the ground, one event for what moved.
    ZYROsdStruct landed = flyingOsd();
    landed.setGroundOrSky(1);
    landed.barometerHeight = 0;
    landed.speedZ = 0;
    pushOsd(landed, /*fromMC*/ true);
    got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, (ZYRFlightFields{F::OsdPush, F::Height, F::VerticalSpeed, F::InAir}));
    EXPECT_TRUE(model->state().motorsOn);
    EXPECT_FALSE(model->state().inAir);

    // An ended observation hears nothing more.
    observation.reset();
    pushOsd(flyingOsd());
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(model->state().inAir);
}

TEST_F(FlightStateModelTest, TheLowFrequencyPushGivesTheHomePointAndTheDistanceItsEnds) {
    OsdHomeData home{};
    home.latitude = 47.5 * kRadiansPerDegree;
    home.longitude = 8.0 * kRadiansPerDegree;
    home.altitude = 410.5f;
    // Not recorded yet: known, but not a home point to draw.
    pushHome(home);
    auto got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, (ZYRFlightFields{F::HomePush, F::HomePoint}));
    EXPECT_FALSE(model->state().homePoint.recorded);

    home.setRecordCount(true);
    pushHome(home, /*fromMC*/ true);
    got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, (ZYRFlightFields{F::HomePush, F::HomePoint})) << "no position yet: no distance";
    const auto& h = model->state().homePoint;
    EXPECT_TRUE(h.recorded);
    EXPECT_DOUBLE_EQ(h.coordinate.latitude, 47.5);
    EXPECT_DOUBLE_EQ(h.coordinate.longitude, 8.0);
    EXPECT_FLOAT_EQ(h.altitude, 410.5f);

    // A position with a fix 0.001 degree north of home: about 111 m.
    ZYROsdStruct osd = flyingOsd();
    osd.latitude = 47.501 * kRadiansPerDegree;
    osd.longitude = 8.0 * kRadiansPerDegree;
    pushOsd(osd);
    ASSERT_TRUE(takeEvents().front().changed.contains(F::DistanceToHome));
    EXPECT_NEAR(model->state().distanceToHome, 111.2, 0.1);
    // A push without a fix keeps the last position with one; one without a
    // recorded home point keeps the last recorded one.
    osd.latitude = osd.longitude = 0;
    pushOsd(osd);
    home.setRecordCount(false);
    pushHome(home);
    for (const Event& e : takeEvents()) EXPECT_FALSE(e.changed.contains(F::DistanceToHome));
    EXPECT_NEAR(model->state().distanceToHome, 111.2, 0.1);
}

TEST_F(FlightStateModelTest, TheRadioSignalPushSetsTheLinkItNames) {
    pushSignal(0x80 | 64);  // the remote controller's link: the code is the percentage
    auto got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, (ZYRFlightFields{F::SignalPush, F::RCSignal}));
    EXPECT_EQ(model->state().rcSignalPercent, 64);

    pushSignal(60);  // the video link: a level from the code
    got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, (ZYRFlightFields{F::SignalPush, F::RadioSignal}));
    EXPECT_EQ(model->state().radioSignalPercent, 98);
    EXPECT_EQ(model->state().rcSignalPercent, 64);

    pushSignal(0);  // no signal: 0, a change from 98
    ASSERT_EQ(takeEvents().size(), 1u);
    EXPECT_EQ(model->state().radioSignalPercent, 0);
}

TEST_F(FlightStateModelTest, APushThatFailsItsCheckChangesNothing) {
    // The remote controller's position only with a fix; the status word only from the flight controller.
    fnd::Data noFix = hex(recorded::kRCGps);
    noFix.mutableBytes()[28] = 0;
    pushBody<ZYRRCPushGPSInfoPack>(noFix, DeviceTypeRC);
    pushBody<ZYRCommonPushStatusPack>(hex(recorded::kStatusWord), DeviceTypeCamera);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_FALSE(model->state().known.contains(F::RCPosition));
    EXPECT_FALSE(model->state().records.flightControllerStatus);
}

// ---- Modules and the link

TEST_F(FlightStateModelTest, AModuleThatGoesTakesWhatTheScreensThenShowAsUnknown) {
    pushRecordedFlight();
    takeEvents();
    struct Case {
        const char* module;
        ZYRFlightFields changed;  // the going's event
    };
    const Case cases[] = {
        {"Gimbal", {F::GimbalPush}},
        {"RC", {F::SignalPush, F::RCSignal, F::RadioSignal}},
        {"Battery", {F::SmartBatteryPush, F::BatteryPercent}},
        {"MC",
         {F::FlightControllerConnected, F::OsdPush, F::HomePush, F::EnergyPush, F::LandingGearPush,
          F::FlightControllerStatusPush, F::Height, F::HorizontalSpeed, F::VerticalSpeed, F::Attitude, F::Satellites,
          F::FlightMode, F::MotorsOn, F::InAir, F::Position, F::HomePoint, F::DistanceToHome, F::Energy,
          F::BatteryWarning, F::Vision}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        module(c.module, true);
        EXPECT_TRUE(takeEvents().empty()) << "a coming of a connected module or of another changes nothing";
        module(c.module, false);
        auto got = takeEvents();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].changed, c.changed);
        for (unsigned f = 0; f <= static_cast<unsigned>(F::RCPosition); ++f) {
            const auto field = static_cast<ZYRFlightField>(f);
            if (c.changed.contains(field) && field != F::FlightControllerConnected) {
                EXPECT_FALSE(got[0].state.known.contains(field)) << "field " << f;
            }
        }
    }
    const ZYRFlightState& s = model->state();
    EXPECT_FALSE(s.flightControllerConnected);
    EXPECT_FALSE(s.records.osd || s.records.home || s.records.energy || s.records.smartBattery ||
                 s.records.landingGear || s.records.gimbal || s.records.flightControllerStatus || s.records.signal);
    EXPECT_TRUE(s.known.contains(F::RCBattery) && s.known.contains(F::RCPosition))
        << "the remote controller's own stay";

    // A going when nothing was known is still one (the screens reset on it); a module no screen reads is none.
    module("MC", false);
    ASSERT_EQ(takeEvents().size(), 1u);
    module("Wifi", false);
    module("Camera", false);
    EXPECT_TRUE(takeEvents().empty());
    // Back with its next push: the distance waits for a new fix and a new home point.
    pushBody<ZYRMCPushOsdPack>(hex(recorded::kOsd), DeviceTypeMC);
    EXPECT_FALSE(model->state().known.contains(F::DistanceToHome));
}

TEST_F(FlightStateModelTest, TheLinkIsTheGroundRadiosModule) {
    EXPECT_TRUE(model->state().known.contains(F::Connected));
    EXPECT_FALSE(model->state().connected) << "no ground radio yet";
    module("OFDM", true);
    auto got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, ZYRFlightFields{F::Connected});
    EXPECT_TRUE(model->state().connected);
    module("OFDM", true);
    EXPECT_TRUE(takeEvents().empty());
    module("OFDM", false);
    ASSERT_EQ(takeEvents().size(), 1u);
    EXPECT_FALSE(model->state().connected);
}

// ---- The battery percentage by the OSD version the aircraft reports

struct BatteryCase {
    const char* name;
    int versionC;  // the first OSD push's version; -1: no OSD push, the version is not known
    std::optional<int> afterOsd, afterEnergy;
};

void PrintTo(const BatteryCase& c, std::ostream* os) { *os << c.name; }

class FlightStateBatteryTest : public FlightStateModelTest, public ::testing::WithParamInterface<BatteryCase> {};

TEST_P(FlightStateBatteryTest, ComesFromThePushTheVersionNames) {
    const BatteryCase& c = GetParam();
    auto percent = [&]() -> std::optional<int> {
        const ZYRFlightState& s = model->state();
        return s.known.contains(F::BatteryPercent) ? std::optional<int>(s.batteryPercent) : std::nullopt;
    };
    auto batteryChanged = [&] {
        for (const Event& e : takeEvents())
            if (e.changed.contains(F::BatteryPercent)) return true;
        return false;
    };
    if (c.versionC >= 0) {
        ZYROsdStruct osd{};
        osd.versionC = static_cast<std::uint8_t>(c.versionC);  // the product manager takes the version from it
        osd.powerPercentReserve = 40;
        pushOsd(osd);
    }
    EXPECT_EQ(percent(), c.afterOsd);
    EXPECT_EQ(batteryChanged(), c.afterOsd.has_value());
    pushEnergy(55);
    EXPECT_EQ(percent(), c.afterEnergy);
    EXPECT_EQ(batteryChanged(), c.afterEnergy != c.afterOsd);
}

INSTANTIATE_TEST_SUITE_P(Versions, FlightStateBatteryTest,
                         ::testing::Values(BatteryCase{"Unknown", -1, std::nullopt, std::nullopt},
                                           BatteryCase{"Zero", 0, 40, 40}, BatteryCase{"One", 1, std::nullopt, 55},
                                           BatteryCase{"Four", 4, std::nullopt, 55}),
                         [](const ::testing::TestParamInfo<BatteryCase>& row) { return row.param.name; });

// The hub hands both records over (the last OSD push's and the energy push's).
TEST(BatteryPercentRule, TakesThePushTheVersionNamesWhicheverAreGiven) {
    ZYROsdStruct osd{};
    osd.powerPercentReserve = 40;
    PushedBatteryData energy{};
    energy.powerPercent = 55;
    struct Row {
        int version;
        bool withOsd, withEnergy;
        std::optional<int> expected;
    };
    for (const Row& r : {Row{-1, true, true, std::nullopt}, Row{0, true, true, 40}, Row{0, false, true, std::nullopt},
                         Row{1, true, true, 55}, Row{1, true, false, std::nullopt}, Row{7, false, true, 55}}) {
        SCOPED_TRACE(testing::Message() << "version " << r.version << " osd " << r.withOsd << " energy "
                                        << r.withEnergy);
        EXPECT_EQ(batteryPercentByOsdVersion(r.version, r.withOsd ? &osd : nullptr, r.withEnergy ? &energy : nullptr),
                  r.expected);
    }
}

}  // namespace
