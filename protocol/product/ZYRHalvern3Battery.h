#pragma once
// A family's battery; no behaviour of its own.

#include "protocol/product/ZYRBattery.h"

class ZYRHalvern3Battery : public ZYRBattery {};
