#pragma once
// Reports of a USB server: data on the server's thread, connects and
// disconnects through the server's concurrent report queue.

#include <cstdint>

#include "fnd/Error.h"

class ZYRUSBServer;

class ZYRUSBServerDelegate {
public:
    virtual ~ZYRUSBServerDelegate() = default;
    // On the server thread; the bytes are valid during the call only.
    virtual void usbServerDidReceiveData(ZYRUSBServer& server, const std::uint8_t* data, int length) = 0;
    virtual void usbServerDidFailedWithError(ZYRUSBServer& server, const fnd::Error& error) {
        (void)server, (void)error;
    }
    // 0: a client connected; 1: the client was closed.
    virtual void usbServerDidClientStatusChanged(ZYRUSBServer& server, int status) { (void)server, (void)status; }
};
