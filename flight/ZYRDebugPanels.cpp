/*
 * Holds one process-wide flag, false at start, behind a getter and setter.
 */
#include "flight/ZYRDebugPanels.h"

namespace {
bool g_debugPanelsEnabled = false;
}  // namespace

bool ZYRDebugPanelsEnabled() { return g_debugPanelsEnabled; }
void ZYRSetDebugPanelsEnabled(bool enabled) { g_debugPanelsEnabled = enabled; }
