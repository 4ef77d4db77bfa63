#pragma once
// A TCP server on 127.0.0.1 for one client at a time, with its own thread:
// greets each client with the hello frame, then carries raw bytes. A client
// that has gone quiet gives way to one waiting to connect (see kGiveWaySeconds).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/USB/ZYRUSBServerDelegate.h"
#include "dispatch/Dispatch.h"

class ZYRUSBServer : public std::enable_shared_from_this<ZYRUSBServer> {
public:
    static constexpr long kDefaultReceiveBufferSize = 2048;
    // Longest wait for the client socket to take bytes (real seconds); a
    // client that takes nothing for that long is closed.
    static constexpr double kSendWaitSeconds = 1.0;
    // While another client waits to connect, the current one is closed when
    // it delivered fewer than kGiveWayMinimumBytes in the last window of
    // kGiveWaySeconds (fnd::Clock): an idle or trickling peer cannot hold the
    // port against the remote controller, whose pushes alone are far more.
    // With nobody waiting, a client is kept however quiet it is.
    static constexpr double kGiveWaySeconds = 2.0;
    static constexpr long kGiveWayMinimumBytes = 32;

    // Port 0 lets the system choose (see boundPort()).
    explicit ZYRUSBServer(int port);
    ~ZYRUSBServer();

    void setRecvBufferSize(long size);
    bool startServer();
    void stopServer();
    bool sendData(const std::uint8_t* data, int dataLength);

    bool isServerRunning() const;
    bool hasClient() const;
    int serverPort() const { return serverPort_; }
    // The port the listening socket is bound to, 0 when none.
    int boundPort() const;

    std::shared_ptr<ZYRUSBServerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<ZYRUSBServerDelegate> delegate);

private:
    struct Run;
    void serverLoop(const std::shared_ptr<Run>& run);
    void acceptClient(const std::shared_ptr<Run>& run);
    void receive(const std::shared_ptr<Run>& run, std::vector<std::uint8_t>& buffer);
    void closeClient(const std::shared_ptr<Run>& run);
    bool givesWay(Run& run, std::size_t received);
    void reportStatus(int status, bool waitDelivered);
    void reportError(const fnd::Error& error);
    static long sendAll(int fd, const std::uint8_t* bytes, long size);

    const int serverPort_;
    long receiveBufferSize_ = kDefaultReceiveBufferSize;
    std::atomic<int> boundPort_{0};
    dispatch::QueuePtr messageDispatchQueue_;
    mutable std::mutex delegateMutex_;
    std::weak_ptr<ZYRUSBServerDelegate> delegate_;

    // Start, stop and the current run.
    mutable std::mutex controlMutex_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
};
