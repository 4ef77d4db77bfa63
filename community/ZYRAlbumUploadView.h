#pragma once
// The upload overlay of an album cell: made from its layout resource, it
// shows the state of a film's upload to a video site (a status text and the
// percentage on a slider of 0 to 100) and carries the button that dismisses
// a finished overlay or cancels a running upload. The video-site clients
// hold it for the album (ZYRAlbumUploadOverlay). Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "media/ZYRAlbumSharing.h"

namespace ui {
class ImageView;
class Label;
class Slider;
}

// currentStatus values.
enum ZYRAlbumUploadStatus : unsigned {
    ZYRAlbumUploadStatusSuccessful = 0,
    ZYRAlbumUploadStatusUploading = 1,
    ZYRAlbumUploadStatusFailed = 2,
};

class ZYRAlbumUploadView final : public ZYRView, public ZYRAlbumUploadOverlay {
public:
    std::string className() const override { return "ZYRAlbumUploadView"; }
    // The string-table key of a state's text; none outside 0 to 2.
    static const char* statusTextKey(unsigned status);

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidInit() override { resetData(); }

    // Slider to 0, state uploading.
    void resetData();
    unsigned currentStatus() const { return currentStatus_; }
    // Stores the state; a state outside 0 to 2 leaves the text as it is.
    void setCurrentStatus(unsigned status);
    // A percentage, 0 to 100.
    void updateProgressViewValue(float percent);
    const std::function<void()>& cancelUploadProgress() const { return cancelUploadProgress_; }
    // The overlay's button.
    void editUploadButtonAction();

    // ZYRAlbumUploadOverlay.
    std::shared_ptr<ui::View> view() override { return self(); }
    void setCancelUploadProgress(std::function<void()> action) override { cancelUploadProgress_ = std::move(action); }
    void setUploadState(int state) override;

    std::shared_ptr<ui::ImageView> uploadIconImageView() const { return uploadIconImageView_.lock(); }
    std::shared_ptr<ui::Label> uploadStatusLabel() const { return uploadStatusLabel_.lock(); }
    std::shared_ptr<ui::Slider> progressView() const { return progressView_.lock(); }

private:
    std::weak_ptr<ui::ImageView> uploadIconImageView_;
    std::weak_ptr<ui::Label> uploadStatusLabel_;
    std::weak_ptr<ui::Slider> progressView_;
    unsigned currentStatus_ = ZYRAlbumUploadStatusUploading;
    std::function<void()> cancelUploadProgress_;
};
