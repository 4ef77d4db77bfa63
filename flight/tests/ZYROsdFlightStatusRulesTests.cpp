// The flight-status rules of the hub: the plain decisions as tables, then the
// hub itself fed with frames decoded by the pack manager on the manual clock
// (top-bar bits, voices, tips, the flight tips view, the fly-limit bar).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "app/ZYRVersionLogic.h"
#include "flight/ZYROsdBatteryLinkModel.h"
#include "flight/ZYROsdFlightStatusModel.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flightkit/ZYRTopbarWarningState.h"
#include "flight/tests/OsdHubFixture.h"
#include "fnd/UserDefaults.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/product/ZYROrivane1.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/LayoutConstraint.h"

namespace {

using Status = ZYROsdFlightStatusModel;

// Builds a zeroed record with just these three inputs filled in, so failsafe, action and heights
// start at 0 and a test adds what it needs. The casts keep 8 bits, so mode and gpsNum have to stay
// below 256.
ZYROsdStruct osdOf(unsigned mode, unsigned gpsNum, bool motorUp = false) {
    ZYROsdStruct r{};
    r.setMode(static_cast<std::uint8_t>(mode));
    r.gpsNum = static_cast<std::uint8_t>(gpsNum);
    r.setIsMotorUp(motorUp);
    return r;
}

// Each row names the bits to set and the bits to clear for one push. A bit in neither mask keeps
// its earlier state, so the comparison covers both masks and not just the set bits.
TEST(OsdWarningRules, FlightStatusBitsBySatellitesModeAndGoingHome) {
    struct Row {
        // goingHomeShown is the state left by earlier pushes, not something read from this record.
        // The hub test further down reaches it by pushing mode 15 with good satellites and then
        // again with 3.
        unsigned mode, gpsNum;
        bool motorUp, goingHomeShown;
        std::uint32_t set, clear;
    };
    constexpr std::uint32_t A = TopbarWarningAtti, G = TopbarWarningSafeFlyNonGPS, F = TopbarWarningGoHomeFailed,
                            H = TopbarWarningGoingHome, L = TopbarWarningLanding;
    // F is cleared in the rows with good satellites and a mode other than attitude. With poor
    // satellites or attitude and goingHomeShown false, F is in neither mask, so an earlier failure
    // stays lit. In the last row, 3 satellites give G, the same 3 with going home already shown
    // give F, and mode 15 with the motors up gives H.
    const Row rows[] = {
        {6, 5, false, false, G, A | H | L},        // too few satellites: 0x800 left alone
        {6, 6, false, false, 0, G | A | F | H | L},
        {6, 49, false, false, 0, G | A | F | H | L},
        {6, 50, false, false, G, A | H | L},       // implausibly many
        {6, 50, false, true, G | F, A | H | L},     // poor satellites while going home
        {1, 10, false, false, A, G | H | L},        // attitude mode
        {1, 10, false, true, A | F, G | H | L},
        {13, 10, true, false, A | L, G | H},        // landing and attitude at once
        {12, 10, true, false, L, G | A | F | H},
        {12, 10, false, false, 0, G | A | F | H | L},  // landing with the motors stopped
        {15, 10, true, false, H, G | A | F | L},
        {15, 3, true, true, G | F | H, A | L},
    };
    for (const auto& row : rows) {
        const auto bits = Status::flightStatusBits(osdOf(row.mode, row.gpsNum, row.motorUp), row.goingHomeShown);
        EXPECT_EQ(bits, (ZYRTopbarBits{row.set, row.clear}))
            << "mode " << row.mode << " gps " << row.gpsNum << " motors " << row.motorUp << " home "
            << row.goingHomeShown;
    }
}

// The level works as a replacement for both bits except at 2, whose clear mask is 0: a low-battery
// bit set earlier at level 1 stays on beside the serious one. Levels 0 and 3 both clear the pair.
TEST(OsdWarningRules, BatteryLevelBitsAndBackground) {
    struct Row {
        unsigned level;
        std::uint32_t set, clear;
        ZYRWarningBgAction background;
    };
    constexpr std::uint32_t Low = TopbarWarningLowBattery, Serious = TopbarWarningSeriousLowBattery;
    const Row rows[] = {
        {0, 0, Low | Serious, ZYRWarningBgAction::Stop},
        {1, Low, Serious, ZYRWarningBgAction::Stop},
        {2, Serious, 0, ZYRWarningBgAction::Start},  // the first level untouched
        {3, 0, Low | Serious, ZYRWarningBgAction::Stop},
    };
    for (const auto& row : rows) {
        // Preloads the output with the opposite of the expected action, so a batteryWarningBits()
        // that left it unwritten would fail the check instead of passing by luck.
        ZYRWarningBgAction background = row.background == ZYRWarningBgAction::Stop ? ZYRWarningBgAction::Start
                                                                                    : ZYRWarningBgAction::Stop;
        EXPECT_EQ(ZYROsdBatteryLinkModel::batteryWarningBits(row.level, background),
                  (ZYRTopbarBits{row.set, row.clear}))
            << row.level;
        EXPECT_EQ(background, row.background) << row.level;
    }
}

// The failsafe half applies at any version in the table, -1 and 0 included, while the action half
// needs at least version 1: action 4 gives nothing at 0 and sets Smart at 1.
TEST(OsdWarningRules, FailsafeAndFlightActionsByVersion) {
    constexpr std::uint32_t Fs = TopbarWarningFailsafe, Smart = TopbarWarningSmartLowBattery,
                            Volt = TopbarWarningSeriousLowVoltage;
    struct Row {
        bool failsafe;
        unsigned action;
        int version;
        std::uint32_t set, clear;
    };
    // Smart and Volt appear in set masks but in no clear mask, so once lit they outlast the action
    // that lit them. Tracing {true, 7, 1}: failsafe sets Fs, action 7 adds Volt, and nothing is
    // cleared.
    const Row rows[] = {
        {false, 4, -1, 0, Fs}, {false, 4, 0, 0, Fs},   {false, 4, 1, Smart, Fs},
        {true, 7, 1, Fs | Volt, 0}, {true, 5, 4, Fs, 0}, {false, 0, 4, 0, Fs},  // never cleared here
    };
    for (const auto& row : rows) {
        ZYROsdStruct r = osdOf(6, 10);
        r.setFailsafe(row.failsafe);
        r.flightActionReason = static_cast<std::uint8_t>(row.action);
        EXPECT_EQ(Status::failsafeBits(r, row.version), (ZYRTopbarBits{row.set, row.clear}))
            << row.failsafe << " " << row.action << " v" << row.version;
    }
}

// Both raw heights count tenths: -123 becomes -12.3 and 250 becomes 25.0. The flag alone chooses
// the source, so the ultrasonic value already in the record is ignored until the flag is set. The
// barometer value is signed and may be below zero.
TEST(OsdWarningRules, HeightFromTheUltrasonicOrTheBarometer) {
    ZYROsdStruct r = osdOf(6, 10);
    r.barometerHeight = -123;
    r.visionHieght = 250;
    EXPECT_DOUBLE_EQ(Status::height(r), -12.3);
    r.setIsUltrasonicUsed(true);
    EXPECT_DOUBLE_EQ(Status::height(r), 25.0);
}

TEST(OsdWarningRules, CommonStatusMasks) {
    constexpr std::uint32_t Imu = TopbarWarningIMUNeedCalibration, Data = TopbarWarningMCDataError;
    // Each word decides both bits, putting each in either set or clear, so no earlier state
    // survives a push. 0x1, 0x2 and 0x8 mean Imu; 0x4 and 0x1000 mean Data. Bits from 0x2000 up
    // are ignored, which is why 0xFFFFE000 clears both and 0x1FFF sets both.
    const std::pair<std::uint32_t, ZYRTopbarBits> rows[] = {
        {0x0, {0, Imu | Data}},     {0x1, {Imu, Data}},          {0x2, {Imu, Data}},
        {0x8, {Imu, Data}},         {0x4, {Data, Imu}},          {0x1000, {Data, Imu}},
        {0x2000, {0, Imu | Data}},  {0xFFFFE000, {0, Imu | Data}}, {0x1FFF, {Imu | Data, 0}},
    };
    for (const auto& [word, bits] : rows) EXPECT_EQ(Status::commonStatusBits(word), bits) << std::hex << word;
}

// Both functions compare the previous low-frequency record with the new one, and their argument
// order matters: previous first. A home point counts as updated when it becomes recorded or when a
// recorded one moves.
TEST(OsdWarningRules, HomePointAndLimitChanges) {
    OsdHomeData p{}, h{};
    EXPECT_FALSE(Status::homePointUpdated(p, h));  // not recorded: never
    h.setRecordCount(true);
    EXPECT_TRUE(Status::homePointUpdated(p, h));   // just recorded
    p = h;
    EXPECT_FALSE(Status::homePointUpdated(p, h));
    // The coordinates are compared without a tolerance, so even a shift of 1e-9 is an update.
    h.latitude = 1e-9;
    EXPECT_TRUE(Status::homePointUpdated(p, h));
    // Takes the latitude shift back, so the next check depends on the longitude alone.
    h = p;
    h.longitude = -1e-9;
    EXPECT_TRUE(Status::homePointUpdated(p, h));

    // In flags0, 0x10 is the distance limit and 0x20 the height limit. Only bits that have just
    // turned on count. From 0 to 0x30 both are new and distance wins; from 0x10 to 0x30 only
    // height is new; from 0x30 to 0x30 there is nothing to report.
    OsdHomeData before{}, both{};
    both.flags0 = 0x30;  // distance and height limits reached on one push
    EXPECT_EQ(Status::limitReached(before, both), ZYRLimitReached::Distance);
    OsdHomeData distanceBefore{};
    distanceBefore.flags0 = 0x10;
    EXPECT_EQ(Status::limitReached(distanceBefore, both), ZYRLimitReached::Height);
    EXPECT_EQ(Status::limitReached(both, both), ZYRLimitReached::None);
}

}  // namespace

// ---- The hub, fed real frames

namespace {

using osdhub::osdRecord;
using osdhub::ShownTips;

// Adds nothing to the shared fixture; it names this group and is the base of the versionless
// fixture below, which overrides beforeHub().
class FlightStatusRules : public osdhub::OsdRulesTest {
protected:
};

// The level sits in a two-bit field starting at bit 9, so it can be 0 to 3. The record is taken by
// value, and the caller's copy stays unchanged.
ZYROsdStruct withBatteryLevel(ZYROsdStruct r, unsigned level) {
    r.setStateBits(9, 2, level);
    return r;
}

// The top bit marks a refusal and the lower seven carry the reason: 5 gives 0x85, 19 gives 0x93. A
// reason of 0x80 or more would run into the mark.
ZYROsdStruct refused(ZYROsdStruct r, unsigned reason) {
    r.takeoffByte = static_cast<std::uint8_t>(0x80 | reason);
    return r;
}

// News is judged against the previous record of the same kind, so the first of each kind is only a
// baseline. The low-frequency and tripod records stay silent even though an OSD record came before
// them. Bits and the tips view describe the present state and are therefore updated at once.
TEST_F(FlightStatusRules, TheFirstPushesSetBitsButSpeakAndTellNothing) {
    ZYROsdStruct r = refused(osdRecord(12), 5);
    r.setIsMotorUp(true);
    pushOsd(r);
    EXPECT_EQ(ZYRProductManager::flightControllerHideVersion(), 4);
    EXPECT_TRUE(bit(TopbarWarningLanding));
    EXPECT_EQ(hub->flightStatus()->flightTipsView()->type(), kZYRFlightTipsTypeLanding);

    OsdHomeData home{};
    home.setRecordCount(true);
    home.flags0 |= 0x30;  // both limits reached
    pushLowFreq(home);
    pushRecord<ZYRMCPushTripodStatePack>(TripodStateData{2 << 1});
    EXPECT_TRUE(voices().empty());
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // empty lists in a passing run.
    EXPECT_TRUE(shown.empty()) << (shown.warnings.empty() ? shown.tips.front() : shown.warnings.front());

    // The refusal that was already on is not news; a new mode is.
    pushOsd(refused(osdRecord(15), 5));
    EXPECT_EQ(voices(), std::vector<std::string>{voice("tips_voice_gohome")});
    EXPECT_TRUE(shown.warnings.empty());
}

TEST_F(FlightStatusRules, SatellitesFromSixToFortyNineAreTrusted) {
    // The values test both edges of the range on one hub. Going from 5 to 6 also shows that the
    // bit is cleared again, and from 49 to 50 that it comes back.
    for (const auto& [gps, warned] : {std::pair{5u, true}, {6u, false}, {49u, false}, {50u, true}}) {
        pushOsd(osdRecord(6, gps));
        EXPECT_EQ(bit(TopbarWarningSafeFlyNonGPS), warned) << gps;
    }
}

// The order 1, 2, 2, 0 matters: level 1 serves as the first push and lights the low bit, which
// level 2 must then leave on. A start at level 2 would behave differently, as the next test shows.
TEST_F(FlightStatusRules, BatteryLevelsOneTwoZeroAndTheFlashingBackground) {
    auto bg = hub->batteryLink()->warningBgImageView();
    ASSERT_TRUE(bg);
    pushOsd(withBatteryLevel(osdRecord(6), 1));
    EXPECT_TRUE(bit(TopbarWarningLowBattery));
    EXPECT_FALSE(bit(TopbarWarningSeriousLowBattery));
    EXPECT_TRUE(bg->isHidden());

    pushOsd(withBatteryLevel(osdRecord(6), 2));
    EXPECT_TRUE(bit(TopbarWarningLowBattery));  // kept
    EXPECT_TRUE(bit(TopbarWarningSeriousLowBattery));
    EXPECT_EQ(voices(), std::vector<std::string>{voice("tips_voice_seriou_low_power")});
    EXPECT_FALSE(bg->isHidden());
    EXPECT_TRUE(bg->image());
    // The alpha rises to 1 in the first second and falls back to 0 in the second, so the two steps
    // of the manual clock land on the peak and on the trough of one flash.
    advance(1.0);
    EXPECT_NEAR(bg->alpha(), 1.0, 0.05);
    advance(1.0);
    EXPECT_NEAR(bg->alpha(), 0.0, 0.05);
    pushOsd(withBatteryLevel(osdRecord(6), 2));  // already flashing: one background, one voice
    EXPECT_EQ(voices().size(), 1u);

    pushOsd(withBatteryLevel(osdRecord(6), 0));
    EXPECT_FALSE(bit(TopbarWarningLowBattery));
    EXPECT_FALSE(bit(TopbarWarningSeriousLowBattery));
    // Stopping must both hide the view and drop its image; checking just one of them would miss
    // half of the reset.
    EXPECT_TRUE(bg->isHidden());
    EXPECT_FALSE(bg->image());
}

TEST_F(FlightStatusRules, TheCriticalLevelOnTheFirstPushHasNoBackgroundYet) {
    pushOsd(withBatteryLevel(osdRecord(6), 2));
    EXPECT_TRUE(bit(TopbarWarningSeriousLowBattery));
    EXPECT_TRUE(hub->batteryLink()->warningBgImageView()->isHidden());
    // The background does not wait for a change of level: this push repeats level 2 and still
    // starts it, because an earlier push now exists and nothing is flashing yet.
    pushOsd(withBatteryLevel(osdRecord(6), 2));
    EXPECT_FALSE(hub->batteryLink()->warningBgImageView()->isHidden());
}

// The plain first push is the baseline without which the landing voice would not be heard. Each
// later step then checks that the new mode's bits replace those of the mode before.
TEST_F(FlightStatusRules, ModesLandingInAttitudeGoingHomeAndItsFailure) {
    pushOsd(osdRecord(6));
    ZYROsdStruct landing = osdRecord(13);
    landing.setIsMotorUp(true);
    pushOsd(landing);
    EXPECT_TRUE(bit(TopbarWarningLanding));
    EXPECT_TRUE(bit(TopbarWarningAtti));
    EXPECT_EQ(hub->flightStatus()->flightTipsView()->type(), kZYRFlightTipsTypeLanding);

    pushOsd(osdRecord(15));
    EXPECT_TRUE(bit(TopbarWarningGoingHome));
    EXPECT_FALSE(bit(TopbarWarningLanding));
    EXPECT_FALSE(bit(TopbarWarningAtti));
    EXPECT_FALSE(bit(TopbarWarningGoHomeFailed));
    EXPECT_EQ(hub->flightStatus()->flightTipsView()->type(), kZYRFlightTipsTypeGoHome);
    // The failure needs going home to be shown already, which the push before did. Leaving for
    // mode 10 with good satellites then clears it, as in the table's good-satellite rows.
    pushOsd(osdRecord(15, 3));  // poor satellites while going home
    EXPECT_TRUE(bit(TopbarWarningGoHomeFailed));
    pushOsd(osdRecord(10));
    EXPECT_FALSE(bit(TopbarWarningGoHomeFailed));
    EXPECT_EQ(hub->flightStatus()->flightTipsView()->type(), kZYRFlightTipsTypeTakeoff);
    // Four pushes after the baseline give three voices: the second record in mode 15 changed the
    // satellites and not the mode, so it adds none.
    EXPECT_EQ(voices(), (std::vector<std::string>{voice("tips_voice_landing"), voice("tips_voice_gohome"),
                                                  voice("tips_voice_takeoff")}));
}

TEST_F(FlightStatusRules, HeightFailsafeSensorsAndTheFlightActionsThatOnlySet) {
    ZYROsdStruct r = osdRecord(6);
    r.barometerHeight = 123;
    r.setFailsafe(true);
    r.flightActionReason = 4;
    // The two sensor bits have opposite senses: bit 12 at 0 means still warming, while bit 16 at 1
    // means an error.
    r.setStateBits(12, 1, 0);  // IMU warming up
    r.setStateBits(16, 1, 1);  // compass error
    pushOsd(r);
    EXPECT_FLOAT_EQ(hub->flightStatus()->flightTipsView()->height(), 12.3f);
    EXPECT_TRUE(bit(TopbarWarningFailsafe));
    EXPECT_TRUE(bit(TopbarWarningSmartLowBattery));
    EXPECT_TRUE(bit(TopbarWarningAircraftWarmingUp));
    EXPECT_TRUE(bit(TopbarWarningCompassError));
    // Unlike the mode voices, this one is spoken on the very first push.
    EXPECT_EQ(voices(), std::vector<std::string>{voice("tips_voice_smart_seriou_low_battery")});

    ZYROsdStruct calm = osdRecord(6);
    calm.visionHieght = 45;
    calm.setIsUltrasonicUsed(true);
    // Action 7 takes the place of action 4 in the record, yet Smart must stay on beside the new
    // voltage bit, because the action rules set bits without clearing the others.
    calm.flightActionReason = 7;
    pushOsd(calm);
    EXPECT_FLOAT_EQ(hub->flightStatus()->flightTipsView()->height(), 4.5f);
    EXPECT_FALSE(bit(TopbarWarningFailsafe));
    EXPECT_FALSE(bit(TopbarWarningAircraftWarmingUp));
    EXPECT_FALSE(bit(TopbarWarningCompassError));
    EXPECT_TRUE(bit(TopbarWarningSmartLowBattery));  // nothing clears it
    EXPECT_TRUE(bit(TopbarWarningSeriousLowVoltage));
}

// A refusal is told when it appears and not while it stays, so the second push with reason 5 adds
// nothing. The plain pushes between the later reasons end one refusal before the next begins.
TEST_F(FlightStatusRules, ATakeOffRefusalIsToldOnceWithItsAlerts) {
    pushOsd(osdRecord(6));
    pushOsd(refused(osdRecord(6), 5));
    pushOsd(refused(osdRecord(6), 5));
    EXPECT_EQ(shown.warnings, std::vector<std::string>{ShownTips::warning("takeoff_failed_tips_imu_need_calibration")});
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());

    // 3 with the firmware out of date: the upgrade alert.
    auto logic = ZYRVersionLogic::sharedInstance();
    logic->setServerVersionList({fnd::Dictionary{{"date", fnd::Value(1)}, {"m0100", fnd::Value("02.00.00.00&0")}}});
    logic->checkModule("m0100", std::string("01.00.00.00"));
    ASSERT_TRUE(logic->firmwareVersionExpired());
    pushOsd(osdRecord(6));
    pushOsd(refused(osdRecord(6), 3));
    auto upgrade = std::dynamic_pointer_cast<ZYRInfoAlertView>(ZYRAlertView::visibleAlertView());
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->titleTextView()->text(), ShownTips::title("firmware_upgrade_alert"));

    // 10: the beginner alert without GPS; in the simulator also its tip, and 19 its own.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    shown.clear();
    pushOsd(osdRecord(6));
    pushOsd(refused(osdRecord(6), 10));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRNewbieAlertView>(ZYRAlertView::visibleAlertView()));
    pushOsd(osdRecord(6));
    pushOsd(refused(osdRecord(6), 19));
    EXPECT_EQ(shown.tips, (std::vector<std::string>{ShownTips::tip("simulator_settingUpGPS"),
                                                    ShownTips::tip("simulator_pressRestart")}));
    // The simulator tips come in addition to the ordinary warnings: since clear(), reasons 10 and
    // 19 have given two tips and two warnings.
    EXPECT_EQ(shown.warnings.size(), 2u);
}

// The tip needs a busy mode that is new. Mode 15 with action 12 is told on its first push, its
// repeat is silent, and the same action in mode 6 is not told at all, leaving exactly one tip.
TEST_F(FlightStatusRules, AFlightActionIsToldOnANewBusyMode) {
    pushOsd(osdRecord(6));
    ZYROsdStruct home = osdRecord(15);
    home.flightActionReason = 12;
    pushOsd(home);
    pushOsd(home);
    ZYROsdStruct hover = osdRecord(6);
    hover.flightActionReason = 12;
    pushOsd(hover);  // not busy: nothing
    EXPECT_EQ(shown.tips, std::vector<std::string>{ShownTips::tip("flight_action_tips_app_auto_gohome")});
}

// The warnings follow a change of the mode channel, so the repeated push of the moved record adds
// none. The multiple-modes flag is 0x40 in flags0, and the zeroed record stands for off.
TEST_F(FlightStatusRules, TheModeSwitchWarnings) {
    OsdHomeData multiOff{};
    pushLowFreq(multiOff);  // from version 3 the low-frequency push carries the multiple-modes flag
    pushOsd(osdRecord(6));
    ZYROsdStruct moved = osdRecord(6);
    moved.setModeChannel(1);
    pushOsd(moved);
    pushOsd(moved);
    EXPECT_EQ(shown.warnings, std::vector<std::string>{ShownTips::warning("mc_switch_mode_with_mulit_off")});

    // Back to 2 in an attitude mode: GPS is not ready.
    shown.clear();
    pushOsd(osdRecord(1));
    EXPECT_EQ(shown.warnings, std::vector<std::string>{ShownTips::warning("atti_gps_not_ready")});

    OsdHomeData multiOn{};
    multiOn.flags0 = 0x40;
    pushLowFreq(multiOn);
    shown.clear();
    // The last record had the channel back at 2, so this is the same move to 1 that was warned
    // about earlier; the flag is what keeps it silent now.
    pushOsd(moved);
    EXPECT_TRUE(shown.warnings.empty());
}

TEST_F(FlightStatusRules, TheDistanceLimitWinsOverTheHeightOnOnePushAndTheHomePointVoice) {
    pushOsd(osdRecord(6));  // the version
    OsdHomeData home{};
    // The empty record is the baseline. Without it, the 0x30 record would be the first of its kind
    // and would report no limit.
    pushLowFreq(home);
    home.flags0 = 0x30;
    pushLowFreq(home);
    EXPECT_EQ(shown.warnings, std::vector<std::string>{ShownTips::warning("tips_reach_distance_limit")});
    EXPECT_EQ(voices(), std::vector<std::string>{voice("tips_voice_distance_limit")});
    // Dropping to 0x10 ends the height limit while distance stays on. On the return to 0x30 height
    // alone is new, so its warning is no longer hidden behind distance.
    home.flags0 = 0x10;
    pushLowFreq(home);
    home.flags0 = 0x30;
    pushLowFreq(home);
    ASSERT_EQ(shown.warnings.size(), 2u);
    EXPECT_EQ(shown.warnings.back(), ShownTips::warning("tips_reach_height_limit"));

    // Empties the recorded voices, so the final check counts the home point alone: one for
    // recording it, none for the repeat, one for the moved latitude.
    audio::clearNullEvents();
    home.setRecordCount(true);
    pushLowFreq(home);  // recorded
    pushLowFreq(home);
    home.latitude = 0.5;
    pushLowFreq(home);  // moved
    EXPECT_EQ(voices(), (std::vector<std::string>{voice("tips_voice_home_point_is_update"),
                                                  voice("tips_voice_home_point_is_update")}));
}

// The bar needs no baseline: the very first limit record shows it. After that it reacts to a
// change of area, so a dismissal holds while area 2 repeats and area 3 gets a fresh title.
TEST_F(FlightStatusRules, AFlyLimitStateShowsItsBarOnceAndTitlesItByArea) {
    auto bar = hub->flightStatus()->flyLimitStateView();
    ASSERT_TRUE(bar);
    // The bar's place in a host layout: its top 30 points below an anchor.
    auto anchor = std::make_shared<ui::View>();
    auto top = ui::LayoutConstraint::make(bar, ui::LayoutAttribute::Top, anchor, ui::LayoutAttribute::Top, 1, 30);
    bar->setTopConstraint(top);
    auto limit = [&](std::uint8_t area, std::uint8_t action = 0) {
        FlightLimitState s{};
        s.areaState = area;
        s.actionState = action;
        pushRecord<ZYRMCPushFlightLimitStatePack>(s);
    };
    limit(2);
    EXPECT_TRUE(bar->isShow());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->titleLabel()->text(), ShownTips::title("topbar_warning_limit_in_gradient"));
    EXPECT_FALSE(bar->actionButton()->isHidden());
    EXPECT_DOUBLE_EQ(top->constant(), 30);
    bar->clickButton();
    advance(0.5);
    for (int i = 0; i < 5; ++i) limit(2);
    EXPECT_TRUE(bar->isHidden());  // the pilot's dismissal stands while the state stays

    limit(3);
    EXPECT_EQ(bar->titleLabel()->text(), ShownTips::title("topbar_warning_limit_in_strict"));
    EXPECT_TRUE(bar->actionButton()->isHidden());
    // Area 3 hides the button and moves the bar from 30 to 50 points below the anchor. Area 1 has
    // the button again and must restore 30, so the offset is not allowed to accumulate.
    EXPECT_DOUBLE_EQ(top->constant(), 50);
    limit(0);
    EXPECT_FALSE(bar->isShow());
    limit(1);
    EXPECT_TRUE(bar->isShow());
    EXPECT_EQ(bar->titleLabel()->text(), ShownTips::title("topbar_warning_limit_close"));
    EXPECT_FALSE(bar->actionButton()->isHidden());
    EXPECT_DOUBLE_EQ(top->constant(), 30);

    // The area is still 1 and only the action state changes, from 0 to 1. The collision is told on
    // that change, and the second identical record adds nothing.
    limit(1, 1);
    limit(1, 1);
    EXPECT_EQ(shown.warnings, std::vector<std::string>{ShownTips::warning("flight_limit_action_collison")});
}

// The OSD push comes first because it supplies the version the rule depends on. The same word is
// then sent from the camera and from the flight controller, so the sender is the one difference
// between the two results.
TEST_F(FlightStatusRules, TheCommonStatusWordOnlyFromTheFlightControllerFromVersionFour) {
    pushOsd(osdRecord(6));
    pushBytes<ZYRCommonPushStatusPack>(paramtest::u32le(0x1), DeviceTypeCamera);
    EXPECT_FALSE(bit(TopbarWarningIMUNeedCalibration));
    pushBytes<ZYRCommonPushStatusPack>(paramtest::u32le(0x1));
    EXPECT_TRUE(bit(TopbarWarningIMUNeedCalibration));
    EXPECT_FALSE(bit(TopbarWarningMCDataError));
    pushBytes<ZYRCommonPushStatusPack>(paramtest::u32le(0x10));
    EXPECT_FALSE(bit(TopbarWarningIMUNeedCalibration));
    EXPECT_TRUE(bit(TopbarWarningMCDataError));
    // At version 4 a word of 0 would clear both bits. The data error staying on is therefore the
    // sign that the rule did not run at version 3.
    setHideVersion(3);
    pushBytes<ZYRCommonPushStatusPack>(paramtest::u32le(0x0));
    EXPECT_TRUE(bit(TopbarWarningMCDataError));
}

TEST_F(FlightStatusRules, LandingGearTipsOnlyOnChangesOfTheSecondFamily) {
    ASSERT_TRUE(std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()));
    auto gear = [&](unsigned state) {
        // The state starts at bit 1 of the record, so state 6 is sent as 12.
        pushRecord<ZYRMCPushTripodStatePack>(TripodStateData{static_cast<std::uint8_t>(state << 1)});
    };
    // State 1 is the silent baseline. The changes to 2, 3, 4, 5 and 6 give four tips, so one of
    // those states has none, and the repeated 2 adds nothing.
    gear(1);
    gear(2);
    gear(2);
    gear(3);
    gear(4);
    gear(5);
    gear(6);
    EXPECT_EQ(shown.tips,
              (std::vector<std::string>{ShownTips::title("tripod_droping_down"), ShownTips::title("tripod_unfold"),
                                        ShownTips::title("tripod_unfolding"), ShownTips::title("tripod_stop")}));
    EXPECT_EQ(voices(),
              (std::vector<std::string>{voice("tips_voice_tripod_fold"), voice("tips_voice_tripod_unfold")}));

    ZYRProductManager::sharedInstance()->changeToProduct(2);
    advance(0);
    // Clearing after the product switch drops anything the switch itself showed, so the last check
    // sees the gear records alone.
    shown.clear();
    gear(1);
    gear(2);
    EXPECT_TRUE(shown.empty());
}

// Version 0: the OSD push carries the battery percentage and the gated rules stay off.
TEST_F(FlightStatusRules, VersionZeroShowsThePercentageAndRunsNoGatedRule) {
    ZYROsdStruct r = osdRecord(6, 10, 0);
    r.powerPercentReserve = 55;
    pushOsd(r);
    EXPECT_EQ(ZYRProductManager::flightControllerHideVersion(), 0);
    EXPECT_EQ(hub->osdTopBarView()->electricLabel()->text(), "55%");
    // The second push combines a refusal, a new busy mode and action 4, each of which is told at
    // version 4. Coming after a baseline, its silence is due to the version and not to being
    // first.
    ZYROsdStruct busy = refused(osdRecord(15, 10, 0), 5);
    busy.flightActionReason = 4;
    pushOsd(busy);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(bit(TopbarWarningSmartLowBattery));
}

// No version yet (-1): no percentage from the OSD push and none of the gated rules.
class FlightStatusRulesWithoutVersion : public FlightStatusRules {
protected:
    // With 99 stored as the last product the hub comes up without a current product, which the
    // test asserts before it pushes anything.
    void beforeHub() override { fnd::UserDefaults::standard().setInteger(kZYRLastProductKey, 99); }
};

TEST_F(FlightStatusRulesWithoutVersion, RunsNoGatedRule) {
    ASSERT_FALSE(ZYRProductManager::currentProduct());
    // Keeps whatever the label shows at the start, so the test can prove it was left alone without
    // assuming its text.
    const std::string before = hub->osdTopBarView()->electricLabel()->text();
    ZYROsdStruct r = osdRecord(6);
    r.powerPercentReserve = 55;
    pushOsd(r);
    // The same record gives version 4 in the other tests; with no current product the version
    // stays -1.
    EXPECT_EQ(ZYRProductManager::flightControllerHideVersion(), -1);
    ZYROsdStruct busy = refused(osdRecord(15), 5);
    busy.flightActionReason = 4;
    busy.setModeChannel(1);
    pushOsd(busy);
    // At version 4 this word would set both the calibration and the data error bit.
    pushBytes<ZYRCommonPushStatusPack>(paramtest::u32le(0x1FFF));
    EXPECT_EQ(hub->osdTopBarView()->electricLabel()->text(), before);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(bit(TopbarWarningSmartLowBattery));
    EXPECT_FALSE(bit(TopbarWarningIMUNeedCalibration));
    EXPECT_TRUE(bit(TopbarWarningGoingHome));  // the ungated rules still run
    EXPECT_EQ(voices(), std::vector<std::string>{voice("tips_voice_gohome")});
}

}  // namespace
