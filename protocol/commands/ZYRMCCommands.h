#pragma once
// Flight-controller commands and telemetry pushes. Pushes arrive as
// requests, so their records are request bodies. Classes marked "no result
// byte" take their reply body straight after the extended header.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Data.h"
#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRMCPack.h"
#include "protocol/commands/ZYRMCRecords.h"

// A predicate over a queued packet, for the pack manager's cancelPackWithFliter.
using ZYRPackFilter = std::function<bool(const ZYRPackPtr&)>;

class ZYRMCGetSystemStatePack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, MCSystemState> {
    ZYR_COMMAND(ZYRMCGetSystemStatePack, ZYRMCPack, 1)
};

class ZYRMCGetAircraftOriginGPSPack : public ZYRCommandPack<ZYRMCPack, std::uint8_t, MCAircraftOriginGPS> {
    ZYR_COMMAND(ZYRMCGetAircraftOriginGPSPack, ZYRMCPack, 4)
};

class ZYRMCFunctionControlPack : public ZYRCommandPack<ZYRMCPack, std::uint8_t, std::uint8_t> {
    ZYR_COMMAND(ZYRMCFunctionControlPack, ZYRMCPack, 42)
public:
    // Body byte = function; retry interval 0.5 s, 2 retries.
    static std::shared_ptr<ZYRMCFunctionControlPack> packWithType(std::uint8_t function);
    static std::shared_ptr<ZYRMCFunctionControlPack> packToTakeOff() { return packWithType(FunctionControlTakeOff); }
    static std::shared_ptr<ZYRMCFunctionControlPack> packToLanding() { return packWithType(FunctionControlLanding); }
    static std::shared_ptr<ZYRMCFunctionControlPack> packSetHomePoint() { return packWithType(FunctionControlSetHomePoint); }
    // 11 for on, 10 for off.
    static std::shared_ptr<ZYRMCFunctionControlPack> packEnableTransformation(bool enable) {
        return packWithType(enable ? FunctionControlTransformationOn : FunctionControlTransformationOff);
    }
    std::uint8_t function() const { return u8At(0); }

    // Queued function-control packets of a function (19 or 20; 5; 22 or 23; any).
    static ZYRPackFilter iocFunctionFilter();
    static ZYRPackFilter resetCourseLockAngleFunctionFilter();
    static ZYRPackFilter packModeFilter();
    static ZYRPackFilter functionFilterBy(std::uint8_t function);
};

// 1 direction lock, 2 home-point lock, 3 hot-point surround.
class ZYRMCSetIOCModePack : public ZYRCommandPack<ZYRMCPack, std::uint8_t, std::uint8_t, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRMCSetIOCModePack, ZYRMCPack, 43)
public:
    static std::shared_ptr<ZYRMCSetIOCModePack> packWithType(std::uint8_t mode) { return zyrPackWithValue<ZYRMCSetIOCModePack>(mode); }
    static std::shared_ptr<ZYRMCSetIOCModePack> packDirectionLock() { return packWithType(1); }
    static std::shared_ptr<ZYRMCSetIOCModePack> packHomePointLock() { return packWithType(2); }
    static std::shared_ptr<ZYRMCSetIOCModePack> packHotPointSurround() { return packWithType(3); }
};

class ZYRMCGetIOCModePack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, std::uint8_t, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRMCGetIOCModePack, ZYRMCPack, 44)
public:
    void printReceiveData() override {}
    void handleBody(const std::uint8_t*, int) override {}
};

class ZYRMCSetLimitationPack : public ZYRCommandPack<ZYRMCPack, LimitationBody, LimitationBody, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRMCSetLimitationPack, ZYRMCPack, 45)
public:
    // Word: bits 0-7 limitType, bits 8-23 limitValue; the body is its low three bytes.
    static std::shared_ptr<ZYRMCSetLimitationPack> packWithType(std::uint32_t word) { return zyrPackWithValue<ZYRMCSetLimitationPack>(word); }
    static std::shared_ptr<ZYRMCSetLimitationPack> packWithType(std::uint32_t type, std::uint32_t value) {
        return packWithType(type | (value << 8));
    }
    // Metres times 10, truncated towards zero.
    static std::uint32_t convertToUint(float value);
    static std::shared_ptr<ZYRMCSetLimitationPack> packForMaxHeight(float metres) { return packWithType(LimitTypeMaxHeight, convertToUint(metres)); }
    static std::shared_ptr<ZYRMCSetLimitationPack> packForMinHeight(float metres) { return packWithType(LimitTypeMinHeight, convertToUint(metres)); }
    static std::shared_ptr<ZYRMCSetLimitationPack> packForMaxRadius(std::uint32_t metres) { return packWithType(LimitTypeMaxRadius, metres); }
    std::uint8_t getLimitType() const { return u8At(0); }
    // Heights in metres (0.1 m on the wire), the radius in metres; 0 without a body.
    float getLimitValue() const;
};

class ZYRMCGetLimitationPack : public ZYRCommandPack<ZYRMCPack, LimitationBody, LimitationBody, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRMCGetLimitationPack, ZYRMCPack, 46)
public:
    // Body: the type, then two zero bytes.
    static std::shared_ptr<ZYRMCGetLimitationPack> packWithType(std::uint8_t type) { return zyrPackWithValue<ZYRMCGetLimitationPack>(type); }
    static std::shared_ptr<ZYRMCGetLimitationPack> packForMaxHeight() { return packWithType(LimitTypeMaxHeight); }
    static std::shared_ptr<ZYRMCGetLimitationPack> packForMaxRadius() { return packWithType(LimitTypeMaxRadius); }
    static std::shared_ptr<ZYRMCGetLimitationPack> packForMinHeight() { return packWithType(LimitTypeMinHeight); }
    static float MaxLimitHeight() { return 1000.0f; }
    static float MinLimitHeight() { return 0.1f; }
    static float MaxLimitRadius() { return 3000.0f; }
    std::uint8_t getLimitType() const { return u8At(0); }
    float getLimitValue() const;
};

class ZYRMCSetVoltageWarningPack : public ZYRCommandPack<ZYRMCPack, VoltageWarningBody, VoltageWarningBody, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRMCSetVoltageWarningPack, ZYRMCPack, 47)
public:
    // Word: bits 0-7 warningType, 8-15 warningValue, 16-23 warningFunction.
    static std::shared_ptr<ZYRMCSetVoltageWarningPack> packWithType(std::uint32_t word) { return zyrPackWithValue<ZYRMCSetVoltageWarningPack>(word); }
    static std::shared_ptr<ZYRMCSetVoltageWarningPack> packSetVoltageWarning(std::uint8_t value) { return packSetFirstWarning(value, 1); }
    static std::shared_ptr<ZYRMCSetVoltageWarningPack> packSetSeriousVoltageWarning(std::uint8_t value) { return packSetSecondWarning(value, 2); }
    static std::shared_ptr<ZYRMCSetVoltageWarningPack> packSetFirstWarning(std::uint8_t value, std::uint8_t function) {
        return packWithType(1u | (std::uint32_t(value) << 8) | (std::uint32_t(function) << 16));
    }
    static std::shared_ptr<ZYRMCSetVoltageWarningPack> packSetSecondWarning(std::uint8_t value, std::uint8_t function) {
        return packWithType(2u | (std::uint32_t(value) << 8) | (std::uint32_t(function) << 16));
    }
    // FF 00 00: a new request cancels a waiting one of the same warningType.
    static fnd::Data maskData() { return fnd::Data{0xFF, 0x00, 0x00}; }
    void printSendData() override;
    void printReceiveData() override;
    void handleBody(const std::uint8_t* body, int length) override;
};

class ZYRMCGetVoltageWarningPack : public ZYRCommandPack<ZYRMCPack, std::uint8_t, VoltageWarningBody, ZYRCommandNoResult> {
    ZYR_COMMAND(ZYRMCGetVoltageWarningPack, ZYRMCPack, 48)
public:
    static std::shared_ptr<ZYRMCGetVoltageWarningPack> packWithType(std::uint8_t type) { return zyrPackWithValue<ZYRMCGetVoltageWarningPack>(type); }
    static std::shared_ptr<ZYRMCGetVoltageWarningPack> packGetFirstWarning() { return packWithType(1); }
    static std::shared_ptr<ZYRMCGetVoltageWarningPack> packGetSecondWarning() { return packWithType(2); }
};

class ZYRMCSetHomepointPack : public ZYRCommandPack<ZYRMCPack, HomePointSetting> {
    ZYR_COMMAND(ZYRMCSetHomepointPack, ZYRMCPack, 49)
public:
    // Source 0, the rest zero.
    static std::shared_ptr<ZYRMCSetHomepointPack> packForAircraftLoc();
    // Source 1, the rest zero; the caller fills the position (radians) and flagByte 1.
    static std::shared_ptr<ZYRMCSetHomepointPack> packForRCLoc();
    // Source 2, the position in radians as given, flagByte 100.
    static std::shared_ptr<ZYRMCSetHomepointPack> packForMobileLoc(double latitude, double longitude);
};

class ZYRMCPushTripodStatePack : public ZYRCommandPack<ZYRMCPack, TripodStateData> {
    ZYR_COMMAND(ZYRMCPushTripodStatePack, ZYRMCPack, 50)
};

class ZYRMCSetAircraftNamePack : public ZYRCommandPack<ZYRMCPack, MCAircraftName> {
    ZYR_COMMAND(ZYRMCSetAircraftNamePack, ZYRMCPack, 51)
public:
    // The name's UTF-8 bytes, at most 31 and cut at a whole character, in a
    // zero-filled 32-byte body; no name gives an all-zero body.
    static std::shared_ptr<ZYRMCSetAircraftNamePack> packForName(const std::optional<std::string>& name);
};

class ZYRMCGetAircraftNamePack : public ZYRCommandPack<ZYRMCPack, ZYRNoBody, MCAircraftName> {
    ZYR_COMMAND(ZYRMCGetAircraftNamePack, ZYRMCPack, 52)
public:
    // The reply's name up to its first zero byte.
    std::string aircraftName() const;
};

class ZYRMCSetSwitchReadDataModePack : public ZYRCommandPack<ZYRMCPack> {
    ZYR_COMMAND(ZYRMCSetSwitchReadDataModePack, ZYRMCPack, 57)
};

class ZYRMCPushOsdPack : public ZYRCommandPack<ZYRMCPack, ZYROsdStruct> {
    ZYR_COMMAND(ZYRMCPushOsdPack, ZYRMCPack, 67)
};

class ZYRMCPushLowFreqOsdPack : public ZYRCommandPack<ZYRMCPack, OsdHomeData> {
    ZYR_COMMAND(ZYRMCPushLowFreqOsdPack, ZYRMCPack, 68)
};

// 32 GPS and 32 GLONASS signal-to-noise values.
class ZYRMCPushSNRPack : public ZYRCommandPack<ZYRMCPack, MCSNRData> {
    ZYR_COMMAND(ZYRMCPushSNRPack, ZYRMCPack, 69)
};

// 1 starts the signal-to-noise pushes, 0 stops them.
class ZYRMCSetSNREnablePack : public ZYRCommandPack<ZYRMCPack, std::uint8_t> {
    ZYR_COMMAND(ZYRMCSetSNREnablePack, ZYRMCPack, 70)
public:
    static std::shared_ptr<ZYRMCSetSNREnablePack> packWithEnable(bool enable) { return zyrPackWithValue<ZYRMCSetSNREnablePack>(enable ? 1 : 0); }
};

class ZYRMCPushElectricityDataPack : public ZYRCommandPack<ZYRMCPack, PushedBatteryData> {
    ZYR_COMMAND(ZYRMCPushElectricityDataPack, ZYRMCPack, 81)
};

// 1 go home now, 2 cancel the low-battery return.
class ZYRMCConfirmElectricityGohomePack : public ZYRCommandPack<ZYRMCPack, std::uint8_t> {
    ZYR_COMMAND(ZYRMCConfirmElectricityGohomePack, ZYRMCPack, 82)
public:
    // Retry interval 0.5 s, 2 retries.
    static std::shared_ptr<ZYRMCConfirmElectricityGohomePack> packForConfirm(bool confirm);
};
