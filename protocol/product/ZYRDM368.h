#pragma once
// The ground video encoder.

#include "protocol/product/ZYRDevice.h"

class ZYRDM368 : public ZYRDevice {
public:
    ZYRDM368() { deviceType_ = 13; }
    static std::string typeName() { return "DM368"; }
};
