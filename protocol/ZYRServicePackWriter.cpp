#include "protocol/ZYRPackWriter.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"

namespace {

// Frames go to the service manager's active link while it is connected;
// before the manager exists nothing is sent.
class ServiceManagerWriter final : public ZYRPackWriter {
public:
    bool writePackData(const fnd::Data& frame) override {
        auto manager = ZYRServiceManager::existingInstance();
        if (!manager || !manager->hasStatus(ZYRServiceStatusBit::isConnected)) return false;
        return manager->sendCommandData(frame);
    }
};

}  // namespace

std::shared_ptr<ZYRPackWriter> ZYRServicePackWriter() { return std::make_shared<ServiceManagerWriter>(); }
