/*
 * Gives ZYRDevice the name "Gimbal" and device type 4.
 */
#pragma once
// The gimbal module.

#include "protocol/product/ZYRDevice.h"

class ZYRGimbal : public ZYRDevice {
public:
    ZYRGimbal() { deviceType_ = 4; }
    static std::string typeName() { return "Gimbal"; }
};
