// The battery, link, camera card and gimbal rules of the on-screen display hub.
#include "flight/ZYROsdController.h"

void ZYROsdController::onBatteryCommonInfo(const ZYRCenterPushBatteryCommonInfoStruct& r) { (void)r; }
void ZYROsdController::onCameraStatusInfo(const ZYRCameraPushStatusInfoStruct& r) { (void)r; }
void ZYROsdController::onRadioSignal(const RadioSignalByte& r) { (void)r; }
void ZYROsdController::onGimbalAtti(const GimbalData& r) { (void)r; }
void ZYROsdController::onSmartElectricity(const PushedBatteryData& r) { (void)r; }
void ZYROsdController::onRCBattery(uint8_t percent) { (void)percent; }
void ZYROsdController::startWarningBg() {}
void ZYROsdController::stopWarningBg() {}
void ZYROsdController::gimbalLeftLimitWarning() {}
void ZYROsdController::gimbalRightLimitWarning() {}
void ZYROsdController::stopGimbalLeftLimitWarning() {}
void ZYROsdController::stopGimbalRightLimitWarning() {}
