// The store's bridge between the modules' pushes and the named parameters,
// the dedicated writers and the radio configuration request.

#include <cstring>

#include "fnd/Console.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"

namespace {

// Each length must exceed the highest offset its branch reads, since the fields are taken from the
// buffer without further checks: the capture branch ends with one byte at offset 56, so 57 is its
// minimum. Raise the constant before reading a later field.
constexpr int kCaptureParamLength = 57;
constexpr int kCameraStatusLength = 34;
constexpr int kOsdLength = 49;
constexpr int kOsdHomeLength = 26;
constexpr int kBatteryLength = 29;
constexpr int kRadioConfLength = 13;

// The body copied into a record of n bytes, zero-filled where it is short.
std::vector<std::uint8_t> bodyBytes(const ZYRBasePack& pack, int n) {
    // Fields beyond the end of a short body therefore read as 0 and are still delivered as
    // successful values, not skipped.
    std::vector<std::uint8_t> b(static_cast<std::size_t>(n), 0);
    pack.getBytes(b.data(), n);
    return b;
}

// The modes for which kParam_MC_IsGPSMode is reported as 0 whatever the satellite count.
bool isAttiMode(int mode) { return mode == 1 || mode == 2 || mode == 3 || mode == 13 || mode == 23; }

}  // namespace

// Pushed bytes enter the parameter through didReadBytes with a success state, the same call
// fetchRadioConf uses to report a failure.
void ZYRDataManager::deliver(const char* name, const void* bytes, int length) {
    // A name the list does not define is skipped.
    if (auto v = valueNamed(name)) v->didReadBytes(bytes, length, ParamStateSuccess);
}

std::int32_t ZYRDataManager::hideVersion() const {
    return ZYRProductManager::flightControllerHideVersion();
}

void ZYRDataManager::listenPushPack() {
    // The handler holds the store weakly and does nothing once it is gone. The object must already
    // be owned by a shared_ptr here, because shared_from_this throws otherwise; the constructor is
    // therefore too early for this call.
    std::weak_ptr<ZYRDataManager> weak = weak_from_this();
    ZYRPackManager::sharedInstance()->addListenPackClass(ZYRBasePack::staticPackClass(), shared_from_this(),
                                                         [weak](const ZYRPackPtr& pack) {
                                                             if (auto self = weak.lock()) self->checkPushCaptureParamPack(pack);
                                                         });
}

// Sorts a pack by its concrete type, since the listener is registered for the base class. The
// first matching branch ends the call, and a pack of another type changes nothing.
void ZYRDataManager::checkPushCaptureParamPack(const ZYRPackPtr& pack) {
    if (!pack) return;
    if (pack->isKindOf<ZYRCameraPushCaptureParamPack>()) {
        const auto b = bodyBytes(*pack, kCaptureParamLength);
        const std::uint8_t* p = b.data();
        deliver(kParam_Camera_Aperture, p + 0, 2);
        deliver(kParam_Camera_ExposureMode, p + 20, 2);
        deliver(kParam_Camera_NTSCPAL, p + 55, 1);
        deliver(kParam_Camera_ISO, p + 5, 1);
        {
            // A flag byte (a speed is given), then the 3-byte record.
            const std::uint16_t word = static_cast<std::uint16_t>(p[2] | (p[3] << 8));
            // The flag ignores the top bit of the little-endian word, but the three raw bytes go
            // out unmasked. With p[2]=0x3C, p[3]=0x80, p[4]=0 the word is 0x803C, the masked part
            // is 0x3C and the flag is 1; with p[2]=0 the masked part is 0 and so is the flag,
            // unless p[4] is set.
            std::uint8_t shutter[4] = {static_cast<std::uint8_t>(((word & 0x7FFF) != 0 || p[4] != 0) ? 1 : 0), p[2],
                                       p[3], p[4]};
            deliver(kParam_Camera_ShutterSpeed, shutter, 4);
        }
        deliver(kParam_Camera_ExposureCompensation, p + 6, 1);
        deliver(kParam_Camera_ImageSize, p + 9, 2);
        deliver(kParam_Camera_ImageQuality, p + 11, 1);
        deliver(kParam_Camera_ImageFormat, p + 12, 1);
        deliver(kParam_Camera_VideoFormat, p + 13, 5);
        deliver(kParam_Camera_VideoQuality, p + 18, 1);
        deliver(kParam_Camera_VideoStoreFormat, p + 19, 1);
        deliver(kParam_Camera_Metering, p + 22, 1);
        deliver(kParam_Camera_WhiteBalance, p + 23, 2);
        deliver(kParam_Camera_Sharpe, p + 27, 1);
        deliver(kParam_Camera_Contrast, p + 28, 1);
        deliver(kParam_Camera_Saturation, p + 29, 1);
        deliver(kParam_Camera_Tonal, p + 30, 1);
        deliver(kParam_Camera_DigitalFilter, p + 31, 1);
        deliver(kParam_Camera_AntiFlicker, p + 32, 1);
        deliver(kParam_Camera_Continuous, p + 33, 1);
        deliver(kParam_Camera_TimeLapse, p + 34, 4);
        deliver(kParam_Camera_RealOsd, p + 38, 10);
        deliver(kParam_Camera_RCSelectedMenuValue, p + 7, 1);
        {
            // The arguments are contrast, saturation, sharpness, which is not the order of their
            // offsets. The signed casts keep negative settings: a byte of 0xFF is passed as -1.
            const std::uint32_t style = pictureStyleOfCaptureParam(static_cast<std::int8_t>(p[28]),
                                                                   static_cast<std::int8_t>(p[29]),
                                                                   static_cast<std::int8_t>(p[27]));
            // Split by shifts so the byte order is little-endian on any host: 0x00010203 becomes
            // 03 02 01 00.
            const std::uint8_t s[4] = {static_cast<std::uint8_t>(style), static_cast<std::uint8_t>(style >> 8),
                                       static_cast<std::uint8_t>(style >> 16), static_cast<std::uint8_t>(style >> 24)};
            deliver(kParam_Camera_PictureStyle, s, 4);
        }
        deliver(kParam_Camera_AELock, p + 56, 1);
        return;
    }
    if (pack->isKindOf<ZYRMCPushParamsPack>()) return;  // pushes by index are not used
    if (pack->isKindOf<ZYRMCPushHashParamsPack>()) {
        // The records start after one leading byte, so at least two bytes are needed for any
        // record data. The pack's own body and real length are used here, because a zero-padded
        // copy would add bytes that look like records.
        if (pack->bodyLength() >= 2) deliverHashRecords(pack->body() + 1, pack->bodyLength() - 1);
        return;
    }
    if (pack->isKindOf<ZYRCameraPushStatusInfoPack>()) {
        const auto b = bodyBytes(*pack, kCameraStatusLength);
        deliver(kParam_Camera_Mode, b.data() + 4, 1);
        return;
    }
    if (pack->isKindOf<ZYROFDMPushOsdPack>()) {
        const auto b = bodyBytes(*pack, kOsdLength);
        // The mode is the low seven bits; 0x86 gives mode 6.
        const int mode = b[30] & 0x7F;
        const int gpsNum = b[36];
        // Reports 1 for a count from 6 to 50 inclusive outside the listed modes. Mode 6 with 12
        // gives 1; 5 or 51 gives 0, and so does mode 1 with 12.
        deliverByte(kParam_MC_IsGPSMode, (isAttiMode(mode) || gpsNum < 6 || gpsNum > 50) ? 0 : 1);
        // Version 0 takes the two voltage warnings from this pack, version 1 and up from the
        // battery pack below, so the two sources never overwrite each other for one version.
        if (hideVersion() == 0) {
            deliverByte(kParam_MC_VoltageWarning, b[45] & 0x7F);
            deliverByte(kParam_MC_SeriousVoltageWarning, b[46] & 0x7F);
        }
        return;
    }
    if (pack->isKindOf<ZYROFDMPushLowFreqOsdPack>()) {
        const auto b = bodyBytes(*pack, kOsdHomeLength);
        const std::int32_t hv = hideVersion();
        if (hv != 0) {
            // Single bits are moved down to 0 or 1: b[21] = 0x10 gives 0 for bit 3 and 1 for bit
            // 4. With version 0 these parameters are left as they were.
            deliverByte(kParam_MC_g_config_novice_cfg_novice_func_enabled_0, (b[21] >> 3) & 1);
            deliverByte(kParam_MC_IsIOCOpen, (b[21] >> 4) & 1);
            if (static_cast<std::uint32_t>(hv) >= 3) {
                deliverByte(kParam_MC_g_config_control_multi_control_mode_enable_0, (b[20] >> 6) & 1);
            }
        }
        return;
    }
    if (pack->isKindOf<ZYRMCPushElectricityDataPack>()) {
        if (hideVersion() >= 1) {
            const auto b = bodyBytes(*pack, kBatteryLength);
            deliverByte(kParam_MC_VoltageWarning, b[27] & 0x7F);
            deliverByte(kParam_MC_SeriousVoltageWarning, b[28] & 0x7F);
        }
        return;
    }
    if (pack->isKindOf<ZYROFDMGetConfPack>()) {
        // One byte more than the configuration, to leave room for the shifted layout of a pack
        // that is not a response.
        const auto b = bodyBytes(*pack, kRadioConfLength + 1);
        // A response starts with the configuration, other packs have one byte before it. The
        // channel is thus read at 0 or 1, the auto flag at 2 or 3 and the MCS at 9 or 10.
        const int shift = pack->isResponse() ? 0 : 1;
        if (pack->isResponse() && pack->result() != 0) return;  // a refusal carries no configuration
        deliverByte(kParam_OFDM_Channel, b[static_cast<std::size_t>(0 + shift)]);
        deliverByte(kParam_OFDM_IsAuto, b[static_cast<std::size_t>(2 + shift)]);
        deliverByte(kParam_OFDM_MCS, b[static_cast<std::size_t>(9 + shift)]);
        return;
    }
}

void ZYRDataManager::fetchRadioConf() {
    auto pack = ZYROFDMGetConfPack::packForRequest();
    std::weak_ptr<ZYRDataManager> weak = weak_from_this();
    // The values arrive through the bridge; a request that fails tells the
    // radio values' readers.
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        if (!self) return;
        // Delivering here as well would complete the readers from two places.
        if (state == PackStateReplied && reply && reply->result() == 0) return;
        // A reply that is missing or carries a non-zero result counts as failed; any other state
        // counts as a timeout.
        const ParamState failure = state == PackStateReplied ? ParamStateFailed : ParamStateTimeout;
        for (const char* name : {kParam_OFDM_Channel, kParam_OFDM_IsAuto, kParam_OFDM_MCS}) {
            if (auto v = self->valueNamed(name)) v->didReadBytes(nullptr, 0, failure);
        }
    });
}

// ---- dedicated writers ----------------------------------------------------------------------

void ZYRDataManager::sendDedicated(const ZYRPackPtr& pack, const ValuePtr& value, const std::optional<fnd::Data>& mask) {
    // Without a pack no reply can come, so the write is completed here; otherwise its caller would
    // wait forever.
    if (!pack) {
        value->didWriteState(ParamStateFailed);
        return;
    }
    pack->setRetryInterval(0.5);
    pack->setRetryTime(3);
    // The completion owns the value, which keeps it alive until the reply, and it does not need
    // the store.
    auto completion = [value](const ZYRPackPtr& reply, unsigned state) {
        // A replied state without a reply object is reported as a timeout here, whereas
        // fetchRadioConf reports it as failed.
        if (state != PackStateReplied || !reply) value->didWriteState(ParamStateTimeout);
        else value->didWriteState(reply->result() == 0 ? ParamStateSuccess : ParamStateFailed);
    };
    auto pm = ZYRPackManager::sharedInstance();
    if (mask) pm->sendPack(pack, *mask, completion);
    else pm->sendPack(pack, completion);
}

void ZYRDataManager::writeVoltageWarning(const std::uint8_t* bytes, int length, const ValuePtr& value) {
    // Only the first byte is used; null or empty input sends 0.
    const std::uint8_t v = bytes && length > 0 ? bytes[0] : 0;
    sendDedicated(ZYRMCSetVoltageWarningPack::packSetVoltageWarning(v), value, ZYRMCSetVoltageWarningPack::maskData());
}

void ZYRDataManager::writeSeriousVoltageWarning(const std::uint8_t* bytes, int length, const ValuePtr& value) {
    const std::uint8_t v = bytes && length > 0 ? bytes[0] : 0;
    sendDedicated(ZYRMCSetVoltageWarningPack::packSetSeriousVoltageWarning(v), value,
                  ZYRMCSetVoltageWarningPack::maskData());
}

void ZYRDataManager::writePictureStyle(std::uint32_t style, const ValuePtr& value) {
    sendDedicated(ZYRCommonSetMutipleParamPack::packWithPictureStyle(style), value,
                  ZYRCommonSetMutipleParamPack::pictureStyleMaskData());
}

void ZYRDataManager::writeIOCOpen(const fnd::Value& number, const ValuePtr& value) {
    auto pm = ZYRPackManager::sharedInstance();
    // Cancel first, then send: in the other order the filter could catch the new request too.
    pm->cancelPackWithFliter(ZYRMCFunctionControlPack::iocFunctionFilter());
    sendDedicated(ZYRMCFunctionControlPack::packWithType(number.toBool() ? 19 : 20), value, std::nullopt);
}

void ZYRDataManager::writeOFDMIsAuto(const fnd::Value& number, const ValuePtr& value) {
    // writeOFDMChannel cancels with the same filter, so a newer auto or channel write replaces a
    // pending one of either kind.
    ZYRPackManager::sharedInstance()->cancelPackWithFliter(ZYROFDMSetConfPack::autoChannelFilter());
    // The pack carries channel and auto flag together, so turning auto off must repeat the stored
    // channel. With 5 stored, false sends (5, 0) and true sends (0, 1).
    std::uint8_t channel = 0;
    if (!number.toBool()) {
        if (auto c = valueNamed(kParam_OFDM_Channel)) c->readBytesValue(&channel, 1);
    }
    sendDedicated(ZYROFDMSetConfPack::packWithRadioChannel(channel, number.toBool() ? 1 : 0), value, std::nullopt);
}

void ZYRDataManager::writeOFDMChannel(const fnd::Value& number, const ValuePtr& value) {
    ZYRPackManager::sharedInstance()->cancelPackWithFliter(ZYROFDMSetConfPack::autoChannelFilter());
    // Choosing a channel also sends the auto flag as 0. The cast keeps the low eight bits, so 300
    // would go out as 44.
    sendDedicated(ZYROFDMSetConfPack::packWithRadioChannel(static_cast<std::uint8_t>(number.toUInt()), 0), value,
                  std::nullopt);
}

void ZYRDataManager::writeOFDMMCS(const fnd::Value& number, const ValuePtr& value) {
    // A separate filter from the channel writers, so setting the MCS does not ask for their
    // pending requests to be cancelled.
    ZYRPackManager::sharedInstance()->cancelPackWithFliter(ZYROFDMSetConfPack::mcsFilter());
    sendDedicated(ZYROFDMSetConfPack::packWithMCS(static_cast<std::uint8_t>(number.toUInt())), value, std::nullopt);
}
