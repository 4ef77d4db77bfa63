/*
 * Runs the service panel: labels and shapes are set once in viewDidLoad, and the row buttons then
 * lead to the phone, the mail composer, the chat screen or the last announcement. Phone numbers,
 * the mail address and the announcement's mark are read from the user defaults at the moment of
 * the tap, so changed settings count at once. Dialling takes two steps, since phoneButtonAction
 * only shows an alert and alertViewClickedButtonAtIndex opens the number chosen. Because the panel
 * is an overlay and not a presented screen, it presents others from the key window's root.
 */
#include "community/support/ZYRServiceViewController.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "community/support/ZYRAnnouncementViewController.h"
#include "community/support/ZYRLive800ViewController.h"
#include "community/support/ZYRMailController.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Font.h"
#include "ui/Gestures.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {

// The four %@ are filled in argument order by supportMailBody, so the placeholders here and the
// arguments there must stay equal in number and order. The empty paragraphs leave blank space
// after the first three prompts.
constexpr const char* kSupportMailFormat =
    "<html><head></head><body><p>%@</p><p></p><p></p><p>%@</p><p></p><p></p><p>%@</p><p></p><p></p><p>%@</p>"
    "</body></html>";
// Gray levels run from 0 to 1, so 194 of 255 gives about 0.76.
constexpr double kGreyTextLevel = 194.0 / 255;

// Null when there is no key window or it has no root; callers have to allow for both.
std::shared_ptr<ui::ViewController> keyRoot() {
    ui::Window* window = ui::Window::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

}  // namespace

void ZYRServiceViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("telLabel", telLabel_);
    r.outlet("mailLabel", mailLabel_);
    r.outlet("live800Label", live800Label_);
    r.outlet("textLabel1", textLabel1_);
    r.outlet("textLabel2", textLabel2_);
    r.outlet("topBarView", topBarView_);
    r.outlet("blackBgView", blackBgView_);
    r.outlet("gestureView", gestureView_);
    r.outlet("annoBkgndView", annoBkgndView_);
    r.outlet("annoTitleView", annoTitleView_);
    r.action("cancelButtonAction:", [this](ui::Control&, const ui::Event*) { cancelButtonAction(); });
    r.action("phoneButtonAction:", [this](ui::Control&, const ui::Event*) { phoneButtonAction(); });
    r.action("mailButtonAction:", [this](ui::Control&, const ui::Event*) { mailButtonAction(); });
    r.action("live800ButtonAction:", [this](ui::Control&, const ui::Event*) { live800ButtonAction(); });
    r.action("announcementButtonClicked:", [this](ui::Control&, const ui::Event*) { announcementButtonClicked(); });
}

void ZYRServiceViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // Pairs each label with its string key, so a new text needs only a new entry; a label missing
    // from the layout is skipped.
    const std::pair<std::shared_ptr<ui::Label>, const char*> texts[] = {
        {titleLabel(), "Service_TitleLabel"},   {telLabel(), "Service_TelLabel"},
        {mailLabel(), "Service_MailLabel"},     {live800Label(), "Service_Live800Label"},
        {textLabel1(), "Service_TextLabel1"},   {textLabel2(), "Service_TextLabel2"}};
    for (const auto& [label, key] : texts)
        if (label) label->setText(ui::localizedString(key));
    for (const auto& label : {textLabel1(), textLabel2()})
        if (label) label->setTextColor(ui::Color::gray(kGreyTextLevel));
    // The two calls round complementary corners with the same radius, so that bar and background
    // together look like one card.
    if (auto bar = topBarView()) roundCornersOnTopLeft(*bar, true, true, false, false, kCornerRadius);
    if (auto background = blackBgView()) roundCornersOnTopLeft(*background, false, false, true, true, kCornerRadius);
    setUpAnnouncementRow();
    if (auto gesture = gestureView()) {
        tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { tapGestureAction(); });
        tapGesture_->numberOfTouchesRequired = 1;
        gesture->addGestureRecognizer(tapGesture_);
    }
}

// Draws a translucent pill behind the announcement title, fitted to the localized text. It needs
// both outlets and leaves the row as the layout made it when either is missing.
void ZYRServiceViewController::setUpAnnouncementRow() {
    auto background = annoBkgndView();
    auto title = annoTitleView();
    if (!background || !title) return;
    const std::string text = ui::localizedString(kZYRAnnouncementTitleKey);
    const ui::Font font = ui::Font::systemFont(
        UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? kPadTitleFontSize : kPhoneTitleFontSize);
    // Only for measuring: one line, as wide as the text needs.
    ui::Label measure;
    measure.setNumberOfLines(1);
    measure.setFont(font);
    measure.setText(text);
    measure.sizeToFit();
    // The width comes from the throwaway label, so the real title keeps its own frame; both must
    // use the same font and text or the pill would not fit.
    const double width = measure.frame().size.width;
    title->setFont(font);
    title->setTextColor(ui::Color::white());
    title->setText(text);
    // The pill starts at the row's left edge, so the title's own offset is added: text 60 wide at
    // x = 10 gives 60 + 10 + 6 = 76.
    annoPillView_ = std::make_shared<ui::View>(
        ui::Rect{0, 0, width + title->frame().origin.x + kPillPadding, background->frame().size.height});
    annoPillView_->layer()->setCornerRadius(kPillCornerRadius);
    annoPillView_->setBackgroundColor(ui::Color::white().withAlpha(0.2));
    // Index 0 puts the pill behind the row's other subviews, so it covers none of them.
    background->insertSubview(annoPillView_, 0);
    background->setBackgroundColor(ui::Color::clear());
}

void ZYRServiceViewController::tapGestureAction() {
    // Hiding keeps the view in its superview, so it can be shown again by unhiding it;
    // cancelButtonAction takes it out altogether.
    if (isViewLoaded()) view()->setHidden(true);
}

void ZYRServiceViewController::cancelButtonAction() {
    analytics::logEvent("MainView_ZYR7x24ServiceView_Button_Cancel");
    if (isViewLoaded()) view()->removeFromSuperview();
}

void ZYRServiceViewController::announcementButtonClicked() {
    ZYR_ASSERT_MAIN_THREAD();
    // Without a stored announcement id there is nothing to show again, so the tap does nothing and
    // the panel stays visible.
    if (!fnd::UserDefaults::standard().objectForKey(kZYRAnnouncementGuidKey).isString()) return;
    if (isViewLoaded()) view()->setHidden(true);
    if (auto announcement = announcement_.lock()) announcement->showAnnouncement();
}

std::string ZYRServiceViewController::supportPhoneURL(int n) {
    const char* keys[] = {kZYRSupportPhone1Key, kZYRSupportPhone2Key, kZYRSupportPhone3Key};
    // Must come before the array access: n counts from 1, so n = 3 reads keys[2], and 0 or 4 would
    // read outside the array.
    if (n < 1 || n > 3) return {};
    const std::string number = fnd::UserDefaults::standard().stringForKey(keys[n - 1]);
    return number.empty() ? std::string() : "tel://" + number;
}

void ZYRServiceViewController::phoneButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("MainView_ZYR7x24ServiceView_Button_PhoneCall");
    // This alert gets neither a delegate nor the phone tag, so closing it never reaches the
    // dialling code.
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) {
        // The pad cannot dial: it only says where to call.
        phoneAlert_ = std::make_shared<ui::AlertView>(ui::localizedString("Service_PhoneCallAlertTitle"), "",
                                                      std::weak_ptr<ui::AlertViewDelegate>(),
                                                      ui::localizedString("OK"));
        phoneAlert_->show();
        return;
    }
    // "Cancel" first on every phone, so that the alert can be left without dialling.
    phoneAlert_ = std::make_shared<ui::AlertView>(
        "", ui::localizedString("Service_PhoneCallAlertTitleForiPhone"),
        std::dynamic_pointer_cast<ui::AlertViewDelegate>(self()), ui::localizedString("Cancel"),
        std::vector<std::string>{ui::localizedString("Service_PhoneCallAlertButton1"),
                                 ui::localizedString("Service_PhoneCallAlertButton2"),
                                 ui::localizedString("Service_PhoneCallAlertButton3")});
    // Set before the alert is shown, because alertViewClickedButtonAtIndex ignores alerts that
    // lack this tag.
    phoneAlert_->setTag(kPhoneAlertTag);
    phoneAlert_->show();
}

// Turns the button index into a support line. With Cancel at index 0, button 2 gives 2 - 1 + 1 = 2
// and so the second number; with no cancel button (a negative cancel index), button 0 gives 0 - 0
// + 1 = 1. A line with no number set opens nothing.
void ZYRServiceViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    if (alertView.tag() != kPhoneAlertTag) return;
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    // Number button n dials number n, whatever precedes it.
    const int n = buttonIndex - (alertView.cancelButtonIndex() >= 0 ? 1 : 0) + 1;
    const std::string url = supportPhoneURL(n);
    if (!url.empty()) ui::Application::openURL(url);
}

std::string ZYRServiceViewController::supportMailBody() {
    return fnd::format(kSupportMailFormat, ui::localizedString("ServiceEmail_name"),
                       ui::localizedString("ServiceEmail_location"), ui::localizedString("ServiceEmail_SN"),
                       ui::localizedString("ServiceEmail_briefDescript"));
}

void ZYRServiceViewController::mailButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("MainView_ZYR7x24ServiceView_Button_SendMail");
    auto mail = std::make_shared<ZYRMailController>();
    mail->setRootViewController(keyRoot());
    mail->sendMailTo(fnd::UserDefaults::standard().stringForKey(kZYRServiceSupportMailKey),
                     ui::localizedString("ServiceEmail_title"), supportMailBody());
}

void ZYRServiceViewController::live800ButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("MainView_ZYR7x24ServiceView_Button_live800");
    auto root = keyRoot();
    // The tap has been logged by now, so it counts even when there is no root to present the chat
    // from.
    if (!root) return;
    root->present(ZYRViewController::create<ZYRLive800ViewController>(), true);
}
