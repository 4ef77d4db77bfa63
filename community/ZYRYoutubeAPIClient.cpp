/*
 * Hands out the one shared client and records a cancel request as a flag.
 */
#include "community/ZYRYoutubeAPIClient.h"

#include "fnd/ThreadCheck.h"

std::shared_ptr<ZYRYoutubeAPIClient> ZYRYoutubeAPIClient::sharedClient() {
    return fnd::singleton<ZYRYoutubeAPIClient>();
}

void ZYRYoutubeAPIClient::cancelUpload() {
    ZYR_ASSERT_MAIN_THREAD();
    bCancelUpload_ = true;
}
