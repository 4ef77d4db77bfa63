/*
 * Defines the two interfaces' virtual destructors out of line, both defaulted.
 */
#include "flightkit/ZYRTopbarWarningState.h"

ZYRTopbarWarningDisplay::~ZYRTopbarWarningDisplay() = default;
ZYRTopbarWarningHost::~ZYRTopbarWarningHost() = default;
