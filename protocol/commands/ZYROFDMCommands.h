#pragma once
// Ground-radio commands: the relayed telemetry pushes, the radio signal and
// the power per frequency, the devices of the link, and the link configuration.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMPack.h"
#include "protocol/commands/ZYROFDMRecords.h"

// The flight controller's on-screen-display record, relayed unchanged.
class ZYROFDMPushOsdPack : public ZYRCommandPack<ZYROFDMPack, ZYROsdStruct> {
    ZYR_COMMAND(ZYROFDMPushOsdPack, ZYROFDMPack, 1)
public:
    static bool checkIsAttiMode(int mode) { return ZYRMCPack::checkIsAttiMode(mode); }
};

// The flight controller's low-frequency record, relayed unchanged.
class ZYROFDMPushLowFreqOsdPack : public ZYRCommandPack<ZYROFDMPack, OsdHomeData> {
    ZYR_COMMAND(ZYROFDMPushLowFreqOsdPack, ZYROFDMPack, 2)
};

class ZYROFDMPushRadioSignalPack : public ZYRCommandPack<ZYROFDMPack, RadioSignalByte> {
    ZYR_COMMAND(ZYROFDMPushRadioSignalPack, ZYROFDMPack, 8)
public:
    // Signal level 0 ... 100 from the code in bits 0-6.
    int rssi() const { return rssiFromCode(requestRecord().code()); }
    static int rssiFromCode(std::uint8_t code);
};

// 0 when the pushes are wanted, 1 when not.
class ZYROFDMRequestFrequencyPowerPack : public ZYRCommandPack<ZYROFDMPack, std::uint8_t> {
    ZYR_COMMAND(ZYROFDMRequestFrequencyPowerPack, ZYROFDMPack, 9)
public:
    static std::shared_ptr<ZYROFDMRequestFrequencyPowerPack> packForRequest(bool wanted) {
        return zyrPackWithValue<ZYROFDMRequestFrequencyPowerPack>(wanted ? 0 : 1);
    }
};

class ZYROFDMPushFrequencyPowerPack : public ZYRCommandPack<ZYROFDMPack, FrequencyPowerRecord> {
    ZYR_COMMAND(ZYROFDMPushFrequencyPowerPack, ZYROFDMPack, 10)
public:
    // Clamped to -100 ... -60 dBm.
    static std::int8_t powerTransFromRSSI(int rssi);
};

// A list of DeviceStatusEntry records.
class ZYROFDMPushDevsStatusPack : public ZYRCommandPack<ZYROFDMPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYROFDMPushDevsStatusPack, ZYROFDMPack, 11)
public:
    void handleBody(const std::uint8_t* body, int length) override;
    const std::vector<ZYRStatus>& DevsStatus() const { return devsStatus_; }
    std::string stringForStatus() const { return stringTransFromStatus(devsStatus_); }
    static std::string stringTransFromStatus(const std::vector<ZYRStatus>& list);

private:
    std::vector<ZYRStatus> devsStatus_;
};

class ZYROFDMGetConfPack : public ZYRCommandPack<ZYROFDMPack, ZYRNoBody, RadioConf> {
    ZYR_COMMAND(ZYROFDMGetConfPack, ZYROFDMPack, 12)
public:
    static std::shared_ptr<ZYROFDMGetConfPack> packForRequest() { return ZYRBasePack::createRequest<ZYROFDMGetConfPack>(); }
};

// { field number, value } pairs.
class ZYROFDMSetConfPack : public ZYRCommandPack<ZYROFDMPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYROFDMSetConfPack, ZYROFDMPack, 13)
public:
    // 01 channel 03 automatic.
    static std::shared_ptr<ZYROFDMSetConfPack> packWithRadioChannel(std::uint8_t channel, std::uint8_t isAuto);
    // 0A mcs.
    static std::shared_ptr<ZYROFDMSetConfPack> packWithMCS(std::uint8_t mcs);
    // 0A mode 06 01: the modulation scheme with retransmission on.
    static std::shared_ptr<ZYROFDMSetConfPack> packWithRadioMode(std::uint8_t mode);
    // 0B 02 for dual output, 0B 01 for single.
    static std::shared_ptr<ZYROFDMSetConfPack> packWithDualOutput(bool dual);

    // Queued set-configuration packets: 2 bytes beginning 0A; 4 bytes with
    // 01 at byte 0 and 03 at byte 2; 2 bytes beginning 03.
    static ZYRPackFilter mcsFilter();
    static ZYRPackFilter autoChannelFilter();
    static ZYRPackFilter autoFilter();
};
