/*
 * Gives ZYRDevice the name "OFDM" and device type 14.
 */
#pragma once
// The ground radio.

#include "protocol/product/ZYRDevice.h"

class ZYRGroundOFDM : public ZYRDevice {
public:
    ZYRGroundOFDM() { deviceType_ = 14; }
    static std::string typeName() { return "OFDM"; }
};
