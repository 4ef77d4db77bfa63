#pragma once
// The upload overlay of an album cell: made from its layout resource, it
// shows the state of a film's upload to a video site (a status text and the
// percentage on a slider of 0 to 100) and carries the button that dismisses
// a finished overlay or, after asking, cancels a running upload. The
// video-site clients hold it for the album (ZYRAlbumUploadOverlay). Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "media/ZYRAlbumSharing.h"
#include "ui/AlertView.h"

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

class ZYRAlbumUploadView final : public ZYRView, public ZYRAlbumUploadOverlay, public ui::AlertViewDelegate {
public:
    std::string className() const override { return "ZYRAlbumUploadView"; }
    // The string-table key of a state's text; none outside 0 to 2.
    static const char* statusTextKey(unsigned status);
    // The slider's images: track caps (top, left, bottom, right) and names.
    static constexpr const char* kMinimumTrackImage = "syncProgress_front";
    static constexpr const char* kMaximumTrackImage = "syncProgressBg";
    static constexpr const char* kThumbImage = "syncProgressThumb";
    static constexpr ui::EdgeInsets kMinimumTrackCaps{1, 9, 1, 9};
    static constexpr ui::EdgeInsets kMaximumTrackCaps{0, 8, 0, 8};
    // Puts the overlay's track and thumb images on a slider, normal and highlighted.
    static void applySliderImages(ui::Slider& slider);

    void registerOutlets(ui::OutletRegistry& registry) override;
    // Made from the layout (awakeFromNib): the slider's images, then resetData.
    void viewDidInit() override;

    // Slider to 0, state uploading.
    void resetData();
    unsigned currentStatus() const { return currentStatus_; }
    // Stores the state; a state outside 0 to 2 leaves the text as it is.
    void setCurrentStatus(unsigned status);
    // A percentage, 0 to 100.
    void updateProgressViewValue(float percent) override;
    const std::function<void()>& cancelUploadProgress() const { return cancelUploadProgress_; }
    // The overlay's button: a finished overlay goes and its client forgets
    // the upload; a running one asks first (alertViewClickedButtonAtIndex).
    void editUploadButtonAction();
    // The cancel question: 1 ("OK") takes the overlay off and runs the cancel block.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    // The cancel question while it is up (tests).
    const std::shared_ptr<ui::AlertView>& cancelAlert() const { return cancelAlert_; }

    // ZYRAlbumUploadOverlay.
    std::shared_ptr<ui::View> view() override { return self(); }
    void setCancelUploadProgress(std::function<void()> action) override { cancelUploadProgress_ = std::move(action); }
    void setUploadState(int state) override { setCurrentStatus(static_cast<unsigned>(state)); }

    std::shared_ptr<ui::ImageView> uploadIconImageView() const { return uploadIconImageView_.lock(); }
    std::shared_ptr<ui::Label> uploadStatusLabel() const { return uploadStatusLabel_.lock(); }
    std::shared_ptr<ui::Slider> progressView() const { return progressView_.lock(); }

private:
    // The client that holds this overlay as its videoUploadView: the one a dismissal resets.
    std::shared_ptr<ZYRAlbumUploadClient> holdingClient() const;

    std::weak_ptr<ui::ImageView> uploadIconImageView_;
    std::weak_ptr<ui::Label> uploadStatusLabel_;
    std::weak_ptr<ui::Slider> progressView_;
    unsigned currentStatus_ = ZYRAlbumUploadStatusUploading;
    std::function<void()> cancelUploadProgress_;
    std::shared_ptr<ui::AlertView> cancelAlert_;
};
