#pragma once
// The first video site's share-sheet entry, offered by the album screens for
// a single film. Choosing it checks the network and that no upload runs at
// either site, then prepares the upload client for the film and presents
// the share form over the album screen; it stays the client's progress
// delegate and turns the values into the state and percentage of the
// overlay on the film's cell. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "community/sharing/UpdateProgressBarDelegate.h"
#include "media/ZYRAlbumSharing.h"
#include "ui/AlertView.h"

namespace photos {
class Library;
}
class CancelUploadDelegate;

class YoutubeActivity final : public ZYRAlbumSiteActivity,
                              public UpdateProgressBarDelegate,
                              public ui::AlertViewDelegate,
                              public std::enable_shared_from_this<YoutubeActivity> {
public:
    static constexpr const char* kActivityType = "YouTubeActivity";
    static constexpr const char* kActivityTitle = "YouTube";
    static constexpr const char* kImageName = "youtube.png";
    static constexpr int kActivityCategory = 1;

    std::string activityType() const override { return kActivityType; }
    std::string activityTitle() const override { return kActivityTitle; }
    ui::ImagePtr activityImage() const override;
    bool canPerformWithItems(const std::vector<ui::ShareItem>&) const override { return true; }
    void performActivity() override;

    void setAssetModel(ZYRAlbumModelPtr model) override { assetModel_ = std::move(model); }
    ZYRAlbumModelPtr assetModel() const override { return assetModel_; }
    void setPresentingController(std::weak_ptr<ui::ViewController> controller) override {
        presentViewController_ = std::move(controller);
    }
    std::shared_ptr<ui::ViewController> presentViewController() const { return presentViewController_.lock(); }
    // Makes the photo library object, kept for the uploads.
    void setupUI() override;
    const std::shared_ptr<photos::Library>& library() const { return library_; }
    // The form of the latest share.
    std::shared_ptr<CancelUploadDelegate> cancelUploadDelegate() const { return cancelUploadDelegate_; }

    // -1.0 failed, exactly 1.0 done (both free the client), else uploading at v × 100 percent.
    void updateProgressValue(float value) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int) override {}

private:
    void showAlert(const std::string& titleKey);
    ZYRAlbumModelPtr assetModel_;
    std::weak_ptr<ui::ViewController> presentViewController_;
    std::shared_ptr<photos::Library> library_;
    std::shared_ptr<CancelUploadDelegate> cancelUploadDelegate_;
};
