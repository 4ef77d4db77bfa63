#pragma once
// A family's battery; no behaviour of its own.

#include "protocol/product/ZYRBattery.h"

class ZYROrivane1Battery : public ZYRBattery {};
