#pragma once
// A family's gimbal; no behaviour of its own.

#include "protocol/product/ZYRGimbal.h"

class ZYROrivane1Gimbal : public ZYRGimbal {};
