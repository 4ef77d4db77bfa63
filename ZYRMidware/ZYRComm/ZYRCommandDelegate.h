#pragma once
// The receiver of the command, download and camera-command bytes of the
// service manager (the pack manager's sink). Called on the thread of the link
// that read the bytes, with no lock of the service manager held.

#include "fnd/Data.h"

class ZYRCommandDelegate {
public:
    virtual ~ZYRCommandDelegate() = default;
    virtual void receiveCommandData(const fnd::Data& data) = 0;
    virtual void receiveDownloadData(const fnd::Data& data) = 0;
    virtual void receiveUdtCameraCommandData(const fnd::Data& data) = 0;
    // The active command link closed, on its thread, after its last bytes and
    // before its loss is reported: nothing of it may reach the next link.
    virtual void commandLinkClosed() {}
};
