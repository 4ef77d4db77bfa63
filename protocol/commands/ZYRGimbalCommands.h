#pragma once
// Gimbal commands and the attitude push. The attitude, angle and speed
// commands are streamed while the pilot steers: they ask for no reply and
// are completed the moment they are written (retry type 2).

#include <cstdint>
#include <memory>

#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRGimbalPack.h"
#include "protocol/commands/ZYRGimbalRecords.h"

class ZYRGimbalSetGimbalAttiPack : public ZYRCommandPack<ZYRGimbalPack, GimbalAttiCommand, GimbalData> {
    ZYR_COMMAND(ZYRGimbalSetGimbalAttiPack, ZYRGimbalPack, 1)
public:
    void initRequest() override;
    // The first word into bytes 0-3, the second into bytes 4-7.
    static std::shared_ptr<ZYRGimbalSetGimbalAttiPack> packWithType(std::uint32_t word0, std::uint32_t word1);
    // Only attiValue3 (the follow mode) is non-zero.
    static std::shared_ptr<ZYRGimbalSetGimbalAttiPack> packWithMode(std::uint32_t mode) { return packWithType(0, mode << 16); }
    static std::shared_ptr<ZYRGimbalSetGimbalAttiPack> packNoFollowHead() { return packWithMode(GimbalFollowModeFree); }
    static std::shared_ptr<ZYRGimbalSetGimbalAttiPack> packYawBackToCenter() { return packWithMode(GimbalFollowModeYawBackToCenter); }
    static std::shared_ptr<ZYRGimbalSetGimbalAttiPack> packPictchDown() { return packWithMode(GimbalFollowModePitchDown); }
    static std::shared_ptr<ZYRGimbalSetGimbalAttiPack> packFPVMode() { return packWithMode(GimbalFollowModeFPV); }
};

class ZYRGimbalGetGimbalAttiPack : public ZYRCommandPack<ZYRGimbalPack, ZYRNoBody, GimbalData> {
    ZYR_COMMAND(ZYRGimbalGetGimbalAttiPack, ZYRGimbalPack, 2)
};

class ZYRGimbalSetGimbalParamPack : public ZYRCommandPack<ZYRGimbalPack, GimbalParamData> {
    ZYR_COMMAND(ZYRGimbalSetGimbalParamPack, ZYRGimbalPack, 3)
public:
    static std::shared_ptr<ZYRGimbalSetGimbalParamPack> packWithType(const GimbalParamData& param) {
        return zyrPackWithRecord<ZYRGimbalSetGimbalParamPack>(param);
    }
};

class ZYRGimbalGetGimbalParamPack : public ZYRCommandPack<ZYRGimbalPack, ZYRNoBody, GimbalParamData> {
    ZYR_COMMAND(ZYRGimbalGetGimbalParamPack, ZYRGimbalPack, 4)
};

class ZYRGimbalPushGimbalAttiPack : public ZYRCommandPack<ZYRGimbalPack, GimbalData> {
    ZYR_COMMAND(ZYRGimbalPushGimbalAttiPack, ZYRGimbalPack, 5)
};

// Signed roll-trim step: -2 down, +2 up.
class ZYRGimbalRollAdjustPack : public ZYRCommandPack<ZYRGimbalPack, std::int8_t> {
    ZYR_COMMAND(ZYRGimbalRollAdjustPack, ZYRGimbalPack, 7)
};

class ZYRGimbalAutoCalibrationPack : public ZYRCommandPack<ZYRGimbalPack> {
    ZYR_COMMAND(ZYRGimbalAutoCalibrationPack, ZYRGimbalPack, 8)
};

class ZYRGimbalControlGimbalAnglePack : public ZYRCommandPack<ZYRGimbalPack, GimbalAngleCommand> {
    ZYR_COMMAND(ZYRGimbalControlGimbalAnglePack, ZYRGimbalPack, 9)
public:
    void initRequest() override;
};

class ZYRGimbalControlGimbalSpeedPack : public ZYRCommandPack<ZYRGimbalPack, GimbalSpeedCommand> {
    ZYR_COMMAND(ZYRGimbalControlGimbalSpeedPack, ZYRGimbalPack, 12)
public:
    void initRequest() override;
};
