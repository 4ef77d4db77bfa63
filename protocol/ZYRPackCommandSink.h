#pragma once
// The service manager's commands delegate served by the pack manager: the
// three link inputs go to the manager's decoders, on the link's thread.
//
// The link threads never create the shared manager: it is made (on the main
// thread) when the sink is, and bytes that arrive after the application has
// torn its singletons down are dropped.
//
//   auto sink = std::make_shared<ZYRPackCommandSink>();   // keep it alive
//   serviceManager->setCommandsDelegate(sink);

#include <memory>

#include "ZYRMidware/ZYRComm/ZYRCommandDelegate.h"
#include "protocol/ZYRPackManager.h"

class ZYRPackCommandSink final : public ZYRCommandDelegate {
public:
    // Null: the shared pack manager, looked up on every call.
    explicit ZYRPackCommandSink(std::shared_ptr<ZYRPackManager> manager = nullptr) : manager_(std::move(manager)) {
        if (!manager_) ZYRPackManager::sharedInstance();
    }

    void receiveCommandData(const fnd::Data& data) override {
        if (auto m = manager()) m->receiveCommandData(data);
    }
    void receiveDownloadData(const fnd::Data& data) override {
        if (auto m = manager()) m->receiveDownloadData(data);
    }
    void receiveUdtCameraCommandData(const fnd::Data& data) override {
        if (auto m = manager()) m->receiveUdtCameraCommandData(data);
    }
    void commandLinkClosed() override {
        if (auto m = manager()) m->commandLinkClosed();
    }

private:
    std::shared_ptr<ZYRPackManager> manager() const {
        return manager_ ? manager_ : ZYRPackManager::existingInstance();
    }
    std::shared_ptr<ZYRPackManager> manager_;
};
