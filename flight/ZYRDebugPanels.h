#pragma once
// Whether the flight screen offers the engineers' panels (the application's
// --debug-panels option): the top bar's test button, the inner debug panel
// (tap) and the log panel (long press). Off unless set; without it nothing
// reaches the panels. Main thread.

bool ZYRDebugPanelsEnabled();
void ZYRSetDebugPanelsEnabled(bool enabled);
