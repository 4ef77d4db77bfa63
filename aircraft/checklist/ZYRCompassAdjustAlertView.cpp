/*
 * Shows one page of the compass calibration at a time, chosen by adjustState_ and, for the
 * picture, productType_ as well. initWithDefaultNib puts the loaded view into its starting state;
 * after that setAdjustState swaps the instruction controls for the failure controls and back, and
 * setProductType refreshes the picture where a step is showing. The buttons change no state here:
 * they pass an index to the delegate, and the page stays until setAdjustState is called again.
 */
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"

#include <cstdio>

#include "preferences/ZYRAppSettings.h"
#include "fnd/ThreadCheck.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Font.h"
#include "ui/Strings.h"

namespace {
// The instruction's walking distance, in metres.
constexpr float kCompassAdjustDistance = 1.5f;

// Joins prefix, distance, unit and instruction into one line. The distance goes through the user's
// unit setting and is printed with one decimal, so an unconverted 1.5 reads "1.5". The buffer
// holds 511 bytes of text, and snprintf cuts anything longer.
std::string compassStepText(const char* prefixKey, const char* textKey) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s%.1f%s%s", ui::localizedString(prefixKey).c_str(),
                  double(ZYRAppSettings::autoConvertMeter(kCompassAdjustDistance)),
                  ZYRAppSettings::autoMeterUnit().c_str(), ui::localizedString(textKey).c_str());
    return buf;
}
}  // namespace

void ZYRCompassAdjustAlertView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRAlertView::registerOutlets(outlets);
    outlets.outlet("introLabel", introLabel_);
    outlets.outlet("introIcon", introIcon_);
    outlets.outlet("cancelButton", cancelButton_);
    outlets.outlet("failedCancelButton", failedCancelButton_);
    outlets.outlet("failedReTryButton", failedReTryButton_);
    outlets.outlet("verticalLineView", verticalLineView_);
    outlets.outlet("failedTextView", failedTextView_);
    outlets.outlet("failedIconView", failedIconView_);
    // The actions capture the bare view, so they must not run after it is gone.
    outlets.action("cancelAction:", [this](ui::Control&, const ui::Event*) { cancelAction(); });
    outlets.action("reCalibrateButton:", [this](ui::Control&, const ui::Event*) { reCalibrateButton(); });
}

bool ZYRCompassAdjustAlertView::initWithDefaultNib(fnd::Error* error) {
    // The base class loads the layout first; the outlets used below are null until then. On
    // failure nothing here has been changed.
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    layer()->setCornerRadius(5);
    setClipsToBounds(true);
    adjustState_ = ZYRCompassAdjustFirst;  // so that state 0 applies its look
    setAdjustState(ZYRCompassAdjustStart);
    productType_ = 0;
    setProductType(1);
    if (auto b = cancelButton()) b->setTitle(ui::localizedString("compass_adjust_cancel_title"));
    if (auto b = failedCancelButton()) b->setTitle(ui::localizedString("cancel"));
    if (auto b = failedReTryButton()) b->setTitle(ui::localizedString("compass_adjust_recalibrate"));
    if (auto t = failedTextView()) t->setTextColor(ui::Color::white());
    return true;
}

// The start state shares the picture of step one. State 2 with type 1 gives
// "fpv_alert_compass_second"; state 0 with type 5 gives "fpv_alert_halvern3_compass_first". States
// above 2 have no picture.
std::string ZYRCompassAdjustAlertView::pictureName(std::uint32_t state, std::uint32_t productType) {
    const bool second = state == ZYRCompassAdjustSecond;
    if (state > ZYRCompassAdjustSecond) return {};
    if (productType == 1) return second ? "fpv_alert_compass_second" : "fpv_alert_compass_fist";
    return second ? "fpv_alert_halvern3_compass_second" : "fpv_alert_halvern3_compass_first";
}

void ZYRCompassAdjustAlertView::setAdjustState(std::uint32_t state) {
    ZYR_ASSERT_MAIN_THREAD();
    if (state == adjustState_) return;
    adjustState_ = state;
    if (auto b = cancelButton()) b->setTitle(ui::localizedString("compass_adjust_cancel_title"));
    const bool failed = state == ZYRCompassAdjustFailed;
    // The two groups are opposites: whatever the failure page shows, the step pages hide. Each
    // outlet is checked because a layout may leave it unconnected.
    for (const std::shared_ptr<ui::View>& v :
         {std::shared_ptr<ui::View>(introIcon()), std::shared_ptr<ui::View>(introLabel()),
          std::shared_ptr<ui::View>(cancelButton())})
        if (v) v->setHidden(failed);
    for (const std::shared_ptr<ui::View>& v :
         {std::shared_ptr<ui::View>(failedCancelButton()), std::shared_ptr<ui::View>(failedReTryButton()),
          std::shared_ptr<ui::View>(failedTextView()), verticalLineView(), std::shared_ptr<ui::View>(failedIconView())})
        if (v) v->setHidden(!failed);
    auto label = introLabel();
    auto icon = introIcon();
    switch (state) {
        case ZYRCompassAdjustStart:
            if (label) label->setText("");
            break;
        case ZYRCompassAdjustFirst:
            if (label) label->setText(compassStepText("compass_adjust_intro_first_prefix", "compass_adjust_intro_first"));
            break;
        case ZYRCompassAdjustSecond:
            if (label) label->setText(compassStepText("compass_adjust_intro_second_prefix", "compass_adjust_intro_second"));
            break;
        case ZYRCompassAdjustFailed:
            if (auto t = failedTextView()) {
                t->setText(ui::localizedString("compass_adjust_intro_error"));
                t->setTextColor(ui::Color::white());
                t->setTextAlignment(ui::TextAlignment::Center);
            }
            // The failure page leaves before the picture is set, since pictureName is empty for it
            // and the icon is hidden.
            return;
        default:
            // An unknown state, such as 4, is stored and shows the step controls, but keeps the
            // former text and picture.
            return;
    }
    if (icon) icon->setImage(ui::Image::named(pictureName(state, productType_)));
}

void ZYRCompassAdjustAlertView::setProductType(std::uint32_t type) {
    if (type == productType_) return;
    productType_ = type;
    // Outside the two steps only the value is stored; the next change to a step reads it when it
    // sets the picture.
    if (adjustState_ != ZYRCompassAdjustFirst && adjustState_ != ZYRCompassAdjustSecond) return;
    if (auto icon = introIcon()) icon->setImage(ui::Image::named(pictureName(adjustState_, productType_)));
}

void ZYRCompassAdjustAlertView::cancelAction() { tellDelegate(0); }

void ZYRCompassAdjustAlertView::reCalibrateButton() { tellDelegate(1); }

// Both buttons end here. Without a delegate the tap has no effect.
void ZYRCompassAdjustAlertView::tellDelegate(unsigned index) {
    if (auto d = delegate()) d->ZYR_alertViewClickedButtonAtIndex(*this, index);
}
