#pragma once
// The seam where the emulated devices plug in: the link hands them the
// bytes the application sent, and they answer (or push) through the link.

#include <memory>

#include "fnd/Data.h"

namespace emulator {

// What a device can do with the link to the application.
class EmulatorLink {
public:
    virtual ~EmulatorLink() = default;
    virtual bool sendCommandBytes(fnd::ByteView bytes) = 0;
    virtual bool sendVideoBytes(fnd::ByteView bytes) = 0;
    virtual bool isLinkUp() const = 0;
};

class EmulatorDevice {
public:
    virtual ~EmulatorDevice() = default;
    // The link the device answers through; valid until detach().
    virtual void attach(EmulatorLink* link) { (void)link; }
    virtual void detach() {}
    virtual void linkUp() {}
    virtual void linkDown() {}
    // Bytes from the application, on a link thread; valid during the call.
    virtual void commandBytesFromApp(fnd::ByteView bytes) { (void)bytes; }
    virtual void videoBytesFromApp(fnd::ByteView bytes) { (void)bytes; }
};

// The default device: logs what arrives and answers nothing.
class LoggingDevice : public EmulatorDevice {
public:
    void commandBytesFromApp(fnd::ByteView bytes) override;
    void videoBytesFromApp(fnd::ByteView bytes) override;
};

}  // namespace emulator
