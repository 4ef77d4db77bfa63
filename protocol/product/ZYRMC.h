#pragma once
// The flight controller. `hideVersion` is its capability level, the versionC
// byte of its display record: -1 until one arrived after a reset.

#include <cstdint>

#include "protocol/product/ZYRDevice.h"

class ZYRMC : public ZYRDevice {
public:
    ZYRMC() {
        deviceType_ = 3;
        hideVersion_ = -1;
    }
    static std::string typeName() { return "MC"; }

    void resetDeviceState() override {
        ZYRDevice::resetDeviceState();
        hideVersion_ = -1;
    }

    std::int32_t hideVersion() const { return hideVersion_; }
    void setHideVersion(std::int32_t v) { hideVersion_ = v; }

private:
    std::int32_t hideVersion_ = -1;
};
