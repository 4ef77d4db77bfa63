#pragma once
// Records of frames on their way into a frame pool and of their place in it.

#include <cstdint>

#include "fnd/Data.h"

// One frame handed from the capsule to the pool writer; owns its bytes.
struct _VideoCacheFrame {
    std::int32_t size = 0;
    std::uint32_t timeTag = 0;  // milliseconds
    fnd::Data data;
};

// One frame's place in a pool file: 16 bytes, little-endian, in the info
// archive's frame list.
struct _VideoPoolFrame {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t timeTag = 0;
    std::uint32_t flags = 0;  // three one-bit flags in the lowest bits; written 0

    static constexpr std::size_t kWireSize = 16;
    void write(std::uint8_t* out) const;
    static _VideoPoolFrame read(const std::uint8_t* in);
};

// Milliseconds since the first time tag of the process (on the current clock).
std::uint32_t videoCacheTimeTag();
