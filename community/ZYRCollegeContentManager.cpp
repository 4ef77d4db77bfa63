/*
 * Reports nothing unread and merely counts refresh requests on the one shared instance.
 */
#include "community/ZYRCollegeContentManager.h"

std::shared_ptr<ZYRCollegeContentManager> ZYRCollegeContentManager::sharedManager() {
    return fnd::singleton<ZYRCollegeContentManager>();
}

int ZYRCollegeContentManager::unreadCount() { return 0; }

void ZYRCollegeContentManager::refreshContent() { ++refreshes_; }
