#pragma once
// How a link service reports to its owner (the service manager). Called on
// the link's own thread (a USB server's thread or its report queue, an
// accessory session's run-loop thread, the TCP or UDT thread).

#include <cstdint>
#include <memory>

class ZYRBaseService;

class ZYRServiceDelegate {
public:
    virtual ~ZYRServiceDelegate() = default;
    virtual void serviceDidReceiveEvent(ZYRBaseService& service, unsigned event) = 0;
    // `info` is always null on the links; the bytes are valid during the call only.
    virtual void serviceDidReadBuffer(ZYRBaseService& service, const std::uint8_t* buffer, int length,
                                      const void* info) {
        (void)service, (void)buffer, (void)length, (void)info;
    }
    virtual void serviceDidUpdateStatus(ZYRBaseService& service) { (void)service; }
};
