/*
 * Holds the IMU calibration rules as functions without state of their own. A raw state byte
 * becomes a code, the code and the present page state give the next page state, and that state
 * selects the formula for the progress bar. The cooling wait keeps its samples in the caller's
 * deque, which must last from tick to tick. The local verdict needs only one set of accelerations.
 */
#include "aircraft/flightcontroller/ZYRIMUCalibration.h"

#include <cmath>

namespace ZYRIMUCalibration {

ZYRIMUCalibrateCode codeOfState(std::int8_t state) {
    switch (state) {
        case 2: return ZYRIMUCodeBasicRunning;
        case 1: return ZYRIMUCodeAdvancedRunning;
        case 81: return ZYRIMUCodeBasicFinished;
        case 80: return ZYRIMUCodeAdvancedFinished;
        case -10: return ZYRIMUCodeTooHotToStart;
        case -11: return ZYRIMUCodeCalibratingTempShort;
        case -12: return ZYRIMUCodeCalibratingTooHot;
        case -13: return ZYRIMUCodeTempShort;
        default: break;
    }
    // The exact values above are taken first. Of the remaining negatives, -35 is a flash error and
    // -45 a movement, while -42 lies between the ranges and ends as unknown.
    if (state >= -41 && state <= -30) return ZYRIMUCodeFlashError;
    if (state >= -48 && state <= -43) return ZYRIMUCodeMoved;
    if (state < 0) return ZYRIMUCodeUnknownError;
    return ZYRIMUCodeNone;
}

unsigned nextAppState(unsigned present, ZYRIMUCalibrateCode code, bool motorsRunning) {
    switch (code) {
        case ZYRIMUCodeBasicRunning: return ZYRIMUAppBasicPhase;
        case ZYRIMUCodeAdvancedRunning: return ZYRIMUAppAdvancedPhase;
        case ZYRIMUCodeBasicFinished: return ZYRIMUAppFinished;
        case ZYRIMUCodeTooHotToStart:
        // Heat leads to the cooling wait only with the motors off; while they run the page stays
        // where it is.
        case ZYRIMUCodeCalibratingTooHot: return motorsRunning ? present : ZYRIMUAppWaitingCool;
        case ZYRIMUCodeFlashError:
        case ZYRIMUCodeMoved:
        case ZYRIMUCodeUnknownError: return ZYRIMUAppFailed;
        // The end of the advanced phase also lands here: the page keeps its state until another
        // report moves it on.
        default: return present;
    }
}

float progress(unsigned appState, float caliProcess, bool hasWaitingCool, unsigned checkCount) {
    const double c = caliProcess;
    switch (appState) {
        case ZYRIMUAppRequested: return 0.0f;
        // After a cooling wait the bar starts this phase at 0.5, otherwise at 0. With c = 0.5 that
        // gives 0.7 or 0.4, and the basic phase goes on from 0.9 or 0.8.
        case ZYRIMUAppAdvancedPhase: return static_cast<float>(hasWaitingCool ? 0.5 + 0.4 * c : 0.8 * c);
        case ZYRIMUAppBasicPhase: return static_cast<float>(hasWaitingCool ? 0.9 + 0.1 * c : 0.8 + 0.2 * c);
        case ZYRIMUAppWaitingCool:
            // The wait fills the first half: tick 120 of 240 gives 0.25.
            return static_cast<float>(checkCount) / static_cast<float>(kMaxCoolingTicks) * 0.5f;
        case ZYRIMUAppFinished: return 1.0f;
        default: return -1.0f;
    }
}

int percent(float progress) {
    const float hundred = progress * 100.0f;
    return static_cast<int>(hundred);
}

bool coolingTick(std::deque<float>& temps, unsigned checkCount, float currentTemp) {
    temps.push_back(currentTemp);
    if (checkCount >= kMaxCoolingTicks) return true;
    if (checkCount < kCoolingWindow || temps.empty()) return false;
    const double oldest = temps.front(), newest = temps.back();
    temps.pop_front();
    // A fall from 45.0 to 44.8 is 0.2 and ends the wait; a fall to 44.0 does not. A rising
    // temperature gives a negative drop and ends it too.
    return oldest - newest < kSettledDrop;
}

float gravityDeviation(float ax, float ay, float az) {
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    return static_cast<float>(std::fabs(1.0 - static_cast<double>(length)));
}

const char* localVerdict(float ax, float ay, float az) {
    const float d = gravityDeviation(ax, ay, az);
    const bool axisHigh = std::fabs(ax) - 1 >= 0.1 || std::fabs(ay) - 1 >= 0.1 || std::fabs(az) - 1 >= 0.1;
    // A reading of (0, 0, 1.05) deviates by 0.05 and asks for calibration; (0, 0, 1.02) stays
    // within 0.03. Abnormal needs a length above 9.
    if (d > 0.03 || axisHigh) return d > 8 ? "mc_sensor_imu_abnormally" : "mc_sensor_imu_need_calibrate";
    return "mc_sensor_imu_no_need_calibrate";
}

}  // namespace ZYRIMUCalibration
