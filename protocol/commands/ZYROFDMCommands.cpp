/*
 * Converts ground-radio data in both directions. Incoming signal codes and power figures are
 * brought into fixed ranges, and device-status bodies become a list that can be printed as log
 * text. Outgoing configuration bodies pass through one helper, and the filters later recognise
 * such packs by class, length and field position.
 */
#include "protocol/commands/ZYROFDMCommands.h"

#include <cmath>

#include "fnd/Date.h"
#include "fnd/DateFormatter.h"
#include "fnd/Format.h"

int ZYROFDMPushRadioSignalPack::rssiFromCode(std::uint8_t code) {
    const int c = code & 0x7F;
    // Zero skips the floor of 5 below, so a result of 0 comes only from a zero code. Code 53 gives
    // 101 - 1 = 100, code 73 gives 101 - 10 = 91, and code 93 gives 1, which is raised to 5.
    if (c == 0) return 0;
    int level = static_cast<int>(101.0 - std::sqrt(std::pow(10.0, (c - 53) / 10.0)));
    if (level < 5) level = 5;
    if (level > 100) level = 100;
    return level;
}

std::int8_t ZYROFDMPushFrequencyPowerPack::powerTransFromRSSI(int rssi) {
    if (rssi > -60) rssi = -60;
    if (rssi < -100) rssi = -100;
    // The clamp has already brought the value into signed-byte range, so the cast loses nothing.
    return static_cast<std::int8_t>(rssi);
}

void ZYROFDMPushDevsStatusPack::handleBody(const std::uint8_t* body, int length) {
    // Clearing first means a null or too short body leaves no devices from an earlier push. A
    // 12-byte body yields two 5-byte entries and its last two bytes are ignored.
    devsStatus_.clear();
    if (!body || length <= 4) return;
    const int n = length / static_cast<int>(sizeof(DeviceStatusEntry));
    for (int i = 0; i < n; ++i) {
        const auto entry = zyrRecordFromBytes<DeviceStatusEntry>(body + i * sizeof(DeviceStatusEntry), sizeof(DeviceStatusEntry));
        devsStatus_.push_back(ZYRStatus{entry.deviceType, entry.deviceStatus});
    }
}

std::string ZYROFDMPushDevsStatusPack::stringTransFromStatus(const std::vector<ZYRStatus>& list) {
    const std::string now = fnd::DateFormatter("YYYY-MM-dd[hh][mm][ss][SSS]").format(fnd::Date::now());
    std::string text = fnd::format("log %@:", now);
    if (list.empty()) return text + "No device.\n\n";
    text += "\n";
    for (const ZYRStatus& s : list)
        text += fnd::format(s.indicatorType == 0 ? "deviceID:%d Ok!\n" : "deviceID:%d Failed!\n", s.type);
    return text + "\n";
}

namespace {

std::shared_ptr<ZYROFDMSetConfPack> confPack(std::initializer_list<std::uint8_t> bytes) {
    const std::vector<std::uint8_t> body(bytes);
    return zyrPackWithBytes<ZYROFDMSetConfPack>(body.data(), static_cast<int>(body.size()));
}

ZYRPackFilter confFilter(int length, std::function<bool(const ZYRBasePack&)> accepts) {
    return [length, accepts = std::move(accepts)](const ZYRPackPtr& pack) {
        // The order matters: null is rejected before the pack is used, and the length is settled
        // before accepts reads fixed positions.
        return pack && pack->isKindOf<ZYROFDMSetConfPack>() && pack->bodyLength() == length && accepts(*pack);
    };
}

}  // namespace

std::shared_ptr<ZYROFDMSetConfPack> ZYROFDMSetConfPack::packWithRadioChannel(std::uint8_t channel, std::uint8_t isAuto) {
    return confPack({RadioConfFieldFrequencyPoint, channel, RadioConfFieldFrequencyHopping, isAuto});
}

std::shared_ptr<ZYROFDMSetConfPack> ZYROFDMSetConfPack::packWithMCS(std::uint8_t mcs) {
    return confPack({RadioConfFieldMCS, mcs});
}

std::shared_ptr<ZYROFDMSetConfPack> ZYROFDMSetConfPack::packWithRadioMode(std::uint8_t mode) {
    return confPack({RadioConfFieldMCS, mode, RadioConfFieldRetransition, 1});
}

std::shared_ptr<ZYROFDMSetConfPack> ZYROFDMSetConfPack::packWithDualOutput(bool dual) {
    return confPack({RadioConfFieldSingleDualVideo, static_cast<std::uint8_t>(dual ? 2 : 1)});
}

ZYRPackFilter ZYROFDMSetConfPack::mcsFilter() {
    // The length keeps out packWithRadioMode, whose body starts with the same field but has 4
    // bytes.
    return confFilter(2, [](const ZYRBasePack& p) { return p.u8At(0) == RadioConfFieldMCS; });
}

ZYRPackFilter ZYROFDMSetConfPack::autoChannelFilter() {
    return confFilter(4, [](const ZYRBasePack& p) {
        return p.u8At(0) == RadioConfFieldFrequencyPoint && p.u8At(2) == RadioConfFieldFrequencyHopping;
    });
}

ZYRPackFilter ZYROFDMSetConfPack::autoFilter() {
    return confFilter(2, [](const ZYRBasePack& p) { return p.u8At(0) == RadioConfFieldFrequencyHopping; });
}
