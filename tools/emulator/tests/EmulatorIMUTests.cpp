// The emulated flight controller's IMU on the manual clock: the resting
// readings and `imu accel`, the two calibration phases and their timing, the
// hot IMU that answers starts with -10 until it has cooled, the failures and
// the IMU check, and what `state` shows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fnd/PropertyList.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/protocol/EmulatorIMU.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

// Runs the emulated IMU against the parameter table, which is the meeting point of both sides. A
// test writes a start or check flag there as the application would, lets the manual clock run, and
// reads state, progress and sensor values back from the same table. Typed `imu` commands set the
// conditions the table cannot, such as heat, failures and a held acceleration. Timing matters
// throughout: waits are chosen to land just before or after a phase changes.
class EmulatorIMUTest : public emulator::testing::AircraftTest {
public:
    void SetUp() override {
        AircraftTest::SetUp();
        // The same object serves the table and, as an extension of `commands`, the typed `imu`
        // lines.
        imu = emulator::EmulatorIMU::install(*device, table);
        commands->addExtension(imu);
    }
    void TearDown() override {
        // The test's own reference goes before the base fixture takes down what the IMU was
        // installed on.
        imu.reset();
        AircraftTest::TearDown();
    }
    // Copies the four bytes instead of casting the pointer, which could break alignment and
    // aliasing rules. A missing entry or one of another size reads as 0.
    float real(const char* name) const {
        auto v = table->value(name);
        float f = 0;
        if (v && v->size() == 4) std::memcpy(&f, v->bytes(), 4);
        return f;
    }
    // -999 lies outside both byte ranges, so a missing entry cannot pass for a real value. The
    // signed reading matters for failures: -10 is stored as 246.
    int byte(const char* name, bool isSigned = false) const {
        auto v = table->value(name);
        if (!v || v->empty()) return -999;
        return isSigned ? static_cast<std::int8_t>((*v)[0]) : (*v)[0];
    }
    int state() const { return byte(kParam_MC_imu_app_temp_cali_state_0, true); }
    int count() const { return byte(kParam_MC_imu_app_temp_cali_cali_cnt_0); }
    // What the application's write of a flag leaves in the table.
    void write(const char* name, std::uint8_t v) { table->setValue(name, fnd::Data{v}); }
    std::shared_ptr<emulator::EmulatorIMU> imu;
};

TEST_F(EmulatorIMUTest, AtRestTheAccelerationIsOneGDownWithSmallNoiseUntilHeldExactly) {
    for (int i = 0; i < 20; ++i) {
        runSeconds(0.1);
        EXPECT_NEAR(real(kParam_MC_g_real_imu_ax_0), 0, 0.002);
        EXPECT_NEAR(real(kParam_MC_g_real_imu_ay_0), 0, 0.002);
        EXPECT_NEAR(real(kParam_MC_g_real_imu_az_0), 1, 0.002);
        EXPECT_NEAR(real(kParam_MC_g_real_imu_wz_0), 0, 0.01);
        EXPECT_NEAR(real(kParam_MC_g_real_imu_mz_0), -0.4, 0.002);
    }
    EXPECT_NE(run("imu accel 0.6 0 0.8").find("acceleration"), std::string::npos);
    runSeconds(0.3);
    // Exact comparison works because a held acceleration carries no noise. 0.6 and 0.8 are a
    // tilted one g: 0.36 + 0.64 = 1.
    EXPECT_EQ(real(kParam_MC_g_real_imu_ax_0), 0.6f);
    EXPECT_EQ(real(kParam_MC_g_real_imu_ay_0), 0.0f);
    EXPECT_EQ(real(kParam_MC_g_real_imu_az_0), 0.8f);
    run("imu accel rest");
    runSeconds(0.2);
    EXPECT_NEAR(real(kParam_MC_g_real_imu_az_0), 1, 0.002);
    for (const char* bad : {"imu accel 1 2", "imu accel x 0 0", "imu accel 0 0 1000", "imu fail 300", "imu fail 1.5",
                            "imu ready maybe", "imu check-result -1", "imu"})
        EXPECT_EQ(run(bad).find("emulator: imu"), 0u) << bad;
}

TEST_F(EmulatorIMUTest, AnAdvancedStartRunsTenSecondsThenTheBasicPhaseFiveAndABasicStartOnlyThat) {
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(byte(kParam_MC_imu_app_temp_cali_temp_ready_0), 1);
    write(kParam_MC_imu_app_temp_cali_start_flag_0, 1);
    // The count is a percentage of the phase: about 5 of 10 seconds gives 50.
    runSeconds(5.05);
    EXPECT_EQ(state(), 1);
    EXPECT_NEAR(count(), 50, 2);
    EXPECT_EQ(byte(kParam_MC_imu_app_temp_cali_start_flag_0), 0) << "taken";
    runSeconds(5);
    EXPECT_EQ(state(), 80);
    EXPECT_EQ(count(), 100);
    // No second flag is written: the basic phase follows by itself, and 2.6 s later it is about
    // half through its five seconds.
    runSeconds(2.6);
    EXPECT_EQ(state(), 2);
    EXPECT_NEAR(count(), 50, 4);
    runSeconds(2.6);
    EXPECT_EQ(state(), 81);
    // Flag 2 skips the advanced phase, so the state goes straight to 2 with the count back at 0.
    write(kParam_MC_imu_app_temp_cali_start_flag_0, 2);
    runSeconds(0.1);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(count(), 0);
    runSeconds(5);
    EXPECT_EQ(state(), 81);
}

TEST_F(EmulatorIMUTest, AHotIMUAnswersStartsWithTooHotWhileItCoolsAndRunsThemAfter) {
    run("imu hot");
    runSeconds(0.1);
    EXPECT_NEAR(real(kParam_MC_IMU_Data_gyro_tempX_0), 45, 0.05);
    write(kParam_MC_imu_app_temp_cali_start_flag_0, 1);
    runSeconds(10);
    EXPECT_EQ(state(), -10);
    EXPECT_NEAR(real(kParam_MC_IMU_Data_gyro_tempX_0), 43, 0.05) << "0.2 a second";
    // 40 seconds at 0.2 a second would cool from 45 to 37, but the temperature stops at 38, which
    // it reaches after 35 s.
    runSeconds(30);
    EXPECT_FLOAT_EQ(real(kParam_MC_IMU_Data_gyro_tempX_0), 38) << "settled";
    EXPECT_EQ(state(), -10) << "until started again";
    // The refused start was not kept, so a cooled IMU needs the flag written again.
    write(kParam_MC_imu_app_temp_cali_start_flag_0, 1);
    runSeconds(0.2);
    EXPECT_EQ(state(), 1);
    auto s = fnd::json::parse(run("state"));
    ASSERT_TRUE(s);
    // The refused start counts as well, hence two starts but one hot answer.
    EXPECT_EQ((*s)["imu"]["starts"].toInt(), 2);
    EXPECT_EQ((*s)["imu"]["hotAnswers"].toInt(), 1);
}

TEST_F(EmulatorIMUTest, FailuresAndTheReadyFlagAreReportedAsTold) {
    run("imu ready off");
    runSeconds(0.1);
    EXPECT_EQ(byte(kParam_MC_imu_app_temp_cali_temp_ready_0), 0);
    write(kParam_MC_imu_app_temp_cali_start_flag_0, 1);
    runSeconds(1);
    run("imu fail -33");
    // A calibration still running would show state 1 here, being only 3 s into its ten.
    runSeconds(2);
    EXPECT_EQ(state(), -33) << "the calibration ended";
    run("imu moved");
    runSeconds(0.1);
    EXPECT_EQ(state(), -45);
    auto s = fnd::json::parse(run("state"));
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["imu"]["state"].toInt(), -45);
    // The fallback is true, so a missing `ready` entry fails the check instead of passing as
    // false.
    EXPECT_FALSE((*s)["imu"]["ready"].toBool(true));
}

TEST_F(EmulatorIMUTest, TheCheckReadsZeroForThreeSecondsThenItsResultUntilEnded) {
    const char* status = kParam_MC_imu_check_status_status_0;
    for (int result : {1, 3}) {
        SCOPED_TRACE(result);
        // The first round sends no command, which shows that 1 is the result unless told
        // otherwise.
        if (result != 1) run("imu check-result " + std::to_string(result));
        write(kParam_MC_imu_check_status_check_flag_0, 1);
        runSeconds(2.8);
        EXPECT_EQ(byte(status), 0);
        // 2.8 + 0.4 = 3.2 s, just past the three seconds during which the status reads 0.
        runSeconds(0.4);
        EXPECT_EQ(byte(status), result);
        // Flag 2 ends the check and clears the status, so the next round starts from 0 again.
        write(kParam_MC_imu_check_status_check_flag_0, 2);
        runSeconds(0.1);
        EXPECT_EQ(byte(status), 0);
    }
}

}  // namespace
