/*
 * Builds the two beginner-mode notices through one shared builder. Each public factory picks only
 * an icon, a title colour and the string keys, and make() creates the view, fills the outlets that
 * resolve and sets the single button. Outlets and the base set-up run through the base class
 * first.
 */
#include "flightkit/ZYRNewbieAlertView.h"

#include "ui/Strings.h"
#include "ZYRWidget/ZYRUIKit.h"

void ZYRNewbieAlertView::registerOutlets(ui::OutletRegistry& r) {
    ZYRAlertView::registerOutlets(r);
    r.outlet("warningIcon", warningIcon_);
    r.outlet("extraLabel", extraLabel_);
}

bool ZYRNewbieAlertView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    layer()->setCornerRadius(5.0);
    // Clips the contents to the rounded corners set above.
    layer()->setMasksToBounds(true);
    return true;
}

std::shared_ptr<ZYRNewbieAlertView> ZYRNewbieAlertView::make(const char* icon, ui::Color titleColor, const char* title,
                                                           const char* message, const char* extra) {
    auto a = ZYRView::create<ZYRNewbieAlertView>();
    // A failed creation is passed on, so both factories can return null.
    if (!a) return nullptr;
    // Kept even when the layout has no icon view, so warningIconName() still answers.
    a->warningIconName_ = icon;
    if (auto w = a->warningIcon()) w->setImage(imageFileName(icon));
    if (auto t = a->titleLabel()) {
        t->setTextColor(titleColor);
        t->setText(ui::localizedString(title));
    }
    if (auto m = a->messageLabel()) m->setText(ui::localizedString(message));
    if (auto e = a->extraLabel()) e->setText(ui::localizedString(extra));
    a->setButtonTitles({ui::localizedString("ok")});
    return a;
}

std::shared_ptr<ZYRNewbieAlertView> ZYRNewbieAlertView::newbieAlertForGPS() {
    return make("fpv_alert_newbieModeOn", ui::Color::rgb(114, 255, 0), "tips_newbie_gps_title",
                "tips_newbie_gps_message", "tips_newbie_gps_extra");
}

std::shared_ptr<ZYRNewbieAlertView> ZYRNewbieAlertView::newbieAlertForNoGPS() {
    return make("fpv_alert_newbieModeWarning", ui::Color::red(), "tips_newbie_no_gps_title",
                "tips_newbie_no_gps_message", "tips_newbie_no_gps_extra");
}
