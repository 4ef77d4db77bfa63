#pragma once
// A UDT client link (live video, camera commands over Wi-Fi) with its own
// work thread: resolves, connects (retrying every 0.5 s) and receives.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ZYRMidware/ZYRComm/ZYRBaseService.h"

class ZYRUdtService : public ZYRBaseService {
public:
    static constexpr int mRecvBufferSize = 4096;

    static std::shared_ptr<ZYRUdtService> create(const char* host, int port);
    ~ZYRUdtService() override;

    void setUpHost(const char* host, int port);
    bool start() override;
    bool close() override;
    bool writeData(const fnd::Data& data) override;
    std::string description() const override;

    std::uint32_t ip() const { return ip_.load(); }
    int port() const { return port_.load(); }
    bool hasWorkThread() const { return threadRunning_.load(); }

    ZYRUdtService(const char* host, int port);

private:
    void workLoop();
    void joinFinishedThread();

    std::atomic<std::uint32_t> ip_{0};  // IPv4 address, network order
    std::atomic<int> port_;
    std::atomic<int> mUdtSocket_{-1};
    std::mutex mutex_;
    std::thread serviceThread_;
    std::atomic<bool> threadRunning_{false};
};
