/*
 * Keeps the state of one upload in plain fields without a lock, which is why the setters and the
 * reset assert the main thread.
 */
#include "community/sharing/ZYRVideoUploadClient.h"

#include "fnd/ThreadCheck.h"

void ZYRVideoUploadClient::setStartUpload(bool startUpload) {
    ZYR_ASSERT_MAIN_THREAD();
    startUpload_ = startUpload;
}

void ZYRVideoUploadClient::setIsUploading(bool isUploading) {
    ZYR_ASSERT_MAIN_THREAD();
    isUploading_ = isUploading;
}

void ZYRVideoUploadClient::setCurrentAlbumModel(ZYRAlbumModelPtr model) {
    ZYR_ASSERT_MAIN_THREAD();
    currentAlbumModel_ = std::move(model);
}

void ZYRVideoUploadClient::setVideoUploadView(std::shared_ptr<ZYRAlbumUploadOverlay> overlay) {
    ZYR_ASSERT_MAIN_THREAD();
    videoUploadView_ = std::move(overlay);
}

void ZYRVideoUploadClient::resetUploadData() {
    ZYR_ASSERT_MAIN_THREAD();
    // Only forgets the upload: a request already running is not stopped here.
    videoUploadView_.reset();
    currentAlbumModel_.reset();
    isUploading_ = false;
    startUpload_ = false;
}
