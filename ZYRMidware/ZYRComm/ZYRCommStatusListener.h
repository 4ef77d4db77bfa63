#pragma once
// Told by the service manager when the active command link connects or is
// lost. Called on the main thread, outside the manager's locks (a report
// from a link thread is queued to the main run loop).

class ZYRCommStatusListener {
public:
    virtual ~ZYRCommStatusListener() = default;
    virtual void onCommConnectSuccessed() = 0;
    virtual void onCommConnectBroken() = 0;
};
