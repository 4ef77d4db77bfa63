/*
 * Holds the one provider through which the album screens reach the community, in a function-local
 * static whose two accessors assert the main thread.
 */
#include "media/ZYRAlbumSharing.h"

#include "fnd/ThreadCheck.h"

namespace {
std::shared_ptr<ZYRAlbumSharingProvider>& slot() {
    static std::shared_ptr<ZYRAlbumSharingProvider> provider;
    return provider;
}
}  // namespace

std::shared_ptr<ZYRAlbumSharingProvider> ZYRAlbumSharing::provider() {
    ZYR_ASSERT_MAIN_THREAD();
    return slot();
}

void ZYRAlbumSharing::setProvider(std::shared_ptr<ZYRAlbumSharingProvider> provider) {
    ZYR_ASSERT_MAIN_THREAD();
    slot() = std::move(provider);
}
