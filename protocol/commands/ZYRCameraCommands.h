/*
 * Gives each camera setting its own pack types, so that the command id and the body layout are
 * tied together at compile time. The template arguments name the base class, the request body and,
 * for a query, the reply body; queries use ZYRNoBody as their request. Where a set class declares
 * a factory, a plain number goes through zyrPackWithValue and a complete record through
 * zyrPackWithRecord. Every class derives from ZYRCameraPack, whose constructor fills in the
 * command set and receiver. The records are shared with the queries and pushes, so changing one
 * changes each message that carries it.
 */
#pragma once
// Camera settings: for each setting a set command (even id N) whose request
// body is the new value and, but for the shutter speed, a get command (N+1)
// whose reply body is the current value. `packWithType` stores the low bytes
// of its argument, as many as the body is long. Bodies are the records of
// ZYRCameraRecords.h; their layouts match the capture-parameter push.

#include <cstdint>
#include <memory>

#include "protocol/commands/ZYRCameraPack.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCommandPack.h"

// work mode
class ZYRCameraSetModePack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    // The id must stay in step with its query, which has the next number, 17. Changing one half
    // alone breaks the pairing.
    ZYR_COMMAND(ZYRCameraSetModePack, ZYRCameraPack, 16)
public:
    // The body is one byte, so the argument must lie within 0 to 255: 258 (0x0102) would be stored
    // as 2. The same limit holds for the other settings with a std::uint8_t body.
    static std::shared_ptr<ZYRCameraSetModePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetModePack>(type); }
};

// ZYRNoBody is the request and the last template argument is the reply, so the mode is found in
// the answer and there is nothing to fill in before sending.
class ZYRCameraGetModePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetModePack, ZYRCameraPack, 17)
};

// image size: size code, proportion
class ZYRCameraSetImageSizePack : public ZYRCommandPack<ZYRCameraPack, CameraImageSize> {
    ZYR_COMMAND(ZYRCameraSetImageSizePack, ZYRCameraPack, 18)
public:
    // The low byte is the size code and the next byte the proportion: 0x0304 gives size 4 and
    // proportion 3. A plain 4 therefore also sets the proportion to 0.
    static std::shared_ptr<ZYRCameraSetImageSizePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetImageSizePack>(type); }
    // Size code 4 with the given proportion.
    static std::shared_ptr<ZYRCameraSetImageSizePack> packWithProportionType(std::uint8_t proportion);
};

// The reply has the same record type as the setting, so a value read here can be put back with
// zyrPackWithRecord without conversion.
class ZYRCameraGetImageSizePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraImageSize> {
    ZYR_COMMAND(ZYRCameraGetImageSizePack, ZYRCameraPack, 19)
};

// image quality
class ZYRCameraSetImageQualityPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetImageQualityPack, ZYRCameraPack, 20)
public:
    // Image quality is a setting of its own; the format, RAW or JPEG, goes separately with id 22.
    static std::shared_ptr<ZYRCameraSetImageQualityPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetImageQualityPack>(type); }
};

class ZYRCameraGetImageQualityPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetImageQualityPack, ZYRCameraPack, 21)
};

// image format: 0 RAW, 1 JPEG, 2 RAW and JPEG
class ZYRCameraSetImageFormatPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetImageFormatPack, ZYRCameraPack, 22)
public:
    // The values are an enumeration and not a bit mask: both formats together is 2, not 3.
    static std::shared_ptr<ZYRCameraSetImageFormatPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetImageFormatPack>(type); }
};

// The same one-byte code also arrives unasked as imageFormat in CaptureParamInfo.
class ZYRCameraGetImageFormatPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetImageFormatPack, ZYRCameraPack, 23)
};

// video format: resolution, frame rate, three further bytes
class ZYRCameraSetVideoFormatPack : public ZYRCommandPack<ZYRCameraPack, CameraVideoFormat> {
    // The body is five bytes, one more than a 32-bit number holds, which is why the factory below
    // takes the record.
    ZYR_COMMAND(ZYRCameraSetVideoFormatPack, ZYRCameraPack, 24)
public:
    // The whole record is the argument.
    static std::shared_ptr<ZYRCameraSetVideoFormatPack> packWithType(const CameraVideoFormat& value) { return zyrPackWithRecord<ZYRCameraSetVideoFormatPack>(value); }
};

// The reply includes the three further bytes. To change only the frame rate, start from this
// reply, alter that field and send the whole record, or those bytes are overwritten.
class ZYRCameraGetVideoFormatPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraVideoFormat> {
    ZYR_COMMAND(ZYRCameraGetVideoFormatPack, ZYRCameraPack, 25)
};

// video quality
class ZYRCameraSetVideoQualityPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetVideoQualityPack, ZYRCameraPack, 26)
public:
    // Video quality has its own id and its own field in the capture-parameter push, apart from
    // image quality, so the two codes must not be swapped.
    static std::shared_ptr<ZYRCameraSetVideoQualityPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetVideoQualityPack>(type); }
};

class ZYRCameraGetVideoQualityPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetVideoQualityPack, ZYRCameraPack, 27)
};

// video store format
class ZYRCameraSetVideoStoreFormatPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetVideoStoreFormatPack, ZYRCameraPack, 28)
public:
    static std::shared_ptr<ZYRCameraSetVideoStoreFormatPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetVideoStoreFormatPack>(type); }
};

// The reply is the counterpart of videoStoreFormat in CaptureParamInfo, byte 19 of that push.
class ZYRCameraGetVideoStoreFormatPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetVideoStoreFormatPack, ZYRCameraPack, 29)
};

// exposure mode, scene mode
class ZYRCameraSetExposureModePack : public ZYRCommandPack<ZYRCameraPack, CameraExposureMode> {
    // The body order is exposure mode, then scene mode; both are single bytes, so swapped
    // arguments would compile without complaint.
    ZYR_COMMAND(ZYRCameraSetExposureModePack, ZYRCameraPack, 30)
public:
    // Both values are sent each time. To change only the exposure mode, pass the current scene
    // mode as well, for example from the matching query.
    static std::shared_ptr<ZYRCameraSetExposureModePack> packWithExposureMode(std::uint8_t exposureMode, std::uint8_t sceneMode);
};

class ZYRCameraGetExposureModePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraExposureMode> {
    ZYR_COMMAND(ZYRCameraGetExposureModePack, ZYRCameraPack, 31)
public:
    // Builds the query through createRequest, with no value to supply, since the request has no
    // body.
    static std::shared_ptr<ZYRCameraGetExposureModePack> packForRequest() { return ZYRBasePack::createRequest<ZYRCameraGetExposureModePack>(); }
};

// scene mode
class ZYRCameraSetSceneModePack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetSceneModePack, ZYRCameraPack, 32)
public:
    // Sends a scene mode alone. Command 30 carries one too, as its second byte, so a later
    // exposure-mode command also writes a scene mode.
    static std::shared_ptr<ZYRCameraSetSceneModePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetSceneModePack>(type); }
};

class ZYRCameraGetSceneModePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetSceneModePack, ZYRCameraPack, 33)
};

// metering: 0 centre, 2 spot
class ZYRCameraSetMeteringPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetMeteringPack, ZYRCameraPack, 34)
public:
    // Choosing spot metering (2) does not say where to measure; the area index goes separately
    // with id 50.
    static std::shared_ptr<ZYRCameraSetMeteringPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetMeteringPack>(type); }
};

// The reply uses the same codes as the setting, so 2 means spot and 1 is not one of the listed
// values.
class ZYRCameraGetMeteringPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetMeteringPack, ZYRCameraPack, 35)
};

// focus mode
class ZYRCameraSetFocusModePack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetFocusModePack, ZYRCameraPack, 36)
public:
    // One byte selects the mode; the focus area has its own command, 48, and is not part of this
    // body.
    static std::shared_ptr<ZYRCameraSetFocusModePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetFocusModePack>(type); }
};

class ZYRCameraGetFocusModePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetFocusModePack, ZYRCameraPack, 37)
};

// aperture, u16
class ZYRCameraSetAperturePack : public ZYRCommandPack<ZYRCameraPack, ZYRU16Body> {
    ZYR_COMMAND(ZYRCameraSetAperturePack, ZYRCameraPack, 38)
public:
    // Two bytes are kept, so the argument may go up to 65535: 280 is stored whole, while 70000
    // would become 4464 (70000 minus 65536).
    static std::shared_ptr<ZYRCameraSetAperturePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetAperturePack>(type); }
};

// The reply must be read as 16 bits, like the aperture at the start of CaptureParamInfo; a single
// byte would lose the upper half.
class ZYRCameraGetAperturePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, ZYRU16Body> {
    ZYR_COMMAND(ZYRCameraGetAperturePack, ZYRCameraPack, 39)
};

// shutter speed: value flag, ShutterSpeedValue
class ZYRCameraSetShutterSpeedPack : public ZYRCommandPack<ZYRCameraPack, CameraShutterSpeedSetting> {
    // The next id in use is 42. The current shutter speed is read from the capture-parameter push,
    // where shutterSpeedSetting returns it in this body's layout.
    ZYR_COMMAND(ZYRCameraSetShutterSpeedPack, ZYRCameraPack, 40)
public:
    // Nothing is derived here: the low byte is the value flag and the upper three are the record.
    // Value 60 with the fraction flag and decimal 0 is 0x00803C01. Passing a bare 60 would set the
    // flag byte to 60 and leave the speed at zero.
    static std::shared_ptr<ZYRCameraSetShutterSpeedPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetShutterSpeedPack>(type); }
    // Value flag 1 when the record carries a speed, else 0.
    static std::shared_ptr<ZYRCameraSetShutterSpeedPack> packWithShutterSpeed(const ShutterSpeedValue& speed);
};

// ISO code
class ZYRCameraSetISOPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetISOPack, ZYRCameraPack, 42)
public:
    // Takes the camera's code and not the ISO number: 400 does not fit in one byte and would be
    // stored as 144.
    static std::shared_ptr<ZYRCameraSetISOPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetISOPack>(type); }
};

// Compare the reply with iso in CaptureParamInfo, also a one-byte code, and not with the 32-bit
// iso in CaptureRealOsd.
class ZYRCameraGetISOPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetISOPack, ZYRCameraPack, 43)
};

// white balance: mode, colour temperature in 100 K
class ZYRCameraSetWhiteBalancePack : public ZYRCommandPack<ZYRCameraPack, CameraWhiteBalance> {
    ZYR_COMMAND(ZYRCameraSetWhiteBalancePack, ZYRCameraPack, 44)
public:
    // The mode is the low byte and the temperature the next one: 0x3706 gives mode 6 and 55, that
    // is 5500 K. A mode passed alone sends temperature 0.
    static std::shared_ptr<ZYRCameraSetWhiteBalancePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetWhiteBalancePack>(type); }
};

class ZYRCameraGetWhiteBalancePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraWhiteBalance> {
    ZYR_COMMAND(ZYRCameraGetWhiteBalancePack, ZYRCameraPack, 45)
};

// exposure compensation code (16 is 0 EV)
class ZYRCameraSetExposureCompensationPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetExposureCompensationPack, ZYRCameraPack, 46)
public:
    // Expects the code and not a signed EV value. Neutral is 16, whereas passing 0 asks for code
    // 0, and -1 would wrap and be stored as 255.
    static std::shared_ptr<ZYRCameraSetExposureCompensationPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetExposureCompensationPack>(type); }
};

// A reply of 16 is neutral; do not test the value against zero to find out whether compensation is
// active.
class ZYRCameraGetExposureCompensationPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetExposureCompensationPack, ZYRCameraPack, 47)
};

// focus area index; 3-byte reply
class ZYRCameraSetFocusAreaPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetFocusAreaPack, ZYRCameraPack, 48)
public:
    // Only the index is sent, in one byte, although the query answers with three.
    static std::shared_ptr<ZYRCameraSetFocusAreaPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetFocusAreaPack>(type); }
};

// Unlike other pairs, the reply type differs from the setting body: three raw bytes against one,
// so a reply cannot be handed straight back to the set command.
class ZYRCameraGetFocusAreaPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraAreaReply> {
    ZYR_COMMAND(ZYRCameraGetFocusAreaPack, ZYRCameraPack, 49)
};

// spot-metering area index; 3-byte reply
class ZYRCameraSetSpotMeteringAreaPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    // A factory defined out of line serves this command, because it also changes the retry
    // settings after building the pack.
    ZYR_COMMAND(ZYRCameraSetSpotMeteringAreaPack, ZYRCameraPack, 50)
public:
    // Retry interval 0.5 s, 2 retries.
    static std::shared_ptr<ZYRCameraSetSpotMeteringAreaPack> packWithType(std::uint32_t type);
};

// Shares the CameraAreaReply type with the focus-area query, so only the command id tells the two
// answers apart.
class ZYRCameraGetSpotMeteringAreaPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraAreaReply> {
    ZYR_COMMAND(ZYRCameraGetSpotMeteringAreaPack, ZYRCameraPack, 51)
};

// zoom
class ZYRCameraSetZoomParamPack : public ZYRCommandPack<ZYRCameraPack, CameraZoomParam> {
    ZYR_COMMAND(ZYRCameraSetZoomParamPack, ZYRCameraPack, 52)
public:
    // The argument is the packed byte, not a zoom factor: bit 0 is one field and bits 1 to 7
    // another. Fields 1 and 5 combine as 1 + (5 << 1), which is 11.
    static std::shared_ptr<ZYRCameraSetZoomParamPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetZoomParamPack>(type); }
};

// Read the answer with replyBits, which takes bits 0 and 1; the accessors for the setting split
// the same byte differently.
class ZYRCameraGetZoomParamPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraZoomParam> {
    ZYR_COMMAND(ZYRCameraGetZoomParamPack, ZYRCameraPack, 53)
};

// flash mode
class ZYRCameraSetFlashModePack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetFlashModePack, ZYRCameraPack, 54)
public:
    // The whole body is this one mode byte, so nothing else about the flash is altered by the
    // command.
    static std::shared_ptr<ZYRCameraSetFlashModePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetFlashModePack>(type); }
};

class ZYRCameraGetFlashModePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetFlashModePack, ZYRCameraPack, 55)
};

// sharpness step
class ZYRCameraSetSharpePack : public ZYRCommandPack<ZYRCameraPack, std::int8_t> {
    // The body is signed, so a step of -1 travels as 0xFF. The four signed settings, ids 56 to 62,
    // follow the same order as bytes 27 to 30 of the capture-parameter push.
    ZYR_COMMAND(ZYRCameraSetSharpePack, ZYRCameraPack, 56)
};

// The reply type must stay signed too: read as an unsigned byte, a step of -1 would appear as 255.
class ZYRCameraGetSharpePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::int8_t> {
    ZYR_COMMAND(ZYRCameraGetSharpePack, ZYRCameraPack, 57)
};

// contrast step
class ZYRCameraSetContrastPack : public ZYRCommandPack<ZYRCameraPack, std::int8_t> {
    // With a signed value at hand, use the signed body type directly; no numeric factory is
    // declared for this step.
    ZYR_COMMAND(ZYRCameraSetContrastPack, ZYRCameraPack, 58)
};

class ZYRCameraGetContrastPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::int8_t> {
    ZYR_COMMAND(ZYRCameraGetContrastPack, ZYRCameraPack, 59)
};

// saturation step
class ZYRCameraSetSaturationPack : public ZYRCommandPack<ZYRCameraPack, std::int8_t> {
    ZYR_COMMAND(ZYRCameraSetSaturationPack, ZYRCameraPack, 60)
};

// Comparable directly with saturation in CaptureParamInfo, which is signed as well.
class ZYRCameraGetSaturationPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::int8_t> {
    ZYR_COMMAND(ZYRCameraGetSaturationPack, ZYRCameraPack, 61)
};

// tonal step
class ZYRCameraSetTonalPack : public ZYRCommandPack<ZYRCameraPack, std::int8_t> {
    // The last of the signed steps; from id 64 on, the one-byte settings are unsigned again.
    ZYR_COMMAND(ZYRCameraSetTonalPack, ZYRCameraPack, 62)
};

class ZYRCameraGetTonalPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::int8_t> {
    ZYR_COMMAND(ZYRCameraGetTonalPack, ZYRCameraPack, 63)
};

// face detection
class ZYRCameraSetFaceDetectionPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetFaceDetectionPack, ZYRCameraPack, 64)
public:
    // The argument is stored as a number and is not reduced to 0 or 1, so a caller with a boolean
    // should convert it first.
    static std::shared_ptr<ZYRCameraSetFaceDetectionPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetFaceDetectionPack>(type); }
};

class ZYRCameraGetFaceDetectionPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetFaceDetectionPack, ZYRCameraPack, 65)
};

// digital filter
class ZYRCameraSetDigitalFilterPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetDigitalFilterPack, ZYRCameraPack, 66)
public:
    // The filter code goes out unchanged and comes back as digitalFilter in the capture-parameter
    // push.
    static std::shared_ptr<ZYRCameraSetDigitalFilterPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetDigitalFilterPack>(type); }
};

class ZYRCameraGetDigitalFilterPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetDigitalFilterPack, ZYRCameraPack, 67)
};

// digital denoising
class ZYRCameraSetDigitalDenoisingPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetDigitalDenoisingPack, ZYRCameraPack, 68)
public:
    static std::shared_ptr<ZYRCameraSetDigitalDenoisingPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetDigitalDenoisingPack>(type); }
};

// Denoising has no field in CaptureParamInfo, so this query is the way to read it among the
// records used here.
class ZYRCameraGetDigitalDenoisingPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetDigitalDenoisingPack, ZYRCameraPack, 69)
};

// anti-flicker
class ZYRCameraSetAntiFlickerPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetAntiFlickerPack, ZYRCameraPack, 70)
public:
    static std::shared_ptr<ZYRCameraSetAntiFlickerPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetAntiFlickerPack>(type); }
};

// The answer corresponds to antiFlicker in CaptureParamInfo, so either source can refresh a shown
// setting.
class ZYRCameraGetAntiFlickerPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetAntiFlickerPack, ZYRCameraPack, 71)
};

// continuous shots
class ZYRCameraSetContinuousPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetContinuousPack, ZYRCameraPack, 72)
public:
    // One byte holds the setting; the exposure-bracketing command, 94, has a two-byte body and is
    // separate.
    static std::shared_ptr<ZYRCameraSetContinuousPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetContinuousPack>(type); }
};

class ZYRCameraGetContinuousPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetContinuousPack, ZYRCameraPack, 73)
};

// time lapse: u8, u8, u16
class ZYRCameraSetTimeLapsePack : public ZYRCommandPack<ZYRCameraPack, CameraTimeLapse> {
    ZYR_COMMAND(ZYRCameraSetTimeLapsePack, ZYRCameraPack, 74)
public:
    // All 32 bits are used: param0 is the low byte, param1 the next and param2 the upper half. For
    // example 0x000A0201 gives 1, 2 and 10.
    static std::shared_ptr<ZYRCameraSetTimeLapsePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetTimeLapsePack>(type); }
};

// Use the record fields to read the reply, since param2 spans two bytes.
class ZYRCameraGetTimeLapsePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraTimeLapse> {
    ZYR_COMMAND(ZYRCameraGetTimeLapsePack, ZYRCameraPack, 75)
};

// HDMI output
class ZYRCameraSetHDMIPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetHDMIPack, ZYRCameraPack, 76)
public:
    static std::shared_ptr<ZYRCameraSetHDMIPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetHDMIPack>(type); }
};

class ZYRCameraGetHDMIPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetHDMIPack, ZYRCameraPack, 77)
};

// quick view: time span bits 0-6, enable bit 7
class ZYRCameraSetQuickViewPack : public ZYRCommandPack<ZYRCameraPack, CameraQuickView> {
    ZYR_COMMAND(ZYRCameraSetQuickViewPack, ZYRCameraPack, 78)
public:
    // Expects the raw byte with the enable bit already in it. Three seconds is 131 (0x83); a plain
    // 3 leaves quick view disabled. Use packWithSeconds for a number of seconds.
    static std::shared_ptr<ZYRCameraSetQuickViewPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetQuickViewPack>(type); }
    // 0 switches quick view off; t seconds go as t with bit 7 set.
    static std::shared_ptr<ZYRCameraSetQuickViewPack> packWithSeconds(std::uint8_t seconds) { return zyrPackWithRecord<ZYRCameraSetQuickViewPack>(CameraQuickView::forSeconds(seconds)); }
};

// Read the reply with CameraQuickView::seconds, which also checks the enable bit; the bare time
// span can be non-zero while quick view is off.
class ZYRCameraGetQuickViewPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraQuickView> {
    ZYR_COMMAND(ZYRCameraGetQuickViewPack, ZYRCameraPack, 79)
};

// recording display
class ZYRCameraSetOSDParamPack : public ZYRCommandPack<ZYRCameraPack, OSDParamStruct> {
    ZYR_COMMAND(ZYRCameraSetOSDParamPack, ZYRCameraPack, 80)
public:
    // Bits 0 to 7 are the display flags and bits 8 to 15 fill the reserved byte. For example 9
    // shows the date (bit 0) and ISO (bit 3). All flags are replaced together, so start from the
    // current ones to change one.
    static std::shared_ptr<ZYRCameraSetOSDParamPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetOSDParamPack>(type); }
};

class ZYRCameraGetOSDParamPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, OSDParamStruct> {
    ZYR_COMMAND(ZYRCameraGetOSDParamPack, ZYRCameraPack, 81)
};

// preview display
class ZYRCameraSetPreviewOSDPack : public ZYRCommandPack<ZYRCameraPack, previewOSDStruct> {
    ZYR_COMMAND(ZYRCameraSetPreviewOSDPack, ZYRCameraPack, 82)
public:
    // The argument fills the four bytes exactly: 0x4001 shows the date (bit 0) and the histogram
    // (bit 14). Bit positions differ from those of the recording display, so its flags cannot be
    // reused here.
    static std::shared_ptr<ZYRCameraSetPreviewOSDPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetPreviewOSDPack>(type); }
};

// The same record arrives as previewOSD in the status push.
class ZYRCameraGetPreviewOSDPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, previewOSDStruct> {
    ZYR_COMMAND(ZYRCameraGetPreviewOSDPack, ZYRCameraPack, 83)
};

// date and time
class ZYRCameraSetDateParamPack : public ZYRCommandPack<ZYRCameraPack, CameraDateParam> {
    // Seven bytes do not fit a number, so both factories end in zyrPackWithRecord, the second by
    // way of the first.
    ZYR_COMMAND(ZYRCameraSetDateParamPack, ZYRCameraPack, 84)
public:
    // The whole record is the argument.
    static std::shared_ptr<ZYRCameraSetDateParamPack> packWithType(const CameraDateParam& value) { return zyrPackWithRecord<ZYRCameraSetDateParamPack>(value); }
    // The phone's current local date and time.
    static std::shared_ptr<ZYRCameraSetDateParamPack> packWithTypeOfCurrentDate();
};

// The reply has its own record type. It is as long as CameraDateParam but is divided differently,
// so do not read it through the setting's fields.
class ZYRCameraGetDateParamPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraDateReply> {
    ZYR_COMMAND(ZYRCameraGetDateParamPack, ZYRCameraPack, 85)
};

// language
class ZYRCameraSetLanguageParamPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetLanguageParamPack, ZYRCameraPack, 86)
public:
    // The language is a one-byte code; text or a locale name must be mapped to it before the call.
    static std::shared_ptr<ZYRCameraSetLanguageParamPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetLanguageParamPack>(type); }
};

class ZYRCameraGetLanguageParamPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetLanguageParamPack, ZYRCameraPack, 87)
};

// GPS coordinate: u8, u8
class ZYRCameraSetGPSCoordinatePack : public ZYRCommandPack<ZYRCameraPack, CameraGPSCoordinate> {
    ZYR_COMMAND(ZYRCameraSetGPSCoordinatePack, ZYRCameraPack, 88)
public:
    // The two body bytes come from the low half of the number: 0x0201 gives param0 1 and param1 2.
    // Bits 16 to 31 are dropped.
    static std::shared_ptr<ZYRCameraSetGPSCoordinatePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetGPSCoordinatePack>(type); }
};

class ZYRCameraGetGPSCoordinatePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraGPSCoordinate> {
    ZYR_COMMAND(ZYRCameraGetGPSCoordinatePack, ZYRCameraPack, 89)
};

// reconnect state
class ZYRCameraSetCameraReconnectStatePack : public ZYRCommandPack<ZYRCameraPack, CameraReconnectState> {
    ZYR_COMMAND(ZYRCameraSetCameraReconnectStatePack, ZYRCameraPack, 90)
public:
    // The argument is the complete byte, so the caller combines the three fields: bit 0, a two-bit
    // field shifted by 1 and a five-bit field shifted by 3.
    static std::shared_ptr<ZYRCameraSetCameraReconnectStatePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetCameraReconnectStatePack>(type); }
};

// Split the reply with the accessors of CameraReconnectState; the byte as a whole is not a single
// state number.
class ZYRCameraGetCameraReconnectStatePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraReconnectState> {
    ZYR_COMMAND(ZYRCameraGetCameraReconnectStatePack, ZYRCameraPack, 91)
};

// file index mode
class ZYRCameraSetFileIndexModePack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetFileIndexModePack, ZYRCameraPack, 92)
public:
    static std::shared_ptr<ZYRCameraSetFileIndexModePack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetFileIndexModePack>(type); }
};

// The mode is also reported as fileIndexMode in the status push, byte 21.
class ZYRCameraGetFileIndexModePack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetFileIndexModePack, ZYRCameraPack, 93)
};

// exposure bracketing: u8, u8
class ZYRCameraSetAEBContinuousPack : public ZYRCommandPack<ZYRCameraPack, CameraAEBContinuous> {
    // No factory is declared, so build the pack from a record: zyrPackWithRecord with a
    // CameraAEBContinuous holding both bytes.
    ZYR_COMMAND(ZYRCameraSetAEBContinuousPack, ZYRCameraPack, 94)
};

class ZYRCameraGetAEBContinuousPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraAEBContinuous> {
    ZYR_COMMAND(ZYRCameraGetAEBContinuousPack, ZYRCameraPack, 95)
};

// video caption: 128 on, 0 off
class ZYRCameraSetVideoCaptionPack : public ZYRCommandPack<ZYRCameraPack, CameraVideoCaption> {
    // The ids are not continuous: this pair follows 95 but starts at 98. Take an id from its class
    // and do not count it from the position in the list.
    ZYR_COMMAND(ZYRCameraSetVideoCaptionPack, ZYRCameraPack, 98)
public:
    // Takes the raw byte, so the flags in bits 0 to 6 can be sent along with the caption bit: 129
    // switches captions on and sets bit 0.
    static std::shared_ptr<ZYRCameraSetVideoCaptionPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetVideoCaptionPack>(type); }
    // Writes the whole byte, so bits 0 to 6 go out as zero in both cases. To keep them, combine
    // them with the caption bit and use packWithType.
    static std::shared_ptr<ZYRCameraSetVideoCaptionPack> packWithCaptionOn(bool on) { return zyrPackWithValue<ZYRCameraSetVideoCaptionPack>(on ? 128u : 0u); }
};

class ZYRCameraGetVideoCaptionPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, CameraVideoCaption> {
    ZYR_COMMAND(ZYRCameraGetVideoCaptionPack, ZYRCameraPack, 99)
};

// NTSC or PAL
class ZYRCameraSetNTSCPALPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    // Another step in the numbering, from 99 to 102; the query still follows at 103.
    ZYR_COMMAND(ZYRCameraSetNTSCPALPack, ZYRCameraPack, 102)
public:
    static std::shared_ptr<ZYRCameraSetNTSCPALPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetNTSCPALPack>(type); }
};

// The answer is the same code as ntscPal near the end of CaptureParamInfo.
class ZYRCameraGetNTSCPALPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetNTSCPALPack, ZYRCameraPack, 103)
};

// AE lock: 1 locked, 0 free
class ZYRCameraSetAELockPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraSetAELockPack, ZYRCameraPack, 104)
public:
    // Pass 0 or 1 only; the number is stored as it is and other non-zero values are not turned
    // into 1.
    static std::shared_ptr<ZYRCameraSetAELockPack> packWithType(std::uint32_t type) { return zyrPackWithValue<ZYRCameraSetAELockPack>(type); }
};

// The lock state also arrives as aeLock, the last byte of the capture-parameter push.
class ZYRCameraGetAELockPack : public ZYRCommandPack<ZYRCameraPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCameraGetAELockPack, ZYRCameraPack, 105)
};
