/*
 * Builds packets of the common command set and reads the bodies of received ones. A builder makes
 * a fresh request or response, sets its receiver or sequence number where needed, and fills the
 * body. The version and log readers give nullopt without a body, while the path and file readers
 * give an empty result. In a file transfer the announcement is read with filePath() and md5(),
 * answered through ackPackWithReceiverType(), and the pieces are read with fileData().
 */
#include "protocol/commands/ZYRCommonCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fnd/Console.h"

namespace {

template <class T>
std::shared_ptr<T> requestTo(std::uint8_t type) {
    auto p = ZYRBasePack::createRequest<T>();
    p->extHeader()->setReceiverType(type);
    return p;
}

// Two digits are the minimum width, not a limit: (3, 255) gives "03.255".
std::string twoDigits(int major, int minor) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d", major, minor);
    return buf;
}

}  // namespace

// ---- version ----------------------------------------------------------------

ZYRCommonGetVersionPack::ZYRCommonGetVersionPack() {
    extHeader()->cmdID = kCmdID;
    setRetryType(RetryTypeSync);
    setRetryTime(5);
    setRetryInterval(0.7);
}

std::shared_ptr<ZYRCommonGetVersionPack> ZYRCommonGetVersionPack::packWithType(std::uint8_t type) {
    return requestTo<ZYRCommonGetVersionPack>(type);
}

std::shared_ptr<ZYRCommonGetVersionPack> ZYRCommonGetVersionPack::packWithType(std::uint8_t type, std::uint8_t subType) {
    auto p = requestTo<ZYRCommonGetVersionPack>(type);
    // The index tells apart devices that share one type, such as DeviceTypeESC with 0 to 3. The
    // overload without it leaves the index bits alone.
    p->extHeader()->setReceiverSeq(subType);
    return p;
}

// Zero bytes are skipped rather than ending the text: 'A', 0, 'B' gives "AB". A length of 0 gives
// an empty text; only a null pointer gives nullopt.
std::optional<std::string> ZYRCommonGetVersionPack::charToString(const std::uint8_t* bytes, int length) {
    if (!bytes) return std::nullopt;
    std::string text;
    for (int i = 0; i < length; ++i)
        if (bytes[i] != 0) text.push_back(static_cast<char>(bytes[i]));
    return text;
}

// The major number is the last byte: 4, 3, 2, 1 gives "01.02". The first two bytes are the build
// number, which getFirmwareBuildVersion() reads.
std::optional<std::string> ZYRCommonGetVersionPack::int8ToString(const std::uint8_t* bytes, int length) {
    if (!bytes || length < 4) return std::nullopt;
    return twoDigits(bytes[3], bytes[2]);
}

std::optional<std::string> ZYRCommonGetVersionPack::getHardwareVersion() const {
    if (!hasReplyBody()) return std::nullopt;
    const VersionInfo info = responseRecord();
    return charToString(reinterpret_cast<const std::uint8_t*>(info.hardwareVersion), sizeof info.hardwareVersion);
}

std::optional<std::string> ZYRCommonGetVersionPack::getFirmwareVersion() const {
    if (!hasReplyBody()) return std::nullopt;
    const VersionInfo info = responseRecord();
    return int8ToString(info.firmwareVersion, 4);
}

std::optional<std::string> ZYRCommonGetVersionPack::getFirmwareBuildVersion() const {
    if (!hasReplyBody()) return std::nullopt;
    const VersionInfo info = responseRecord();
    const std::uint8_t b21 = info.firmwareVersion[0];
    const std::uint8_t b22 = info.firmwareVersion[1];
    // Other devices hold two plain numbers: b22 0x04 and b21 0xD2 give "04.210".
    if (extHeader()->senderType() != DeviceTypeCamera) return twoDigits(b22, b21);
    // The camera writes its build number as hexadecimal digits.
    char hex[8];
    // The four digits are read back as one number and split at the hundreds: b22 0x04 and b21 0xD2
    // give "04d2", then 1234, then "12.34". The largest value, 65535, gives "655.35".
    std::snprintf(hex, sizeof hex, "%02x%02x", b22, b21);
    const int n = static_cast<int>(std::strtol(hex, nullptr, 16));
    return twoDigits(n / 100, n % 100);
}

std::optional<std::string> ZYRCommonGetVersionPack::getLoaderVersion() const {
    // In a reply the sender is the device that was asked, so its type decides here. Bytes 3 and 2
    // of the loader field are the version, bytes 1 and 0 the build number.
    if (!hasReplyBody() || extHeader()->senderType() == DeviceTypeCamera) return std::nullopt;
    const VersionInfo info = responseRecord();
    return twoDigits(info.loaderVersion[3], info.loaderVersion[2]);
}

std::optional<std::string> ZYRCommonGetVersionPack::getLoaderBuildVersion() const {
    if (!hasReplyBody() || extHeader()->senderType() == DeviceTypeCamera) return std::nullopt;
    const VersionInfo info = responseRecord();
    return twoDigits(info.loaderVersion[1], info.loaderVersion[0]);
}

// ---- parameter group --------------------------------------------------------

std::shared_ptr<ZYRCommonSetMutipleParamPack> ZYRCommonSetMutipleParamPack::packWithContrast(std::int8_t contrast,
                                                                                             std::int8_t saturation,
                                                                                             std::int8_t sharpness) {
    // Each entry is a parameter id, a value length and the value. Signed values travel as their
    // two's complement byte, so a sharpness of -1 is sent as 255. The leading count must match the
    // number of entries.
    const MutipleParamBody body{3,
                                {{58, 1, static_cast<std::uint8_t>(contrast)},
                                 {60, 1, static_cast<std::uint8_t>(saturation)},
                                 {56, 1, static_cast<std::uint8_t>(sharpness)}}};
    return zyrPackWithRecord<ZYRCommonSetMutipleParamPack>(body);
}

std::shared_ptr<ZYRCommonSetMutipleParamPack> ZYRCommonSetMutipleParamPack::packWithPictureStyle(std::uint32_t style) {
    if (style == 1) return packWithContrast(1, 0, 1);
    if (style == 2) return packWithContrast(0, 0, -1);
    return packWithContrast(0, 0, 0);
}

// ---- upgrade ----------------------------------------------------------------

std::shared_ptr<ZYRCommonUpgradeRequestEnterPack> ZYRCommonUpgradeRequestEnterPack::createWithReceiver(std::uint8_t type) {
    return requestTo<ZYRCommonUpgradeRequestEnterPack>(type);
}

std::shared_ptr<ZYRCommonUpgradeRequestReceivePack> ZYRCommonUpgradeRequestReceivePack::createWithReceiver(std::uint8_t type) {
    auto p = requestTo<ZYRCommonUpgradeRequestReceivePack>(type);
    p->setRetryInterval(5.0);
    return p;
}

std::shared_ptr<ZYRCommonUpgradeWriteDataPack> ZYRCommonUpgradeWriteDataPack::createWithData(const void* bytes, int length,
                                                                                            std::uint8_t receiver) {
    auto p = requestTo<ZYRCommonUpgradeWriteDataPack>(receiver);
    p->setBody(bytes, length);
    return p;
}

std::shared_ptr<ZYRCommonUpgradeWriteFinishPack> ZYRCommonUpgradeWriteFinishPack::createWithReceiver(std::uint8_t type) {
    auto p = requestTo<ZYRCommonUpgradeWriteFinishPack>(type);
    p->setRetryInterval(10.0);
    return p;
}

std::shared_ptr<ZYRCommonUpgradeSetActionPack> ZYRCommonUpgradeSetActionPack::createWithAction(std::uint32_t action) {
    auto p = ZYRBasePack::createRequest<ZYRCommonUpgradeSetActionPack>();
    // The comparison is made at full width before the cast, so 257 becomes 0 instead of being cut
    // down to 1.
    p->setU8At(0, action <= UpgradeActionReboot ? static_cast<std::uint8_t>(action) : 0);
    return p;
}

std::shared_ptr<ZYRCommonUpgradeCompletedPack> ZYRCommonUpgradeCompletedPack::createResponseSeqNum(std::uint16_t seqNum) {
    auto p = ZYRBasePack::createResponse<ZYRCommonUpgradeCompletedPack>();
    // The answer repeats the sequence number of the packet it belongs to, so that the device can
    // pair the two.
    p->extHeader()->setSeqNum(seqNum);
    p->extHeader()->setIsNeedRes(1);
    p->setResult(0);
    return p;
}

// ---- reboot and device state ------------------------------------------------

std::shared_ptr<ZYRCommonRebootDevicePack> ZYRCommonRebootDevicePack::packWithType(std::uint8_t type) {
    auto p = requestTo<ZYRCommonRebootDevicePack>(type);
    RebootBody body;
    // Clears the whole record first, so the bytes not set below go out as zero.
    std::memset(&body, 0, sizeof body);
    // An out-of-range type is only logged; the packet is still built and returned.
    if (type == 0 || type >= 19) fnd::consoleLog("Reset command for Unknow device");
    if (type == DeviceTypeCamera) body.isCamera = 1;
    p->setBody(&body, sizeof body);
    return p;
}

std::shared_ptr<ZYRCommonQueryDeviceStatePack> ZYRCommonQueryDeviceStatePack::createWithDeviceID(std::uint8_t type) {
    return requestTo<ZYRCommonQueryDeviceStatePack>(type);
}

// ---- file transfer ----------------------------------------------------------

std::shared_ptr<ZYRCommonRequestFileSendPack> ZYRCommonRequestFileSendPack::packWithFileType(std::uint8_t fileType,
                                                                                            std::uint8_t receiverType,
                                                                                            const std::string& filePath) {
    auto p = requestTo<ZYRCommonRequestFileSendPack>(receiverType);
    std::vector<std::uint8_t> body{fileType};
    // An empty path sends the type byte alone, without an ending zero. Type 2 with "ab" sends four
    // bytes: 2, 'a', 'b', 0.
    if (!filePath.empty()) {
        body.insert(body.end(), filePath.begin(), filePath.end());
        body.push_back(0);
    }
    p->setBody(body.data(), static_cast<int>(body.size()));
    return p;
}

std::shared_ptr<ZYRCommonRequestFileReceivePack> ZYRCommonRequestFileReceivePack::ackPackWithReceiverType(
    std::uint8_t type, std::uint8_t code, std::uint16_t packetSeqNum) {
    auto p = ZYRBasePack::createResponse<ZYRCommonRequestFileReceivePack>();
    p->extHeader()->setReceiverType(type);
    p->extHeader()->setSeqNum(packetSeqNum);
    p->setU8At(0, code);
    return p;
}

fnd::Data ZYRCommonRequestFileReceivePack::md5() const {
    // The digest follows the 8-byte file length, so it fills bytes 8 to 23 of the body. The result
    // has 16 bytes whatever the body's length.
    fnd::Data digest(16);
    for (int i = 0; i < 16; ++i) digest[static_cast<std::size_t>(i)] = u8At(8 + i);
    return digest;
}

std::string ZYRCommonRequestFileReceivePack::filePath() const {
    constexpr int kPathOffset = static_cast<int>(sizeof(FileReceiveRequestHead));
    if (!body() || bodyLength() <= kPathOffset) return {};
    const char* start = reinterpret_cast<const char*>(body()) + kPathOffset;
    // The search for the ending zero stops at the body's end, so an unterminated path is not read
    // past it: a 30-byte body leaves at most 5 bytes of path.
    return std::string(start, strnlen(start, static_cast<std::size_t>(bodyLength() - kPathOffset)));
}

fnd::Data ZYRCommonFileDataPack::fileData() const {
    // The first 4 bytes are the number pieceSeqNum() reads, so a 10-byte body yields 6 file bytes
    // and a 4-byte body none.
    if (!body() || bodyLength() <= 4) return {};
    return fnd::Data(body() + 4, static_cast<std::size_t>(bodyLength() - 4));
}

std::shared_ptr<ZYRCommonFileReceiveFailedPack> ZYRCommonFileReceiveFailedPack::packetWithReceiverType(std::uint8_t type,
                                                                                                      std::uint32_t seqNum) {
    auto p = requestTo<ZYRCommonFileReceiveFailedPack>(type);
    p->setU32At(0, seqNum);
    return p;
}

// ---- log --------------------------------------------------------------------

std::optional<std::string> ZYRCommonLogPack::logString() const {
    if (!body() || bodyLength() <= 0) return std::nullopt;
    // The whole text after the type byte: nothing of the body is overwritten.
    const char* text = reinterpret_cast<const char*>(body()) + 1;
    // With only the type byte present the limit is 0 and the message is empty.
    const std::string message(text, strnlen(text, static_cast<std::size_t>(bodyLength() - 1)));
    char head[64];
    // The length shown counts the type byte too: 2, 'o', 'k' gives "--->Log type:2 and len:3: ok".
    // Only the head goes through the fixed buffer; the message is appended afterwards, so long
    // text is not cut.
    std::snprintf(head, sizeof head, "--->Log type:%d and len:%d: ", int(body()[0]), bodyLength());
    return head + message;
}
