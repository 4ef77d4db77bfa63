#pragma once
// The service panel: an overlay the home screen lays over the key window's
// root view (not a presented screen). Its rows phone the support lines
// ("tel://" + "ZYRSupportPhone1"…"3" through the application; every phone
// alert offers "Cancel" first), write to "ZYRServiceSupportMail", open the
// live chat and show the last announcement again. A tap beside the card
// hides the panel, its cancel button removes it. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "ui/AlertView.h"
#include "ui/MailCompose.h"

namespace ui {
class Label;
class TapGestureRecognizer;
class View;
}  // namespace ui
class ZYRAnnouncementViewController;

inline constexpr const char* kZYRSupportPhone1Key = "ZYRSupportPhone1";
inline constexpr const char* kZYRSupportPhone2Key = "ZYRSupportPhone2";
inline constexpr const char* kZYRSupportPhone3Key = "ZYRSupportPhone3";
inline constexpr const char* kZYRServiceSupportMailKey = "ZYRServiceSupportMail";

class ZYRServiceViewController : public ZYRViewController,
                                 public ui::AlertViewDelegate,
                                 public ui::MailComposeDelegate {
public:
    static constexpr int kPhoneAlertTag = 100;
    static constexpr double kCornerRadius = 5;
    static constexpr double kPillCornerRadius = 3;
    static constexpr double kPillPadding = 6;
    // The announcement title is measured at this system font size.
    static constexpr double kPadTitleFontSize = 14;
    static constexpr double kPhoneTitleFontSize = 11;

    std::string className() const override { return "ZYRServiceViewController"; }

    // The screen the announcement button shows (the app delegate's).
    void setAnnouncementViewController(std::weak_ptr<ZYRAnnouncementViewController> announcement) {
        announcement_ = std::move(announcement);
    }

    void cancelButtonAction();
    void phoneButtonAction();
    void mailButtonAction();
    void live800ButtonAction();
    void announcementButtonClicked();
    void tapGestureAction();

    // "tel://" + support number n (1–3); empty for another n or an unset number.
    static std::string supportPhoneURL(int n);
    // The support mail's HTML body: the four prompts for the pilot to fill in.
    static std::string supportMailBody();

    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    // The composer dismisses itself.
    void mailComposeControllerDidFinish(ui::MailComposeViewController&, ui::MailComposeResult,
                                        const std::optional<fnd::Error>&) override {}

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Label> telLabel() const { return telLabel_.lock(); }
    std::shared_ptr<ui::Label> mailLabel() const { return mailLabel_.lock(); }
    std::shared_ptr<ui::Label> live800Label() const { return live800Label_.lock(); }
    std::shared_ptr<ui::Label> textLabel1() const { return textLabel1_.lock(); }
    std::shared_ptr<ui::Label> textLabel2() const { return textLabel2_.lock(); }
    std::shared_ptr<ui::View> topBarView() const { return topBarView_.lock(); }
    std::shared_ptr<ui::View> blackBgView() const { return blackBgView_.lock(); }
    std::shared_ptr<ui::View> gestureView() const { return gestureView_.lock(); }
    std::shared_ptr<ui::View> annoBkgndView() const { return annoBkgndView_.lock(); }
    std::shared_ptr<ui::Label> annoTitleView() const { return annoTitleView_.lock(); }
    const std::shared_ptr<ui::View>& annoPillView() const { return annoPillView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }
    // The phone alert shown last.
    const std::shared_ptr<ui::AlertView>& phoneAlert() const { return phoneAlert_; }

private:
    void setUpAnnouncementRow();

    std::weak_ptr<ui::Label> titleLabel_, telLabel_, mailLabel_, live800Label_, textLabel1_, textLabel2_;
    std::weak_ptr<ui::View> topBarView_, blackBgView_, gestureView_, annoBkgndView_;
    std::weak_ptr<ui::Label> annoTitleView_;
    std::shared_ptr<ui::View> annoPillView_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::shared_ptr<ui::AlertView> phoneAlert_;
    std::weak_ptr<ZYRAnnouncementViewController> announcement_;
};
