#pragma once
// The community client of the cloud album lists: a session manager on the
// community service's base address, made once through the singleton registry.

#include <memory>

#include "community/account/ZYRSessionManager.h"
#include "fnd/Singleton.h"

class ZYRAlbumAPIClient : public ZYRSessionManager {
public:
    static std::shared_ptr<ZYRAlbumAPIClient> sharedClient();

private:
    friend class fnd::SingletonRegistry;
    ZYRAlbumAPIClient() = default;
};
