#pragma once
// Base class of every link service: the status byte, the transport type and
// the weak delegate.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "ZYRMidware/ZYRComm/ZYRService.h"
#include "ZYRMidware/ZYRComm/ZYRServiceDefines.h"
#include "ZYRMidware/ZYRComm/ZYRServiceDelegate.h"

class ZYRBaseService : public ZYRService, public std::enable_shared_from_this<ZYRBaseService> {
public:
    ZYRBaseService();
    explicit ZYRBaseService(unsigned serviceType);
    ~ZYRBaseService() override;

    ZYRServiceStatus status() const { return status_.load(); }
    unsigned serviceType() const { return serviceType_; }
    std::shared_ptr<ZYRServiceDelegate> delegate() const;
    void setDelegate(std::weak_ptr<ZYRServiceDelegate> delegate);
    void clearDelegate() { setDelegate({}); }

    bool writeData(const fnd::Data& data) override;
    bool start() override;
    bool pause() override;
    bool resume() override;
    bool close() override;

    void clearStatus() { status_.store(0); }
    void logStatus() const;
    std::string statusString() const;
    void logEvent(unsigned event) const;
    // Name of an event for the log, empty for unknown events.
    static std::string eventName(unsigned event);
    virtual std::string description() const;

    bool hasStatus(ZYRServiceStatus bits) const { return (status_.load() & bits) != 0; }

protected:
    void setStatus(ZYRServiceStatus status) { status_.store(status); }
    void addStatus(ZYRServiceStatus bits) { status_.fetch_or(bits); }
    void removeStatus(ZYRServiceStatus bits) { status_.fetch_and(static_cast<ZYRServiceStatus>(~bits)); }
    // Status of a link that connects, (status AND 0x99) OR 0x62.
    void markConnected();
    // Status of a link that broke: connection, connecting, read and write bits cleared.
    void markBroken() { status_.fetch_and(ZYRServiceStatusBit::kConnectKeep); }
    // Calls the delegate's serviceDidReceiveEvent when there is one.
    void reportEvent(unsigned event);
    void reportBytes(const std::uint8_t* bytes, int length);

private:
    std::atomic<ZYRServiceStatus> status_{0};
    const unsigned serviceType_;
    mutable std::mutex delegateMutex_;
    std::weak_ptr<ZYRServiceDelegate> delegate_;
};
