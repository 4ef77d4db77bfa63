#include "map/ZYRWaypointManager.h"

std::shared_ptr<ZYRWaypointManager> ZYRWaypointManager::sharedManager() { return fnd::singleton<ZYRWaypointManager>(); }
