#pragma once
// Told by the service manager when the active command link connects or is lost.

class ZYRCommStatusListener {
public:
    virtual ~ZYRCommStatusListener() = default;
    virtual void onCommConnectSuccessed() = 0;
    virtual void onCommConnectBroken() = 0;
};
