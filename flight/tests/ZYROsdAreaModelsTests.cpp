// The hub's area models without a view: which top-bar button may act now,
// the go-home countdown's seconds and its picture events, the low-battery
// count, the check list's two application-wide flags, the beginner alert and
// the compass steps. The areas' screen tests (the other files here) drive the
// same decisions through real frames.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "flight/ZYROsdGoHomePromptsModel.h"
#include "flight/ZYROsdPanelsModel.h"
#include "flight/ZYROsdPreflightPromptsModel.h"
#include "flight/ZYROsdTopBarButtons.h"

namespace {

using Route = ZYROsdButtonRoute;

// Each row gives the button type, three conditions and the route expected. Neighbouring rows often
// differ in one condition: the battery button opens its panel until slaveLocked is set, and the
// test button needs debugPanels.
TEST(OsdPanelsModel, WhichButtonActsNow) {
    struct Row {
        unsigned type;
        bool inContainer, slaveLocked, debugPanels;
        Route route;
    };
    const Row rows[] = {
        {ZYROsdTopBarButtonBack, false, true, false, Route::Back},  // back at once, anywhere
        {ZYROsdTopBarButtonRCSignal, false, false, false, Route::None},
        {ZYROsdTopBarButtonRCSignal, true, true, false, Route::Panel},  // the remote's panels stay open to a slave
        {ZYROsdTopBarButtonIOC, true, true, false, Route::None},
        {ZYROsdTopBarButtonMC, true, true, false, Route::None},
        {ZYROsdTopBarButtonBattery, true, true, false, Route::None},
        {ZYROsdTopBarButtonBattery, true, false, false, Route::Panel},
        {ZYROsdTopBarButtonTest, true, false, false, Route::None},
        {ZYROsdTopBarButtonTest, true, false, true, Route::Panel},
        {ZYROsdTopBarButtonCheckList, true, true, false, Route::CheckList},
        {ZYROsdTopBarButtonAELock, true, false, false, Route::AELock},
        {ZYROsdTopBarButtonAELock + 1, true, false, true, Route::None},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ZYROsdPanelsModel::route(r.type, r.inContainer, r.slaveLocked, r.debugPanels), r.route)
            << "type " << r.type << " in " << r.inContainer << " slave " << r.slaveLocked << " debug " << r.debugPanels;
    // A long press reaches the log panel when the type is the test button and both flags are true.
    // The next three lines change one of these at a time, and each change gives None.
    EXPECT_EQ(ZYROsdPanelsModel::longPressRoute(ZYROsdTopBarButtonTest, true, true), Route::LogPanel);
    EXPECT_EQ(ZYROsdPanelsModel::longPressRoute(ZYROsdTopBarButtonTest, false, true), Route::None);
    EXPECT_EQ(ZYROsdPanelsModel::longPressRoute(ZYROsdTopBarButtonTest, true, false), Route::None);
    EXPECT_EQ(ZYROsdPanelsModel::longPressRoute(ZYROsdTopBarButtonSetting, true, true), Route::None);
}

// ---- Go home

ZYROsdStruct flying(unsigned mode = 6) {
    ZYROsdStruct r{};
    r.setIsMotorUp(true);
    r.setGroundOrSky(2);
    r.setMode(static_cast<std::uint8_t>(mode));
    return r;
}

// Ticks the model by hand, one call for each second. A stopOnly result tells the caller that there
// is nothing to count, both before the start and after the countdown has run out.
TEST(OsdGoHomePromptsModel, TheCountdownsSecondsShowTheAlertAtFiveAndGoHomeAtZero) {
    ZYROsdGoHomePromptsModel model;
    EXPECT_TRUE(model.tick().stopOnly) << "nothing to count before a start";
    model.startCountdown();
    // showAlert and goHome are recorded at every count where they are set, so a second firing
    // would make the vectors longer and fail. For needsAlert just the first count is kept, as it
    // may stay set.
    std::vector<unsigned> alertAt, goHomeAt, needsFrom;
    for (int second = 0; second < 10; ++second) {
        const auto t = model.tick();
        ASSERT_FALSE(t.stopOnly);
        if (t.showAlert) alertAt.push_back(t.count);
        if (t.goHome) goHomeAt.push_back(t.count);
        if (t.needsAlert && needsFrom.empty()) needsFrom.push_back(t.count);
    }
    EXPECT_EQ(alertAt, std::vector<unsigned>{ZYROsdGoHomePromptsModel::kAlertSeconds});
    EXPECT_EQ(needsFrom, std::vector<unsigned>{ZYROsdGoHomePromptsModel::kAlertSeconds});
    EXPECT_EQ(goHomeAt, std::vector<unsigned>{0});
    // The ten ticks of the loop, the one at zero included, all belong to the countdown; the
    // eleventh finds it over.
    EXPECT_TRUE(model.tick().stopOnly);
}

// Event 0 asks to start the countdown and event 1 to stop it; event 7 shows that another value
// does nothing. With no OSD record the start is refused.
TEST(OsdGoHomePromptsModel, ThePicturesEventsStartAndStopIt) {
    using Action = ZYROsdGoHomePromptsModel::PictureAction;
    const ZYROsdStruct inFlight = flying(), goingHome = flying(15);
    ZYROsdStruct onGround = flying();
    // This record differs from the one in flight by the motors alone, so they are what refuses the
    // start.
    onGround.setIsMotorUp(false);
    struct Row {
        unsigned event;
        const ZYROsdStruct* osd;
        bool alertShowing;
        Action action;
    };
    const Row rows[] = {
        {0, &inFlight, false, Action::StartCountdown}, {0, &goingHome, false, Action::None},
        {0, &onGround, false, Action::None},           {0, nullptr, false, Action::None},
        {1, &inFlight, false, Action::StopCountdown},  {1, &inFlight, true, Action::None},  // the pilot decides
        {7, &inFlight, false, Action::None},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ZYROsdGoHomePromptsModel::pictureEvent(r.event, r.osd, r.alertShowing), r.action)
            << "event " << r.event << " alert " << r.alertShowing;
}

// The count needs an OSD record, an energy record with a cancelCount above zero, and a mode other
// than going home. With cancelCount 7 in flight the result is 7; a zero count gives no value, not
// 0.
TEST(OsdGoHomePromptsModel, TheLowBatteryCountWhileGoingHomeIsNeeded) {
    PushedBatteryData counting{};
    counting.cancelCount = 7;
    PushedBatteryData idle{};
    struct Row {
        std::optional<ZYROsdStruct> osd;
        std::optional<PushedBatteryData> energy;
        std::optional<unsigned> count;
    };
    const Row rows[] = {
        {flying(), counting, 7u},           {std::nullopt, counting, std::nullopt},
        {flying(), std::nullopt, std::nullopt}, {flying(), idle, std::nullopt},
        {flying(15), counting, std::nullopt},  // already going home
    };
    for (const Row& r : rows) {
        // The model remembers the records it takes, so each row needs a new one. An empty optional
        // in a row means that this record never arrived.
        ZYROsdGoHomePromptsModel model;
        if (r.osd) model.takeOsd(*r.osd);
        if (r.energy) model.takeEnergy(*r.energy);
        EXPECT_EQ(model.lowBatteryCount(), r.count);
    }
    ZYROsdGoHomePromptsModel model;
    model.takeOsd(flying());
    model.takeEnergy(counting);
    model.reset();
    EXPECT_FALSE(model.lowBatteryCount()) << "the flight controller went away";
}

// ---- Pre-flight

class OsdPreflightPromptsModel : public ::testing::Test {
protected:
    // Both flags are static and outlive the model, so they are cleared before and after each test.
    // Otherwise the outcome would depend on which test ran before.
    void SetUp() override {
        ZYROsdPreflightPromptsModel::sCheckListWarmUp = false;
        ZYROsdPreflightPromptsModel::sCheckListFirstLook = false;
    }
    void TearDown() override { SetUp(); }
    // Builds an OSD record from the two inputs the check list looks at here; warm is the single
    // state bit at position 12.
    static ZYROsdStruct record(bool motorsOn, bool warm) {
        ZYROsdStruct r{};
        r.setIsMotorUp(motorsOn);
        r.setStateBits(12, 1, warm ? 1 : 0);
        return r;
    }
    ZYROsdPreflightPromptsModel model;
};

TEST_F(OsdPreflightPromptsModel, TheCheckListOpensOnTheFirstLookAndOnceWhileTheIMUWarms) {
    using List = ZYROsdPreflightPromptsModel::CheckList;
    // Returns show, markReady and showFirst, in that order, as a vector that can be compared in
    // one go.
    auto take = [&](bool motorsOn, bool warm) {
        const List l = model.takeOsd(record(motorsOn, warm));
        return std::vector<bool>{l.show, l.markReady, l.showFirst};
    };
    EXPECT_EQ(take(false, false), (std::vector<bool>{true, false, true})) << "cold, motors off, first look";
    EXPECT_EQ(take(false, false), (std::vector<bool>{false, false, false})) << "once while it warms";
    EXPECT_EQ(take(false, true), (std::vector<bool>{false, true, false}));
    // The warm record before this one allows the list to open again, but showFirst stays false
    // because the first look is used up for the whole run of the application.
    EXPECT_EQ(take(false, false), (std::vector<bool>{true, false, false})) << "cold again after it was warm";
    // The flight controller's going counts as warmed up: a cold IMU then opens nothing.
    model.reset();
    EXPECT_TRUE(ZYROsdPreflightPromptsModel::sCheckListWarmUp);
    EXPECT_EQ(take(false, false), (std::vector<bool>{false, false, false}));
}

// Records with the motors on open no list, yet they use up the first look. The second half checks
// the beginner alert, which needs a recorded home point and an OSD record taken since the last
// reset.
TEST_F(OsdPreflightPromptsModel, AFirstLookInFlightOpensNothingAndTheBeginnerAlertComesOncePerConnection) {
    const auto first = model.takeOsd(record(true, true));
    EXPECT_FALSE(first.show || first.showFirst);
    EXPECT_TRUE(ZYROsdPreflightPromptsModel::sCheckListFirstLook);

    OsdHomeData beginner{};
    beginner.flags1 = 0x08;  // beginner mode
    beginner.setRecordCount(true);
    EXPECT_TRUE(model.takeHome(beginner));
    EXPECT_FALSE(model.takeHome(beginner)) << "once";
    // The reset allows the alert again but also forgets the OSD record, so the next call is
    // refused until takeOsd has run.
    model.reset();
    EXPECT_FALSE(model.takeHome(beginner)) << "no OSD record since the flight controller came back";
    ZYROsdStruct atti = record(true, true);
    atti.setMode(1);
    model.takeOsd(atti);
    EXPECT_FALSE(model.takeHome(beginner)) << "not in an attitude mode";
    model.takeOsd(record(true, true));
    OsdHomeData noHome = beginner;
    noHome.setRecordCount(false);
    EXPECT_FALSE(model.takeHome(noHome)) << "not without a home point";
    // This succeeds after three refusals since the reset, so a refused call does not use up the
    // alert for the connection.
    EXPECT_TRUE(model.takeHome(beginner));
}

// Bit 0x04 says that a calibration is under way and the two bits below it give the step: 0x05 is
// step 1, Second, and 0x07 is step 3, Failed. Without that bit the step bits are ignored, so 0x03
// closes just as 0x00 does.
TEST(OsdPreflightPromptsModelCompass, TheCalibrationsSteps) {
    using Compass = ZYROsdPreflightPromptsModel::Compass;
    const std::pair<std::uint8_t, Compass> rows[] = {
        {0x00, Compass::Close}, {0x04, Compass::First}, {0x05, Compass::Second},
        {0x06, Compass::Keep},  {0x07, Compass::Failed}, {0x03, Compass::Close},  // a state without the adjust bit
    };
    for (const auto& [flags, step] : rows) {
        OsdHomeData h{};
        h.flags1 = flags;
        // The cast makes the message show a number; a std::uint8_t would be printed as a
        // character.
        EXPECT_EQ(ZYROsdPreflightPromptsModel::compassStep(h), step) << int(flags);
    }
}

}  // namespace
