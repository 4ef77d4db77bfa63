#pragma once
// A video site's share-sheet entry, offered by the album screens for a single
// film. It keeps the film and the presenting screen the album gives it;
// choosing it is recorded, but the site's share form does not exist yet, so
// it presents nothing. The two sites differ only in type, title and image.
// Main thread.

#include <memory>
#include <string>
#include <vector>

#include "media/ZYRAlbumSharing.h"

class ZYRVideoSiteActivity : public ZYRAlbumSiteActivity {
public:
    std::string activityType() const override { return type_; }
    std::string activityTitle() const override;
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
    bool isSetUp() const { return isSetUp_; }
    // How often the pilot chose this entry.
    int performedCount() const { return performedCount_; }

protected:
    ZYRVideoSiteActivity(std::string type, std::string titleKey, std::string imageName)
        : type_(std::move(type)), titleKey_(std::move(titleKey)), imageName_(std::move(imageName)) {}

private:
    std::string type_, titleKey_, imageName_;
    ZYRAlbumModelPtr assetModel_;
    std::weak_ptr<ui::ViewController> presentViewController_;
    bool isSetUp_ = false;
    int performedCount_ = 0;
};
