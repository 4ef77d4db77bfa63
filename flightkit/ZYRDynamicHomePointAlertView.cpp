/*
 * Prepares the alert's fixed look and texts once its layout is loaded, and builds it with its
 * delegate attached. The outlets are bound first, and the set-up then skips any that the layout
 * lacks.
 */
#include "flightkit/ZYRDynamicHomePointAlertView.h"

#include "preferences/ZYRAppSettings.h"
#include "ui/Strings.h"

void ZYRDynamicHomePointAlertView::registerOutlets(ui::OutletRegistry& r) {
    // The base class binds its title, message and buttons, which the set-up below relies on.
    ZYRAlertView::registerOutlets(r);
    r.outlet("textField", textField_);
    r.outlet("unitLabel", unitLabel_);
}

void ZYRDynamicHomePointAlertView::viewDidInit() {
    ZYRAlertView::viewDidInit();
    layer()->setCornerRadius(5.0);
    setClipsToBounds(true);
    layer()->setMasksToBounds(true);
    // Read once at creation, so a later change of the unit setting does not reach an open alert.
    if (auto u = unitLabel()) u->setText(ZYRAppSettings::instance()->unit() != 0 ? "M" : "ft");
    if (auto f = textField()) {
        f->layer()->setCornerRadius(5.0);
        f->layer()->setBorderWidth(1.0);
        f->layer()->setBorderColor(ui::Color(1, 1, 1, 0.2));
        f->layer()->setMasksToBounds(true);
        f->setInputType(ZYRTextFieldInputUnsignedInt);
    }
    if (auto t = titleLabel()) t->setText(ui::localizedString("HomePoint_Follow_title"));
    if (auto m = messageLabel()) m->setText(ui::localizedString("HomePoint_Follow_content"));
    setButtonTitles({ui::localizedString("cancel"), ui::localizedString("ok")});
}

std::shared_ptr<ZYRDynamicHomePointAlertView> ZYRDynamicHomePointAlertView::initWithDelegate(
    std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    auto a = ZYRView::create<ZYRDynamicHomePointAlertView>();
    // Callers get null when the view cannot be created.
    if (!a) return nullptr;
    a->setDelegate(std::move(delegate));
    return a;
}
