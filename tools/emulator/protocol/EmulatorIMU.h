#pragma once
// The flight controller's IMU as the sensors page reads it, kept in the
// parameter table every 0.1 s of the device's clock:
//   group 0  a resting aircraft: a = (0, 0, 1) g with +-0.002 noise, small
//            rates, a plausible field; `imu accel AX AY AZ` holds the
//            acceleration exactly, without noise (`imu accel rest` lets go)
//   the temperature calibration, started by "MC_imu_app_temp_cali.start_flag_0":
//            1 runs the advanced phase (state 1, cali_cnt 0 -> 100 over 10 s,
//            then 80) and the basic phase (state 2, 0 -> 100 over 5 s, then
//            81); 2 the basic phase alone. "temp_ready_0" is 1 unless
//            `imu ready off`. `imu hot`: the gyro temperature falls 0.2 a
//            second from 45 to 38; a start meanwhile is answered with state
//            -10 and runs once it has settled. `imu fail N` reports state N
//            and ends a running calibration; `imu moved` reports -45.
//   the IMU check: "MC_imu_check_status.check_flag_0" 1 starts it,
//            "status_0" reads 0 for 3 s, then the result (`imu check-result
//            N`, default 1); 2 ends it.
// A start or check write the device's rules refuse (or whose reply they
// drop) is undone by the table and starts nothing. Its part of `state`:
// "imu" (the readings' temperature, the calibration's state and count, the
// starts taken and those answered "too hot", the check).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorParameterTable;

extern const char* const kIMUHelp;

class EmulatorIMU final : public EmulatorCommandExtension, public std::enable_shared_from_this<EmulatorIMU> {
public:
    static constexpr double kTickSeconds = 0.1;
    static constexpr float kRestTemperature = 38.0f, kHotTemperature = 45.0f, kCoolingPerSecond = 0.2f;
    static constexpr double kAdvancedSeconds = 10, kBasicSeconds = 5, kCheckSeconds = 3;
    static constexpr std::int8_t kTooHot = -10, kMoved = -45;

    // Starts the 0.1 s steps on the device's clock. The device and the table
    // must outlive the returned object's use.
    static std::shared_ptr<EmulatorIMU> install(EmulatorProtocolDevice& device,
                                                std::shared_ptr<EmulatorParameterTable> table);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

    // One step of the model now (tests).
    void step();

private:
    enum class Phase { None, Advanced, Basic };
    EmulatorIMU(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table);
    void schedule();
    std::uint8_t takeFlag(const char* name);
    void setFloat(const char* name, float v);
    void setByte(const char* name, std::uint8_t v);
    float noise(float amplitude);

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorParameterTable> table_;
    mutable std::mutex mutex_;
    std::optional<float> accel_[3];  // held by `imu accel`
    float temperature_ = kRestTemperature;
    bool cooling_ = false;
    bool ready_ = true;
    Phase phase_ = Phase::None;
    bool basicAfter_ = false;
    int phaseTicks_ = 0;
    std::int8_t state_ = 0;
    std::uint8_t count_ = 0;
    int starts_ = 0, hotAnswers_ = 0;
    bool checking_ = false;
    int checkTicks_ = 0;
    std::uint8_t checkResult_ = 1;
    std::uint8_t checkStatus_ = 0;
    std::uint32_t seed_ = 12345;
};

}  // namespace emulator
