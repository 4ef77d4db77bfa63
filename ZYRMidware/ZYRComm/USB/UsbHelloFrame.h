#pragma once
// The fixed greeting sent to every accepted USB client before anything else:
// 1 and 101 as big-endian words, 0, 1 as a little-endian word, then 3.

#include <array>
#include <cstdint>

struct UsbHelloFrame {
    static constexpr std::array<std::uint8_t, 17> bytes = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x65, 0x00,
                                                           0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03};
};
static_assert(sizeof(UsbHelloFrame::bytes) == 17);
