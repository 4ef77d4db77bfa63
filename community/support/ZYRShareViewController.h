#pragma once
// The share panel beside a community work: mail the photo shown, post it to
// one of three social networks through the platform's post sheet, or tap one
// of four more networks that only count the tap. Every button logs its usage
// event first. A missing account shows the one warning alert, retitled for
// the network. The photo mail is presented by the page the panel lies on
// (its parent controller). Main thread.

#include <memory>
#include <string>

#include "community/feed/ZYRCreateZYRScrollPhotoView.h"
#include "ui/AlertView.h"
#include "ui/ViewController.h"

class ZYRShareViewController;

inline constexpr const char* kZYRShareViewControllerNibName = "ZYRShareViewController";

// Result of a social post: 1 sent, 0 cancelled.
inline constexpr int kZYRSharePostDone = 1;
inline constexpr int kZYRSharePostCancelled = 0;

class ZYRShareViewControllerDelegate {
public:
    virtual ~ZYRShareViewControllerDelegate() = default;
    virtual void postImageToSocialNetworkInShareViewController(ZYRShareViewController& controller, int result) = 0;
};

class ZYRShareViewController : public ui::ViewController, public ui::AlertViewDelegate {
public:
    // initWithNibName:bundle: with "ZYRShareViewController".
    ZYRShareViewController();
    std::string className() const override { return "ZYRShareViewController"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;

    std::shared_ptr<ZYRShareViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRShareViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    unsigned contentType() const { return contentType_; }
    void setContentType(unsigned contentType) { contentType_ = contentType; }
    const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& currentPhotoView() const { return currentPhotoView_; }
    void setCurrentPhotoView(std::shared_ptr<ZYRCreateZYRScrollPhotoView> page) { currentPhotoView_ = std::move(page); }
    const std::shared_ptr<ui::AlertView>& shareWarningAlertView() const { return shareWarningAlertView_; }

    void shareByMailButtonAction();
    void shareByFacebookButtonAction();
    void shareByWeiboButtonAction();
    void shareByTwitterButtonAction();
    void shareByDropboxButtonAction();
    void shareByTumblrButtonAction();
    void shareByInstagramButtonAction();
    void shareByPinterestButtonAction();

    void alertViewClickedButtonAtIndex(ui::AlertView&, int) override {}

private:
    // The picture of the photo page on show, none before it arrived.
    ui::ImagePtr sharedImage() const;
    void postToService(const char* serviceType, const std::string& missingAccountTitleKey);
    std::weak_ptr<ZYRShareViewControllerDelegate> delegate_;
    unsigned contentType_ = 0;
    std::shared_ptr<ZYRCreateZYRScrollPhotoView> currentPhotoView_;
    std::shared_ptr<ui::AlertView> shareWarningAlertView_;
};
