/*
 * Turns picture events, countdown seconds and stored flight-controller records into answers the
 * caller acts on; it starts no timer and shows no alert itself.
 */
#include "flight/ZYROsdGoHomePromptsModel.h"

#include "protocol/commands/ZYRMCPack.h"

namespace go_home_rules {
constexpr std::uint8_t kModeGoingHome = 15;
constexpr unsigned kPictureLost = 0, kPictureBack = 1;
}  // namespace go_home_rules

ZYROsdGoHomePromptsModel::PictureAction ZYROsdGoHomePromptsModel::pictureEvent(unsigned event, const ZYROsdStruct* osd,
                                                                               bool countdownAlertShowing) {
    switch (event) {
        case go_home_rules::kPictureLost:
            // Without an OSD record the motors' state is unknown, so no countdown starts.
            if (osd && osd->isMotorUp() && osd->mode() != go_home_rules::kModeGoingHome)
                return PictureAction::StartCountdown;
            return PictureAction::None;
        case go_home_rules::kPictureBack:
            // Once the alert shows, the pilot decides: the picture's return does not stop it.
            return countdownAlertShowing ? PictureAction::None : PictureAction::StopCountdown;
        default: return PictureAction::None;
    }
}

ZYROsdGoHomePromptsModel::Tick ZYROsdGoHomePromptsModel::tick() {
    Tick t;
    // Leaves before the decrement below, which would wrap the unsigned count.
    if (count_ == 0) {
        t.stopOnly = true;
        return t;
    }
    // From 10, the fifth tick leaves 5 and sets showAlert and needsAlert; the tenth leaves 0 and
    // sets goHome.
    t.count = --count_;
    t.showAlert = count_ == kAlertSeconds;
    t.needsAlert = count_ <= kAlertSeconds;
    t.goHome = count_ == 0;
    return t;
}

void ZYROsdGoHomePromptsModel::reset() {
    lastOsd_.reset();
    lastEnergy_.reset();
}

std::optional<unsigned> ZYROsdGoHomePromptsModel::lowBatteryCount() const {
    // The presence tests come first because the later ones dereference the records.
    if (!lastOsd_ || !lastEnergy_ || ZYRMCPack::checkIsNoNeedGohome(&*lastOsd_) || lastEnergy_->cancelCount == 0)
        return std::nullopt;
    return lastEnergy_->cancelCount;
}
