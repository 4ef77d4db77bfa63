#pragma once
// A family's flight controller; no behaviour of its own.

#include "protocol/product/ZYRMC.h"

class ZYROrivane1MC : public ZYRMC {};
