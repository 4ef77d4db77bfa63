#pragma once
// The vocabularies of the extended header: device types (5-bit sender and
// receiver types) and command sets.

#include <cstdint>

enum DeviceType : std::uint8_t {
    DeviceTypeNone = 0,             // no particular device
    DeviceTypeCamera = 1,
    DeviceTypeApp = 2,
    DeviceTypeMC = 3,               // flight controller
    DeviceTypeGimbal = 4,
    DeviceTypeCenter = 5,           // center board
    DeviceTypeRC = 6,               // remote controller
    DeviceTypeWifi = 7,
    DeviceTypeAir368 = 8,           // air video encoder
    DeviceTypeAirOFDM = 9,          // air radio
    DeviceTypePC = 10,
    DeviceTypeBattery = 11,
    DeviceTypeESC = 12,             // electronic speed controllers, index 0 to 3
    DeviceTypeGround368 = 13,       // ground video encoder
    DeviceTypeGroundOFDM = 14,      // ground radio
    DeviceTypeAirConvert = 15,      // serial-parallel converter, air side
    DeviceTypeGroundConvert = 16,   // serial-parallel converter, ground side
    DeviceTypeSingleVision = 17,    // monocular vision, index 0 or 1
    DeviceTypeDoubleVision = 18,    // binocular vision
    DeviceTypeAirFPGA = 19,
    DeviceTypeGroundFPGA = 20,
    DeviceTypeAll = 31,             // every device
};

enum CommandSet : std::uint8_t {
    CommandSetCommon = 0,
    CommandSetSpecial = 1,
    CommandSetCamera = 2,
    CommandSetMC = 3,
    CommandSetGimbal = 4,
    CommandSetCenter = 5,
    CommandSetRC = 6,
    CommandSetDM368 = 8,
    CommandSetOFDM = 9,
    CommandSetSimulator = 11,
};
