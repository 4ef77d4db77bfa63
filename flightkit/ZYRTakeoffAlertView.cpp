/*
 * Shows the take-off confirmation and reports the pilot's answer to the alert's delegate as a
 * button index. initWithDefaultNib sets the fixed texts and wires the slider, while the two
 * factory functions use setUp for what differs: message, icon and delegate. A finished slide and a
 * cancel tap both end in closeAndReport.
 */
#include "flightkit/ZYRTakeoffAlertView.h"

#include "preferences/ZYRAppSettings.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ZYRWidget/ZYRUIKit.h"

void ZYRTakeoffAlertView::registerOutlets(ui::OutletRegistry& r) {
    ZYRAlertView::registerOutlets(r);
    r.outlet("slideButton", slideButton_);
    r.outlet("cancelButton", cancelButton_);
    r.outlet("slideTips", slideTips_);
    r.outlet("warningIcon", warningIcon_);
    r.action("cancelButtonDown:", [this](ui::Control&, const ui::Event*) { cancelButtonDown(); });
}

bool ZYRTakeoffAlertView::initWithDefaultNib(fnd::Error* error) {
    // The base goes first, because the labels and buttons used below come from the loaded layout.
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    if (auto t = titleLabel()) t->setText(ui::localizedString("takeoff_control_takeoff_title"));
    if (auto s = slideTips()) s->setText(ui::localizedString("takeoff_control_takeoff_slide_tips"));
    if (auto c = cancelButton()) c->setTitle(ui::localizedString("cancel"), ui::ControlStateNormal);
    layer()->setCornerRadius(5.0);
    // Without this the subviews would draw over the rounded corners.
    layer()->setMasksToBounds(true);
    // The alert owns the slider; the slider holds it weakly as its delegate.
    if (auto s = slideButton()) {
        // The kit's track has a fixed take-off text; the alert's own slide
        // tips, which hosts re-title for landing and going home, lie on the
        // track behind the slider instead.
        for (auto& v : s->findAll([](const ui::View& x) { return dynamic_cast<const ui::Label*>(&x) != nullptr; }))
            v->setHidden(true);
        // Cast down to this class first, since the delegate interface is a separate base that a
        // plain view pointer does not lead to.
        auto me = std::static_pointer_cast<ZYRTakeoffAlertView>(self());
        s->setDelegate(std::static_pointer_cast<ZYRSlideButtonDelegate>(me));
    }
    return true;
}

// Takes a text key for each unit system and looks up just one, at the time of the call, so a later
// unit change does not alter an alert already made.
void ZYRTakeoffAlertView::setUp(const char* metricMessage, const char* imperialMessage, const char* icon,
                                std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    // Any non-zero unit is metric, as for every other read-out (the banner would say metres).
    bool metric = ZYRAppSettings::instance()->unit() != 0;
    if (auto m = messageLabel()) m->setText(ui::localizedString(metric ? metricMessage : imperialMessage));
    warningIconName_ = icon;
    if (auto w = warningIcon()) w->setImage(imageFileName(icon));
    setDelegate(std::move(delegate));
}

std::shared_ptr<ZYRTakeoffAlertView> ZYRTakeoffAlertView::initWithDelegate(std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    auto a = ZYRView::create<ZYRTakeoffAlertView>();
    if (!a) return nullptr;
    a->setUp("takeoff_control_takeoff_warning", "takeoff_control_takeoff_warning_imperialUnit",
             "fpv_alert_icon_takeoff", std::move(delegate));
    return a;
}

std::shared_ptr<ZYRTakeoffAlertView> ZYRTakeoffAlertView::initWarningWithDelegate(
    std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    auto a = ZYRView::create<ZYRTakeoffAlertView>();
    if (!a) return nullptr;
    a->setUp("takeoff_control_takeoff_warning_atti", "takeoff_control_takeoff_warning_atti_imperialUnit",
             "fpv_alert_icon_takeoff_warning", std::move(delegate));
    // Follows setUp and marks only this variant; the plain take-off alert keeps the title colour
    // of its layout.
    if (auto t = a->titleLabel()) t->setTextColor(ui::Color::red());
    return a;
}

void ZYRTakeoffAlertView::closeAndReport(unsigned index) {
    auto keep = std::static_pointer_cast<ZYRAlertView>(self());  // closing drops the visible reference
    close();
    // The delegate hears last, when close has already run, so it can put up another alert from its
    // handler. It receives *this, which the reference held above keeps valid.
    if (auto d = delegate()) d->ZYR_alertViewClickedButtonAtIndex(*this, index);
}

void ZYRTakeoffAlertView::slideButtonAction(ZYRSlideButton&) { closeAndReport(kZYRTakeoffAlertConfirmIndex); }

void ZYRTakeoffAlertView::cancelButtonDown() { closeAndReport(kZYRTakeoffAlertCancelIndex); }
