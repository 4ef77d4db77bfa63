#pragma once
// The sensors page's IMU rules without a view: the flight controller's
// calibration state as a code, the progress a page state shows, the end of
// the cooling wait and the verdict of the page's own IMU check.

#include <cstdint>
#include <deque>

// Codes of `lastCalibrateState`.
enum ZYRIMUCalibrateCode : std::uint8_t {
    ZYRIMUCodeNone = 0,
    ZYRIMUCodeBasicRunning = 1,
    ZYRIMUCodeAdvancedRunning = 2,
    ZYRIMUCodeBasicFinished = 3,
    ZYRIMUCodeAdvancedFinished = 4,
    ZYRIMUCodeTooHotToStart = 5,
    ZYRIMUCodeCalibratingTempShort = 6,
    ZYRIMUCodeCalibratingTooHot = 7,
    ZYRIMUCodeTempShort = 8,
    ZYRIMUCodeFlashError = 9,
    ZYRIMUCodeMoved = 10,
    ZYRIMUCodeUnknownError = 11,
};

// Values of `appCalibrateState`.
enum ZYRIMUAppState : unsigned {
    ZYRIMUAppIdle = 0,
    ZYRIMUAppRequested = 1,
    ZYRIMUAppAdvancedPhase = 2,
    ZYRIMUAppBasicPhase = 3,
    ZYRIMUAppWaitingCool = 4,
    ZYRIMUAppFinished = 5,
    ZYRIMUAppFailed = 6,
};

namespace ZYRIMUCalibration {

inline constexpr unsigned kMaxCoolingTicks = 240;
inline constexpr std::size_t kCoolingWindow = 10;
inline constexpr double kSettledDrop = 0.3;

// "MC_imu_app_temp_cali.state_0" (a signed byte) as a code.
ZYRIMUCalibrateCode codeOfState(std::int8_t state);
// The page state a report leads to from `present` (motors: whether they run).
unsigned nextAppState(unsigned present, ZYRIMUCalibrateCode code, bool motorsRunning);
// The bar's value in states 1 to 5; -1 in the others (they leave the bar as it is).
float progress(unsigned appState, float caliProcess, bool hasWaitingCool, unsigned checkCount);
// The percent text's number: the progress times 100 in single precision, truncated.
int percent(float progress);
// One tick of the wait: appends the temperature, keeps the last ten samples
// from the tenth tick on; whether the wait ends now.
bool coolingTick(std::deque<float>& temps, unsigned checkCount, float currentTemp);
// The verdict key of the page's own check from the last accelerations (g).
const char* localVerdict(float ax, float ay, float az);
// d = |1 - length|, the length in single precision.
float gravityDeviation(float ax, float ay, float az);

}  // namespace ZYRIMUCalibration
