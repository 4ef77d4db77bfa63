#pragma once
// Payload records of the ground-radio command set. Packed, little-endian.

#include <cstdint>

#include "protocol/commands/ZYRRecordBits.h"
#include "protocol/commands/ZYRStatus.h"

#pragma pack(push, 1)

// Link configuration (the configuration reply).
struct RadioConf {
    std::uint8_t frequencyPoint;
    std::uint8_t frequencyChannel;
    std::uint8_t ifFrequencyHopping;
    std::uint8_t masterSlaveMode;
    std::uint8_t ifPureGraph;
    std::uint8_t ifRetransition;
    std::uint8_t ifStandby;
    std::uint8_t standbyTime;
    std::uint8_t alertTime;
    std::uint8_t mcs;
    std::uint8_t singleDualVideo;
    std::uint8_t videoBandwidthPercentage;
    std::uint8_t videoSource;
};
static_assert(sizeof(RadioConf) == 13);

// Field numbers of the set command (one { field, value } pair each).
enum RadioConfField : std::uint8_t {
    RadioConfFieldFrequencyPoint = 1,
    RadioConfFieldFrequencyChannel = 2,
    RadioConfFieldFrequencyHopping = 3,
    RadioConfFieldMasterSlaveMode = 4,
    RadioConfFieldPureGraph = 5,
    RadioConfFieldRetransition = 6,
    RadioConfFieldStandby = 7,
    RadioConfFieldStandbyTime = 8,
    RadioConfFieldAlertTime = 9,
    RadioConfFieldMCS = 10,
    RadioConfFieldSingleDualVideo = 11,
    RadioConfFieldVideoBandwidthPercentage = 12,
    RadioConfFieldVideoSource = 13,
};

struct RadioConfSettingPair {
    std::uint8_t field;
    std::uint8_t value;
};
static_assert(sizeof(RadioConfSettingPair) == 2);

struct DeviceStatusEntry {
    std::uint8_t deviceType;
    std::uint32_t deviceStatus;   // 0: the device answers
};
static_assert(sizeof(DeviceStatusEntry) == 5);

struct FrequencyPowerRecord {
    std::int8_t power[32];   // dBm per frequency point
};
static_assert(sizeof(FrequencyPowerRecord) == 32);

// bits 0-6 the signal strength code, bit 7 not read.
struct RadioSignalByte {
    std::uint8_t bits;
    std::uint8_t code() const { return zyrGetBits<std::uint8_t>(bits, 0, 7); }
};
static_assert(sizeof(RadioSignalByte) == 1);

#pragma pack(pop)

// One device of the device-status push is a ZYRStatus of the product registry.
