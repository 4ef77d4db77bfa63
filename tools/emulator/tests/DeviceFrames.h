#pragma once
// What the emulated device sends, as a test keeps it: the frames decoded to
// sender, command and body, and the application's pack manager writing
// straight into the device.

#include <cstddef>
#include <cstring>
#include <vector>

#include "fnd/Data.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator::testing {

struct DeviceFrame {
    int sender, cmdSet, cmdID;
    bool reply;
    fnd::Data body;  // after the extended header, the result byte included

    static DeviceFrame of(const fnd::Data& frame) {
        PackExtHeader ext;
        std::memcpy(&ext, frame.bytes() + zyr::pack::kPackHeaderSize, sizeof ext);
        const std::size_t start = zyr::pack::kPackHeaderSize + zyr::pack::kPackExtHeaderSize;
        return {ext.senderType(), ext.cmdSet, ext.cmdID, ext.isResponse() != 0,
                fnd::Data(frame.bytes() + start, frame.size() - start - 2)};
    }
};

// The pushed records (cmdSet, cmdID) of `frames`, from one sender or any (-1).
template <class T>
std::vector<T> pushedRecords(const std::vector<DeviceFrame>& frames, int cmdSet, int cmdID, int sender = -1) {
    std::vector<T> out;
    for (const auto& f : frames)
        if (!f.reply && f.cmdSet == cmdSet && f.cmdID == cmdID && (sender < 0 || f.sender == sender) &&
            f.body.size() >= sizeof(T)) {
            T record;
            std::memcpy(static_cast<void*>(&record), f.body.bytes(), sizeof record);
            out.push_back(record);
        }
    return out;
}

class DeviceWriter final : public ZYRPackWriter {
public:
    explicit DeviceWriter(EmulatorProtocolDevice& d) : device(d) {}
    bool writePackData(const fnd::Data& frame) override {
        device.commandBytesFromApp(frame.view());
        return true;
    }
    EmulatorProtocolDevice& device;
};

}  // namespace emulator::testing
