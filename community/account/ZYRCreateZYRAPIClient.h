#pragma once
// The community client of the feed, search and comment lists: a session
// manager on the community service's base address, made once through the
// singleton registry.

#include <memory>

#include "community/account/ZYRSessionManager.h"
#include "fnd/Singleton.h"

class ZYRCreateZYRAPIClient : public ZYRSessionManager {
public:
    static std::shared_ptr<ZYRCreateZYRAPIClient> sharedClient();

private:
    friend class fnd::SingletonRegistry;
    ZYRCreateZYRAPIClient() = default;
};
