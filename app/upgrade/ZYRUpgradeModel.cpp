/*
 * Turns upgrade status pushes into popup and action calls on the sink. A push enters through
 * receiveStatus, which answers a change of phase by replacing the popup and a repeated phase by
 * updating only its percent or result. A success result starts a one-second timer whose last tick
 * sends the reboot action. The phase, the current popup, the timer and the rebooting flag decide
 * together what a further push may do, and reset clears them.
 */
#include "app/upgrade/ZYRUpgradeModel.h"

#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "ui/Strings.h"

namespace {

constexpr std::uint8_t kPhaseChecking = 1;
constexpr std::uint8_t kPhaseConfirm = 2;
constexpr std::uint8_t kPhaseUpgrading = 3;
constexpr std::uint8_t kPhaseFinished = 4;
constexpr unsigned kResultSuccess = 1;

constexpr const char* kUpgradeResultKeys[] = {"upgrade_failed", "upgrade_firmware_error",
                                              "upgrade_firmware_identical", "upgrade_canceled", "upgrade_timeout"};

}  // namespace

ZYRUpgradeModel::ZYRUpgradeModel(ZYRUpgradeModelSink& sink) : sink_(sink) {}

// The timer's callback captures this, so it has to be stopped before the object goes.
ZYRUpgradeModel::~ZYRUpgradeModel() { stopTimer(); }

// Results 2 to 6 index the key table from 0: 2 gives "upgrade_failed" and 6 gives
// "upgrade_timeout". Success (1), 0 and anything above 6 give an empty string.
std::string ZYRUpgradeModel::resultKey(unsigned result) {
    if (result >= 2 && result <= 6) return kUpgradeResultKeys[result - 2];
    return {};
}

const char* const* ZYRUpgradeModel::allKeys() {
    static const char* const keys[] = {kCheckingKey, kConfirmKey, kInProgressKey, kCompletedKey, kOkKey, kCancelKey,
                                       kUpgradeResultKeys[0], kUpgradeResultKeys[1], kUpgradeResultKeys[2],
                                       kUpgradeResultKeys[3], kUpgradeResultKeys[4], nullptr};
    return keys;
}

void ZYRUpgradeModel::receiveStatus(fnd::ByteView body) {
    if (body.size() < 2) return;
    const std::uint8_t phase = body[0];
    // A finished push carries a 16-bit result: with only 2 bytes it is
    // incomplete, so it is ignored entirely (the aircraft repeats it).
    if (phase == kPhaseFinished && body.size() < 3) return;
    // Byte 1 is read according to the phase: {3, 50} means 50 percent, while {4, 2, 0} carries the
    // little-endian result 2, "upgrade_failed".
    const int percent = body[1];
    const unsigned result = body.size() >= 3 ? unsigned(body[1]) | (unsigned(body[2]) << 8) : 0;
    // A new phase is stored even when it is unknown, so 2, 9, 2 shows the confirmation twice,
    // while 2, 2 leaves an answered one closed.
    if (phase != phase_) {
        phase_ = phase;
        switch (phase) {
            case kPhaseChecking: showChecking(); break;
            case kPhaseConfirm: showConfirm(); break;
            case kPhaseUpgrading: showProgress(); updateProgress(percent); break;
            case kPhaseFinished: showFinished(); updateResult(result); break;
            default: break;
        }
        return;
    }
    if (phase == kPhaseUpgrading) updateProgress(percent);
    else if (phase == kPhaseFinished) updateResult(result);
}

void ZYRUpgradeModel::hideAll() {
    popup_ = Popup::None;
    sink_.hideAll();
}

void ZYRUpgradeModel::showChecking() {
    hideAll();
    rebooting_ = false;
    popup_ = Popup::Message;
    sink_.showChecking(ui::localizedString(kCheckingKey));
}

void ZYRUpgradeModel::showConfirm() {
    hideAll();
    rebooting_ = false;
    popup_ = Popup::Confirm;
    sink_.showConfirm(ui::localizedString(kConfirmKey));
}

void ZYRUpgradeModel::showProgress() {
    hideAll();
    rebooting_ = false;
    popup_ = Popup::Progress;
    sink_.showProgress(ui::localizedString(kInProgressKey));
    sink_.setProgress(0, "0.0%");
}

void ZYRUpgradeModel::updateProgress(int percent) {
    // Brings the popup back if it was hidden while the phase stayed the same; a percent of 50 then
    // gives 0.5 and "50%".
    if (popup_ != Popup::Progress) showProgress();
    sink_.setProgress(percent / 100.0, fnd::format("%d%%", percent));
}

void ZYRUpgradeModel::showFinished() {
    hideAll();
    // Once the reboot action is out, finished pushes may go on arriving, and the screen stays
    // empty.
    if (rebooting_) return;
    popup_ = Popup::Message;
    sink_.showFinished();
}

void ZYRUpgradeModel::updateResult(unsigned result) {
    if (popup_ != Popup::Message) showFinished();
    if (result == kResultSuccess) {
        // Once the reboot action is out, further success pushes start nothing
        // until another phase or a reset.
        if (!timer_ && !rebooting_) {
            sink_.unlockMotor();
            tick_ = kCountdownSeconds;
            timer_ = fnd::Timer::scheduled(1.0, true, [this](fnd::Timer&) { tick(); });
            // Shows 5 at once and leaves tick_ at 4. The timer then shows 4, 3, 2 and 1, and its
            // fifth firing finds 0 and reboots.
            tick();
        }
        if (popup_ == Popup::Message) sink_.showSuccess();
        return;
    }
    std::string key = resultKey(result);
    if (popup_ != Popup::Message) return;
    if (key.empty()) sink_.setResultMessage({});
    else sink_.showError(ui::localizedString(key));
}

void ZYRUpgradeModel::tick() {
    if (tick_ != 0) {
        if (popup_ == Popup::Message) sink_.setResultMessage(fnd::format(ui::localizedString(kCompletedKey), tick_));
        --tick_;
        return;
    }
    stopTimer();
    reboot();
}

void ZYRUpgradeModel::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void ZYRUpgradeModel::reboot() {
    rebooting_ = true;
    hideAll();
    sink_.sendAction(kActionReboot);
}

void ZYRUpgradeModel::confirmButtonTapped(unsigned index) {
    if (popup_ == Popup::Confirm) popup_ = Popup::None;  // the popup closed itself
    sink_.sendAction(index == 0 ? kActionConfirm : kActionCancel);
}

// Losing the camera in phase 3 keeps the progress popup; in phases 0, 1, 2 and 4 it resets, which
// also ends a countdown. Losing "RC" resets in every phase.
void ZYRUpgradeModel::deviceLost(const std::string& name) {
    if (name == "Camera") {
        if (phase_ <= kPhaseFinished && phase_ != kPhaseUpgrading) reset();
    } else if (name == "RC") {
        reset();
    }
}

void ZYRUpgradeModel::reset() {
    hideAll();
    stopTimer();
    rebooting_ = false;
    // 0 is none of the known phases, so the next push of a known phase counts as a change and
    // builds its popup.
    phase_ = 0;
}
