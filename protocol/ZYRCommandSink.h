#pragma once
// Where the root controller passes the bytes of the links: the pack
// manager's three inputs. The protocol layer implements it.

#include "fnd/Data.h"

class ZYRCommandSink {
public:
    virtual ~ZYRCommandSink() = default;
    virtual void receiveCommandData(const fnd::Data& data) = 0;
    virtual void receiveDownloadData(const fnd::Data& data) = 0;
    virtual void receiveUdtCameraCommandData(const fnd::Data& data) = 0;
};
