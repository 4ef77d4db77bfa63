/*
 * Turns flight state into button states and builds the alert that a press in that state opens. A
 * host derives the state from the flight mode, passes it to the alert builder, and binds the
 * result to a StateBoundAlert. Later state changes go to buttonStateChanged, which withdraws a
 * question that is out of date. State numbers are the shared contract: the icon lists are indexed
 * by them and takeoffAlert switches on them.
 */
#include "flightkit/ZYRFlightCommandAlerts.h"

#include <cstdint>
#include <cstdio>

#include "ZYRWidget/ZYRImageAlertView.h"
#include "ZYRWidget/ZYRStateButton.h"
#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYRTakeoffAlertView.h"
#include "protocol/commands/NSString+ZYRMCPack.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "ui/Strings.h"

namespace ZYRFlightCommandAlerts {

namespace {

// The title is finished text while the message is a key looked up here. Cancel comes before ok in
// the button list, and delegates that go by position depend on that order.
std::shared_ptr<ZYRAlertView> confirmAlert(const std::string& title, const char* messageKey,
                                           std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    return ZYRImageAlertView::initWithTitle(title, ui::localizedString(messageKey), std::move(delegate),
                                            {ui::localizedString("cancel"), ui::localizedString("ok")});
}

// The slide-to-confirm alert re-titled for landing or going home.
std::shared_ptr<ZYRAlertView> slideAlert(const char* titleKey, const char* messageKey, const char* slideKey,
                                         std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    // Starts from the take-off alert and replaces three texts, so whatever else that alert sets up
    // stays as it is. A label that is missing is skipped.
    auto alert = ZYRTakeoffAlertView::initWithDelegate(std::move(delegate));
    if (!alert) return nullptr;
    if (auto l = alert->titleLabel()) l->setText(ui::localizedString(titleKey));
    if (auto l = alert->messageLabel()) l->setText(ui::localizedString(messageKey));
    if (auto l = alert->slideTips()) l->setText(ui::localizedString(slideKey));
    return alert;
}

}  // namespace

unsigned takeoffState(bool flying, int mode) {
    // The automatic modes are tested before `flying`: mode 11 gives 2 both on the ground and in
    // the air, where `flying` alone would give 0 or 1.
    if (mode == 12) return 3;
    if (mode == 11) return 2;
    return flying ? 1 : 0;
}

void setTakeoffStateIcons(ZYRStateButton& button) {
    // Listed in the order of takeoffState's results, so reordering either one shows the wrong
    // icon. States 2 and 3 share the cancel icon.
    button.setStateIcons(
        {"fpv_leftbar_takeoff_icon", "fpv_leftbar_landing_icon", "fpv_leftbar_cancel_icon", "fpv_leftbar_cancel_icon"});
}

void setGohomeStateIcons(ZYRStateButton& button) {
    // Index 0 is idle and 1 is going home, matching gohomeState.
    button.setStateIcons({"fpv_leftbar_gohome_icon", "fpv_leftbar_cancel_icon"});
}

std::shared_ptr<ZYRAlertView> takeoffAlert(unsigned state, const ZYROsdStruct* osd,
                                           std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    switch (state) {
        case 0: {
            // The null test comes first because the mode text is read from the record. Without a
            // record the plain slide is used. The search is case-sensitive and matches "Atti"
            // anywhere in the text.
            const bool atti = osd && stringWithMCMode(*osd).find("Atti") != std::string::npos;
            return atti ? ZYRTakeoffAlertView::initWarningWithDelegate(std::move(delegate))
                        : ZYRTakeoffAlertView::initWithDelegate(std::move(delegate));
        }
        case 1:
            return slideAlert("takeoff_control_Landing_title", "takeoff_control_Landing_warning",
                              "takeoff_control_landing_slide_tips", std::move(delegate));
        case 2: return confirmAlert("", "takeoff_control_cancel_takeoff_warning", std::move(delegate));
        case 3: return confirmAlert("", "takeoff_control_cancel_landing_warning", std::move(delegate));
        // Callers have to expect null for a state above 3.
        default: return nullptr;
    }
}

std::shared_ptr<ZYRAlertView> gohomeAlert(bool cancels, std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    if (cancels) return confirmAlert("", "gohome_control_cancel_warning", std::move(delegate));
    return slideAlert("gohome_control_title", "gohome_control_warning", "gohome_control_slide_tips", std::move(delegate));
}

void StateBoundAlert::bind(const std::shared_ptr<ZYRAlertView>& alert, unsigned state) {
    // Held weakly, so binding does not keep the alert alive. A second bind forgets the earlier
    // alert without closing it.
    alert_ = alert;
    state_ = state;
}

void StateBoundAlert::buttonStateChanged(unsigned state) {
    auto alert = alert_.lock();
    // A repeated report of the bound state leaves the alert open. Bound in state 0, it survives
    // another 0 and is closed by a 1.
    if (!alert || state == state_) return;
    // Forgotten before closing, so a state change arriving during the close finds nothing to act
    // on, and a return to the old state does not revive the binding.
    alert_.reset();
    // An alert that another one replaced is closed already.
    if (ZYRAlertView::visibleAlertView() == alert) alert->close();
}

std::string homePointAircraftMessage(const ZYROsdStruct* osd) {
    // A copy: the record is packed.
    const double metres = osd ? std::int16_t{osd->barometerHeight} / 10.0 : 0.0;
    // The record counts tenths of a metre, signed: 123 gives 12.3 and -5 gives -0.5. Conversion to
    // the user's unit happens before rounding to one decimal.
    char height[32];
    std::snprintf(height, sizeof height, "%.1f", ZYRAppSettings::autoConvertMeter(static_cast<float>(metres)));
    // No space is put between the unit and the suffix, so the localised suffix has to bring its
    // own.
    return ui::localizedString("HomePoint_Aircraft_content_prefix") + " " + height + " " +
           ZYRAppSettings::autoMeterUnit() + ui::localizedString("HomePoint_Aircraft_content_suffix");
}

std::shared_ptr<ZYRAlertView> homePointAircraftAlert(const ZYROsdStruct* osd,
                                                     std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    // Built directly because confirmAlert expects a message key and this message is already
    // composed. The button order is the same.
    return ZYRImageAlertView::initWithTitle(ui::localizedString("HomePoint_Aircraft_title"),
                                            homePointAircraftMessage(osd), std::move(delegate),
                                            {ui::localizedString("cancel"), ui::localizedString("ok")});
}

std::shared_ptr<ZYRAlertView> homePointRCAlert(std::weak_ptr<ZYRAlertViewDelegate> delegate) {
    return confirmAlert(ui::localizedString("HomePoint_Mobile_title"), "HomePoint_Mobile_content", std::move(delegate));
}

}  // namespace ZYRFlightCommandAlerts
