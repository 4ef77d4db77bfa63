#pragma once
// How a link service reports to its owner (the service manager).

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
