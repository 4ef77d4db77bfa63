#pragma once
// Camera capture actions, status and storage queries, and the three records
// the camera pushes unasked (status 128, capture parameters 129, the name of
// the video file being recorded 132).

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/commands/ZYRCameraPack.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCommandPack.h"

class ZYRCameraTakePhotoPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraTakePhotoPack, ZYRCameraPack, 1)
public:
    static std::shared_ptr<ZYRCameraTakePhotoPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraTakePhotoPack>(type); }
};

class ZYRCameraRecordingPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraRecordingPack, ZYRCameraPack, 2)
public:
    static std::shared_ptr<ZYRCameraRecordingPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraRecordingPack>(type); }
};

class ZYRCameraPingPack : public ZYRCommandPack<ZYRCameraPack> {
    ZYR_COMMAND(ZYRCameraPingPack, ZYRCameraPack, 3)
};

class ZYRCameraUSBConnectPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraUSBConnectPack, ZYRCameraPack, 4)
public:
    static std::shared_ptr<ZYRCameraUSBConnectPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraUSBConnectPack>(type); }
};

class ZYRCameraGetSystemStatePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraSystemState> {
    ZYR_COMMAND(ZYRCameraGetSystemStatePack, ZYRCameraPack, 112)
};

class ZYRCameraGetSDCardParamPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraSDCardParam> {
    ZYR_COMMAND(ZYRCameraGetSDCardParamPack, ZYRCameraPack, 113)
};

// Created with a retry interval of 0.7 s and 2 retries.
class ZYRCameraFormatSDCardPack : public ZYRCommandPack<ZYRCameraPack> {
    ZYR_COMMAND_ID(ZYRCameraFormatSDCardPack, ZYRCameraPack, 114)
public:
    ZYRCameraFormatSDCardPack() {
        extHeader()->cmdID = kCmdID;
        setRetryInterval(0.7);
        setRetryTime(2);
    }
};

class ZYRCameraGetFormatSDCardProgressPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetFormatSDCardProgressPack, ZYRCameraPack, 115)
};

class ZYRCameraGetFirmwareUpgradeProgressPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetFirmwareUpgradeProgressPack, ZYRCameraPack, 116)
};

class ZYRCameraGetPhotoSyncProgressPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetPhotoSyncProgressPack, ZYRCameraPack, 117)
};

class ZYRCameraGetPowerInfoPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraPowerInfo> {
    ZYR_COMMAND(ZYRCameraGetPowerInfoPack, ZYRCameraPack, 118)
};

class ZYRCameraSaveCameraParamPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSaveCameraParamPack, ZYRCameraPack, 119)
public:
    static std::shared_ptr<ZYRCameraSaveCameraParamPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSaveCameraParamPack>(type); }
};

// 0 loads the camera's default settings.
class ZYRCameraLoadCameraParamPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraLoadCameraParamPack, ZYRCameraPack, 120)
public:
    // Retry interval 0.7 s, 2 retries.
    static std::shared_ptr<ZYRCameraLoadCameraParamPack> packWithType(std::uint32_t type) {
        auto p = zyrPackWithValue<ZYRCameraLoadCameraParamPack>(type);
        p->setRetryInterval(0.7);
        p->setRetryTime(2);
        return p;
    }
};

class ZYRCameraPushStatusInfoPack : public ZYRCommandPack<ZYRCameraPack, ZYRCameraPushStatusInfoStruct> {
    ZYR_COMMAND(ZYRCameraPushStatusInfoPack, ZYRCameraPack, 128)
public:
    // The first 4 bytes of a status record: card state 2, 6 or 10. False for null.
    static bool checkIsSDCardError(const std::uint8_t* statusWord);
};

class ZYRCameraPushCaptureParamPack : public ZYRCommandPack<ZYRCameraPack, CaptureParamInfo> {
    ZYR_COMMAND(ZYRCameraPushCaptureParamPack, ZYRCameraPack, 129)
};

#pragma pack(push, 1)
struct CameraVideoFileName {
    char videoFileName[32];
};
#pragma pack(pop)
static_assert(sizeof(CameraVideoFileName) == 32);

class ZYRCameraPushVideoFileNamePack : public ZYRCommandPack<ZYRCameraPack, CameraVideoFileName> {
    ZYR_COMMAND(ZYRCameraPushVideoFileNamePack, ZYRCameraPack, 132)
public:
    // The name up to its first zero byte, at most 32 bytes.
    std::string videoFileName() const;
};

// Picture style from the three picture bytes, compared as unsigned bytes:
// (1, 0, 1) -> 1, (0, 0, 0xFF) -> 2, anything else not all zero -> 3, all zero -> 0.
std::uint32_t pictureStyleOfCaptureParam(std::int8_t contrast, std::int8_t saturation, std::int8_t sharpness);
