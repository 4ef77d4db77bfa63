/*
 * Translates between caller values and the fixed byte layouts of remote-controller commands.
 * Builders that take text return null when the input is missing or out of range, so callers must
 * check before sending. Readers return nullopt when the body is absent or too short for them.
 * Available hosts are stored when a body is handled, while slave lists and the GPS position are
 * decoded again on each call.
 */
#include "protocol/commands/ZYRRCCommands.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fnd/Format.h"

namespace {

// At most 6 bytes of the name's UTF-8 form, never half a character.
RCName rcNameFromText(const std::string& text) {
    RCName name;
    // Zeroing first pads short names. A name that fills all 6 bytes has no terminator, so readers
    // must bound their scan. Five ASCII letters plus a two-byte character keep only the five
    // letters.
    std::memset(&name, 0, sizeof name);
    std::memcpy(name.name, text.data(), zyrUtf8PrefixLength(text, sizeof name.name));
    return name;
}

// The password text's value, or nullopt when it does not fit 16 bits.
std::optional<std::uint16_t> passwordValue(const std::string& text) {
    const long long value = fnd::longLongValue(text);
    // The check runs on the wide value because narrowing first would wrap: 70000 would turn into
    // 4464 and pass.
    if (value < 0 || value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<std::vector<RCSlaveInfo>> slaveEntries(const ZYRBasePack& pack) {
    // Less than one whole entry gives nullopt, so a returned list is never empty. A 30-byte body
    // gives two 12-byte entries and the last 6 bytes are ignored.
    if (!pack.body() || pack.bodyLength() < static_cast<int>(sizeof(RCSlaveInfo))) return std::nullopt;
    std::vector<RCSlaveInfo> list;
    const int n = pack.bodyLength() / static_cast<int>(sizeof(RCSlaveInfo));
    for (int i = 0; i < n; ++i)
        list.push_back(zyrRecordFromBytes<RCSlaveInfo>(pack.body() + i * sizeof(RCSlaveInfo), sizeof(RCSlaveInfo)));
    return list;
}

}  // namespace

std::shared_ptr<ZYRRCSetRCNamePack> ZYRRCSetRCNamePack::packWithRCName(const std::optional<std::string>& name) {
    if (!name) return nullptr;
    return packWithType(rcNameFromText(*name));
}

std::optional<std::string> ZYRRCGetRCNamePack::rcName() const {
    if (!body() || bodyLength() < static_cast<int>(sizeof(RCName))) return std::nullopt;
    const RCName name = responseRecord();
    // strnlen stops at the field's end when the name has no zero byte.
    return zyrLenientUtf8(name.name, strnlen(name.name, sizeof name.name));
}

std::shared_ptr<ZYRRCSetRCPasswordPack> ZYRRCSetRCPasswordPack::packWithPassword(const std::string& password) {
    const std::optional<std::uint16_t> value = passwordValue(password);
    if (!value) return nullptr;
    return packWithType(*value);
}

std::optional<std::string> ZYRRCGetRCPasswordPack::rcPassword() const {
    if (!body() || bodyLength() <= 0) return std::nullopt;
    const unsigned value = u16At(0);
    // Larger values would need a fifth digit. Below the limit the text is zero-padded, so 42 reads
    // as 0042.
    if (value > 9999) return std::string("0000");
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04u", value);
    return std::string(buf);
}

std::shared_ptr<ZYRRCSetHostIDPasswordPack> ZYRRCSetHostIDPasswordPack::packWithRC(std::uint32_t rcID, const std::string& name,
                                                                                  std::uint16_t passwordValue) {
    RCHostIDPassword value;
    std::memset(&value, 0, sizeof value);
    value.identity.rcID = rcID;
    // Same truncation and padding as the plain name command. In this overload passwordValue is the
    // number passed in and hides the helper function of that name.
    const RCName n = rcNameFromText(name);
    std::memcpy(value.identity.rcName, n.name, sizeof n.name);
    value.rcPassword = passwordValue;
    value.last = 0;
    return packWithType(value);
}

std::shared_ptr<ZYRRCSetHostIDPasswordPack> ZYRRCSetHostIDPasswordPack::packWithRC(std::uint32_t rcID, const std::string& name,
                                                                                  const std::string& password) {
    const std::optional<std::uint16_t> value = passwordValue(password);
    if (!value) return nullptr;
    // The parsed value is a 16-bit number, so this picks the numeric overload and does not
    // recurse.
    return packWithRC(rcID, name, *value);
}

std::optional<std::string> ZYRRCGetHostIDPasswordPack::hostName() const {
    if (!body() || bodyLength() <= 4) return std::nullopt;
    const RCHostIDPassword value = responseRecord();
    const char* name = value.identity.rcName;
    return zyrLenientUtf8(name, strnlen(name, sizeof value.identity.rcName));
}

void ZYRRCGetAvailableHostsPack::handleBody(const std::uint8_t* body, int length) {
    // An empty body leaves the earlier hosts in place, whereas 1 to 10 bytes store an empty list.
    // A 25-byte body gives two 11-byte entries.
    if (!body || length <= 0) return;
    std::vector<RCHostInfo> list;
    const int n = length / static_cast<int>(sizeof(RCHostInfo));
    for (int i = 0; i < n; ++i)
        list.push_back(zyrRecordFromBytes<RCHostInfo>(body + i * sizeof(RCHostInfo), sizeof(RCHostInfo)));
    hosts_ = std::move(list);
}

std::optional<std::vector<RCSlaveInfo>> ZYRRCGetSlaversListPack::slaversList() const { return slaveEntries(*this); }

std::optional<std::vector<RCSlaveInfo>> ZYRRCGetSlaverControlRightPack::slaverRightsList() const {
    return slaveEntries(*this);
}

std::optional<ZYRRCLocation> ZYRRCPushGPSInfoPack::currentLocation() const {
    const RCGPSInfo info = gpsInfo();
    if (!ZYRRCPack::checkGPSInfo(info)) return std::nullopt;
    // Altitude, vertical accuracy and course are not set below and keep their zero defaults.
    ZYRRCLocation location;
    // Degrees and speed are carried in single precision.
    location.latitude = static_cast<float>(info.latitude * 1e-7);
    location.longitude = static_cast<float>(info.longitude * 1e-7);
    location.horizontalAccuracy = info.horizontalAccuracy;
    // Widening to double before squaring avoids integer overflow. Components of 3000 and 4000 give
    // 5000, scaled to 5.0 m/s.
    const double vx = info.velocityX;
    const double vy = info.velocityY;
    location.speed = static_cast<float>(std::sqrt(vx * vx + vy * vy) * 0.001);
    // This is the time of decoding, not one taken from the record, so repeated calls on one pack
    // can differ.
    location.timestamp = fnd::Date::now();
    return location;
}

std::shared_ptr<ZYRRCRequestGimbalControlRightPack> ZYRRCRequestGimbalControlRightPack::packForRequest() {
    auto p = ZYRBasePack::createRequest<ZYRRCRequestGimbalControlRightPack>();
    p->setRetryInterval(6.0);
    p->setRetryTime(0);
    return p;
}

std::shared_ptr<ZYRRCResponseGimbalControlRightPack> ZYRRCResponseGimbalControlRightPack::responseForOk(bool ok,
                                                                                                      std::uint16_t slaverID) {
    auto p = ZYRBasePack::createResponse<ZYRRCResponseGimbalControlRightPack>();
    // The answer travels in the result, where 0 means yes, and the body carries only the slave's
    // id.
    p->setResult(ok ? 0 : 1);
    p->setU16At(0, slaverID);
    return p;
}
