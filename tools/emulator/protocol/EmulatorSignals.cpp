#include "tools/emulator/protocol/EmulatorSignals.h"

#include <algorithm>

namespace emulator {

namespace {

// A small spread, the same for the same channel and round.
int signalJitter(unsigned channel, unsigned round, int spread) {
    std::uint32_t h = channel * 2654435761u ^ (round + 1) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
}

// The satellites' channels: `count` of the 32, spread over them (`step` is
// odd, so every channel comes once); each at its own level, moving a little.
void fillSatellites(std::uint8_t* channels, int count, unsigned step, unsigned offset, unsigned round) {
    for (int i = 0; i < count; ++i) {
        const unsigned channel = (step * static_cast<unsigned>(i) + offset) % kSignalChannels;
        const int level = 24 + static_cast<int>((channel * 11u) % 22u) + signalJitter(channel, round, 2);
        channels[channel] = static_cast<std::uint8_t>(std::clamp<int>(level, kSatelliteSignalLow, kSatelliteSignalHigh));
    }
}

}  // namespace

fnd::Data satelliteSignalRecord(int satellites, unsigned round) {
    const int n = std::max(0, satellites);
    const int glonass = std::min(n / 3, kSignalChannels);
    const int gps = std::min(n - n / 3, kSignalChannels);
    fnd::Data record(2 * kSignalChannels);
    fillSatellites(record.mutableBytes(), gps, 7, 3, round);
    fillSatellites(record.mutableBytes() + kSignalChannels, glonass, 5, 1, round + 7919);
    return record;
}

fnd::Data radioSignalRecord(int linkPercent, unsigned round) {
    const int base = 10 + std::clamp(linkPercent, 0, 100) * 3 / 10;  // 40 at a full link
    fnd::Data record(kSignalChannels);
    for (unsigned c = 0; c < kSignalChannels; ++c) {
        const int level = base + static_cast<int>((c * 7u) % 9u) - 4 + signalJitter(c, round, 2);
        record[c] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
    }
    return record;
}

}  // namespace emulator
