#pragma once
// A family's remote controller; no behaviour of its own.

#include "protocol/product/ZYRRC.h"

class ZYRHalvern3RC : public ZYRRC {};
