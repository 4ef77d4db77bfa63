#pragma once
// The upload members both video sites' clients share, as the album screens
// and the share activities use them: whether an upload was started from the
// album, whether one runs, the album item it is for, the overlay on that
// item's cell, and the failure block the album screen installs. Each site's
// client derives from it. Main thread.

#include <functional>
#include <memory>

#include "fnd/Value.h"
#include "media/ZYRAlbumSharing.h"

class ZYRVideoUploadClient : public ZYRAlbumUploadClient {
public:
    using FailureBlock = std::function<void(const fnd::Dictionary& failure)>;

    // Set by the site's share activity once its checks pass (the network is
    // there, no upload runs at either site); cleared only by resetUploadData.
    bool startUpload() const override { return startUpload_; }
    void setStartUpload(bool startUpload);
    // An upload of this site runs; no share starts while either site's is set.
    bool isUploading() const { return isUploading_; }
    void setIsUploading(bool isUploading);
    // The album item being uploaded; cells find their upload by its contentUrl.
    ZYRAlbumModelPtr currentAlbumModel() const override { return currentAlbumModel_; }
    void setCurrentAlbumModel(ZYRAlbumModelPtr model);
    // The overlay on that item's cell: the cell makes it, the activity draws into it.
    std::shared_ptr<ZYRAlbumUploadOverlay> videoUploadView() const override { return videoUploadView_; }
    void setVideoUploadView(std::shared_ptr<ZYRAlbumUploadOverlay> overlay) override;
    // The overlay and the item forgotten, both flags cleared; everything else
    // (the failure block, a site's metadata and running request) stays.
    void resetUploadData() override;
    void setFailureBlock(FailureBlock block) override { failureBlock_ = std::move(block); }
    const FailureBlock& failureBlock() const { return failureBlock_; }

protected:
    ZYRVideoUploadClient() = default;

private:
    bool startUpload_ = false;
    bool isUploading_ = false;
    ZYRAlbumModelPtr currentAlbumModel_;
    std::shared_ptr<ZYRAlbumUploadOverlay> videoUploadView_;  // held strongly: it outlives a reused cell
    FailureBlock failureBlock_;
};
