#pragma once
// Tests: ManualMotionProvider (declared with the motion manager).
#include "geo/Motion.h"
