/*
 * Drives the overlay from one stored status: it selects the label's text and decides what the
 * button does. Progress goes straight to the slider and leaves the status alone, so whoever
 * reports progress must also set the final state. The outlets are weak, and an update to one that
 * is not connected is skipped.
 */
#include "community/ZYRAlbumUploadView.h"

#include "community/ZYRYoukuAPIClient.h"
#include "community/ZYRYoutubeAPIClient.h"
#include "fnd/ThreadCheck.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Slider.h"
#include "ui/Strings.h"

const char* ZYRAlbumUploadView::statusTextKey(unsigned status) {
    switch (status) {
    case ZYRAlbumUploadStatusSuccessful: return "albumUpload_status_successful";
    case ZYRAlbumUploadStatusUploading: return "albumUpload_status_uploading";
    case ZYRAlbumUploadStatusFailed: return "albumUpload_status_failed";
    default: return nullptr;
    }
}

void ZYRAlbumUploadView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("uploadIconImageView", uploadIconImageView_);
    r.outlet("uploadStatusLabel", uploadStatusLabel_);
    r.outlet("progressView", progressView_);
    r.action("editUploadButtonAction:", [this](ui::Control&, const ui::Event*) { editUploadButtonAction(); });
}

void ZYRAlbumUploadView::resetData() {
    if (auto s = progressView_.lock()) s->setValue(0, true);
    setCurrentStatus(ZYRAlbumUploadStatusUploading);
}

void ZYRAlbumUploadView::setCurrentStatus(unsigned status) {
    ZYR_ASSERT_MAIN_THREAD();
    // Stored before the key lookup, so a status without a text still takes effect: the old text
    // stays and the button does nothing.
    currentStatus_ = status;
    const char* key = statusTextKey(status);
    if (!key) return;
    if (auto l = uploadStatusLabel_.lock()) l->setText(ui::localizedString(key));
}

// A negative state wraps to a large unsigned value: -1 is stored, matches no case and leaves the
// text unchanged.
void ZYRAlbumUploadView::setUploadState(int state) { setCurrentStatus(static_cast<unsigned>(state)); }

void ZYRAlbumUploadView::updateProgressViewValue(float percent) {
    if (auto s = progressView_.lock()) s->setValue(percent, true);
}

void ZYRAlbumUploadView::editUploadButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // Keeps the overlay alive through its removal and the blocks it runs.
    auto keep = self();
    switch (currentStatus_) {
    case ZYRAlbumUploadStatusSuccessful:
    case ZYRAlbumUploadStatusFailed: {
        removeFromSuperview();
        // The second site's client is asked first.
        auto youku = ZYRYoukuAPIClient::sharedClient();
        auto youtube = ZYRYoutubeAPIClient::sharedClient();
        // At most one client is reset, since the second is consulted only when the first answers
        // false.
        if (youku->startUpload()) youku->resetUploadData();
        else if (youtube->startUpload()) youtube->resetUploadData();
        break;
    }
    case ZYRAlbumUploadStatusUploading:
        // The cancel question (the kit's alert) comes with the uploads; until
        // then the tap counts as a confirmed cancel.
        removeFromSuperview();
        // The action may never have been set, and calling an empty std::function throws.
        if (cancelUploadProgress_) cancelUploadProgress_();
        break;
    default:
        break;
    }
}
