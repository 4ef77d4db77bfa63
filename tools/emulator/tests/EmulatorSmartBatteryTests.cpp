// The smart battery's push in full, its history and self-discharge requests
// through the application's pack manager, and the pinned energy record.

#include <gtest/gtest.h>

#include <string>

#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "tools/emulator/protocol/EmulatorSmartBattery.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

// Puts an emulated smart battery on the base fixture's device and registers it as a command
// extension, so typed lines and the application's packets can both act on it. A test changes the
// battery with run() or send(), lets the clock run, then reads the 5,6 push or a reply. TearDown
// clears the battery from the device before the base class's own tear-down.
class EmulatorSmartBatteryTest : public emulator::testing::AircraftTest {
protected:
    void SetUp() override {
        AircraftTest::SetUp();
        battery = emulator::EmulatorSmartBattery::install(*device);
        commands->addExtension(battery);
    }
    void TearDown() override {
        device->setBatteryInfo(nullptr);
        battery.reset();
        AircraftTest::TearDown();
    }
    ZYRCenterPushBatteryCommonInfoStruct pushed() {
        // Lets the clock run first, so that a command typed just before the call shows in the
        // record read back.
        runSeconds(1.1);
        return last<ZYRCenterPushBatteryCommonInfoStruct>(5, 6);
    }
    // The days of a self-discharge answer, -1 without one.
    int discharge(const std::shared_ptr<ZYRCenterBatterySelfDischargePack>& pack) {
        // No retries: a repeated request could be answered after the one reply that a test drops,
        // and the -1 would never be seen.
        pack->setRetryTime(0);
        ZYRPackPtr reply;
        const unsigned state = send(pack, &reply);
        return state == PackStateReplied && reply && reply->bodyLength() >= 1 ? reply->u8At(0) : -1;
    }
    std::shared_ptr<emulator::EmulatorSmartBattery> battery;
};

TEST_F(EmulatorSmartBatteryTest, ThePushCarriesTheCellsByProductAndTheBatterysOwnValues) {
    auto b = pushed();
    const int voltage = device->model().batteryVoltage;
    // The unary plus makes a temporary of the field, so that the macro binds no reference into the
    // record. The division drops the remainder: a model voltage of 15201 gives cells of 3800 and a
    // sum of 22800.
    EXPECT_EQ(+b.singleBatterys[5], voltage / 4) << "product 1: six cells of the model's four-cell curve";
    EXPECT_EQ(+b.currentVoltage, 6 * (voltage / 4)) << "the cells' sum";
    EXPECT_EQ(+b.serialNum, 42);
    EXPECT_EQ(+b.productYear(), 36);

    // Cells are typed from 1 and stored from 0, so cell 2 is singleBatterys[1]. The rfind at
    // position 0 asks that the answer begin with the given words.
    for (const char* line : {"battery-cell 2 3550", "battery-temp 3100", "battery-connect 2", "battery-serial 1234",
                             "battery-date 2015-03-09", "battery-life 88", "battery-cycles 77", "battery-fault 0x40"})
        EXPECT_EQ(run(line).rfind("emulator: battery", 0), 0u) << line;
    b = pushed();
    EXPECT_EQ(+b.singleBatterys[1], 3550);
    EXPECT_EQ(+b.temperature, 3100);
    EXPECT_EQ(+b.connectState, 2);
    EXPECT_EQ(+b.serialNum, 1234);
    // The year counts from 1980: 2015 reads back as 35, and the 36 above is 2016.
    EXPECT_EQ(+b.productYear(), 35);
    EXPECT_EQ(+b.productMonth(), 3);
    EXPECT_EQ(+b.productDay(), 9);
    EXPECT_EQ(+b.batteryLife, 88);
    EXPECT_EQ(+b.batteryCircleTime, 77);
    EXPECT_EQ(+b.state.word, 0x40u);

    run("product 2");
    b = pushed();
    EXPECT_EQ(+b.singleBatterys[3], device->model().batteryVoltage / 4) << "the other products: four cells";
    // The typed 3550 of cell 2 outlives the change of product, so only three of the four cells
    // follow the model.
    EXPECT_EQ(+b.currentVoltage, 3 * (device->model().batteryVoltage / 4) + 3550);
    EXPECT_EQ(+b.singleBatterys[4], 0);

    // Mostly values just outside a range: day 0 and day 32 of a history of 31, a life of 101,
    // month 13, a year before 1980. A refusal is known by the word "needs" in its answer.
    for (const char* bad : {"battery-cell 7 3000", "battery-cell 1 6000", "battery-date 2015-13-01", "battery-date 1979-01-01",
                            "battery-life 101", "battery-history 0 1", "battery-history 32 1", "energy 1 2",
                            "energy 10 101 0", "battery-fault zz"})
        EXPECT_NE(run(bad).find("needs"), std::string::npos) << bad;
}

TEST_F(EmulatorSmartBatteryTest, HistoryAndSelfDischargeAnswerTheApplication) {
    run("battery-history 1 0x40");
    run("battery-history 31 0x20000");
    ZYRPackPtr reply;
    ASSERT_EQ(send(ZYRBasePack::createRequest<ZYRCenterRequestBatteryHistoryStatePack>(), &reply), PackStateReplied);
    auto history = std::dynamic_pointer_cast<ZYRCenterRequestBatteryHistoryStatePack>(reply);
    ASSERT_TRUE(history);
    // 31 state words of four bytes each. Day 1 is states[0] and day 31 is states[30], so the
    // length is asserted before the last one is read.
    ASSERT_EQ(history->bodyLength(), 124);
    EXPECT_EQ(history->responseRecord().states[0].word, 0x40u);
    EXPECT_EQ(history->responseRecord().states[30].word, 0x20000u);

    EXPECT_EQ(discharge(ZYRCenterBatterySelfDischargePack::packOfRequestData()), 7);
    EXPECT_EQ(discharge(ZYRCenterBatterySelfDischargePack::packOfSettingData(3)), 3);
    EXPECT_EQ(discharge(ZYRCenterBatterySelfDischargePack::packOfRequestData()), 3);
    // Drops one reply to 5,9. The write of 9 gets no answer, and the next request still reads the
    // 3 written before it.
    device->dropReplies(5, 9, 1);
    EXPECT_EQ(discharge(ZYRCenterBatterySelfDischargePack::packOfSettingData(9)), -1);
    EXPECT_EQ(discharge(ZYRCenterBatterySelfDischargePack::packOfRequestData()), 3) << "a dropped write changes nothing";
    run("battery-discharge 12");
    EXPECT_EQ(discharge(ZYRCenterBatterySelfDischargePack::packOfRequestData()), 12);
}

TEST_F(EmulatorSmartBatteryTest, TheEnergyRecordIsPinnedUntilTheModelTakesOver) {
    EXPECT_EQ(run("energy 754 12 25"), "emulator: energy 754 s, land 12 %, home 25 %");
    // The energy record goes out twice a second, so 0.6 s is enough for one with the new values.
    runSeconds(0.6);
    auto e = energy();
    EXPECT_EQ(static_cast<int>(e.remainFlyTime), 754);
    EXPECT_EQ(static_cast<int>(e.landElectricity), 12);
    EXPECT_EQ(static_cast<int>(e.gohomeElectricity), 25);
    run("energy model");
    runSeconds(0.6);
    e = energy();
    EXPECT_EQ(static_cast<int>(e.landElectricity), 0) << "on the ground nothing is needed to land";
    EXPECT_NE(static_cast<int>(e.remainFlyTime), 754);

    // The warning levels the application writes (3,47) come back in bytes 27 and 28.
    EXPECT_EQ(send(ZYRMCSetVoltageWarningPack::packSetVoltageWarning(42)), PackStateReplied);
    EXPECT_EQ(send(ZYRMCSetVoltageWarningPack::packSetSeriousVoltageWarning(18)), PackStateReplied);
    runSeconds(1.1);
    e = energy();
    EXPECT_EQ(e.batteryWarningValue(), 42);
    EXPECT_EQ(e.seriousBatteryWarningValue(), 18);
}

}  // namespace
