#pragma once
// The second video site's share-sheet entry, "Youku", offered by the album
// screens for a single film. Choosing it checks the network and that no
// upload runs at either site, then marks the client as chosen for the film
// and presents the share form in a navigation controller over the screen
// that made it (the album screen then leaves its selection mode). Main thread.

#include <memory>
#include <string>
#include <vector>

#include "media/ZYRAlbumSharing.h"
#include "ui/AlertView.h"

namespace photos {
class Library;
}

class YoukuActivity final : public ZYRAlbumSiteActivity,
                            public ui::AlertViewDelegate,
                            public std::enable_shared_from_this<YoukuActivity> {
public:
    static constexpr const char* kActivityType = "YoukuActivity";
    static constexpr const char* kActivityTitle = "Youku";
    static constexpr const char* kImageName = "youku_icon.png";
    static constexpr const char* kShareEvent = "UserCenter_AlbumView_ShareView_Button_ShareVideoToYouku";
    // The share category.
    static constexpr int activityCategory() { return 1; }

    std::string activityType() const override { return kActivityType; }
    std::string activityTitle() const override { return kActivityTitle; }
    ui::ImagePtr activityImage() const override;
    // Offered whatever the sheet holds: the album screens add it only for a single film.
    bool canPerformWithItems(const std::vector<ui::ShareItem>&) const override { return true; }
    void performActivity() override;

    void setAssetModel(ZYRAlbumModelPtr model) override { assetModel_ = std::move(model); }
    ZYRAlbumModelPtr assetModel() const override { return assetModel_; }
    void setPresentingController(std::weak_ptr<ui::ViewController> controller) override {
        presentViewController_ = std::move(controller);
    }
    std::shared_ptr<ui::ViewController> presentViewController() const { return presentViewController_.lock(); }
    void setupUI() override;
    const std::shared_ptr<photos::Library>& library() const { return library_; }

    void alertViewClickedButtonAtIndex(ui::AlertView&, int) override {}

private:
    void showAlert(const std::string& title);
    // With the film found in the library (main thread).
    void presentForm(const std::string& contentUrl, double fileSize);

    ZYRAlbumModelPtr assetModel_;
    std::weak_ptr<ui::ViewController> presentViewController_;
    std::shared_ptr<photos::Library> library_;
};
