/*
 * Gives a device the type number 11 and the type name Battery.
 */
#pragma once
// The aircraft's battery.

#include "protocol/product/ZYRDevice.h"

class ZYRBattery : public ZYRDevice {
public:
    ZYRBattery() { deviceType_ = 11; }
    static std::string typeName() { return "Battery"; }
};
