#pragma once
// Link state bits, transport bits and event codes shared by every link
// service and the service manager.

#include <cstdint>

// One byte of flags; the first name is the lowest bit.
using ZYRServiceStatus = std::uint8_t;

namespace ZYRServiceStatusBit {
inline constexpr ZYRServiceStatus isInit = 0x01;
inline constexpr ZYRServiceStatus isConnected = 0x02;
inline constexpr ZYRServiceStatus isConnecting = 0x04;
inline constexpr ZYRServiceStatus isClosing = 0x08;
inline constexpr ZYRServiceStatus isPause = 0x10;
inline constexpr ZYRServiceStatus canRead = 0x20;
inline constexpr ZYRServiceStatus canWrite = 0x40;
inline constexpr ZYRServiceStatus unDefined = 0x80;

// A link that connects: (status AND kConnectKeep) OR kConnectSet.
inline constexpr ZYRServiceStatus kConnectKeep = 0x99;
inline constexpr ZYRServiceStatus kConnectSet = 0x62;
}  // namespace ZYRServiceStatusBit

// Transport bits; 0 = none (as the manager's forced type: automatic choice).
enum ZYRServiceType : unsigned {
    ZYRServiceTypeNone = 0,
    ZYRServiceTypeUSB = 1,
    ZYRServiceTypeTCP = 2,
    ZYRServiceTypeUDTCameraCommand = 8,
    ZYRServiceTypeMFI = 16,
};

enum ZYRServiceEvent : unsigned {
    ZYRServiceEventConnected = 0,
    ZYRServiceEventBroken = 1,
    ZYRServiceEventFailed = 2,
    ZYRServiceEventClosed = 3,
};
