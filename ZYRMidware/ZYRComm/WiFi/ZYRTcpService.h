#pragma once
// The Wi-Fi command link: a TCP client on the run loop of the thread that
// started it. On end of stream it closes, reports closed and starts again
// after 0.5 s; a break is reported only when it stays down past the time-out.

#include <memory>
#include <mutex>
#include <string>

#include "ZYRMidware/ZYRComm/ZYRBaseService.h"
#include "accessory/Stream.h"
#include "fnd/RunLoop.h"

class ZYRTcpService : public ZYRBaseService, public accessory::StreamDelegate {
public:
    static constexpr std::size_t kReadBufferSize = 10240;
    static constexpr double kRestartDelaySeconds = 0.5;
    // Bytes kept while the link takes none; beyond that writes are refused.
    static constexpr std::size_t kMaxWriteBuffer = 8 * 1024 * 1024;

    static std::shared_ptr<ZYRTcpService> create(const std::string& host, int port, float timeout);
    ~ZYRTcpService() override;

    void setUpWithHost(const std::string& host, int port, float timeout);
    bool start() override;
    bool close() override;
    bool writeData(const fnd::Data& data) override;
    std::string description() const override;

    const std::string& ip() const { return ip_; }
    int port() const { return port_; }
    float timeout() const { return timeout_; }

    void streamHandleEvent(accessory::Stream& stream, unsigned event) override;

    ZYRTcpService(std::string host, int port, float timeout);

private:
    void sendData();
    void closeStreams();
    void readAvailable();
    void streamEnded();

    std::string ip_;
    int port_;
    float timeout_;
    std::recursive_mutex mutex_;
    std::recursive_mutex writeDataMutex_;
    std::shared_ptr<accessory::InputStream> inputStream_;
    std::shared_ptr<accessory::OutputStream> outputStream_;
    fnd::Data writeDataBuffer_;
    std::shared_ptr<fnd::RunLoop> runLoop_;
    std::shared_ptr<fnd::Timer> timeoutTimer_;
    std::shared_ptr<fnd::Timer> restartTimer_;
};
