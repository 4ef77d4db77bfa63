/*
 * Releases the strongly held item and cell overlay, main thread only.
 */
#include "community/ZYRVideoUploadClient.h"

#include "fnd/ThreadCheck.h"

void ZYRVideoUploadClient::resetUploadData() {
    ZYR_ASSERT_MAIN_THREAD();
    videoUploadView_.reset();
    currentAlbumModel_.reset();
}
