#pragma once
// A family's gimbal; no behaviour of its own.

#include "protocol/product/ZYRGimbal.h"

class ZYRHalvern3Gimbal : public ZYRGimbal {};
