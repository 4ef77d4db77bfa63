// The flight-state model against real frames through the real pack manager:
// each push's fields and change event, the battery rule by OSD version.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <optional>
#include <utility>
#include <vector>

#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "telemetry/ZYRBatteryPercentRule.h"
#include "telemetry/ZYRFlightStateModel.h"

namespace {

using F = ZYRFlightField;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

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

    template <class Pack, class Record>
    void push(const Record& record, std::uint8_t sender) {
        device->push(sender, Pack::kCmdSet, Pack::kCmdID, fnd::Data(&record, sizeof record));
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
    void pushSignal(std::uint8_t bits) { push<ZYROFDMPushRadioSignalPack>(RadioSignalByte{bits}, DeviceTypeGroundOFDM); }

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

TEST_F(FlightStateModelTest, TheOsdPushFillsItsFieldsAndEachPushPostsOneEventOfWhatChanged) {
    pushOsd(flyingOsd());
    auto got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    const ZYRFlightFields osdFields{F::Height,     F::HorizontalSpeed, F::VerticalSpeed, F::Attitude,
                                    F::Satellites, F::FlightMode,      F::MotorsOn,      F::InAir,
                                    F::Position};
    EXPECT_EQ(got[0].changed, osdFields);
    const ZYRFlightState& s = model->state();
    EXPECT_EQ(s.known, osdFields);
    EXPECT_FLOAT_EQ(s.height, 12.3f);
    EXPECT_FLOAT_EQ(s.horizontalSpeed, 5.0f);
    EXPECT_FLOAT_EQ(s.verticalSpeed, 2.0f);
    EXPECT_FLOAT_EQ(s.attitude.pitch, -1.5f);
    EXPECT_FLOAT_EQ(s.attitude.roll, 2.5f);
    EXPECT_FLOAT_EQ(s.attitude.yaw, 180.0f);
    EXPECT_EQ(s.satellites, 11);
    EXPECT_EQ(s.flightMode, 6);
    EXPECT_TRUE(s.motorsOn);
    EXPECT_TRUE(s.inAir);
    EXPECT_DOUBLE_EQ(s.position.latitude, 47.5);
    EXPECT_DOUBLE_EQ(s.position.longitude, -8.25);
    EXPECT_FALSE(s.known.contains(F::BatteryPercent)) << "version 1: the energy push carries it";
    EXPECT_EQ(got[0].state.height, s.height) << "the event carries the new state";

    // The same record again changes nothing and posts nothing.
    pushOsd(flyingOsd(), /*fromMC*/ true);
    EXPECT_TRUE(takeEvents().empty());

    // Landed with the motors still on: on the ground, one event for what moved.
    ZYROsdStruct landed = flyingOsd();
    landed.setGroundOrSky(1);
    landed.barometerHeight = 0;
    landed.speedZ = 0;
    pushOsd(landed, /*fromMC*/ true);
    got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, (ZYRFlightFields{F::Height, F::VerticalSpeed, F::InAir}));
    EXPECT_TRUE(model->state().motorsOn);
    EXPECT_FALSE(model->state().inAir);

    // An ended observation hears nothing more.
    observation.reset();
    pushOsd(flyingOsd());
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(model->state().inAir);
}

TEST_F(FlightStateModelTest, TheLowFrequencyPushGivesTheHomePoint) {
    OsdHomeData home{};
    home.latitude = 47.5 * kRadiansPerDegree;
    home.longitude = 8.0 * kRadiansPerDegree;
    home.altitude = 410.5f;
    // Not recorded yet: known, but not a home point to draw.
    pushHome(home);
    auto got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, ZYRFlightFields{F::HomePoint});
    EXPECT_FALSE(model->state().homePoint.recorded);

    home.setRecordCount(true);
    pushHome(home, /*fromMC*/ true);
    got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, ZYRFlightFields{F::HomePoint});
    const auto& h = model->state().homePoint;
    EXPECT_TRUE(h.recorded);
    EXPECT_DOUBLE_EQ(h.coordinate.latitude, 47.5);
    EXPECT_DOUBLE_EQ(h.coordinate.longitude, 8.0);
    EXPECT_FLOAT_EQ(h.altitude, 410.5f);

    pushHome(home);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(FlightStateModelTest, TheRadioSignalPushSetsTheLinkItNames) {
    pushSignal(0x80 | 64);  // the remote controller's link: the code is the percentage
    auto got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, ZYRFlightFields{F::RCSignal});
    EXPECT_EQ(model->state().rcSignalPercent, 64);

    pushSignal(60);  // the video link: a level from the code
    got = takeEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].changed, ZYRFlightFields{F::RadioSignal});
    EXPECT_EQ(model->state().radioSignalPercent, 98);
    EXPECT_EQ(model->state().rcSignalPercent, 64);

    pushSignal(0);  // no signal: 0, a change from 98
    ASSERT_EQ(takeEvents().size(), 1u);
    EXPECT_EQ(model->state().radioSignalPercent, 0);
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
        SCOPED_TRACE(testing::Message() << "version " << r.version << " osd " << r.withOsd << " energy " << r.withEnergy);
        EXPECT_EQ(batteryPercentByOsdVersion(r.version, r.withOsd ? &osd : nullptr, r.withEnergy ? &energy : nullptr),
                  r.expected);
    }
}

}  // namespace
