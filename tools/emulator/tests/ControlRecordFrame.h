#pragma once
// The frame the application's control channel sends the ground radio: the
// control record with a camera word and its data, idle gimbal and flight
// fields, from the application (2:0).

#include <cstdint>

#include "fnd/Data.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator::testing {

inline fnd::Data controlRecordFrame(std::uint32_t word, std::uint16_t data) {
    ControllStatusData r{word, 0, 1, 0, data, 0};
    r.updateChecksum();
    PackExtHeader ext;
    ext.sender = PackDevice::make(2, 0);
    ext.receiver = PackDevice::make(EmulatorControlRecord::kGroundRadio, 0);
    ext.setIsNeedRes(2);
    ext.cmdSet = 1;
    ext.cmdID = 1;
    return EmulatorProtocolDevice::encodeFrame(ext, nullptr,
                                               fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&r), sizeof r));
}

}  // namespace emulator::testing
