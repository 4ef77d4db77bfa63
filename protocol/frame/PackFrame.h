#pragma once
// The device packet frame: 4-byte header guarded by a CRC-8, 7-byte extended
// header, optional result byte (replies), body, CRC-16 of everything before it.
// All multi-byte fields are little-endian; bit fields use shifts and masks.
//
//   offset 0   PackHeader      SOF 0x55, length (bits 0-9) | version (bits 10-15), headerCRC
//   offset 4   PackExtHeader   sender, receiver, seqNum, cmdType, cmdSet, cmdID
//   offset 11  result          only in a reply whose class carries it
//   ...        body
//   end - 2    CRC-16, low byte first
//
// Version-0 frames (received only): header, u16 command id at bytes 4-5, body
// from byte 6, CRC-16 in the last two bytes.

#include <cstddef>
#include <cstdint>

namespace zyr::pack {

constexpr std::uint8_t kPackSOF = 0x55;
constexpr std::uint8_t kPackCRC8Seed = 0x77;
constexpr std::uint16_t kPackCRC16Seed = 0x3692;
constexpr int kPackMaxLength = 1023;        // the 10-bit length field
constexpr int kPackHeaderSize = 4;
constexpr int kPackExtHeaderSize = 7;
constexpr int kPackMinLengthV1 = 13;        // header, ext header, CRC-16
constexpr int kPackMinLengthV0 = 8;         // header, u16 command id, CRC-16
constexpr std::uint8_t kAppDeviceType = 2;  // the application's DeviceType

}  // namespace zyr::pack

// Table-driven (slice-by-16 for the CRC-16); results equal the bitwise
// definitions: reflected CRC-8 polynomial 0x8C, reflected CRC-16 0x8408, no
// final XOR, the caller's seed as start value.
std::uint8_t packet_crc8(const std::uint8_t* bytes, std::size_t length, std::uint8_t seed);
std::uint16_t packet_crc16(const std::uint8_t* bytes, std::size_t length, std::uint16_t seed);
// 0 when the last byte (CRC-8) / last two bytes low first (CRC-16) match the
// checksum of the bytes before them; -1 otherwise or for a too short run.
int packet_crc8_check(const std::uint8_t* bytes, std::size_t length, std::uint8_t seed);
int packet_crc16_check(const std::uint8_t* bytes, std::size_t length, std::uint16_t seed);

// Bit-by-bit reference forms (tests, table generation).
std::uint8_t packet_crc8_bitwise(const std::uint8_t* bytes, std::size_t length, std::uint8_t seed);
std::uint16_t packet_crc16_bitwise(const std::uint8_t* bytes, std::size_t length, std::uint16_t seed);

struct PackHeader {
    std::uint8_t SOF = zyr::pack::kPackSOF;
    std::uint8_t lengthVersion[2] = {0, 0};  // u16 LE: bits 0-9 length, 10-15 version
    std::uint8_t headerCRC = 0;

    std::uint16_t raw() const { return static_cast<std::uint16_t>(lengthVersion[0] | (lengthVersion[1] << 8)); }
    void setRaw(std::uint16_t v) {
        lengthVersion[0] = static_cast<std::uint8_t>(v & 0xFF);
        lengthVersion[1] = static_cast<std::uint8_t>(v >> 8);
    }
    int length() const { return raw() & 0x3FF; }
    void setLength(int length) { setRaw(static_cast<std::uint16_t>((raw() & 0xFC00) | (length & 0x3FF))); }
    int version() const { return raw() >> 10; }
    void setVersion(int version) { setRaw(static_cast<std::uint16_t>((raw() & 0x03FF) | ((version & 0x3F) << 10))); }
    // headerCRC = CRC-8 of bytes 0-2 with seed 0x77.
    void updateCRC();
    bool isCRCValid() const;
};
static_assert(sizeof(PackHeader) == 4);

// A device address byte: bits 0-4 DeviceType, bits 5-7 index of the unit.
struct PackDevice {
    static int type(std::uint8_t b) { return b & 0x1F; }
    static int seq(std::uint8_t b) { return b >> 5; }
    static std::uint8_t make(int type, int seq) {
        return static_cast<std::uint8_t>((type & 0x1F) | ((seq & 0x07) << 5));
    }
};

struct PackExtHeader {
    std::uint8_t sender = 0;       // bits 0-4 type, 5-7 seq
    std::uint8_t receiver = 0;     // bits 0-4 type, 5-7 seq
    std::uint8_t seqNumBytes[2] = {0, 0};
    std::uint8_t cmdType = 0;      // bits 0-3 encryType, 4 reserve, 5-6 isNeedRes, 7 isResponse
    std::uint8_t cmdSet = 0;
    std::uint8_t cmdID = 0;

    int senderType() const { return PackDevice::type(sender); }
    int senderSeq() const { return PackDevice::seq(sender); }
    void setSenderType(int t) { sender = PackDevice::make(t, senderSeq()); }
    void setSenderSeq(int s) { sender = PackDevice::make(senderType(), s); }
    int receiverType() const { return PackDevice::type(receiver); }
    int receiverSeq() const { return PackDevice::seq(receiver); }
    void setReceiverType(int t) { receiver = PackDevice::make(t, receiverSeq()); }
    void setReceiverSeq(int s) { receiver = PackDevice::make(receiverType(), s); }

    std::uint16_t seqNum() const { return static_cast<std::uint16_t>(seqNumBytes[0] | (seqNumBytes[1] << 8)); }
    void setSeqNum(std::uint16_t n) {
        seqNumBytes[0] = static_cast<std::uint8_t>(n & 0xFF);
        seqNumBytes[1] = static_cast<std::uint8_t>(n >> 8);
    }

    int encryType() const { return cmdType & 0x0F; }
    void setEncryType(int v) { cmdType = static_cast<std::uint8_t>((cmdType & 0xF0) | (v & 0x0F)); }
    int reserve() const { return (cmdType >> 4) & 0x01; }
    void setReserve(int v) { cmdType = static_cast<std::uint8_t>((cmdType & ~0x10) | ((v & 1) << 4)); }
    int isNeedRes() const { return (cmdType >> 5) & 0x03; }
    void setIsNeedRes(int v) { cmdType = static_cast<std::uint8_t>((cmdType & ~0x60) | ((v & 3) << 5)); }
    int isResponse() const { return (cmdType >> 7) & 0x01; }
    void setIsResponse(int v) { cmdType = static_cast<std::uint8_t>((cmdType & ~0x80) | ((v & 1) << 7)); }
};
static_assert(sizeof(PackExtHeader) == 7);

// The two headers as they lie at the start of a version-1 frame.
struct PackFrame {
    PackHeader header;
    PackExtHeader extHeader;
};
static_assert(sizeof(PackFrame) == 11);

namespace zyr::pack {

// Reads the header at `bytes` (at least 4 bytes). Returns the frame length
// when the header is well-formed: SOF, valid CRC-8, and a length that is at
// least the smallest frame of its version and at most 1023. Returns 0 for a
// header that is not a frame header.
int frameLengthOfHeader(const std::uint8_t* bytes);

// Smallest frame of a header version (8 for version 0, 13 otherwise).
constexpr int minFrameLength(int version) { return version == 0 ? kPackMinLengthV0 : kPackMinLengthV1; }

// Little-endian helpers over raw bytes.
inline std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void writeU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace zyr::pack
