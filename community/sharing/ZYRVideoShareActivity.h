#pragma once
// What the two video sites' share-sheet entries share: the film's album
// item, the controller that presents the form, the photo library they look
// the film up in, and the checks before a share starts (the network, and no
// upload running at either site). Main thread.

#include <memory>
#include <string>
#include <vector>

#include "media/ZYRAlbumSharing.h"
#include "ui/AlertView.h"

namespace photos {
class Library;
}

class ZYRVideoShareActivity : public ZYRAlbumSiteActivity,
                              public ui::AlertViewDelegate,
                              public std::enable_shared_from_this<ZYRVideoShareActivity> {
public:
    // Offered whatever the sheet holds: the album screens add it only for a single film.
    bool canPerformWithItems(const std::vector<ui::ShareItem>&) const override { return true; }

    void setAssetModel(ZYRAlbumModelPtr model) override { assetModel_ = std::move(model); }
    ZYRAlbumModelPtr assetModel() const override { return assetModel_; }
    void setPresentingController(std::weak_ptr<ui::ViewController> controller) override {
        presentViewController_ = std::move(controller);
    }
    std::shared_ptr<ui::ViewController> presentViewController() const { return presentViewController_.lock(); }
    // Makes the photo library object, kept for the uploads.
    void setupUI() override;
    const std::shared_ptr<photos::Library>& library() const { return library_; }

    void alertViewClickedButtonAtIndex(ui::AlertView&, int) override {}

protected:
    // False, after the alert that says why, without the network or while
    // either site uploads.
    bool mayStartShare();
    // An alert with that title and "OK".
    void showAlert(const std::string& title);

    ZYRAlbumModelPtr assetModel_;
    std::weak_ptr<ui::ViewController> presentViewController_;
    std::shared_ptr<photos::Library> library_;
};
