// The battery, link, card and gimbal rules of the hub: the plain decisions as
// tables, then the hub fed with frames decoded by the pack manager on the
// manual clock (top-bar bits, the battery bar, card voices, the yaw marks).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRImageView.h"
#include "aircraft/battery/ZYRSmartElectricityView.h"
#include "flight/ZYROsdBatteryLinkModel.h"
#include "flight/ZYROsdCameraBarModel.h"
#include "flightkit/ZYRSignalView.h"
#include "flightkit/ZYRTopbarWarningState.h"
#include "flight/tests/OsdHubFixture.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/AlertView.h"

namespace {

using Rules = ZYROsdBatteryLinkModel;

// In each result the first mask holds the bits to set and the second the bits to clear. Together
// they cover all four battery warnings, so a new state also removes what an earlier one had set.
TEST(OsdWarningRules, BatteryStateMasks) {
    constexpr std::uint32_t Broken = TopbarWarningBatteryBroken, Current = TopbarWarningBatteryOverCurrent,
                            Hot = TopbarWarningBatteryOverTemperature, Cold = TopbarWarningBatteryLowTemperature;
    // Several flags share a warning: 0x1 and 0x2 mean over-current, 0x4 and 0x8 over-temperature.
    // In the last row 0x1C3F is 0x1C00, which gives Broken, plus 0x3F, which gives the other
    // three, so nothing is left to clear.
    const std::pair<std::uint32_t, ZYRTopbarBits> rows[] = {
        {0x0, {0, Broken | Current | Hot | Cold}},
        {0x1, {Current, Broken | Hot | Cold}},
        {0x2, {Current, Broken | Hot | Cold}},
        {0x4, {Hot, Broken | Current | Cold}},
        {0x8, {Hot, Broken | Current | Cold}},
        {0x10, {Cold, Broken | Current | Hot}},
        {0x20, {Cold, Broken | Current | Hot}},
        {0x400, {Broken, Current | Hot | Cold}},
        {0x1000, {Broken, Current | Hot | Cold}},
        // Short circuit, under-voltage and replace-cell flags are not these warnings.
        {0x40 | 0x380 | 0xE000, {0, Broken | Current | Hot | Cold}},
        {0x1C3F, {Broken | Current | Hot | Cold, 0}},
    };
    for (const auto& [state, bits] : rows) EXPECT_EQ(Rules::batteryStateBits(state), bits) << std::hex << state;
}

// The limits themselves count as good: 49 sets the weak signal bit and 50 clears it, as 9 and 10
// do for the remote's battery. The bool picks the link, and the result names that link's bit
// alone, so the other link's warning is left as it was.
TEST(OsdWarningRules, LinkAndRemoteBatteryThresholds) {
    constexpr std::uint32_t Rc = TopbarWarningRCWeakSignal, Video = TopbarWarningRadioWeakSignal,
                            RcBattery = TopbarWarningRCLowBattery;
    EXPECT_EQ(Rules::radioSignalBits(false, 49), (ZYRTopbarBits{Video, 0}));
    EXPECT_EQ(Rules::radioSignalBits(false, 50), (ZYRTopbarBits{0, Video}));
    EXPECT_EQ(Rules::radioSignalBits(true, 49), (ZYRTopbarBits{Rc, 0}));
    EXPECT_EQ(Rules::radioSignalBits(true, 50), (ZYRTopbarBits{0, Rc}));
    EXPECT_EQ(Rules::rcBatteryBits(9), (ZYRTopbarBits{RcBattery, 0}));
    EXPECT_EQ(Rules::rcBatteryBits(10), (ZYRTopbarBits{0, RcBattery}));
}

// State 8 is the full card, and 2, 6 and 10 are among the errors. The voice depends on both
// records: 8 to 6 speaks because the new state is a different fault, while 2 to 0, a recovery, is
// silent.
TEST(OsdWarningRules, CardVoiceOnlyOnAChangeToFullOrAnError) {
    auto status = [](unsigned card) {
        ZYRCameraPushStatusInfoStruct s{};
        s.setSDCardState(static_cast<std::uint8_t>(card));
        return s;
    };
    struct Row {
        unsigned from, to;
        const char* voice;
    };
    const Row rows[] = {
        {0, 0, nullptr}, {8, 8, nullptr}, {2, 2, nullptr}, {0, 8, "tips_voice_sdcard_full"},
        {0, 2, "tips_voice_sdcard_error"}, {8, 6, "tips_voice_sdcard_error"}, {0, 10, "tips_voice_sdcard_error"},
        {2, 0, nullptr}, {0, 1, nullptr},
    };
    for (const auto& row : rows) {
        const char* voice = ZYROsdCameraBarModel::sdCardVoice(status(row.from), status(row.to));
        // A null voice means silence and is turned into "-", because a std::string must not be
        // built from a null pointer. Comparing strings also compares the text and not the
        // addresses.
        EXPECT_EQ(std::string(voice ? voice : "-"), std::string(row.voice ? row.voice : "-"))
            << row.from << " -> " << row.to;
    }
}

TEST(OsdWarningRules, GimbalCalibrationAndYawMarks) {
    // Builds a gimbal record from the four inputs the rules read; the limit flag is the single bit
    // at position 2 of the state byte.
    auto gimbal = [](bool calibrating, bool succeeded, bool limited, std::int16_t yaw) {
        GimbalData g{};
        g.setIsAutoCalibration(calibrating);
        g.setCalibrationState(succeeded);
        g.stateByte = zyrSetBits<std::uint8_t>(g.stateByte, 2, 1, limited ? 1 : 0);
        g.yawAngleOppositeDrone = yaw;
        return g;
    };
    // The tip comes from the calibrating flag changing between two records. When it goes up the
    // calibration has started; when it goes down the success flag of the new record decides, which
    // is why the last case fails although the older record had it set.
    EXPECT_EQ(Rules::gimbalCalibrationTip(gimbal(false, false, false, 0), gimbal(true, false, false, 0)),
              ZYRGimbalCalibrationTip::Started);
    EXPECT_EQ(Rules::gimbalCalibrationTip(gimbal(true, false, false, 0), gimbal(true, true, false, 0)),
              ZYRGimbalCalibrationTip::None);
    EXPECT_EQ(Rules::gimbalCalibrationTip(gimbal(true, false, false, 0), gimbal(false, true, false, 0)),
              ZYRGimbalCalibrationTip::Succeeded);
    EXPECT_EQ(Rules::gimbalCalibrationTip(gimbal(true, true, false, 0), gimbal(false, false, false, 0)),
              ZYRGimbalCalibrationTip::Failed);

    // The sign of the yaw picks the side: -1 is left, and 0 already counts as right.
    const GimbalData free = gimbal(false, false, false, 0), left = gimbal(false, false, true, -1),
                     right = gimbal(false, false, true, 0);
    // A null previous record stands for the first push, which sets the marks from the new record
    // alone.
    EXPECT_EQ(Rules::yawLimitMarks(nullptr, left), ZYRYawLimitMarks::Left);
    EXPECT_EQ(Rules::yawLimitMarks(nullptr, right), ZYRYawLimitMarks::Right);
    EXPECT_EQ(Rules::yawLimitMarks(nullptr, free), ZYRYawLimitMarks::Neither);
    EXPECT_EQ(Rules::yawLimitMarks(&left, right), ZYRYawLimitMarks::Keep);  // only a change of the flag acts
    EXPECT_EQ(Rules::yawLimitMarks(&free, right), ZYRYawLimitMarks::Right);
    EXPECT_EQ(Rules::yawLimitMarks(&right, free), ZYRYawLimitMarks::Neither);
    // A full fade takes 0.3 s and a partial one its share of that: from 0.5 to 1 is 0.5 * 0.3 =
    // 0.15 s, and from 0.25 to 0 is 0.25 * 0.3 = 0.075 s.
    EXPECT_FLOAT_EQ(Rules::yawMarkFadeDuration(0.5f, 1.0f), 0.15f);
    EXPECT_FLOAT_EQ(Rules::yawMarkFadeDuration(0.25f, 0.0f), 0.075f);
}

}  // namespace

// ---- The hub, fed real frames

namespace {

using osdhub::osdRecord;
using osdhub::ShownTips;

// Each helper fills one record and sends it as the pack that carries it, so a test passes through
// decoding and the hub's handlers and not just the plain rules above.
class BatteryLinkRules : public osdhub::OsdRulesTest {
protected:
    // The state word is replaced as a whole by each push. The connection state is a separate field
    // that defaults to 0, the value without a link fault.
    void pushBattery(std::uint32_t state, std::uint8_t connectState = 0) {
        ZYRCenterPushBatteryCommonInfoStruct info{};
        info.state.word = state;
        info.connectState = connectState;
        pushRecord<ZYRCenterPushBatteryCommonInfoPack>(info);
    }
    // The top bit of the byte selects the link: with 0x80 set the rest is the remote's percentage,
    // without it the byte is a code for the video link.
    void pushRadio(std::uint8_t byte) { pushRecord<ZYROFDMPushRadioSignalPack>(RadioSignalByte{byte}); }
    void pushRCBattery(std::uint8_t percent) { pushRecord<ZYRRCPushBatteryPack>(RCBatteryPush{0, percent}); }
    // The card is marked as present in each push, so the tests vary the card's state and nothing
    // else.
    void pushCard(unsigned card) {
        ZYRCameraPushStatusInfoStruct status{};
        status.setHasSDCard(true);
        status.setSDCardState(static_cast<std::uint8_t>(card));
        pushRecord<ZYRCameraPushStatusInfoPack>(status);
    }
    // Gives "-" when no alert is visible, so one comparison covers both a wrong alert and a
    // missing one.
    static std::string alertTitle() {
        auto alert = ui::AlertView::visibleAlert();
        return alert ? alert->title() : std::string("-");
    }
};

// A push with 600 s of flight left, landing at 15 percent and going home at 30. The first charge
// alert hangs on bit 11 of the smart battery state.
PushedBatteryData electricity(std::uint8_t percent, bool firstChargeIncomplete = false) {
    PushedBatteryData e{};
    e.remainFlyTime = 600;
    e.landElectricity = 15;  // percent
    e.gohomeElectricity = 30;
    e.powerPercent = percent;
    e.smartBatteryState = firstChargeIncomplete ? (1u << 11) : 0;
    return e;
}

TEST_F(BatteryLinkRules, SmartBatteryFaultsAndTheLinkFaultOfTheTopBar) {
    const struct {
        std::uint32_t state;
        std::uint32_t shown;
    } rows[] = {
        {0x1, TopbarWarningBatteryOverCurrent},
        {0x8, TopbarWarningBatteryOverTemperature},
        {0x20, TopbarWarningBatteryLowTemperature},
        {0x800, TopbarWarningBatteryBroken},
        {0x0, 0},
    };
    // The comparison is cut down to these four bits because the top bar's state also carries
    // warnings from other sources.
    constexpr std::uint32_t all = TopbarWarningBatteryOverCurrent | TopbarWarningBatteryOverTemperature |
                                  TopbarWarningBatteryLowTemperature | TopbarWarningBatteryBroken;
    // The pushes follow one another on the same hub, so each row also checks that the previous
    // row's warning has gone. The last row, state 0, has to clear them all.
    for (const auto& row : rows) {
        pushBattery(row.state);
        EXPECT_EQ(topbarState() & all, row.shown) << std::hex << row.state;
    }
    ASSERT_TRUE(ZYRFlightStateModel::sharedInstance()->state().records.smartBattery);
    // The battery state is 0 here, so the fault can come only from connectState. It appears as the
    // lowest bit of the top bar's warning type and goes when the connection state returns to 0.
    pushBattery(0, 2);
    EXPECT_TRUE(hub->osdTopBarView()->warningType() & 1);
    pushBattery(0, 0);
    EXPECT_FALSE(hub->osdTopBarView()->warningType() & 1);
}

TEST_F(BatteryLinkRules, TheElectricityBarTakesTheValidWarningLevelsOrZero) {
    auto bar = hub->osdTopBarView()->electricityView();
    ASSERT_TRUE(bar);
    // From version 1 the electricity push carries its levels and the percentage.
    PushedBatteryData e = electricity(80);
    // The top bit marks the level as valid and the lower seven bits hold it, so 0x80 | 25 is read
    // as 25.
    e.batteryWarningByte = 0x80 | 25;
    e.seriousBatteryWarningByte = 0x80 | 10;
    // The OSD record has to come first, because an electricity push without one leaves the bar
    // unchanged.
    pushOsd(osdRecord(6));
    pushRecord<ZYRMCPushElectricityDataPack>(e);
    EXPECT_EQ(hub->osdTopBarView()->electricLabel()->text(), "80%");
    EXPECT_EQ(bar->totalTime(), 600u);
    // The record has whole percents and the bar takes fractions: 15 becomes 0.15, 30 becomes 0.3
    // and 80 becomes 0.8.
    EXPECT_FLOAT_EQ(bar->landPercent(), 0.15f);
    EXPECT_FLOAT_EQ(bar->goHomePercent(), 0.3f);
    EXPECT_FLOAT_EQ(bar->powerPercent(), 0.8f);
    EXPECT_EQ(bar->firstBatteryWarning(), 25);
    EXPECT_EQ(bar->secondBatteryWarning(), 10);
    ASSERT_TRUE(hub->goHomePrompts()->model().lastEnergy());
}

TEST_F(BatteryLinkRules, VersionZeroTakesTheOsdPercentageAndZeroForLevelsNotValid) {
    auto bar = hub->osdTopBarView()->electricityView();
    // The last argument is the record's version, 0. It makes the percentage and the warning levels
    // come from the OSD record and not from the electricity push.
    ZYROsdStruct r = osdRecord(6, 10, 0);
    r.powerPercentReserve = 40;
    r.batteryWarningByte = 30;  // version 0: the OSD push carries the levels
    r.seriousBatteryWarningByte = 20;
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(90));  // no OSD copy yet: no update
    EXPECT_EQ(bar->totalTime(), 0u);
    pushOsd(r);  // the version; the store reads the levels from the next one on
    pushOsd(r);
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(90));
    // The electricity push said 90 and the OSD record 40, so 0.4 proves which source was used.
    EXPECT_FLOAT_EQ(bar->powerPercent(), 0.4f);
    EXPECT_EQ(bar->firstBatteryWarning(), 30);
    EXPECT_EQ(bar->secondBatteryWarning(), 20);
    EXPECT_EQ(hub->osdTopBarView()->electricLabel()->text(), "40%");

    // Levels forgotten (not valid): the bar gets 0 for both.
    ZYRDataManager::paramValueByName(kParam_MC_VoltageWarning)->reset();
    ZYRDataManager::paramValueByName(kParam_MC_SeriousVoltageWarning)->reset();
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(90));
    EXPECT_EQ(bar->firstBatteryWarning(), 0);
    EXPECT_EQ(bar->secondBatteryWarning(), 0);
}

// The alert answers to the bit going up, not to the bit being set. The second push with the bit
// still set is silent, and a push without it allows the alert again.
TEST_F(BatteryLinkRules, TheFirstChargeAlertOnceWhileItsBitStaysAndAgainAfterIt) {
    const std::string title = ShownTips::title("ZYRBattery_first_charge_not_full");
    auto dismiss = [] {
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
    };
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(50, true));
    EXPECT_EQ(alertTitle(), title);
    ASSERT_EQ(ui::AlertView::visibleAlert()->numberOfButtons(), 1);
    dismiss();
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(50, true));
    EXPECT_EQ(alertTitle(), "-");
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(50, false));
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(50, true));
    EXPECT_EQ(alertTitle(), title);
    dismiss();
    // The last push before this had the bit set, so without the lost connection the next one would
    // count as unchanged and stay silent.
    postDevice("MC", false);  // a new connection may tell it again
    pushRecord<ZYRMCPushElectricityDataPack>(electricity(50, true));
    EXPECT_EQ(alertTitle(), title);
}

TEST_F(BatteryLinkRules, BothLinksWeakBelowFiftyAndTheRemoteBatteryBelowTen) {
    auto bar = hub->osdTopBarView();
    // Here 49 and 50 lie on either side of the limit, and 49 percent still shows three bars; the
    // weak signal warning does not wait for the bars to run out.
    pushRadio(0x80 | 49);
    EXPECT_TRUE(bit(TopbarWarningRCWeakSignal));
    EXPECT_EQ(bar->rcSignalView()->signalLevel(), 3u);
    pushRadio(0x80 | 50);
    EXPECT_FALSE(bit(TopbarWarningRCWeakSignal));
    // The video link's percentage comes from its code: 88 gives 44, 87 gives 50.
    ASSERT_EQ(ZYROFDMPushRadioSignalPack::rssiFromCode(88), 44);
    ASSERT_EQ(ZYROFDMPushRadioSignalPack::rssiFromCode(87), 50);
    pushRadio(88);
    EXPECT_TRUE(bit(TopbarWarningRadioWeakSignal));
    EXPECT_EQ(bar->radioSignalView()->signalLevel(), 3u);
    EXPECT_FALSE(bit(TopbarWarningRCWeakSignal));  // the other link untouched
    pushRadio(87);
    EXPECT_FALSE(bit(TopbarWarningRadioWeakSignal));
    // A zero byte has no top bit, so it belongs to the video link. It reads as no signal: the
    // warning is set and the bars drop to 0.
    pushRadio(0);
    EXPECT_TRUE(bit(TopbarWarningRadioWeakSignal));
    EXPECT_EQ(bar->radioSignalView()->signalLevel(), 0u);

    pushRCBattery(9);
    EXPECT_TRUE(bit(TopbarWarningRCLowBattery));
    pushRCBattery(10);
    EXPECT_FALSE(bit(TopbarWarningRCLowBattery));
}

// Of the seven pushes two speak: 0 to 8 says full and 8 to 2 says error. The first has nothing to
// compare with, the repeats are no change, and 8 to 0 and 2 to 1 lead to states without a voice.
TEST_F(BatteryLinkRules, OneCardVoicePerChangeAndNoneOnTheFirstPush) {
    pushCard(8);  // full, but the first push
    pushCard(8);
    pushCard(0);
    pushCard(8);
    pushCard(2);
    pushCard(2);
    pushCard(1);
    EXPECT_EQ(voices(), (std::vector<std::string>{voice("tips_voice_sdcard_full"), voice("tips_voice_sdcard_error")}));
    // Silent changes are remembered too: the last status is 1, although that push spoke nothing.
    ASSERT_TRUE(hub->cameraBar()->model().lastCameraStatus());
    EXPECT_EQ(hub->cameraBar()->model().lastCameraStatus()->SDCardState(), 1);
    // Losing the camera forgets its last status. If it were kept, the next push would be a change
    // from 1 to 8 and speak a third time.
    postDevice("Camera", false);
    pushCard(8);  // first again
    EXPECT_EQ(voices().size(), 2u);
}

// A full fade (0.3 s) and the frame that applies its end.
constexpr double kSettled = 0.32;

// Like the record of the rule tests, with a roll adjustment of -15 added, which the panel shows in
// tenths as -1.5.
GimbalData gimbalRecord(bool limited, std::int16_t yaw, bool calibrating = false, bool succeeded = false) {
    GimbalData g{};
    g.stateByte = zyrSetBits<std::uint8_t>(g.stateByte, 2, 1, limited ? 1 : 0);
    g.setIsAutoCalibration(calibrating);
    g.setCalibrationState(succeeded);
    g.yawAngleOppositeDrone = yaw;
    g.gimbalRollAdjustRad = -15;
    return g;
}

TEST_F(BatteryLinkRules, TheYawMarkOnAFirstPushAndOnlyOnChangesAfter) {
    auto left = hub->batteryLink()->gimbalLeftLimitWarningView(),
         right = hub->batteryLink()->gimbalRightLimitWarningView();
    ASSERT_TRUE(left && right);
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(true, -20));
    // Halfway through the 0.3 s fade the mark must be neither hidden nor fully shown, which proves
    // that it is animated and not switched at once.
    advance(0.15);
    EXPECT_GT(left->alpha(), 0.05);
    EXPECT_LT(left->alpha(), 0.95);
    advance(kSettled - 0.15);
    EXPECT_NEAR(left->alpha(), 1.0, 1e-6);
    EXPECT_NEAR(right->alpha(), 0.0, 1e-6);
    EXPECT_EQ(hub->panels()->gimbalRollAdjustView()->adjustNumLabel()->text(), "-1.5");

    // The yaw changes sides here while the limit flag stays set, so the left mark must stay. The
    // right mark can appear only after the flag has gone off and come on again, as the next two
    // pushes do.
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(true, 20));  // still limited: no change
    advance(kSettled);
    EXPECT_NEAR(left->alpha(), 1.0, 1e-6);
    EXPECT_NEAR(right->alpha(), 0.0, 1e-6);

    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(false, 0));
    advance(kSettled);
    EXPECT_NEAR(left->alpha(), 0.0, 1e-6);
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(true, 20));
    advance(kSettled);
    EXPECT_NEAR(right->alpha(), 1.0, 1e-6);
    EXPECT_NEAR(left->alpha(), 0.0, 1e-6);
}

TEST_F(BatteryLinkRules, AHalfVisibleMarkFadesInHalfTheTime) {
    auto left = hub->batteryLink()->gimbalLeftLimitWarningView();
    // This first push uses up the first push rule, so the limited record below acts as a change of
    // the flag. The alpha is then set by hand to put the mark halfway.
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(false, 0));
    left->setAlpha(0.5);
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(true, -20));
    // The fade lasts (1 - 0.5) * 0.3 = 0.15 s, which leaves 0.02 s for the frame that applies its
    // end.
    advance(0.17);  // a 0.3 s fade from 0.5 would be near 0.8 here
    EXPECT_NEAR(left->alpha(), 1.0, 1e-6);
}

TEST_F(BatteryLinkRules, GimbalCalibrationTips) {
    // The first push gives no tip but is remembered, which is why the second one can report the
    // end of a calibration.
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(false, 0, true));  // first: nothing
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(false, 0, false, true));
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(false, 0, true));
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(false, 0, true));
    pushRecord<ZYRGimbalPushGimbalAttiPack>(gimbalRecord(false, 0, false, false));
    // The success comes first because the calibration it ends was already running at the first
    // push. The repeated fourth push adds nothing, and the failure goes to the warnings and not to
    // the tips.
    EXPECT_EQ(shown.tips, (std::vector<std::string>{ShownTips::title("AutoCalibrationGimablSuccess"),
                                                    ShownTips::title("AutoCalibrationGimbal")}));
    EXPECT_EQ(shown.warnings, std::vector<std::string>{ShownTips::title("AutoCalibrationGimbalFailed")});
}

}  // namespace
