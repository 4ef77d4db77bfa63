/*
 * Sends gimbal roll steps from two buttons and closes itself on a third. Both step buttons go
 * through sendRollStep, which logs the event, sends the command and plays the click. The number
 * shown is not touched by a press, so it changes when its owner writes the label.
 */
#include "aircraft/gimbal/ZYRGimbalRollAdjustView.h"

#include <cstdint>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRVoiceManager.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "ui/Control.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

namespace {
constexpr int kGimbalRollStep = 2;
}

void ZYRGimbalRollAdjustView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRView::registerOutlets(outlets);
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("adjustNumLabel", adjustNumLabel_);
    // The actions capture this directly, so they must not be run once the view is gone.
    outlets.action("subButtonAction:", [this](ui::Control&, const ui::Event*) { subButtonAction(); });
    outlets.action("addButtonAction:", [this](ui::Control&, const ui::Event*) { addButtonAction(); });
    outlets.action("closeButtonAction:", [this](ui::Control&, const ui::Event*) { closeButtonAction(); });
}

void ZYRGimbalRollAdjustView::viewDidInit() {
    ZYRView::viewDidInit();
    // Outlets are weak and may be unset, so a layout without one of these labels is still set up.
    if (auto value = adjustNumLabel()) setFontByCustom(*value, ZYRCustomFontDemi);
    if (auto title = titleLabel()) title->setText(ui::localizedString("gimbal_roll_adjust"));
    layer()->setCornerRadius(5.0);
    setClipsToBounds(true);
}

void ZYRGimbalRollAdjustView::subButtonAction() {
    sendRollStep(-kGimbalRollStep, "FPV_GimbalRollAdjustView_Button_Decrease");
}

void ZYRGimbalRollAdjustView::addButtonAction() {
    sendRollStep(kGimbalRollStep, "FPV_GimbalRollAdjustView_Button_Increase");
}

void ZYRGimbalRollAdjustView::sendRollStep(int step, const char* event) {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent(event);
    // The step travels as one two's complement byte: +2 is 0x02 and -2 is 0xFE. Going through
    // int8_t keeps the sign explicit.
    auto pack = zyrPackWithValue<ZYRGimbalRollAdjustPack>(static_cast<std::uint8_t>(static_cast<std::int8_t>(step)));
    // The retry type must be set before the pack is handed over for sending.
    pack->setRetryType(RetryTypeNoWait);
    ZYRPackManager::sharedInstance()->sendPack(pack);
    ZYRVoiceManager::playVoice("click.mp3");
}

void ZYRGimbalRollAdjustView::closeButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // The qualified call below picks the free animated function; unqualified, a member of the same
    // name would be found first.
    analytics::logEvent("FPV_GimbalRollAdjustView_Button_Close");
    ::setHidden(*this, true, ZYRPopTransitionScale | ZYRPopTransitionFade);
    if (auto d = delegate()) d->didGimbalRollAdjustViewClose();
}
