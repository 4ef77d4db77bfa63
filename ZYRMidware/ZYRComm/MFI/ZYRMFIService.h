#pragma once
// One accessory protocol's session as a link service: opened when the
// accessory is there, read on a run-loop thread of its own, written through
// the shared serial queue "ZYRMFIService_dispatch_queue".

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ZYRMidware/ZYRComm/ZYRBaseService.h"
#include "accessory/AccessoryManager.h"
#include "accessory/Session.h"
#include "accessory/Stream.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"

class ZYRMFIService : public ZYRBaseService, public accessory::StreamDelegate {
public:
    static constexpr std::size_t kReadBufferSize = 10240;
    // Bytes kept for a session that takes none; beyond that new writes are
    // refused (and logged) rather than held without bound.
    static constexpr std::size_t kMaxWriteBuffer = 8 * 1024 * 1024;

    static std::shared_ptr<ZYRMFIService> create(const std::string& protocolString, bool videoFlag);
    ~ZYRMFIService() override;

    bool start() override;
    bool close() override;
    bool writeData(const fnd::Data& data) override;
    std::string description() const override;
    // Closes the session and ends the session thread (the owner, before it
    // lets the service go, so no session work outlives it).
    void shutdown();

    const std::string& protocolString() const { return protocolString_; }
    bool isVideoChannel() const { return isVideoChannel_; }
    // Bytes read and thrown away while paused (any thread).
    std::uint64_t bytesDroppedWhilePaused() const { return bytesDroppedWhilePaused_.load(); }

    void streamHandleEvent(accessory::Stream& stream, unsigned event) override;

    ZYRMFIService(std::string protocolString, bool videoFlag);

private:
    void setUp();
    void detachRunloopThread();
    void performOnRunloop(void (ZYRMFIService::*step)());
    void performOnRunloop(std::function<void(ZYRMFIService&)> work);
    void startConnect();
    // Arms the reopen timer; failed opens back off, an ended session does not.
    void scheduleReopen(bool afterFailedOpen);
    void accessoryDeparted(const accessory::AccessoryPtr& departed);
    bool setupStreams();
    void handleMFIConnectedNotification();
    void handleAccessoryDidDisconnect(const accessory::AccessoryPtr& departed);
    // Closes a session whose open has not completed; false when none is opening.
    bool abandonOpening();
    void connectBroken();
    void connectIsClose();
    void closeStreams();
    bool sendData();
    void readAvailable();

    const std::string protocolString_;
    std::atomic<std::uint64_t> bytesDroppedWhilePaused_{0};
    const bool isVideoChannel_;
    std::recursive_mutex mutex_;
    std::recursive_mutex writeDataMutex_;
    std::shared_ptr<accessory::Session> eaSession_;
    accessory::AccessoryPtr accessory_;
    std::shared_ptr<accessory::InputStream> inputStream_;
    std::shared_ptr<accessory::OutputStream> outputStream_;
    fnd::Data writeDataBuffer_;
    std::unique_ptr<fnd::RunLoopThread> runloopThread_;
    std::mutex threadMutex_;
    dispatch::QueuePtr writeQueue_;
    fnd::Observation connectToken_, disconnectToken_, foregroundToken_;
    std::shared_ptr<fnd::Timer> reconnectTimer_;
    unsigned failedOpens_ = 0;  // on the session thread
};
