#pragma once
// A family's flight controller; no behaviour of its own.

#include "protocol/product/ZYRMC.h"

class ZYRHalvern3MC : public ZYRMC {};
