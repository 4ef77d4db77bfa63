/*
 * A device whose type is fixed at 6 and name at "RC".
 */
#pragma once
// The remote controller.

#include "protocol/product/ZYRDevice.h"

class ZYRRC : public ZYRDevice {
public:
    ZYRRC() { deviceType_ = 6; }
    static std::string typeName() { return "RC"; }
};
