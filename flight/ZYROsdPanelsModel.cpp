/*
 * Maps a button and the current conditions to a route without keeping state; the caller carries
 * the route out.
 */
#include "flight/ZYROsdPanelsModel.h"

namespace ZYROsdPanelsModel {

ZYROsdButtonRoute route(unsigned type, bool inContainer, bool slaveLocked, bool debugPanels) {
    // Tested first so that back works even when the hub lies in no container.
    if (type == ZYROsdTopBarButtonBack) return ZYROsdButtonRoute::Back;
    // The upper bound matters because the switch's default would send an unknown larger type to
    // Panel.
    if (!inContainer || type > ZYROsdTopBarButtonAELock) return ZYROsdButtonRoute::None;
    switch (type) {
        case ZYROsdTopBarButtonIOC:
        case ZYROsdTopBarButtonMC:
        // These three share the slave lock; other panels stay reachable.
        case ZYROsdTopBarButtonBattery: return slaveLocked ? ZYROsdButtonRoute::None : ZYROsdButtonRoute::Panel;
        case ZYROsdTopBarButtonTest: return debugPanels ? ZYROsdButtonRoute::Panel : ZYROsdButtonRoute::None;
        case ZYROsdTopBarButtonCheckList: return ZYROsdButtonRoute::CheckList;
        case ZYROsdTopBarButtonAELock: return ZYROsdButtonRoute::AELock;
        default: return ZYROsdButtonRoute::Panel;
    }
}

ZYROsdButtonRoute longPressRoute(unsigned type, bool inContainer, bool debugPanels) {
    if (type != ZYROsdTopBarButtonTest || !debugPanels || !inContainer) return ZYROsdButtonRoute::None;
    return ZYROsdButtonRoute::LogPanel;
}

}  // namespace ZYROsdPanelsModel
