/*
 * Builds flight controller requests, reads limits and the aircraft name back out of packets, and
 * dumps voltage warning packets to the console. The factories fill a byte or a record and hand it
 * to a shared packing helper; two of them then set their own retry interval and count on the new
 * packet. The filters are predicates that match function control packets by their first body byte.
 */
#include "protocol/commands/ZYRMCCommands.h"

#include <cmath>
#include <cstring>
#include <string>

#include "fnd/Console.h"

// ---- function control -------------------------------------------------------

std::shared_ptr<ZYRMCFunctionControlPack> ZYRMCFunctionControlPack::packWithType(std::uint8_t function) {
    auto p = zyrPackWithValue<ZYRMCFunctionControlPack>(function);
    p->setRetryInterval(0.5);
    p->setRetryTime(2);
    return p;
}

namespace {

// Shared core of the filters below. The test is moved into the returned closure, so it lives as
// long as the filter does. A null packet, another class or an empty body is rejected before byte 0
// is read.
ZYRPackFilter functionFilter(std::function<bool(std::uint8_t)> accepts) {
    return [accepts = std::move(accepts)](const ZYRPackPtr& pack) {
        if (!pack || !pack->isKindOf<ZYRMCFunctionControlPack>() || pack->bodyLength() < 1) return false;
        return accepts(pack->u8At(0));
    };
}

}  // namespace

// Matches both on and off, so one filter covers either direction of the switch.
ZYRPackFilter ZYRMCFunctionControlPack::iocFunctionFilter() {
    return functionFilter([](std::uint8_t f) { return f == FunctionControlIOCOn || f == FunctionControlIOCOff; });
}

ZYRPackFilter ZYRMCFunctionControlPack::resetCourseLockAngleFunctionFilter() {
    return functionFilter([](std::uint8_t f) { return f == FunctionControlResetCourseLockAngle; });
}

ZYRPackFilter ZYRMCFunctionControlPack::packModeFilter() {
    return functionFilter(
        [](std::uint8_t f) { return f == FunctionControlEnterTravelMode || f == FunctionControlLeaveTravelMode; });
}

ZYRPackFilter ZYRMCFunctionControlPack::functionFilterBy(std::uint8_t function) {
    // The function code is captured by value because the filter runs after this call has returned.
    return functionFilter([function](std::uint8_t f) { return f == function; });
}

// ---- limitation -------------------------------------------------------------

std::uint32_t ZYRMCSetLimitationPack::convertToUint(float value) {
    // Computed in single precision, as the screens hand the value over:
    // 0.15 m gives 1 (1.5 truncated).
    const float tenths = value * 10.0f;
    // The negated comparison also catches NaN, which fails every ordering test, so NaN, zero and
    // negative values all give 0.
    if (!(tenths > 0.0f)) return 0;
    // Converting a float that does not fit the integer type is undefined, so large values saturate
    // first. As a float the constant rounds to 4294967296, which makes this test exact.
    if (tenths >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(tenths);
}

namespace {

// Byte 0 is the limit type and the 16-bit value starts at byte 1. Heights travel in tenths, so
// 1205 reads as 120.5, while other types come back unscaled. A missing or empty body reads as 0.
float limitValueOf(const ZYRBasePack& pack) {
    if (!pack.body() || pack.bodyLength() <= 0) return 0.0f;
    const std::uint8_t type = pack.u8At(0);
    const std::uint16_t value = pack.u16At(1);
    if (type == LimitTypeMaxHeight || type == LimitTypeMinHeight) return static_cast<float>(value) / 10.0f;
    return static_cast<float>(value);
}

}  // namespace

float ZYRMCSetLimitationPack::getLimitValue() const { return limitValueOf(*this); }
float ZYRMCGetLimitationPack::getLimitValue() const { return limitValueOf(*this); }

// ---- voltage warning --------------------------------------------------------

void ZYRMCSetVoltageWarningPack::printSendData() {
    fnd::consoleLog("%@", buffer().toHex(true));
}

namespace {
// A peer can send these at link speed: their bytes go to the console a few
// times a second at most.
fnd::ConsoleRepeatLimit& voltageWarningReceiveLog() {
    static fnd::ConsoleRepeatLimit limit("voltage warning frame");
    return limit;
}
fnd::ConsoleRepeatLimit& voltageWarningBodyLog() {
    static fnd::ConsoleRepeatLimit limit("voltage warning body");
    return limit;
}
}  // namespace

void ZYRMCSetVoltageWarningPack::printReceiveData() {
    voltageWarningReceiveLog().logWith([this] { return buffer().toHex(true); });
}

void ZYRMCSetVoltageWarningPack::handleBody(const std::uint8_t* body, int length) {
    // The text built below is only for the console, so the work is skipped when that is off.
    if (!body || length <= 0 || !fnd::consoleEnabled()) return;
    std::string line;
    char hex[8];
    for (int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", body[i]);
        line += hex;
    }
    char fields[96];
    // Fields beyond the end of a short body print as 00 instead of being read.
    std::snprintf(fields, sizeof fields, "type: %02x, value: %02x, function:%02x\n", body[0],
                  length > 1 ? body[1] : 0, length > 2 ? body[2] : 0);
    line += fields;
    voltageWarningBodyLog().logWith([&] { return line; });
}

// ---- home point -------------------------------------------------------------

std::shared_ptr<ZYRMCSetHomepointPack> ZYRMCSetHomepointPack::packForAircraftLoc() {
    // The first field selects the source of the home point: 0 the aircraft, 1 the RC, 2 the
    // coordinates given. Only the last carries a position; the other two send zeros.
    return zyrPackWithRecord<ZYRMCSetHomepointPack>(HomePointSetting{0, 0.0, 0.0, 0});
}

std::shared_ptr<ZYRMCSetHomepointPack> ZYRMCSetHomepointPack::packForRCLoc() {
    return zyrPackWithRecord<ZYRMCSetHomepointPack>(HomePointSetting{1, 0.0, 0.0, 0});
}

std::shared_ptr<ZYRMCSetHomepointPack> ZYRMCSetHomepointPack::packForMobileLoc(double latitude, double longitude) {
    return zyrPackWithRecord<ZYRMCSetHomepointPack>(HomePointSetting{2, latitude, longitude, 100});
}

// ---- aircraft name ----------------------------------------------------------

std::shared_ptr<ZYRMCSetAircraftNamePack> ZYRMCSetAircraftNamePack::packForName(const std::optional<std::string>& name) {
    MCAircraftName body;
    // Clears the whole field so that the bytes after a short name go out as 0. Without a name the
    // body stays all zero.
    std::memset(&body, 0, sizeof body);
    if (name) {
        // Byte 31 stays zero; a multi-byte character is never split.
        const std::size_t n = zyrUtf8PrefixLength(*name, sizeof body.name - 1);
        // Thirty ASCII letters followed by a three-byte character send only the thirty letters,
        // since the whole would need 33 bytes.
        std::memcpy(body.name, name->data(), n);
    }
    return zyrPackWithRecord<ZYRMCSetAircraftNamePack>(body);
}

std::string ZYRMCGetAircraftNamePack::aircraftName() const {
    const MCAircraftName body = responseRecord();
    // The bounded length keeps the read inside the field even when a reply fills it without a
    // terminating zero.
    return std::string(body.name, strnlen(body.name, sizeof body.name));
}

// ---- low-battery return -----------------------------------------------------

std::shared_ptr<ZYRMCConfirmElectricityGohomePack> ZYRMCConfirmElectricityGohomePack::packForConfirm(bool confirm) {
    // A refusal is sent as 2, not 0, so both answers are non-zero.
    auto p = zyrPackWithValue<ZYRMCConfirmElectricityGohomePack>(confirm ? 1 : 2);
    p->setRetryInterval(0.5);
    p->setRetryTime(2);
    return p;
}
