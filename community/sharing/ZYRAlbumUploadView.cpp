/*
 * Drives the upload overlay from one stored state. Creation dresses the slider and resets to
 * uploading; after that the state and percentage come in through the overlay interface, and the
 * button acts on whatever state was stored last. A finished overlay is removed at once and the
 * client holding it is reset. A running one raises a question instead, and its answer comes back
 * to alertViewClickedButtonAtIndex, which runs the stored cancel block.
 */
#include "community/sharing/ZYRAlbumUploadView.h"

#include "fnd/ThreadCheck.h"
#include "ui/Image.h"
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

void ZYRAlbumUploadView::applySliderImages(ui::Slider& slider) {
    auto minimum = ui::Image::named(kMinimumTrackImage);
    auto maximum = ui::Image::named(kMaximumTrackImage);
    auto thumb = ui::Image::named(kThumbImage);
    // The caps keep 9 units at each side of this track, and 8 of the other, from stretching. A
    // missing image skips this and reaches the slider as null.
    if (minimum) minimum = minimum->resizable(kMinimumTrackCaps);
    if (maximum) maximum = maximum->resizable(kMaximumTrackCaps);
    for (unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted}) {
        slider.setMinimumTrackImage(minimum, state);
        slider.setMaximumTrackImage(maximum, state);
        slider.setThumbImage(thumb, state);
    }
}

void ZYRAlbumUploadView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("uploadIconImageView", uploadIconImageView_);
    r.outlet("uploadStatusLabel", uploadStatusLabel_);
    r.outlet("progressView", progressView_);
    r.action("editUploadButtonAction:", [this](ui::Control&, const ui::Event*) { editUploadButtonAction(); });
}

void ZYRAlbumUploadView::viewDidInit() {
    if (auto s = progressView_.lock()) applySliderImages(*s);
    resetData();
}

void ZYRAlbumUploadView::resetData() {
    if (auto s = progressView_.lock()) s->setValue(0, true);
    setCurrentStatus(ZYRAlbumUploadStatusUploading);
}

void ZYRAlbumUploadView::setCurrentStatus(unsigned status) {
    ZYR_ASSERT_MAIN_THREAD();
    // Stored before the text is looked up, so an unknown state counts too: -1 through
    // setUploadState becomes a huge unsigned value, the old text stays, and the button then does
    // nothing.
    currentStatus_ = status;
    const char* key = statusTextKey(status);
    if (!key) return;
    if (auto l = uploadStatusLabel_.lock()) l->setText(ui::localizedString(key));
}

void ZYRAlbumUploadView::updateProgressViewValue(float percent) {
    if (auto s = progressView_.lock()) s->setValue(percent, true);
}

std::shared_ptr<ZYRAlbumUploadClient> ZYRAlbumUploadView::holdingClient() const {
    auto provider = ZYRAlbumSharing::provider();
    if (!provider) return nullptr;
    // The second site first, as the album cell asks; only one of them can hold this overlay.
    for (ZYRVideoSite site : {ZYRVideoSite::Youku, ZYRVideoSite::YouTube}) {
        auto client = provider->uploadClient(site);
        auto held = client ? client->videoUploadView() : nullptr;
        // The view has several bases, so this is converted to its overlay part before the
        // addresses are compared.
        if (held.get() == static_cast<const ZYRAlbumUploadOverlay*>(this)) return client;
    }
    return nullptr;
}

void ZYRAlbumUploadView::editUploadButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // Keeps the overlay alive through its removal and the reset that drops the client's hold.
    auto keep = self();
    switch (currentStatus_) {
    case ZYRAlbumUploadStatusSuccessful:
    case ZYRAlbumUploadStatusFailed:
        removeFromSuperview();
        // Only the client whose upload this overlay shows forgets it: the
        // other site may have a share of its own under way.
        if (auto client = holdingClient()) client->resetUploadData();
        break;
    case ZYRAlbumUploadStatusUploading: {
        // A second tap while the question is up must not stack another one.
        if (cancelAlert_ && cancelAlert_->isVisible()) return;
        auto me = std::static_pointer_cast<ZYRAlbumUploadView>(keep);
        // The overlay owns the alert and the alert gets only a weak delegate, so the two don't
        // keep each other alive.
        cancelAlert_ = std::make_shared<ui::AlertView>(
            ui::localizedString("cancel_upload_alertTitle"), std::string(),
            std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<ui::AlertViewDelegate>(me)),
            ui::localizedString("Cancel"), std::vector<std::string>{ui::localizedString("OK")});
        cancelAlert_->show();
        break;
    }
    default:
        break;
    }
}

void ZYRAlbumUploadView::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    ZYR_ASSERT_MAIN_THREAD();
    auto keep = self();
    // This may drop the alert's last owner, so alertView must not be used below.
    if (&alertView == cancelAlert_.get()) cancelAlert_.reset();
    if (buttonIndex != 1) return;
    removeFromSuperview();
    // Calling an empty std::function would throw.
    if (cancelUploadProgress_) {
        // A copy: the block may reset the client, which may drop this overlay's last other holder.
        auto cancel = cancelUploadProgress_;
        cancel();
    }
}
