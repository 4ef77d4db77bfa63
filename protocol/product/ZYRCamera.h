/*
 * Gives a device the type number 1 and the type name Camera.
 */
#pragma once
// The camera module.

#include "protocol/product/ZYRDevice.h"

class ZYRCamera : public ZYRDevice {
public:
    ZYRCamera() { deviceType_ = 1; }
    static std::string typeName() { return "Camera"; }
};
