/*
 * Lists the three advanced pages and runs the switch into SD mode. A tap on an entry goes to the
 * delegate as its row index; the switch asks first, then sends one request and waits for a
 * verdict. That verdict comes from an error reply, a connection change of the flight controller or
 * a ten-second check, whichever is first. isSwitchingSDMode_ marks a switch still undecided: the
 * path that judges it clears the flag, and later replies are dropped because of it.
 */
#include "aircraft/flightcontroller/ZYRMCAdvanceSettingView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYRTipsManager.h"
#include "flightkit/ZYRTopbarWarningState.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/product/ZYRBattery.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"

namespace {

// The order is the index the delegate receives, so it has to match the numbering in
// ZYRAdvanceSettingViewDelegate.
const char* const kEntryTitles[] = {"mc_gain", "mc_failsafe", "mc_sensor"};
// Results of the switch's reply.
constexpr std::uint8_t kSDModeMotorsRun = 2;

}  // namespace

int ZYRMCHideVersion() {
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
    return mc ? mc->hideVersion() : 0;
}

// The timer's callback holds the view only weakly, but an armed check is still stopped here so it
// does not stay scheduled after the view.
ZYRMCAdvanceSettingView::~ZYRMCAdvanceSettingView() {
    if (checkOSDTimer_) checkOSDTimer_->invalidate();
}

// Empty unless a shared_ptr owns the view, which is why setDefaults does nothing when called from
// a constructor.
std::weak_ptr<ZYRMCAdvanceSettingView> ZYRMCAdvanceSettingView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRMCAdvanceSettingView>(weak_from_this().lock());
}

void ZYRMCAdvanceSettingView::setDefaults() {
    auto self = weakSelf().lock();
    if (!self) return;
    setBackgroundColor(ui::Color::clear());
    ZYRSettingsTableStyle style;
    style.rowHeight = defaultTableCellHeight();
    style.headerHeight = defaultTableHeaderHeight();
    style.footerHeight = 1;
    style.cellBackground = ui::Color(0, 0, 0, 0.6);
    style.fallbackCell = kZYROsdTopBarEnterCell;
    attachSettingsTable(self, self, sections(), style);
    std::weak_ptr<ZYRMCAdvanceSettingView> weak = self;
    // The observation is a member of this view, so its callback takes a weak pointer; a strong one
    // could keep the view alive through its own member.
    connectionObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification,
        [weak](const fnd::Notification& note) {
            // The notification carries the device's type name. Other devices, the battery
            // included, are ignored here.
            const auto* name = note.objectAs<std::string>();
            if (!name || *name != ZYRMC::typeName()) return;
            if (auto s = weak.lock()) s->deviceDisConnected(note);
        },
        fnd::Delivery::MainQueue);
}

// ---- The table: the three pages, and the SD-mode switch above level 3

std::vector<ZYRSettingsSection> ZYRMCAdvanceSettingView::sections() {
    std::vector<ZYRSettingsRow> rows;
    for (unsigned index = 0; index < 3; ++index)
        rows.push_back(ZYRSettingsRow::enter(kEntryTitles[index], [this, index] {
            if (auto d = advanceDelegate()) d->advanceSettingViewDidSelectedIndex(*this, index);
        }));
    // Made by a function rather than fixed, so each reload picks the title that fits the flag.
    auto title = ZYRSettingsText::made(
        [this] { return ui::localizedString(isSwitchingSDMode_ ? "mc_switching_sd_mode" : "mc_switch_sd_mode"); });
    // The level is asked for again when the table decides on the row: level 4 shows it, level 3
    // hides it, and so does the 0 returned without a flight controller.
    rows.push_back(ZYRSettingsRow::busyButton(std::move(title), [this] { return isSwitchingSDMode_; },
                                              [this] { askSwitchSDMode(); })
                       .shownWhen([] { return ZYRMCHideVersion() > 3; }));
    return {ZYRSettingsSection::of(std::move(rows))};
}

void ZYRMCAdvanceSettingView::askSwitchSDMode() {
    if (isSwitchingSDMode_) return;
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("mc_switch_sd_mode"), ui::localizedString("mc_switch_sd_mode_confirm_msg"),
                                                 std::dynamic_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 ui::localizedString("cancel"), std::vector<std::string>{ui::localizedString("ok")});
    alert->show();
}

void ZYRMCAdvanceSettingView::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    // Index 0 is cancel; "ok" is the first of the other buttons and so has index 1.
    if (buttonIndex == 1) confirmSwitchSDMode();
}

// ---- The switch

void ZYRMCAdvanceSettingView::confirmSwitchSDMode() {
    if (isSwitchingSDMode_) return;  // one switch at a time
    auto pack = ZYRBasePack::createRequest<ZYRMCSetSwitchReadDataModePack>();
    // Set before sending, because the reply handler ignores any reply that finds the flag cleared.
    isSwitchingSDMode_ = true;
    auto weak = weakSelf();
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        if (!self || !self->isSwitchingSDMode_) return;  // judged already
        // No answer is not yet a failure, since a flight controller that has entered the mode
        // leaves the link. The later check decides.
        if (state == PackStateTimeout) {
            self->startCheck();
        } else if (state == PackStateReplied) {
            // A reply without a pack becomes -1, which ends in the general error message below.
            const int result = reply ? reply->result() : -1;
            if (result == 0) {
                self->reloadData();
                // Accepted: without a connection change the same check judges it.
                self->startCheck();
                return;
            }
            // A check left running would fire later and report a second result for the same
            // switch.
            self->cancelCheck();
            self->isSwitchingSDMode_ = false;
            if (result == kSDModeMotorsRun) self->showInfoSwitchErrorWithMotorUp();
            else self->showInfoSwitchError();
            self->reloadData();
        }
    });
}

void ZYRMCAdvanceSettingView::startCheck() {
    if (checkOSDTimer_) return;  // one check at a time
    auto weak = weakSelf();
    // Fires once. The view may be gone by then, in which case nothing happens.
    checkOSDTimer_ = fnd::Timer::scheduled(kMCSDModeCheckSeconds, false, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->checkOSD();
    });
}

// Dropping the pointer matters as much as stopping the timer: startCheck refuses to arm a new one
// while it is set.
void ZYRMCAdvanceSettingView::cancelCheck() {
    if (!checkOSDTimer_) return;
    checkOSDTimer_->invalidate();
    checkOSDTimer_.reset();
}

// Judges by the flight controller's link alone: still connected after ten seconds means it never
// left, so the switch failed; gone means it succeeded. The flag is cleared before the reload so
// the button returns to its normal title.
void ZYRMCAdvanceSettingView::checkOSD() {
    isSwitchingSDMode_ = false;
    cancelCheck();
    if (ZYRProductManager::isConnectedDevice(ZYRMC::typeName())) showInfoSwitchError();
    else showInfoSwitchSuccess();
    reloadData();
}

void ZYRMCAdvanceSettingView::deviceDisConnected(const fnd::Notification&) {
    reloadData();
    // Any connection change ends a pending switch. Success is shown only if the flight controller
    // is gone and the battery is still there; in other cases the switch ends without a message.
    if (isSwitchingSDMode_) {
        isSwitchingSDMode_ = false;
        if (!ZYRProductManager::isConnectedDevice(ZYRMC::typeName()) &&
            ZYRProductManager::isConnectedDevice(ZYRBattery::typeName()))
            showInfoSwitchSuccess();
    }
    // The change has settled the matter, so the ten-second check must not judge it again.
    cancelCheck();
    reloadData();
}

void ZYRMCAdvanceSettingView::showResult(const char* titleKey) {
    // The empty delegate keeps a tap on this alert away from alertViewClickedButtonAtIndex, which
    // would treat button 1 as consent to a switch.
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString(titleKey), "", std::weak_ptr<ui::AlertViewDelegate>(), ui::localizedString("ok"));
    alert->show();
}

void ZYRMCAdvanceSettingView::showInfoSwitchSuccess() {
    showResult("mc_switch_sd_mode_success");
    ZYRTipsManager::showTopbarState(TopbarWarningMCReadSDMode);
}
void ZYRMCAdvanceSettingView::showInfoSwitchError() { showResult("mc_switch_sd_mode_error"); }
void ZYRMCAdvanceSettingView::showInfoSwitchErrorWithMotorUp() { showResult("mc_switch_sd_mode_error_motor_up"); }
