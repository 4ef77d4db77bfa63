#pragma once
// What a press of the top bar's buttons does, without a view: back at once;
// the others only while the flight screen shows the hub; the aircraft's
// panels not for a slave controller with its function on; the engineers'
// panels only with --debug-panels.

#include "flight/ZYROsdTopBarButtons.h"

enum class ZYROsdButtonRoute { None, Back, CheckList, AELock, Panel, LogPanel };

namespace ZYROsdPanelsModel {

// `inContainer`: the hub lies in the flight screen's view; `slaveLocked`: a
// slave controller (type not 0) with its function on.
ZYROsdButtonRoute route(unsigned type, bool inContainer, bool slaveLocked, bool debugPanels);
// A long press: the log panel from the test button only.
ZYROsdButtonRoute longPressRoute(unsigned type, bool inContainer, bool debugPanels);

}  // namespace ZYROsdPanelsModel
