#pragma once
// A family's camera; no behaviour of its own.

#include "protocol/product/ZYRCamera.h"

class ZYROrivane1Camera : public ZYRCamera {};
