/*
 * Computes the two checksums of a packet frame and uses them to fill in and judge headers. The
 * lookup tables are built at compile time with the same shift steps that the bitwise functions run
 * on live data, which is why both forms agree. The check functions recompute a checksum over
 * everything but the trailing checksum bytes and compare, and frameLengthOfHeader goes through the
 * CRC-8 one before it uses a length. No state is kept between calls, so a CRC continues over a
 * second run of bytes when the first result is passed as its seed.
 */
#include "protocol/frame/PackFrame.h"

#include <array>
#include <cstring>

namespace {

constexpr std::uint8_t kCRC8Poly = 0x8C;     // Dallas/Maxim, reflected
constexpr std::uint16_t kCRC16Poly = 0x8408; // CCITT 0x1021, reflected

// Each entry is the CRC-8 of one byte from a zero start: eight shifts, with the polynomial XORed
// in when the bit shifted out is 1. Entry 1 runs 0x8C, 0x46, 0x23, 0x9D, 0xC2, 0x61, 0xBC and ends
// at 0x5E.
constexpr std::array<std::uint8_t, 256> makeCRC8Table() {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t c = static_cast<std::uint8_t>(i);
        for (int b = 0; b < 8; ++b) c = (c & 1) ? static_cast<std::uint8_t>((c >> 1) ^ kCRC8Poly) : static_cast<std::uint8_t>(c >> 1);
        t[static_cast<std::size_t>(i)] = c;
    }
    return t;
}

// Slice-by-16: T[k][i] is the CRC of byte i followed by k zero bytes.
constexpr int kSlices = 16;
using CRC16Tables = std::array<std::array<std::uint16_t, 256>, kSlices>;
constexpr CRC16Tables makeCRC16Tables() {
    CRC16Tables t{};
    for (int i = 0; i < 256; ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i);
        for (int b = 0; b < 8; ++b) c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ kCRC16Poly) : static_cast<std::uint16_t>(c >> 1);
        t[0][static_cast<std::size_t>(i)] = c;
    }
    for (int k = 1; k < kSlices; ++k)
        for (int i = 0; i < 256; ++i) {
            std::uint16_t prev = t[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i)];
            // Feeds one more zero byte through row 0, which must be complete by now. T[0][1] is
            // 0x1189, so T[1][1] is 0x11 ^ T[0][0x89] = 0x11 ^ 0x19C9 = 0x19D8.
            t[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
        }
    return t;
}

constexpr std::array<std::uint8_t, 256> kCRC8 = makeCRC8Table();

// Eight bytes, little-endian; the compiler makes one load of it.
inline std::uint64_t load64(const std::uint8_t* p) {
    // Assembled from single bytes, so p needs no alignment and the value is the same on hosts of
    // either byte order.
    return static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[1]) << 8 |
           static_cast<std::uint64_t>(p[2]) << 16 | static_cast<std::uint64_t>(p[3]) << 24 |
           static_cast<std::uint64_t>(p[4]) << 32 | static_cast<std::uint64_t>(p[5]) << 40 |
           static_cast<std::uint64_t>(p[6]) << 48 | static_cast<std::uint64_t>(p[7]) << 56;
}
constexpr CRC16Tables kCRC16 = makeCRC16Tables();

}  // namespace

std::uint8_t packet_crc8(const std::uint8_t* bytes, std::size_t length, std::uint8_t seed) {
    std::uint8_t crc = seed;
    for (std::size_t i = 0; i < length; ++i) crc = kCRC8[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

std::uint16_t packet_crc16(const std::uint8_t* bytes, std::size_t length, std::uint16_t seed) {
    std::uint32_t crc = seed;
    const std::uint8_t* p = bytes;
    const auto& T = kCRC16;
    // Blocks shrink from 16 bytes to 1, and each step after this loop runs at most once: 31 bytes
    // go as 16 + 8 + 4 + 2 + 1. In a block, a byte's table number is the count of bytes that
    // follow it, so the first of 16 uses T[15] and the last T[0].
    while (length >= 16) {
        // Two 8-byte loads, bytes taken out by shifts: half the loads of
        // reading them one by one. The low two bytes mix with the running
        // CRC; the rest index deeper tables, so only two lookups wait for the
        // previous step.
        const std::uint64_t w0 = load64(p), w1 = load64(p + 8);
        const auto b = [](std::uint64_t w, int i) { return static_cast<std::size_t>((w >> (8 * i)) & 0xFF); };
        const std::uint32_t a = crc ^ static_cast<std::uint32_t>(w0 & 0xFFFF);
        const std::uint32_t hi = static_cast<std::uint32_t>(T[13][b(w0, 2)] ^ T[12][b(w0, 3)] ^ T[11][b(w0, 4)] ^
                                                            T[10][b(w0, 5)] ^ T[9][b(w0, 6)] ^ T[8][b(w0, 7)] ^
                                                            T[7][b(w1, 0)]) ^
                                 T[6][b(w1, 1)] ^ T[5][b(w1, 2)] ^ T[4][b(w1, 3)] ^ T[3][b(w1, 4)] ^ T[2][b(w1, 5)] ^
                                 T[1][b(w1, 6)] ^ T[0][b(w1, 7)];
        crc = static_cast<std::uint32_t>(T[15][a & 0xFF]) ^ T[14][(a >> 8) & 0xFF] ^ hi;
        p += 16;
        length -= 16;
    }
    if (length >= 8) {
        const std::uint32_t a = crc ^ (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8));
        crc = static_cast<std::uint32_t>(T[7][a & 0xFF]) ^ T[6][(a >> 8) & 0xFF] ^ T[5][p[2]] ^ T[4][p[3]] ^
              T[3][p[4]] ^ T[2][p[5]] ^ T[1][p[6]] ^ T[0][p[7]];
        p += 8;
        length -= 8;
    }
    if (length >= 4) {
        const std::uint32_t a = crc ^ (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8));
        crc = static_cast<std::uint32_t>(T[3][a & 0xFF]) ^ T[2][(a >> 8) & 0xFF] ^ T[1][p[2]] ^ T[0][p[3]];
        p += 4;
        length -= 4;
    }
    if (length >= 2) {
        // Two bytes: the CRC's own 16 bits are replaced outright.
        const std::uint32_t a = crc ^ (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8));
        crc = static_cast<std::uint32_t>(T[1][a & 0xFF]) ^ T[0][(a >> 8) & 0xFF];
        p += 2;
        length -= 2;
    }
    // A single byte pushes out only the low half of the CRC, so the high half has to be shifted
    // down and mixed in; the longer steps replace all 16 bits.
    if (length) crc = T[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return static_cast<std::uint16_t>(crc);
}

std::uint8_t packet_crc8_bitwise(const std::uint8_t* bytes, std::size_t length, std::uint8_t seed) {
    std::uint8_t crc = seed;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ kCRC8Poly) : static_cast<std::uint8_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t packet_crc16_bitwise(const std::uint8_t* bytes, std::size_t length, std::uint16_t seed) {
    std::uint16_t crc = seed;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ kCRC16Poly) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

int packet_crc8_check(const std::uint8_t* bytes, std::size_t length, std::uint8_t seed) {
    if (!bytes || length < 1) return -1;
    return packet_crc8(bytes, length - 1, seed) == bytes[length - 1] ? 0 : -1;
}

int packet_crc16_check(const std::uint8_t* bytes, std::size_t length, std::uint16_t seed) {
    // Two bytes are the checksum alone: the run before it is empty, its CRC is the seed itself,
    // and the check passes only if the bytes hold that seed.
    if (!bytes || length < 2) return -1;
    const std::uint16_t want = static_cast<std::uint16_t>(bytes[length - 2] | (bytes[length - 1] << 8));
    return packet_crc16(bytes, length - 2, seed) == want ? 0 : -1;
}

void PackHeader::updateCRC() {
    // The 3 covers SOF and lengthVersion and stops before headerCRC. Any later change of length or
    // version makes the stored value stale, so this has to come after those setters.
    headerCRC = packet_crc8(reinterpret_cast<const std::uint8_t*>(this), 3, zyr::pack::kPackCRC8Seed);
}

bool PackHeader::isCRCValid() const {
    return packet_crc8(reinterpret_cast<const std::uint8_t*>(this), 3, zyr::pack::kPackCRC8Seed) == headerCRC;
}

namespace zyr::pack {

int frameLengthOfHeader(const std::uint8_t* bytes) {
    if (bytes[0] != kPackSOF) return 0;
    if (packet_crc8_check(bytes, 4, kPackCRC8Seed) != 0) return 0;
    const std::uint16_t raw = readU16(bytes + 1);
    const int length = raw & 0x3FF;
    const int version = raw >> 10;
    // Bytes 0x0D 0x04 give raw 0x040D: length 13, version 1, accepted. Lengths 8 to 12 pass only
    // for version 0. The 10-bit mask already keeps the result at 1023 or less.
    if (length < minFrameLength(version)) return 0;
    return length;
}

}  // namespace zyr::pack
