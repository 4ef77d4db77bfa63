/*
 * Spells bytes as text through a sixteen-digit lookup table.
 */
#include "video/NSDataZYRConversion.h"

std::string hexadecimalString(fnd::ByteView bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High four bits first: 0x3f appends '3', then 'f'.
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}
