#pragma once
// The shared pack manager and an emulated device in one process: the
// application's writes go into the device, its frames back into the manager.

#include <memory>

#include "protocol/ZYRPackManager.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulatortest {

class IntoDevice final : public ZYRPackWriter {
public:
    explicit IntoDevice(emulator::EmulatorProtocolDevice& d) : device(d) {}
    bool writePackData(const fnd::Data& frame) override {
        device.commandBytesFromApp(frame.view());
        return true;
    }
    emulator::EmulatorProtocolDevice& device;
};

inline void linkToSharedPackManager(emulator::EmulatorProtocolDevice& device) {
    ZYRPackManager::sharedInstance()->setPackWriter(std::make_shared<IntoDevice>(device));
    device.setOutput([](const fnd::Data& f) { ZYRPackManager::sharedInstance()->receiveCommandData(f); });
}

}  // namespace emulatortest
