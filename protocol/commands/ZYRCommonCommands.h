#pragma once
// Common commands that every module answers: versions, status, reboot,
// device state, the firmware-upgrade and file-transfer dialogues, parameter
// groups and the log push. The set writes no receiver, so each builder names
// the receiver's device type (type bits 0-4; the index bits are kept).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRCommonPack.h"
#include "protocol/commands/ZYRCommonRecords.h"

// Version query: synchronous retry type, 5 retries, 0.7 s.
class ZYRCommonGetVersionPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, VersionInfo> {
    ZYR_COMMAND_ID(ZYRCommonGetVersionPack, ZYRCommonPack, 1)
public:
    ZYRCommonGetVersionPack();
    static std::shared_ptr<ZYRCommonGetVersionPack> packWithType(std::uint8_t type);
    static std::shared_ptr<ZYRCommonGetVersionPack> packWithType(std::uint8_t type, std::uint8_t subType);

    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_Camera() { return packWithType(DeviceTypeCamera); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_MC() { return packWithType(DeviceTypeMC); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_Gimbal() { return packWithType(DeviceTypeGimbal); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_Center() { return packWithType(DeviceTypeCenter); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_RC() { return packWithType(DeviceTypeRC); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_Air368() { return packWithType(DeviceTypeAir368); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_AIROFDM() { return packWithType(DeviceTypeAirOFDM); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_BATTERY() { return packWithType(DeviceTypeBattery); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_ElectricallyControll0() { return packWithType(DeviceTypeESC, 0); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_ElectricallyControll1() { return packWithType(DeviceTypeESC, 1); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_ElectricallyControll2() { return packWithType(DeviceTypeESC, 2); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_ElectricallyControll3() { return packWithType(DeviceTypeESC, 3); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_Ground368() { return packWithType(DeviceTypeGround368); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_GroundOFDM() { return packWithType(DeviceTypeGroundOFDM); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_AirConvert() { return packWithType(DeviceTypeAirConvert); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_GroundConvert() { return packWithType(DeviceTypeGroundConvert); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_SingleVision0() { return packWithType(DeviceTypeSingleVision); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_SingleVision1() { return packWithType(DeviceTypeSingleVision, 1); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_DoubleVision() { return packWithType(DeviceTypeDoubleVision); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_AirFPGA() { return packWithType(DeviceTypeAirFPGA); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_GroundFPGA() { return packWithType(DeviceTypeGroundFPGA); }
    static std::shared_ptr<ZYRCommonGetVersionPack> versionPackFor_All() { return packWithType(DeviceTypeAll); }

    // Texts of a reply; nullopt without a body (and the loader texts for the camera).
    std::optional<std::string> getHardwareVersion() const;
    std::optional<std::string> getFirmwareVersion() const;
    std::optional<std::string> getFirmwareBuildVersion() const;
    std::optional<std::string> getLoaderVersion() const;
    std::optional<std::string> getLoaderBuildVersion() const;

    // The characters of a byte run (zero bytes add nothing).
    static std::optional<std::string> charToString(const std::uint8_t* bytes, int length);
    // "%02d." of the fourth byte and "%02d" of the third byte of a 4-byte run.
    static std::optional<std::string> int8ToString(const std::uint8_t* bytes, int length);

private:
    bool hasReplyBody() const { return body() && bodyLength() > 0; }
};

class ZYRCommonSetAutoPushParamPack : public ZYRVariableLengthPack<ZYRCommonPack> {
    ZYR_COMMAND(ZYRCommonSetAutoPushParamPack, ZYRCommonPack, 2)
};

class ZYRCommonGetAutoPushParamPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonGetAutoPushParamPack, ZYRCommonPack, 3)
};

class ZYRCommonPushParamPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonPushParamPack, ZYRCommonPack, 4)
};

// The picture-style parameter group: count 3, then contrast (58),
// saturation (60) and sharpness (56), one byte each.
class ZYRCommonSetMutipleParamPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonSetMutipleParamPack, ZYRCommonPack, 5)
public:
    static std::shared_ptr<ZYRCommonSetMutipleParamPack> packWithContrast(std::int8_t contrast, std::int8_t saturation,
                                                                          std::int8_t sharpness);
    // 1: (1, 0, 1); 2: (0, 0, -1); any other: all 0.
    static std::shared_ptr<ZYRCommonSetMutipleParamPack> packWithPictureStyle(std::uint32_t style);
    // FF FF 00 FF FF 00 FF FF 00.
    static fnd::Data pictureStyleMaskData() { return fnd::Data{0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00}; }
};

class ZYRCommonGetMutipleParamPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonGetMutipleParamPack, ZYRCommonPack, 6)
public:
    static std::shared_ptr<ZYRCommonGetMutipleParamPack> packWithData(const void* bytes, int length) {
        return zyrPackWithBytes<ZYRCommonGetMutipleParamPack>(bytes, length);
    }
};

class ZYRCommonUpgradeRequestEnterPack : public ZYRCommandPack<ZYRCommonPack, UpgradeEnterBody> {
    ZYR_COMMAND(ZYRCommonUpgradeRequestEnterPack, ZYRCommonPack, 7)
public:
    static std::shared_ptr<ZYRCommonUpgradeRequestEnterPack> createWithReceiver(std::uint8_t type);
};

class ZYRCommonUpgradeRequestReceivePack : public ZYRCommandPack<ZYRCommonPack, UpgradeReceiveBody> {
    ZYR_COMMAND(ZYRCommonUpgradeRequestReceivePack, ZYRCommonPack, 8)
public:
    // Retry interval 5.0 s.
    static std::shared_ptr<ZYRCommonUpgradeRequestReceivePack> createWithReceiver(std::uint8_t type);
};

class ZYRCommonUpgradeWriteDataPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonUpgradeWriteDataPack, ZYRCommonPack, 9)
public:
    static std::shared_ptr<ZYRCommonUpgradeWriteDataPack> createWithData(const void* bytes, int length, std::uint8_t receiver);
};

class ZYRCommonUpgradeWriteFinishPack : public ZYRCommandPack<ZYRCommonPack, UpgradeWriteFinishBody> {
    ZYR_COMMAND(ZYRCommonUpgradeWriteFinishPack, ZYRCommonPack, 10)
public:
    // Retry interval 10.0 s.
    static std::shared_ptr<ZYRCommonUpgradeWriteFinishPack> createWithReceiver(std::uint8_t type);
};

class ZYRCommonRebootDevicePack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonRebootDevicePack, ZYRCommonPack, 11)
public:
    // The zero reboot body, byte 1 set to 1 for the camera.
    static std::shared_ptr<ZYRCommonRebootDevicePack> packWithType(std::uint8_t type);
};

class ZYRCommonQueryDeviceStatePack : public ZYRCommandPack<ZYRCommonPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCommonQueryDeviceStatePack, ZYRCommonPack, 12)
public:
    static std::shared_ptr<ZYRCommonQueryDeviceStatePack> createWithDeviceID(std::uint8_t type);
};

// Not in the command table: replies with id 12 are typed as the device-state query.
class ZYRCommonGetStatusPack : public ZYRCommandPack<ZYRCommonPack> {
    ZYR_COMMAND(ZYRCommonGetStatusPack, ZYRCommonPack, 12)
};

// fileType, then the path as UTF-8 with its ending zero; the reply is 9 bytes.
class ZYRCommonRequestFileSendPack : public ZYRVariableLengthPack<ZYRCommonPack> {
    ZYR_COMMAND(ZYRCommonRequestFileSendPack, ZYRCommonPack, 34)
public:
    static std::shared_ptr<ZYRCommonRequestFileSendPack> packWithFileType(std::uint8_t fileType, std::uint8_t receiverType,
                                                                          const std::string& filePath);
    FileSendReply replyRecord() const { return bodyRecord<FileSendReply>(); }
};

// The camera announces a file; the answer is one code byte (0 accept, 34 skip).
class ZYRCommonRequestFileReceivePack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCommonRequestFileReceivePack, ZYRCommonPack, 35)
public:
    static constexpr std::uint8_t kCodeAccept = 0;
    static constexpr std::uint8_t kCodeSkip = 34;
    static std::shared_ptr<ZYRCommonRequestFileReceivePack> ackPackWithReceiverType(std::uint8_t type, std::uint8_t code,
                                                                                    std::uint16_t packetSeqNum);
    // The announcement: 0 means no more files.
    std::uint64_t fileLength() const { return u64At(0); }
    fnd::Data md5() const;
    // The UTF-8 path from byte 25 up to its ending zero (or the body's end).
    std::string filePath() const;
};

class ZYRCommonFileDataPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonFileDataPack, ZYRCommonPack, 36)
public:
    // Sequence number of the piece, counting from 0.
    std::uint32_t pieceSeqNum() const { return u32At(0); }
    // The file bytes after the sequence number.
    fnd::Data fileData() const;
};

class ZYRCommonFileReceiveFailedPack : public ZYRCommandPack<ZYRCommonPack, ZYRU32Body> {
    ZYR_COMMAND(ZYRCommonFileReceiveFailedPack, ZYRCommonPack, 37)
public:
    static std::shared_ptr<ZYRCommonFileReceiveFailedPack> packetWithReceiverType(std::uint8_t type, std::uint32_t seqNum);
};

class ZYRCommonUpgradePushRequestPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonUpgradePushRequestPack, ZYRCommonPack, 64)
};

// UpgradeAction byte; addressed to the camera (type 1).
class ZYRCommonUpgradeSetActionPack : public ZYRCommandPack<ZYRCommonPack, std::uint8_t> {
    ZYR_COMMAND_ID(ZYRCommonUpgradeSetActionPack, ZYRCommonPack, 65)
public:
    ZYRCommonUpgradeSetActionPack() {
        extHeader()->cmdID = kCmdID;
        extHeader()->setReceiverType(DeviceTypeCamera);
    }
    // 0 to 5; any other value leaves the byte 0 (cancel).
    static std::shared_ptr<ZYRCommonUpgradeSetActionPack> createWithAction(std::uint32_t action);
};

class ZYRCommonUpgradePushStatusPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonUpgradePushStatusPack, ZYRCommonPack, 66)
};

// From the device: byte 0 the completion code (0 success).
class ZYRCommonUpgradeCompletedPack : public ZYRCommandPack<ZYRCommonPack, std::uint8_t> {
    ZYR_COMMAND_ID(ZYRCommonUpgradeCompletedPack, ZYRCommonPack, 67)
public:
    ZYRCommonUpgradeCompletedPack() {
        extHeader()->cmdID = kCmdID;
        extHeader()->setReceiverType(DeviceTypeCamera);
    }
    // The answer to a completed packet: a response with its sequence number,
    // isNeedRes 1 and result 0.
    static std::shared_ptr<ZYRCommonUpgradeCompletedPack> createResponseSeqNum(std::uint16_t seqNum);
    std::uint8_t completionCode() const { return u8At(0); }
};

// A log type byte, then text.
class ZYRCommonLogPack : public ZYRCommandPack<ZYRCommonPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRCommonLogPack, ZYRCommonPack, 240)
public:
    // "--->Log type:%d and len:%d: %s" with the whole text (up to a zero
    // byte); nullopt without a body. The body is left as it is.
    std::optional<std::string> logString() const;
};

// The sending device's status word (0: no flag).
class ZYRCommonPushStatusPack : public ZYRCommandPack<ZYRCommonPack, ZYRU32Body, ZYRU32Body> {
    ZYR_COMMAND(ZYRCommonPushStatusPack, ZYRCommonPack, 241)
public:
    std::uint32_t statusWord() const { return u32At(0); }
};
