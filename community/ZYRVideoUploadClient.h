#pragma once
// What both video sites' upload clients keep for the album: the item chosen
// for an upload, the overlay on that item's cell and the failure block the
// album screen installs. Sign-in and the upload itself arrive with the
// sites' share forms; until then no upload ever starts. Main thread.

#include <functional>
#include <memory>

#include "fnd/Value.h"
#include "media/ZYRAlbumSharing.h"

class ZYRVideoUploadClient : public ZYRAlbumUploadClient {
public:
    using FailureBlock = std::function<void(const fnd::Dictionary& failure)>;

    ZYRAlbumModelPtr currentAlbumModel() const override { return currentAlbumModel_; }
    void setCurrentAlbumModel(ZYRAlbumModelPtr model) { currentAlbumModel_ = std::move(model); }
    // No upload runs before the share form exists.
    bool startUpload() const override { return false; }
    std::shared_ptr<ZYRAlbumUploadOverlay> videoUploadView() const override { return videoUploadView_; }
    void setVideoUploadView(std::shared_ptr<ZYRAlbumUploadOverlay> overlay) override {
        videoUploadView_ = std::move(overlay);
    }
    // Forgets the item and the overlay; the failure block stays.
    void resetUploadData() override;
    void setFailureBlock(FailureBlock block) override { failureBlock_ = std::move(block); }
    const FailureBlock& failureBlock() const { return failureBlock_; }

private:
    ZYRAlbumModelPtr currentAlbumModel_;
    std::shared_ptr<ZYRAlbumUploadOverlay> videoUploadView_;  // held strongly: it outlives a reused cell
    FailureBlock failureBlock_;
};
