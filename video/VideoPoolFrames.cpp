/*
 * Packs a frame's place into 16 bytes and back by shifting, whatever the machine's byte order, and
 * counts time tags from the first request.
 */
#include "video/VideoPoolFrames.h"

#include <mutex>
#include <optional>

#include "fnd/Clock.h"

void _VideoPoolFrame::write(std::uint8_t* out) const {
    const std::uint32_t fields[4] = {offset, size, timeTag, flags};
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b) out[f * 4 + b] = std::uint8_t(fields[f] >> (8 * b));
}

_VideoPoolFrame _VideoPoolFrame::read(const std::uint8_t* in) {
    auto u32 = [&](int at) {
        return std::uint32_t(in[at]) | (std::uint32_t(in[at + 1]) << 8) | (std::uint32_t(in[at + 2]) << 16) |
               (std::uint32_t(in[at + 3]) << 24);
    };
    _VideoPoolFrame f;
    f.offset = u32(0);
    f.size = u32(4);
    f.timeTag = u32(8);
    f.flags = u32(12);
    return f;
}

// The first call fixes the start and returns 0; one 2500 microseconds later returns 2. The 32-bit
// result wraps after about 49 days.
std::uint32_t videoCacheTimeTag() {
    static std::mutex mutex;
    static std::optional<fnd::Micros> start;
    std::lock_guard<std::mutex> lock(mutex);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    if (!start) start = now;
    return std::uint32_t(std::uint64_t(now - *start) / 1000);
}
