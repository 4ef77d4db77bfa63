#pragma once
// The academy's content list, as far as the home screen relies on it: with
// no academy service there is nothing to fetch and nothing is unread.

#include <memory>

#include "fnd/Singleton.h"

inline constexpr const char* kZYRCollegeNotification = "ZYRCOLLEGE_NOTIFY";

class ZYRCollegeContentManager {
public:
    static std::shared_ptr<ZYRCollegeContentManager> sharedManager();
    // The number of unread documents and videos.
    static int unreadCount();
    // Would cancel a running fetch and ask the academy service again; with
    // none configured the lists stay empty and nothing is posted.
    void refreshContent();
    int refreshCount() const { return refreshes_; }

private:
    friend class fnd::SingletonRegistry;
    ZYRCollegeContentManager() = default;
    int refreshes_ = 0;
};
