#pragma once
// Payload records of the common command set. Packed, little-endian.

#include <cstdint>

#include "protocol/commands/ZYRRecordBits.h"

#pragma pack(push, 1)

// Reply of the version query.
struct VersionInfo {
    std::uint8_t typeBits;          // two 4-bit fields, not read
    char hardwareVersion[16];
    std::uint8_t loaderVersion[4];
    std::uint8_t firmwareVersion[4];
    std::uint32_t flagsWord;        // bits 0-21 one field, 22-31 ten flags; not read

    std::uint8_t lowNibble() const { return zyrGetBits<std::uint8_t>(typeBits, 0, 4); }
    std::uint8_t highNibble() const { return zyrGetBits<std::uint8_t>(typeBits, 4, 4); }
};
static_assert(sizeof(VersionInfo) == 29);

// Fixed head of the camera's file announcement; the path follows from byte 25.
struct FileReceiveRequestHead {
    std::uint64_t fileLength;       // 0: no more files
    std::uint8_t md5[16];
    std::uint8_t unused;
};
static_assert(sizeof(FileReceiveRequestHead) == 25);

// Reply of the file-send request.
struct FileSendReply {
    std::uint8_t code;
    std::uint64_t value;
};
static_assert(sizeof(FileSendReply) == 9);

struct UpgradeEnterBody {
    std::uint8_t encryptionType;
    std::uint8_t reserved[8];
};
static_assert(sizeof(UpgradeEnterBody) == 9);

struct UpgradeReceiveBody {
    std::uint8_t encryptionType;
    std::uint32_t firmwareSize;
    std::uint64_t reserved;
};
static_assert(sizeof(UpgradeReceiveBody) == 13);

struct UpgradeWriteFinishBody {
    std::uint8_t value;
    std::uint8_t digest[16];
};
static_assert(sizeof(UpgradeWriteFinishBody) == 17);

enum UpgradeAction : std::uint8_t {
    UpgradeActionCancel = 0,
    UpgradeActionStart = 1,
    UpgradeActionPause = 2,
    UpgradeActionTerminate = 3,
    UpgradeActionUnused = 4,
    UpgradeActionReboot = 5,
};

struct RebootBody {
    std::uint8_t field0;
    std::uint8_t isCamera;          // 1 when the receiver is the camera
    std::uint8_t field2[4];
    std::uint8_t field3[8];
};
static_assert(sizeof(RebootBody) == 14);

// One entry of the parameter group: a camera command id, length 1, value.
struct MutipleParamEntry {
    std::uint8_t cmdID;
    std::uint8_t length;
    std::uint8_t value;
};
static_assert(sizeof(MutipleParamEntry) == 3);

struct MutipleParamBody {
    std::uint8_t count;
    MutipleParamEntry entries[3];
};
static_assert(sizeof(MutipleParamBody) == 10);

#pragma pack(pop)
