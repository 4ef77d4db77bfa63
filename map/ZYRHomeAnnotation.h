#pragma once
// The home point on the map.

#include "map/ZYRAnnotation.h"

class ZYRHomeAnnotation : public ZYRAnnotation {};
