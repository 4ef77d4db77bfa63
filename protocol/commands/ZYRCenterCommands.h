/*
 * Defines the packs of command set 5 by pairing an id with the record types of its request and
 * reply. The record sizes give the fixed body lengths, while the ZYRCenterPack constructor fills
 * in set, version and receiver before the command's own constructor writes the id.
 */
#pragma once
// Center-board commands: the smart battery's state push, its fault history
// and its self-discharge setting.

#include <cstdint>
#include <memory>

#include "protocol/commands/ZYRCenterPack.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRCommandPack.h"

class ZYRCenterRequestBatteryCommonInfoPack : public ZYRCommandPack<ZYRCenterPack, ZYRU16Body> {
    ZYR_COMMAND(ZYRCenterRequestBatteryCommonInfoPack, ZYRCenterPack, 5)
};

// The pushed record takes the request slot, so a received push is read with requestBody() or
// requestRecord(), and requestBodyLength() is 35.
class ZYRCenterPushBatteryCommonInfoPack : public ZYRCommandPack<ZYRCenterPack, ZYRCenterPushBatteryCommonInfoStruct> {
    ZYR_COMMAND(ZYRCenterPushBatteryCommonInfoPack, ZYRCenterPack, 6)
};

class ZYRCenterRequestBatteryCurrentStatePack : public ZYRCommandPack<ZYRCenterPack, ZYRNoBody, BatteryState> {
    ZYR_COMMAND(ZYRCenterRequestBatteryCurrentStatePack, ZYRCenterPack, 7)
};

class ZYRCenterRequestBatteryHistoryStatePack : public ZYRCommandPack<ZYRCenterPack, ZYRNoBody, BatteryHistoryInfo> {
    ZYR_COMMAND(ZYRCenterRequestBatteryHistoryStatePack, ZYRCenterPack, 8)
};

// Read (00 00) or write (01, days) the self-discharge days; the reply is the days now set.
class ZYRCenterBatterySelfDischargePack : public ZYRCommandPack<ZYRCenterPack, BatterySelfDischargeBody, std::uint8_t> {
    ZYR_COMMAND(ZYRCenterBatterySelfDischargePack, ZYRCenterPack, 9)
public:
    static std::shared_ptr<ZYRCenterBatterySelfDischargePack> packOfRequestData() {
        return zyrPackWithRecord<ZYRCenterBatterySelfDischargePack>(BatterySelfDischargeBody{0, 0});
    }
    // Seven days go out as the bytes 01 07.
    static std::shared_ptr<ZYRCenterBatterySelfDischargePack> packOfSettingData(std::uint8_t days) {
        return zyrPackWithRecord<ZYRCenterBatterySelfDischargePack>(BatterySelfDischargeBody{1, days});
    }
    // Byte 0 holds the days only in a reply; in a request it is the operation and the days sit at
    // byte 1.
    std::uint8_t dischargeDays() const { return u8At(0); }
};

class ZYRCenterBatteryQueryInfoPack : public ZYRCommandPack<ZYRCenterPack, std::uint8_t> {
    ZYR_COMMAND(ZYRCenterBatteryQueryInfoPack, ZYRCenterPack, 10)
};
