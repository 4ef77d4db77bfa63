#pragma once
// The first video site's share-sheet entry, offered by the album screens for
// a single film. Choosing it checks the network and that no upload runs at
// either site, then prepares the upload client for the film and presents
// the share form over the album screen; it stays the client's progress
// delegate and turns the values into the state and percentage of the
// overlay on the film's cell. Main thread.

#include <memory>
#include <string>

#include "community/sharing/UpdateProgressBarDelegate.h"
#include "community/sharing/ZYRVideoShareActivity.h"

class CancelUploadDelegate;

class YoutubeActivity final : public ZYRVideoShareActivity, public UpdateProgressBarDelegate {
public:
    static constexpr const char* kActivityType = "YouTubeActivity";
    static constexpr const char* kActivityTitle = "YouTube";
    static constexpr const char* kImageName = "youtube.png";
    static constexpr int kActivityCategory = 1;

    std::string activityType() const override { return kActivityType; }
    std::string activityTitle() const override { return kActivityTitle; }
    ui::ImagePtr activityImage() const override;
    void performActivity() override;
    // The form of the latest share.
    std::shared_ptr<CancelUploadDelegate> cancelUploadDelegate() const { return cancelUploadDelegate_; }

    // -1.0 failed, exactly 1.0 done (both free the client), else uploading at v × 100 percent.
    void updateProgressValue(float value) override;

private:
    std::shared_ptr<CancelUploadDelegate> cancelUploadDelegate_;
};
