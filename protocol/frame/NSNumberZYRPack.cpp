/*
 * Moves three bit fields between the two layouts by shifts and masks, and either function undoes
 * the other on 24-bit records: 0x05803C becomes 0x01003C05 and back.
 */
#include "protocol/frame/NSNumberZYRPack.h"

std::uint32_t numberWithShutterSpeed(std::uint32_t recordBits) {
    const std::uint32_t word = recordBits & 0xFFFF;
    const std::uint32_t value = word & 0x7FFF;
    const std::uint32_t fraction = (word >> 15) & 1;
    const std::uint32_t decimal = (recordBits >> 16) & 0xFF;
    return (value << 8) | decimal | (fraction << 24);
}

std::uint32_t shutterSpeedBits(std::uint32_t number) {
    const std::uint32_t value = (number >> 8) & 0x7FFF;
    const std::uint32_t fraction = (number >> 24) != 0 ? 1u : 0u;
    const std::uint32_t decimal = number & 0xFF;
    return value | (fraction << 15) | (decimal << 16);
}
