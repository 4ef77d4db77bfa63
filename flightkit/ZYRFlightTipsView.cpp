/*
 * Shows the progress of an automatic flight action as an icon, one measured value and a cancel
 * button. The type selects both the icon and which stored value the text uses. The value setters
 * rebuild the text and setType does not, so a host sets the type first and the values after it.
 * Visibility is tracked in isShow_, and a cancel tap is handed to the delegate without closing the
 * banner.
 */
#include "flightkit/ZYRFlightTipsView.h"

#include "preferences/ZYRAppSettings.h"
#include "fnd/Format.h"
#include "ui/Strings.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {
const char* flightTipsIconForType(int type) {
    switch (type) {
    case kZYRFlightTipsTypeTakeoff: return "fpv_alert_icon_takingoff";
    case kZYRFlightTipsTypeLanding: return "fpv_alert_icon_landing";
    case kZYRFlightTipsTypeGoHome: return "fpv_alert_icon_gohome";
    default: return nullptr;
    }
}
}  // namespace

void ZYRFlightTipsView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("tipsLabel", tipsLabel_);
    r.outlet("iconView", iconView_);
    r.outlet("cancelButton", cancelButton_);
    r.action("cancelAction:", [this](ui::Control&, const ui::Event*) { cancelAction(); });
}

bool ZYRFlightTipsView::initWithDefaultNib(fnd::Error* error) {
    // Runs first because the button titled below is an outlet, which is empty until the layout is
    // loaded.
    if (!ZYRView::initWithDefaultNib(error)) return false;
    isShow_ = false;
    // Hidden and transparent to agree with isShow_ being false, so the first show has a fade to
    // run.
    setHidden(true);
    setAlpha(0);
    layer()->setCornerRadius(5.0);
    layer()->setMasksToBounds(true);
    setUserInteractionEnabled(true);
    if (auto c = cancelButton()) c->setTitle(ui::localizedString("cancel"), ui::ControlStateNormal);
    return true;
}

void ZYRFlightTipsView::setType(int type) {
    if (type == type_) return;
    // The initial type is -1, so setting take-off, which is 0, is not mistaken for an unchanged
    // value.
    type_ = type;
    if (const char* icon = flightTipsIconForType(type)) {
        iconName_ = icon;
        setIcon(imageFileName(icon));
    }
}

void ZYRFlightTipsView::setIcon(ui::ImagePtr image) {
    auto v = iconView();
    if (!v) return;
    ui::Size s = image ? image->size() : ui::Size();
    // Centres the image at its own size and keeps the vertical position: an image 24 wide in a
    // banner 100 wide lands at x 38. A null image shrinks the view to zero size. A later change of
    // the banner's width does not centre it again.
    v->setFrame({(frame().width() - s.width) / 2, v->frame().y(), s.width, s.height});
    v->setImage(std::move(image));
}

void ZYRFlightTipsView::setDistance(float metres) {
    distance_ = metres;
    updateLabel();
}

void ZYRFlightTipsView::setHeight(float metres) {
    height_ = metres;
    updateLabel();
}

std::string ZYRFlightTipsView::tipsText(int type, float height, float distance) {
    // Types other than go-home, including the initial -1, show the height.
    bool home = type == kZYRFlightTipsTypeGoHome;
    std::string label = ui::localizedString(home ? "distance" : "height");
    float value = ZYRAppSettings::autoConvertMeter(home ? distance : height);
    return fnd::format("%@: %.1f%@", label, static_cast<double>(value), ZYRAppSettings::autoMeterUnit());
}

void ZYRFlightTipsView::updateLabel() {
    if (auto l = tipsLabel()) l->setText(tipsText(type_, height_, distance_));
}

void ZYRFlightTipsView::show() {
    if (isShow_) return;
    ::setHidden(*this, false, ZYRPopTransitionFade);
    isShow_ = true;
}

void ZYRFlightTipsView::close() {
    if (!isShow_) return;
    ::setHidden(*this, true, ZYRPopTransitionFade);
    isShow_ = false;
}

void ZYRFlightTipsView::cancelAction() {
    // The delegate is held weakly; once it has gone, the tap does nothing.
    if (auto d = delegate()) d->didFlightTipsViewCancelAction(*this, type_);
}
