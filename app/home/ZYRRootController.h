#pragma once
// The application's root controller: the service manager's commands
// delegate (every byte block goes on, unchanged and on the caller's thread,
// to the pack manager's inputs) and its first connection listener.

#include <atomic>
#include <memory>
#include <mutex>

#include "ZYRMidware/ZYRComm/ZYRCommStatusListener.h"
#include "ZYRMidware/ZYRComm/ZYRCommandDelegate.h"
#include "protocol/ZYRCommandSink.h"

class ZYRRootController : public ZYRCommandDelegate, public ZYRCommStatusListener {
public:
    ZYRRootController() = default;

    void receiveCommandData(const fnd::Data& data) override;
    void receiveDownloadData(const fnd::Data& data) override;
    void receiveUdtCameraCommandData(const fnd::Data& data) override;

    void onCommConnectSuccessed() override;
    void onCommConnectBroken() override;

    // The pack manager's inputs (held weakly); without one the bytes are dropped.
    void setCommandSink(std::weak_ptr<ZYRCommandSink> sink);
    std::shared_ptr<ZYRCommandSink> commandSink() const;

private:
    mutable std::mutex mutex_;
    std::weak_ptr<ZYRCommandSink> commandSink_;
};
