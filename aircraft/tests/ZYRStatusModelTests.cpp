// The module status model: every module's bit table in its order (the
// flight controller's on both sides of version 4, the encoder's clear bits),
// the first word always checked, repeats quiet; the manager fed by real
// frames by sender type, its delegate at attach, on changes and on the main
// thread; the device rows of the module-check page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "aircraft/checklist/ZYRModuleState.h"
#include "aircraft/checklist/ZYRStatusModelManager.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRDevice.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"

namespace {

using Keys = std::vector<std::string>;

// Expected errors are written as string keys and compared as localized text, since that is what
// the module state holds.
std::vector<std::string> texts(const Keys& keys) {
    std::vector<std::string> out;
    for (const auto& k : keys) out.push_back(ui::localizedString(k, ""));
    return out;
}

// Folds "no list yet" into an empty list. Where that difference matters, the tests ask
// localizedErrorList() itself.
std::vector<std::string> errorsOf(const ZYRModuleState& s) {
    return s.localizedErrorList() ? *s.localizedErrorList() : std::vector<std::string>{};
}

class StatusModelTest : public fnd::testing::AppTest {};

TEST_F(StatusModelTest, EachModuleTurnsItsWordIntoItsErrorsInTableOrder) {
    struct Case {
        const char* what;
        int module;
        std::uint32_t word;
        int hideVersion;
        Keys keys;
    };
    // Several bits may share a text: battery bits 0 to 5 give three, and bit 11 or 12 gives the
    // broken cell. The encoder reports a fault when a bit is clear: with bit 16 set and bit 19
    // clear the encryption error remains, so bit 16 belongs to the connection. Version -1 reads
    // the flight controller's table from before version 4.
    const Case cases[] = {
        {"mc before 4, all six", ZYRCheckModuleMC, 0x3F, -1,
         {"check_mc_gyroscope", "check_mc_accelerate", "check_mc_compass", "check_mc_barometer", "check_mc_gps",
          "check_mc_sd_card"}},
        {"mc bit 0 at version 3", ZYRCheckModuleMC, 0x1, 3, {"check_mc_gyroscope"}},
        {"mc bit 0 from version 4", ZYRCheckModuleMC, 0x1, 4, {"check_mc_need_imu_calibrate"}},
        {"mc bits 0 and 1 are one text", ZYRCheckModuleMC, 0x3, 4, {"check_mc_need_imu_calibrate"}},
        {"mc from 4, bits 2-12", ZYRCheckModuleMC, 0x1FFC, 5,
         {"check_mc_horizontal_calibrate", "check_mc_calibrate_version_mismatch", "check_mc_imu_direction_param_erro",
          "check_mc_imu_init_error", "check_mc_barometer_init_error", "check_mc_accelarate_data_error",
          "check_mc_gyroscope_data_error", "check_mc_barometer_data_error", "check_mc_atti_angle_error",
          "check_mc_imu_data_error", "check_mc_data_record_error"}},
        {"mc bit 8 is nothing before 4", ZYRCheckModuleMC, 0x100, 0, {}},
        {"rc in its order", ZYRCheckModuleRC, 0x1FF, -1,
         {"check_rc_fpga", "check_rc_transmitter", "check_rc_battery", "check_rc_gps", "check_rc_encryption",
          "check_rc_stick", "check_rc_power", "check_rc_timeout", "check_rc_reset"}},
        {"gimbal skips 5 and 6", ZYRCheckModuleGimbal, 0x7F, -1,
         {"check_gimbal_gyroscope", "check_gimbal_pitch", "check_gimbal_roll", "check_gimbal_yaw", "check_gimbal_mc_conn"}},
        {"center", ZYRCheckModuleCenter, 0x7, -1,
         {"check_center_battery_connection", "check_center_gps_connection", "check_center_mc_connection"}},
        {"battery pairs and broken cell", ZYRCheckModuleBattery, 0x3F | (1u << 12), -1,
         {"check_battery_discharge_current", "check_battery_over_temperature", "check_battery_low_temperature",
          "check_battery_broken"}},
        {"battery bit 11 alone is a broken cell", ZYRCheckModuleBattery, 1u << 11, -1, {"check_battery_broken"}},
        {"encoder word 0: both bits clear", ZYRCheckModuleDM368, 0, -1, {"check_dm368_encrypt", "check_dm368_68013_connection"}},
        {"encoder healthy", ZYRCheckModuleDM368, (1u << 16) | (1u << 19), -1, {}},
        {"encoder bit 16 only", ZYRCheckModuleDM368, 1u << 16, -1, {"check_dm368_encrypt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each row makes its word the first one, so the update returns true even
        // for words that yield no error, such as the healthy encoder's.
        ZYRModuleState state(c.module);
        EXPECT_FALSE(state.localizedErrorList());  // nothing before the first word
        EXPECT_TRUE(state.updateModuleStatus(c.word, c.hideVersion));
        EXPECT_EQ(errorsOf(state), texts(c.keys));
        EXPECT_EQ(state.hasError(), !c.keys.empty());
        // Both sides of the comparison above go through the same lookup, so a key without a text
        // could match itself unnoticed.
        for (const auto& k : c.keys) EXPECT_NE(ui::localizedString(k, ""), "") << k;
    }
}

TEST_F(StatusModelTest, TheFirstWordIsCheckedEvenWhenItEqualsTheStartingValueAndRepeatsChangeNothing) {
    ZYRModuleState mc(ZYRCheckModuleMC);
    // 255 is the starting value: every error bit below 8.
    EXPECT_TRUE(mc.updateModuleStatus(0xFF, -1));
    // 0xFF sets bits 0 to 7, but the table before version 4 has six errors, so the two bits left
    // over add nothing.
    EXPECT_EQ(errorsOf(mc).size(), 6u);
    EXPECT_TRUE(mc.hasError());
    // The return value tells whether anything changed: the same word again gives false, and a
    // different one, here 0, gives true and clears the list.
    EXPECT_FALSE(mc.updateModuleStatus(0xFF, -1));
    EXPECT_TRUE(mc.updateModuleStatus(0, -1));
    EXPECT_FALSE(mc.hasError());
    EXPECT_TRUE(errorsOf(mc).empty());
    // A module of another kind never sets the flight controller's flag.
    EXPECT_FALSE(mc.mCameraHasError || mc.mRCHasError || mc.mBatteryHasError);
}

TEST_F(StatusModelTest, TheCameraChecksItsOwnRecordAndTheBatteryTheFirstChargeBit) {
    ZYRModuleState camera(ZYRCheckModuleCamera);
    ZYRCameraPushStatusInfoStruct record{};
    // A first all-zero record is a report too: the check runs, nothing is wrong.
    EXPECT_TRUE(camera.updateModuleCameraStatus(record));
    // The list now exists but is empty, which tells "checked, no fault" from "not checked yet".
    EXPECT_TRUE(camera.localizedErrorList());
    EXPECT_FALSE(camera.hasError());
    EXPECT_FALSE(camera.updateModuleCameraStatus(record));
    record.stateWord = (1u << 15) | (1u << 8) | (1u << 17);
    EXPECT_TRUE(camera.updateModuleCameraStatus(record));
    EXPECT_EQ(errorsOf(camera), texts({"check_camera_upgrade", "check_camera_sensor", "check_camera_over_heat"}));
    EXPECT_TRUE(camera.mCameraHasError);

    // The battery is fed by two words with separate meanings. Bit 11 is a broken cell in its own
    // status word, but a first charge that is not full in the word from the flight controller.
    // Each word has its own first report and repeat check.
    ZYRModuleState battery(ZYRCheckModuleBattery);
    // Only the electricity push so far: the unreported battery word is no fault.
    EXPECT_TRUE(battery.updateModuleMCBatteryStatus(1u << 11));
    EXPECT_EQ(errorsOf(battery), texts({"check_battery_first_charge_not_full"}));
    EXPECT_FALSE(battery.updateModuleMCBatteryStatus(1u << 11));
    EXPECT_TRUE(battery.updateModuleStatus(1u << 2, -1));
    // The new status word does not wipe out the fault from the other one: the list joins both,
    // with the battery's own errors first.
    EXPECT_EQ(errorsOf(battery), texts({"check_battery_over_temperature", "check_battery_first_charge_not_full"}));
}

// ---------------------------------------------------------------- the manager

class Recorder : public ZYRStatusModelManagerDelegate {
public:
    void modelManagerDidCheckStateChanged(ZYRStatusModelManager* manager, const ZYRModuleStateDictionary& states) override {
        ++calls;
        // Once false it stays false, so a single call off the main thread shows up however many
        // correct ones follow.
        onMain = onMain && fnd::RunLoop::isMainThread();
        lastManager = manager;
        count = states.size();
    }
    int calls = 0;
    bool onMain = true;
    ZYRStatusModelManager* lastManager = nullptr;
    std::size_t count = 0;
};

class StatusManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<paramtest::Device>();
    }
    void TearDown() override {
        // The device goes before the base class tears down, the reverse of SetUp, so it does not
        // outlive the environment it was made in.
        device.reset();
        AppTest::TearDown();
    }
    // The command set and id are the same for all modules, so the sender byte alone decides which
    // one a push reaches.
    void status(std::uint8_t sender, const fnd::Data& body) {
        device->push(sender, ZYRCommonPushStatusPack::kCmdSet, ZYRCommonPushStatusPack::kCmdID, body);
    }
    std::unique_ptr<paramtest::Device> device;
};

// The recorder's count runs through the whole test, so each step expects one more call than the
// last change, and an ignored or repeated push leaves it as it was. A step put in between shifts
// the numbers after it.
TEST_F(StatusManagerTest, PushesReachTheirModuleBySenderAndTheDelegateHearsEachChangeOnce) {
    auto manager = ZYRStatusModelManager::shareInstance();
    ASSERT_EQ(manager->moduleState().size(), 7u);
    auto recorder = std::make_shared<Recorder>();
    manager->setDelegate(recorder);
    EXPECT_EQ(recorder->calls, 1);  // at once on attach
    EXPECT_EQ(recorder->count, 7u);

    // A first word of 0xFF from the flight controller is checked.
    status(DeviceTypeMC, paramtest::u32le(0xFF));
    EXPECT_EQ(recorder->calls, 2);
    EXPECT_EQ(recorder->lastManager, manager.get());
    EXPECT_TRUE(manager->moduleStateOfType(ZYRCheckModuleMC)->hasError());
    status(DeviceTypeMC, paramtest::u32le(0xFF));
    EXPECT_EQ(recorder->calls, 2);  // the same word: nobody hears
    // The remote controller itself (6) feeds no module.
    status(DeviceTypeRC, paramtest::u32le(0x1));
    EXPECT_EQ(recorder->calls, 2);
    // The ground radio is the remote-controller module; a short body is zero-filled.
    status(DeviceTypeGroundOFDM, paramtest::bytesOf({0x02}));
    EXPECT_EQ(recorder->calls, 3);
    // The one byte 0x02 is filled up to the word 0x00000002, so bit 1 is the one behind this
    // error.
    EXPECT_EQ(errorsOf(*manager->moduleStateOfType(ZYRCheckModuleRC)), texts({"check_rc_fpga"}));
    // The encoder, with its index in the sender byte's high bits.
    status(static_cast<std::uint8_t>(13 | (1 << 5)), paramtest::u32le((1u << 16) | (1u << 19)));
    // A healthy word is still the encoder's first report, so the delegate is called although no
    // error appears. The sender is 13 + 32 = 45, whose low five bits give back type 13.
    EXPECT_EQ(recorder->calls, 4);
    EXPECT_FALSE(manager->moduleStateOfType(ZYRCheckModuleDM368)->hasError());

    PushedBatteryData energy{};
    energy.smartBatteryState = 1u << 11;
    // Sent by the flight controller but meant for the battery module: here the command, not the
    // sender, picks the module.
    device->push(DeviceTypeMC, ZYRMCPushElectricityDataPack::kCmdSet, ZYRMCPushElectricityDataPack::kCmdID,
                 fnd::Data(&energy, sizeof energy));
    EXPECT_EQ(recorder->calls, 5);
    EXPECT_EQ(errorsOf(*manager->moduleStateOfType(ZYRCheckModuleBattery)), texts({"check_battery_first_charge_not_full"}));
    EXPECT_TRUE(recorder->onMain);
}

TEST_F(StatusManagerTest, AChangeReportedOffTheMainThreadReachesTheDelegateOnIt) {
    auto manager = ZYRStatusModelManager::shareInstance();
    auto recorder = std::make_shared<Recorder>();
    manager->setDelegate(recorder);
    // Joining first means the count is read after the dispatch has returned. It is still 1 then,
    // because the call waits for the main run loop and arrives when that is pumped.
    std::thread([&] { manager->dispatchCheckStateChanged(); }).join();
    EXPECT_EQ(recorder->calls, 1);
    fnd::testing::pumpMain();
    EXPECT_EQ(recorder->calls, 2);
    EXPECT_TRUE(recorder->onMain);
}

TEST_F(StatusManagerTest, TheDeviceRowsComeFromTheResourceAndReadConnectionAndErrors) {
    auto manager = ZYRStatusModelManager::shareInstance();
    std::vector<std::uint32_t> types;
    for (const auto& d : manager->deviceItems()) {
        types.push_back(d->deviceType());
        EXPECT_NE(ui::localizedString(d->name(), ""), "") << d->name();
    }
    EXPECT_EQ(types, (std::vector<std::uint32_t>{1, 3, 4, 5, 11, 13, 14}));
    EXPECT_EQ(manager->deviceOfDeviceType(3)->name(), "check_device_mc");
    // Type 6, the remote controller itself, has no row, so the lookup gives an empty result that
    // callers must check.
    EXPECT_FALSE(manager->deviceOfDeviceType(6));

    // No product yet: every device reads disconnected, so "Error".
    EXPECT_TRUE(manager->statusOfSender(3).isDisconnect);
    EXPECT_EQ(manager->statusOfSender(3).statusString(), "Error");

    auto pm = ZYRProductManager::sharedInstance();
    // Loading the product comes first, as the device of type 3 is then looked up through the
    // product manager and marked connected by hand.
    pm->loadLastProduct();
    auto mc = ZYRProductManager::deviceByDeviceType(3);
    ASSERT_TRUE(mc);
    mc->setIsConnected(true);
    ZYRCheckStatusModel row = manager->statusOfSender(3);
    EXPECT_FALSE(row.isDisconnect);
    // No status word has been sent in this test, so a connected module without a report reads as
    // normal.
    EXPECT_TRUE(row.isOK);
    EXPECT_EQ(row.statusString(), ui::localizedString("check_status_normal"));
    EXPECT_EQ(row.device.lock(), manager->deviceOfDeviceType(3));
    status(DeviceTypeMC, paramtest::u32le(0x4));
    // The manager is asked again because row is a value taken before the push. Bit 2 is a fault in
    // the flight controller's tables on both sides of version 4, so the result does not hang on
    // the version.
    EXPECT_FALSE(manager->statusOfSender(3).isOK);
    EXPECT_EQ(manager->statusOfSender(3).statusString(), "Error");

    // Built by hand to set both flags at once: a lost connection outweighs isOK in the text.
    ZYRCheckStatusModel disconnectedButOK;
    disconnectedButOK.isOK = true;
    disconnectedButOK.isDisconnect = true;
    EXPECT_EQ(disconnectedButOK.statusString(), "Error");
}

}  // namespace
