/*
 * Plays the flight controller's IMU by writing values into the parameter table and reading back
 * two flags the application sets there. install() makes the object, runs one step and arms a timer
 * that repeats step() for as long as the object lives. A step writes the readings, cools, advances
 * the calibration and then the check, and publishes their results last. perform() changes members,
 * not the table, so a command's effect reaches the table with the next step. mutex_ guards the
 * members that steps, commands and addState() share.
 */
#include "tools/emulator/protocol/EmulatorIMU.h"

#include <cmath>
#include <cstring>

#include "fnd/Format.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

const char* const kIMUHelp =
    "  imu accel AX AY AZ|rest  (the acceleration in g, exactly; rest: around (0, 0, 1) again)\n"
    "  imu ready on|off, imu hot (45 degrees falling to 38; starts meanwhile get -10), imu fail N,\n"
    "  imu moved (state -45), imu check-result N (the IMU check's result after 3 s, default 1)\n";

namespace {

constexpr float kAccelNoise = 0.002f, kRateNoise = 0.01f, kFieldNoise = 0.002f;
constexpr float kField[3] = {0.25f, 0.05f, -0.40f};
constexpr std::uint8_t kStartAdvanced = 1, kStartBasic = 2, kCheckStart = 1, kCheckEnd = 2;
constexpr std::int8_t kAdvancedRunning = 1, kBasicRunning = 2, kAdvancedDone = 80, kBasicDone = 81;

// Index 0, 1, 2 is x, y, z in these tables as in accel_ and kField, because step() walks them with
// one index.
const char* const kAccelNames[3] = {kParam_MC_g_real_imu_ax_0, kParam_MC_g_real_imu_ay_0, kParam_MC_g_real_imu_az_0};
const char* const kRateNames[3] = {kParam_MC_g_real_imu_wx_0, kParam_MC_g_real_imu_wy_0, kParam_MC_g_real_imu_wz_0};
const char* const kFieldNames[3] = {kParam_MC_g_real_imu_mx_0, kParam_MC_g_real_imu_my_0, kParam_MC_g_real_imu_mz_0};

// Rounds rather than truncates, since 0.1 has no exact binary form and a quotient just under a
// whole number would lose a tick: 10 s gives 100, 3 s gives 30.
int ticksOf(double seconds) { return static_cast<int>(std::lround(seconds / EmulatorIMU::kTickSeconds)); }

}  // namespace

std::shared_ptr<EmulatorIMU> EmulatorIMU::install(EmulatorProtocolDevice& device,
                                                  std::shared_ptr<EmulatorParameterTable> table) {
    // The constructor is private, so make_shared cannot reach it. schedule() needs a shared_ptr
    // owner for weak_from_this(), so it cannot move into the constructor.
    std::shared_ptr<EmulatorIMU> imu(new EmulatorIMU(device, std::move(table)));
    imu->step();
    imu->schedule();
    return imu;
}

EmulatorIMU::EmulatorIMU(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table)
    : device_(device), table_(std::move(table)) {}

// The timer holds a weak pointer, so a pending tick does not keep the object alive; once the last
// owner is gone the callback returns and the chain stops.
void EmulatorIMU::schedule() {
    std::weak_ptr<EmulatorIMU> weak = weak_from_this();
    device_.after(kTickSeconds, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->step();
        self->schedule();
    });
}

// A linear congruential generator that wraps modulo 2^32 from a constant seed, so the same
// sequence of calls repeats the same noise. The top 24 bits over 2^24 give 0 up to but not
// including 1, stretched to -1..1: 0.75 at amplitude 0.002 gives 0.001.
float EmulatorIMU::noise(float amplitude) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return amplitude * (static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f);
}

// Stores the float's four raw bytes in the host's byte order.
void EmulatorIMU::setFloat(const char* name, float v) {
    fnd::Data d(4);
    std::memcpy(d.mutableBytes(), &v, 4);
    table_->setValue(name, d);
}

void EmulatorIMU::setByte(const char* name, std::uint8_t v) { table_->setValue(name, fnd::Data{v}); }

// A flag the application wrote (and the table kept), cleared once taken.
std::uint8_t EmulatorIMU::takeFlag(const char* name) {
    auto v = table_->value(name);
    // A missing or empty value counts as 0. Clearing a set flag keeps one start from being taken
    // again at the next step.
    const std::uint8_t flag = v && !v->empty() ? (*v)[0] : 0;
    if (flag != 0) setByte(name, 0);
    return flag;
}

void EmulatorIMU::step() {
    // Without a table nothing advances, not even the cooling or the phase counters.
    if (!table_) return;
    std::lock_guard lock(mutex_);
    for (int i = 0; i < 3; ++i) {
        // The noise belongs to the resting branch alone: a held axis is written as it is and draws
        // nothing from the generator.
        setFloat(kAccelNames[i], accel_[i] ? *accel_[i] : (i == 2 ? 1.0f : 0.0f) + noise(kAccelNoise));
        setFloat(kRateNames[i], noise(kRateNoise));
        setFloat(kFieldNames[i], kField[i] + noise(kFieldNoise));
    }
    if (cooling_) {
        // 0.02 degrees a step, so 45 to 38 takes about 350 steps, or 35 s. This runs before the
        // start flag is read, so a start in the settling step is already accepted.
        temperature_ -= kCoolingPerSecond * static_cast<float>(kTickSeconds);
        if (temperature_ <= kRestTemperature) {
            temperature_ = kRestTemperature;
            cooling_ = false;
        }
    }
    // The calibration: a start while still cooling is answered "too hot".
    if (const std::uint8_t start = takeFlag(kParam_MC_imu_app_temp_cali_start_flag_0);
        start == kStartAdvanced || start == kStartBasic) {
        // Includes the starts answered "too hot". An accepted start during a running phase begins
        // again from zero.
        ++starts_;
        if (cooling_) {
            ++hotAnswers_;
            phase_ = Phase::None;
            state_ = kTooHot;
        } else {
            phase_ = start == kStartAdvanced ? Phase::Advanced : Phase::Basic;
            // A basic start also clears a mark left by an advanced run that `imu fail` or `imu
            // moved` cut short.
            basicAfter_ = start == kStartAdvanced;
            state_ = start == kStartAdvanced ? kAdvancedRunning : kBasicRunning;
            phaseTicks_ = 0;
            count_ = 0;
        }
    } else if (phase_ != Phase::None) {
        const int length = ticksOf(phase_ == Phase::Advanced ? kAdvancedSeconds : kBasicSeconds);
        ++phaseTicks_;
        // Whole percent of the phase: tick 25 of the basic phase's 50 gives 50.
        count_ = static_cast<std::uint8_t>(std::min(100, phaseTicks_ * 100 / length));
        if (phaseTicks_ >= length) {
            if (phase_ == Phase::Advanced && basicAfter_) {
                state_ = kAdvancedDone;
                phase_ = Phase::Basic;
                basicAfter_ = false;
                phaseTicks_ = -1;  // one step shows the advanced phase done
            } else {
                state_ = kBasicDone;
                phase_ = Phase::None;
            }
        } else if (phaseTicks_ == 0) {
            // Reached only from -1: the step after state 80 raises the counter to 0 and shows
            // state 2 with count 0, then 50 more ticks lead to 81. A fresh start sets 0 itself and
            // reads 1 at its next step, so it passes this branch by.
            state_ = kBasicRunning;
            count_ = 0;
        }
    }
    // The IMU check.
    const std::uint8_t check = takeFlag(kParam_MC_imu_check_status_check_flag_0);
    if (check == kCheckStart) {
        checking_ = true;
        checkTicks_ = 0;
        checkStatus_ = 0;
    } else if (check == kCheckEnd) {
        checking_ = false;
        checkStatus_ = 0;
    } else if (checking_ && ++checkTicks_ >= ticksOf(kCheckSeconds)) {
        // True from the 30th step after the start. checking_ stays set, so the result is taken
        // again at later steps and a changed `check-result` still shows until 2 ends the check.
        checkStatus_ = checkResult_;
    }
    setFloat(kParam_MC_IMU_Data_gyro_tempX_0, temperature_);
    setFloat(kParam_MC_imu_temp_real_ctl_out_per_0, cooling_ ? 0.0f : 35.0f);
    setByte(kParam_MC_imu_app_temp_cali_temp_ready_0, ready_ ? 1 : 0);
    // The signed state goes out as its byte: -10 is written as 246, -45 as 211.
    setByte(kParam_MC_imu_app_temp_cali_state_0, static_cast<std::uint8_t>(state_));
    setByte(kParam_MC_imu_app_temp_cali_cali_cnt_0, count_);
    setByte(kParam_MC_imu_check_status_status_0, checkStatus_);
}

std::optional<std::string> EmulatorIMU::perform(std::string_view command) {
    auto a = commandArguments(command, "imu");
    if (!a) return std::nullopt;
    const auto w = commandWords(*a);
    std::lock_guard lock(mutex_);
    if (w.size() == 4 && w[0] == "accel") {
        // The three are parsed and checked before one is stored, so `imu accel 0 0 101` leaves the
        // held values as they were.
        std::optional<double> v[3] = {commandDecimal(w[1]), commandDecimal(w[2]), commandDecimal(w[3])};
        if (!v[0] || !v[1] || !v[2] || std::fabs(*v[0]) > 100 || std::fabs(*v[1]) > 100 || std::fabs(*v[2]) > 100)
            return std::string("emulator: imu accel needs three numbers of g (at most 100)");
        for (int i = 0; i < 3; ++i) accel_[i] = static_cast<float>(*v[i]);
        return fnd::format("emulator: acceleration %.3f %.3f %.3f g", *v[0], *v[1], *v[2]);
    }
    if (w.size() == 2 && w[0] == "accel" && w[1] == "rest") {
        for (auto& x : accel_) x.reset();
        return std::string("emulator: the aircraft at rest");
    }
    if (w.size() == 2 && w[0] == "ready" && (w[1] == "on" || w[1] == "off")) {
        ready_ = w[1] == "on";
        return std::string("emulator: IMU temperature ") + (ready_ ? "ready" : "not ready");
    }
    if (w.size() == 1 && w[0] == "hot") {
        // A phase already running goes on; it is a start taken while cooling_ is set that gets
        // -10.
        temperature_ = kHotTemperature;
        cooling_ = true;
        return std::string("emulator: IMU hot, cooling to 38");
    }
    if (w.size() == 2 && w[0] == "fail") {
        const auto n = commandDecimal(w[1]);
        // Whole numbers in the range of int8 only, so the cast below keeps the value; 2.5 is
        // refused.
        if (!n || *n != std::floor(*n) || *n < -128 || *n > 127)
            return std::string("emulator: imu fail needs a state from -128 to 127");
        state_ = static_cast<std::int8_t>(*n);
        // Otherwise a running phase would overwrite the state at its next change.
        phase_ = Phase::None;
        return fnd::format("emulator: calibration state %d", static_cast<int>(state_));
    }
    if (w.size() == 1 && w[0] == "moved") {
        state_ = kMoved;
        phase_ = Phase::None;
        return std::string("emulator: the IMU moved (state -45)");
    }
    if (w.size() == 2 && w[0] == "check-result") {
        const auto n = commandInteger(w[1], 0, 255);
        if (!n) return std::string("emulator: imu check-result needs N (0-255)");
        checkResult_ = static_cast<std::uint8_t>(*n);
        return fnd::format("emulator: the IMU check ends with %d", static_cast<int>(checkResult_));
    }
    return std::string("emulator: imu accel AX AY AZ|rest, ready on|off, hot, fail N, moved, check-result N");
}

void EmulatorIMU::addState(fnd::Dictionary& state) const {
    std::lock_guard lock(mutex_);
    fnd::Dictionary d;
    d.set("temperature", fnd::Value(static_cast<double>(temperature_)));
    d.set("cooling", fnd::Value(cooling_));
    d.set("ready", fnd::Value(ready_));
    // Signed here, so "too hot" reads -10 and not the table's 246.
    d.set("state", fnd::Value(static_cast<int>(state_)));
    d.set("count", fnd::Value(static_cast<int>(count_)));
    d.set("starts", fnd::Value(starts_));
    d.set("hotAnswers", fnd::Value(hotAnswers_));
    d.set("checking", fnd::Value(checking_));
    d.set("checkStatus", fnd::Value(static_cast<int>(checkStatus_)));
    state.set("imu", fnd::Value(d));
}

std::string EmulatorIMU::help() const { return kIMUHelp; }

}  // namespace emulator
