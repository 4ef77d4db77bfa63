/*
 * Defines the defaulted destructors of the display and host types here.
 */
#include "flight/kit/ZYRTopbarWarningState.h"

ZYRTopbarWarningDisplay::~ZYRTopbarWarningDisplay() = default;
ZYRTopbarWarningHost::~ZYRTopbarWarningHost() = default;
