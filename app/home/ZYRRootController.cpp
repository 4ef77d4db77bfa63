#include "app/home/ZYRRootController.h"

void ZYRRootController::setCommandSink(std::weak_ptr<ZYRCommandSink> sink) {
    std::lock_guard lock(mutex_);
    commandSink_ = std::move(sink);
}

std::shared_ptr<ZYRCommandSink> ZYRRootController::commandSink() const {
    std::lock_guard lock(mutex_);
    return commandSink_.lock();
}

void ZYRRootController::receiveCommandData(const fnd::Data& data) {
    if (auto sink = commandSink()) sink->receiveCommandData(data);
}

void ZYRRootController::receiveDownloadData(const fnd::Data& data) {
    if (auto sink = commandSink()) sink->receiveDownloadData(data);
}

void ZYRRootController::receiveUdtCameraCommandData(const fnd::Data& data) {
    if (auto sink = commandSink()) sink->receiveUdtCameraCommandData(data);
}

// The home screen's connection state follows the notifications on the main
// queue; as a listener the root controller has nothing more to do.
void ZYRRootController::onCommConnectSuccessed() {}
void ZYRRootController::onCommConnectBroken() {}
