#pragma once
// The flight screen's control record, carried by the special command set.

#include <cstdint>

#include "protocol/commands/ZYRRecordBits.h"

#pragma pack(push, 1)

struct ControllStatusData {
    std::uint32_t cameraCommand;   // 0 when idle
    std::uint8_t gimbalCommand;    // 0 when idle
    std::uint8_t flightCommand;    // 1 when idle
    std::uint8_t reserved;         // 0
    std::uint16_t cameraData;      // count, interval or index
    std::uint8_t checksum;         // XOR of bytes 0 to 8

    std::uint8_t cameraDataByte(unsigned i) const { return static_cast<std::uint8_t>(cameraData >> (8 * (i & 1))); }
    void setCameraDataByte(unsigned i, std::uint8_t b) {
        const unsigned shift = 8 * (i & 1);
        cameraData = static_cast<std::uint16_t>((cameraData & ~(0xFFu << shift)) | (unsigned(b) << shift));
    }
    // The idle record.
    static ControllStatusData idle() { return ControllStatusData{0, 0, 1, 0, 0, 0}; }
    std::uint8_t computeChecksum() const {
        const auto* p = zyrRecordBytes(*this);
        std::uint8_t x = 0;
        for (int i = 0; i < 9; ++i) x ^= p[i];
        return x;
    }
    // Set just before each send.
    void updateChecksum() {
        checksum = 0;
        checksum = computeChecksum();
    }
};
static_assert(sizeof(ControllStatusData) == 10);

#pragma pack(pop)

// The commands of the record, as the flight screen writes them and the ground
// radio reads them. Camera words:
constexpr std::uint32_t controllPhotoWord(int photoType) { return static_cast<std::uint32_t>(32 * photoType + 16); }
inline constexpr std::uint32_t kControllWordStartVideo = 12;
inline constexpr std::uint32_t kControllWordStopVideo = 4;
inline constexpr std::uint32_t kControllWordStopTimeLapse = 16;
inline constexpr std::uint32_t kControllWordEnterPlayback = 3;
inline constexpr std::uint32_t kControllWordExitPlayback = 1;
// Photo types with a count in the data, and the timed shots (data: 0xFF00 + interval).
inline constexpr int kControllPhotoTypeBurst = 4;
inline constexpr int kControllPhotoTypeBracket = 5;
inline constexpr int kControllPhotoTypeTimed = 6;
inline constexpr std::uint16_t kControllTimedShotsData = 0xFF00;
// Gimbal: 4 × mode + 2 sets a mode (0 free, 1 FPV, 2 follow); 1 re-centres.
constexpr std::uint8_t controllGimbalModeCommand(unsigned mode) { return static_cast<std::uint8_t>(4 * mode + 2); }
inline constexpr std::uint8_t kControllGimbalRecentre = 1;
// Flight.
inline constexpr std::uint8_t kControllFlightIdle = 1;
inline constexpr std::uint8_t kControllFlightGoHome = 2;
inline constexpr std::uint8_t kControllFlightStopGoHome = 3;
