#pragma once
// The firmware container, little-endian, packed:
//   0    47 B        file header (magic 255, N at 44)
//   47   36 B × N    entry table
//   L    2 B         check value: the frame's CRC-16 (seed 0x3692) of the L = 47 + 36 × N bytes before it
//   ...              each image at its entry's offset (from the start of the file)

#include <array>
#include <cstddef>
#include <cstdint>

#include "fnd/Data.h"

using ZYRFirmwareMD5 = std::array<std::uint8_t, 16>;

inline constexpr std::uint32_t kZYRFirmwareMagicNumber = 255;
inline constexpr std::size_t kZYRFirmwareFileHeaderSize = 47;
inline constexpr std::size_t kZYRFirmwareEntrySize = 36;
inline constexpr std::size_t kZYRFirmwareCRCSize = 2;
inline constexpr std::size_t kZYRFirmwareMaxEntryCount = 0xFFFF;
// The largest image read or written: far above any module's firmware, and
// what an entry's length can make a reader hold at most.
inline constexpr std::uint32_t kZYRFirmwareMaxImageSize = 256u << 20;
// Images are read and digested in steps of this size.
inline constexpr std::size_t kZYRFirmwareReadStep = 64u << 10;

#pragma pack(push, 1)

struct ZYRFirmwareFileHeader {
    std::uint32_t mMagicNumber;
    std::uint16_t mFormatVersion;      // not checked
    std::uint16_t mHeaderLength;       // not used: the length follows from N
    std::uint32_t mBuildDate;          // not used
    char mManufacturerName[16];        // zero-padded, not used
    char mProductName[16];             // zero-padded, not used
    std::uint16_t mFirmwareItemCount;  // N
    std::uint8_t mReserved;
};
static_assert(sizeof(ZYRFirmwareFileHeader) == kZYRFirmwareFileHeaderSize);

struct ZYRFirmwareEntry {
    std::uint8_t mModuleIdentifier;
    std::uint8_t mTypeFlag;            // high nibble encryption, low nibble compression
    std::uint8_t mPriority;
    std::uint8_t mReserved;
    std::uint8_t mVersion[4];
    std::uint32_t mDataOffset;
    std::uint32_t mDataLength;
    std::uint32_t mDataOriginLength;
    std::uint8_t mMD5[16];
};
static_assert(sizeof(ZYRFirmwareEntry) == kZYRFirmwareEntrySize);

#pragma pack(pop)

// L: the bytes the check value covers.
inline constexpr std::size_t ZYRFirmwareHeaderLength(std::size_t count) {
    return kZYRFirmwareFileHeaderSize + kZYRFirmwareEntrySize * count;
}

// The check value stored after the L header bytes.
std::uint16_t ZYRFirmwareHeaderCRC(fnd::ByteView headerBytes);
