#pragma once
// A family's camera; no behaviour of its own.

#include "protocol/product/ZYRCamera.h"

class ZYRHalvern3XCamera : public ZYRCamera {};
