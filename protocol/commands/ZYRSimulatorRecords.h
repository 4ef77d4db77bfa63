#pragma once
// Payload records of the simulator command set. Packed, little-endian.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/commands/ZYRRecordBits.h"

#pragma pack(push, 1)

// Start and stop request of the simulated flight.
struct SimulatorFlightParams {
    std::uint8_t simCommand;       // 0 start, 2 end
    std::uint8_t flags;            // bit 0 useRealRC, bit 1 modeFromMobile
    std::uint8_t pushFrequency;
    std::uint8_t simGpsNum;
    double startLongitude;
    double startLatitude;
    double startValue;
    std::uint32_t statusSelection; // bit i: status field i is pushed
    std::uint8_t reserved[4];

    bool useRealRC() const { return zyrGetBits<std::uint8_t>(flags, 0, 1) != 0; }
    void setUseRealRC(bool on) { flags = zyrSetBits<std::uint8_t>(flags, 0, 1, on ? 1 : 0); }
    bool modeFromMobile() const { return zyrGetBits<std::uint8_t>(flags, 1, 1) != 0; }
    void setModeFromMobile(bool on) { flags = zyrSetBits<std::uint8_t>(flags, 1, 1, on ? 1 : 0); }
};
static_assert(sizeof(SimulatorFlightParams) == 36);

struct SimulatorPingBody {
    std::uint8_t zero;
    std::uint8_t firstPing;
    std::uint16_t reserved;
};
static_assert(sizeof(SimulatorPingBody) == 4);

struct SimulatorFlightParamsReply {
    std::uint8_t state;            // 5 motors stopped, 3 ready
    std::uint8_t rest[23];
};
static_assert(sizeof(SimulatorFlightParamsReply) == 24);

struct SimulatorRCChannels {
    std::uint16_t channels[8];
};
static_assert(sizeof(SimulatorRCChannels) == 16);

#pragma pack(pop)

// Fields of the status push, by their selection bit.
enum SimulatorStatusField : unsigned {
    SimulatorStatusRoll = 0,
    SimulatorStatusPitch = 1,
    SimulatorStatusYaw = 2,
    SimulatorStatusX = 3,
    SimulatorStatusY = 4,
    SimulatorStatusZ = 5,
    SimulatorStatusSpeedX = 6,
    SimulatorStatusAccelX = 9,
    SimulatorStatusRateP = 12,
    SimulatorStatusMotor1 = 15,
    SimulatorStatusFlightTime = 23,
    SimulatorStatusFieldCount = 24,
};

constexpr std::uint32_t kSimulatorAllStatusSelection = 0x00FFFFFFu;
constexpr std::uint32_t kSimulatorLeastStatusSelection = 0x0000003Fu;

// The status push read through a selection: a status byte, the motor byte,
// then one f32 per selected field in bit order.
struct SimulatorFlightStatus {
    std::uint8_t statusByte = 0;
    bool motorsOn = false;
    std::optional<float> values[SimulatorStatusFieldCount];

    static SimulatorFlightStatus read(const std::uint8_t* bytes, std::size_t length, std::uint32_t selection) {
        SimulatorFlightStatus s;
        if (!bytes) return s;
        if (length > 0) s.statusByte = bytes[0];
        if (length > 1) s.motorsOn = (bytes[1] & 0x01) != 0;
        std::size_t offset = 2;
        for (unsigned bit = 0; bit < SimulatorStatusFieldCount; ++bit) {
            if (!(selection & (1u << bit))) continue;
            if (offset + 4 > length) break;
            s.values[bit] = zyrReadLE<float>(bytes, offset);
            offset += 4;
        }
        return s;
    }
    float value(unsigned field) const { return values[field].value_or(0.0f); }
    // Every field present is a finite number (a body with NaN or infinity is
    // outside input to be dropped).
    bool isFinite() const {
        for (const auto& v : values)
            if (v && !std::isfinite(*v)) return false;
        return true;
    }
    float height() const { return -value(SimulatorStatusZ); }
};
