/*
 * Presents one owned USB server as a link service by also acting as that server's delegate.
 */
#pragma once
// The USB link as a link service: one USB server on a port.

#include <memory>

#include "ZYRMidware/ZYRComm/USB/ZYRUSBServer.h"
#include "ZYRMidware/ZYRComm/ZYRBaseService.h"

class ZYRUsbService : public ZYRBaseService, public ZYRUSBServerDelegate {
public:
    static std::shared_ptr<ZYRUsbService> create(int port);

    bool start() override;
    bool close() override;
    bool writeData(const fnd::Data& data) override;
    std::string description() const override;

    int port() const { return port_; }
    const std::shared_ptr<ZYRUSBServer>& usbServer() const { return usbServer_; }

    void usbServerDidReceiveData(ZYRUSBServer& server, const std::uint8_t* data, int length) override;
    void usbServerDidFailedWithError(ZYRUSBServer& server, const fnd::Error& error) override;
    void usbServerDidClientStatusChanged(ZYRUSBServer& server, int status) override;

    // Public because make_shared in create() needs it. An object built directly gets no server
    // reports until a delegate is set, which create() does.
    explicit ZYRUsbService(int port);

private:
    void reportServiceEvent(unsigned event);

    int port_;
    std::shared_ptr<ZYRUSBServer> usbServer_;
};
