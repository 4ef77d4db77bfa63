/*
 * Shares the picture of the current photo page by mail or through a social post sheet. The picture
 * is looked up anew at each tap, so it follows whatever page setCurrentPhotoView was last given.
 * The three social buttons differ only in the service and warning key they pass to postToService,
 * which either shows the warning alert or presents the sheet and later reports the outcome to the
 * delegate. Mail goes through a fresh mail controller, and its outcome is not reported.
 */
#include "community/support/ZYRShareViewController.h"

#include "analytics/Analytics.h"
#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"
#include "community/support/ZYRMailController.h"
#include "fnd/ThreadCheck.h"
#include "ui/LayoutResource.h"
#include "ui/SocialCompose.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kWarningTitle = "Please setup account first";  // as written, not looked up
constexpr const char* kMailSubjectKey = "communityShare_mailSubject";
constexpr const char* kPostTextKey = "communityShare_postText";

}  // namespace

ZYRShareViewController::ZYRShareViewController() { setNibName(kZYRShareViewControllerNibName); }

void ZYRShareViewController::registerOutlets(ui::OutletRegistry& registry) {
    // Wraps a member function as a named action. The inner lambda copies the method pointer, since
    // act's parameters are gone by the time a button is tapped.
    auto act = [&](const char* name, void (ZYRShareViewController::*method)()) {
        registry.action(name, [this, method](ui::Control&, const ui::Event*) { (this->*method)(); });
    };
    act("shareByMailButtonAction:", &ZYRShareViewController::shareByMailButtonAction);
    act("shareByFacebookButtonAction:", &ZYRShareViewController::shareByFacebookButtonAction);
    act("shareByWeiboButtonAction:", &ZYRShareViewController::shareByWeiboButtonAction);
    act("shareByTwitterButtonAction:", &ZYRShareViewController::shareByTwitterButtonAction);
    act("shareByDropboxButtonAction:", &ZYRShareViewController::shareByDropboxButtonAction);
    act("shareByTumblrButtonAction:", &ZYRShareViewController::shareByTumblrButtonAction);
    act("shareByInstagramButtonAction:", &ZYRShareViewController::shareByInstagramButtonAction);
    act("shareByPinterestButtonAction:", &ZYRShareViewController::shareByPinterestButtonAction);
}

void ZYRShareViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Made once and reused; postToService replaces this title with the network's own before it
    // shows the alert.
    shareWarningAlertView_ = std::make_shared<ui::AlertView>(
        kWarningTitle, "", std::static_pointer_cast<ZYRShareViewController>(self()), ui::localizedString("OK"));
}

// Null at any missing link: no page set, no image view in it, or no image in that view yet.
ui::ImagePtr ZYRShareViewController::sharedImage() const {
    if (!currentPhotoView_) return nullptr;
    auto imageView = currentPhotoView_->photoImageView();
    return imageView ? imageView->image() : nullptr;
}

void ZYRShareViewController::shareByMailButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByMailButtonAction");
    const auto image = sharedImage();
    // A mail without its photo is pointless, so the tap ends here after being logged; a social
    // post, by contrast, goes on with text alone.
    if (!image) return;
    auto mail = std::make_shared<ZYRMailController>();
    // The page the panel lies on presents the composer.
    if (ui::ViewController* page = parent()) mail->setRootViewController(page->self());
    // With no parent the mail controller has no presenter, so this call returns false and shows
    // nothing.
    mail->sendMailWithTitle(ui::localizedString(kMailSubjectKey), image);
}

void ZYRShareViewController::postToService(const char* serviceType, const std::string& missingAccountTitleKey) {
    auto sheet = ui::SocialComposeViewController::composeViewControllerForServiceType(serviceType);
    // A null sheet is taken to mean that no account is set up for this service.
    if (!sheet) {
        // The alert is created in viewDidLoad, so the view has to be loaded before the alert can
        // be used.
        loadViewIfNeeded();
        if (!shareWarningAlertView_) return;
        shareWarningAlertView_->setTitle(ui::localizedString(missingAccountTitleKey));
        shareWarningAlertView_->show();
        return;
    }
    sheet->setInitialText(ui::localizedString(kPostTextKey));
    if (auto image = sharedImage()) sheet->addImage(image);
    // Held weakly so that a waiting sheet does not keep the panel alive; if the panel has gone by
    // then, the result is dropped.
    std::weak_ptr<ZYRShareViewController> weak = std::static_pointer_cast<ZYRShareViewController>(self());
    sheet->setCompletionHandler([weak](ui::SocialComposeResult result) {
        auto me = weak.lock();
        if (!me) return;
        // The delegate is fetched when the post ends, not when it starts, so one replaced in
        // between gets the result. Done becomes 1 and every other result 0.
        if (auto delegate = me->delegate())
            delegate->postImageToSocialNetworkInShareViewController(
                *me, result == ui::SocialComposeResult::Done ? kZYRSharePostDone : kZYRSharePostCancelled);
    });
    // Presented last, with text, image and handler already in place, so an early end of the sheet
    // still reaches the handler.
    sheet->present(*this, true);
}

void ZYRShareViewController::shareByFacebookButtonAction() {
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByFacebookButtonAction");
    // Service type and title key belong together: the key names the warning shown when this very
    // service has no account.
    postToService(ui::kSocialServiceTypeFacebook, "communityShare_setupFacebook");
}

void ZYRShareViewController::shareByWeiboButtonAction() {
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByWeiboButtonAction");
    postToService(ui::kSocialServiceTypeSinaWeibo, "communityShare_setupWeibo");
}

void ZYRShareViewController::shareByTwitterButtonAction() {
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByTwitterButtonAction");
    postToService(ui::kSocialServiceTypeTwitter, "communityShare_setupTwitter");
}

void ZYRShareViewController::shareByDropboxButtonAction() {
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByDropboxButtonAction");
}

void ZYRShareViewController::shareByTumblrButtonAction() {
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByTumblrButtonAction");
}

void ZYRShareViewController::shareByInstagramButtonAction() {
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByInstagramButtonAction");
}

void ZYRShareViewController::shareByPinterestButtonAction() {
    analytics::logEvent("UserCenter_ZYRShareViewController_shareByPinterestButtonAction");
}
