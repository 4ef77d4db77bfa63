/*
 * Defines the packs that operate the camera's playback screen and the one that reports its state.
 * Control packs carry one or two bytes, or a 16-bit zoom, while the report carries the full
 * PlaybackParamInfo record.
 */
#pragma once
// Camera playback: the virtual button, delete, video control, single
// selection and zoom, and the playback state the camera pushes (130).

#include <cstdint>
#include <memory>

#include "protocol/commands/ZYRCameraPack.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCommandPack.h"

class ZYRCameraVirtualButtonPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    // Id 5 lies apart from the playback ids, which start at 121.
    ZYR_COMMAND(ZYRCameraVirtualButtonPack, ZYRCameraPack, 5)
public:
    static std::shared_ptr<ZYRCameraVirtualButtonPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraVirtualButtonPack>(type); }
};

class ZYRCameraDeletePhotoPack : public ZYRCommandPack<ZYRCameraPack, CameraTwoBytes> {
    ZYR_COMMAND(ZYRCameraDeletePhotoPack, ZYRCameraPack, 121)
public:
    // Splits the low 16 bits over the two body bytes: 0x0201 gives param0 1 and param1 2.
    static std::shared_ptr<ZYRCameraDeletePhotoPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraDeletePhotoPack>(type); }
};

class ZYRCameraVideoPlaybackControllPack : public ZYRCommandPack<ZYRCameraPack, CameraTwoBytes> {
    ZYR_COMMAND(ZYRCameraVideoPlaybackControllPack, ZYRCameraPack, 122)
public:
    // Same two-byte split as for delete, so a number below 256 leaves param1 at 0.
    static std::shared_ptr<ZYRCameraVideoPlaybackControllPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraVideoPlaybackControllPack>(type); }
};

class ZYRCameraSinglePlaybackSelectPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSinglePlaybackSelectPack, ZYRCameraPack, 123)
public:
    // One byte is kept, so an argument above 255 loses its upper bits.
    static std::shared_ptr<ZYRCameraSinglePlaybackSelectPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSinglePlaybackSelectPack>(type); }
};

// Zoom factor in hundredths (100 is 1.0 times); asks for no reply.
class ZYRCameraPlaybackScaleControlPack : public ZYRCommandPack<ZYRCameraPack, ZYRU16Body> {
    ZYR_COMMAND(ZYRCameraPlaybackScaleControlPack, ZYRCameraPack, 125)
public:
    // The factor times 100, truncated toward zero; need-reply bits cleared.
    static std::shared_ptr<ZYRCameraPlaybackScaleControlPack> packForScale(float scale);
    // Offset 0 because the 16-bit number is the whole body; 150 reads as 1.5 times.
    std::uint16_t zoomRatio() const { return u16At(0); }
    // Expects hundredths: passing 2 means 0.02 times. Use packForScale for a factor.
    void setZoomRatio(std::uint16_t hundredths) { setU16At(0, hundredths); }
};

class ZYRCameraPushPlaybackParamPack : public ZYRCommandPack<ZYRCameraPack, PlaybackParamInfo> {
    ZYR_COMMAND(ZYRCameraPushPlaybackParamPack, ZYRCameraPack, 130)
public:
    // Takes the record by reference, since its 41 bytes cannot be expressed as the 32-bit number
    // used by the control packs.
    static std::shared_ptr<ZYRCameraPushPlaybackParamPack> packWithType(const PlaybackParamInfo& info) {
        return zyrPackWithRecord<ZYRCameraPushPlaybackParamPack>(info);
    }
};
