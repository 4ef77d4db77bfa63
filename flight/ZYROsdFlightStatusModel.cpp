/*
 * Decides what the pilot should be told by comparing each new record with the one before it. The
 * take methods report changes and then store the record, so each must be given every record once
 * and in order; the rules below them depend on their arguments alone. After reset() there is
 * nothing to compare with, and most announcements wait for a second record. Nothing is shown or
 * played here: the outcomes are plain values for the controller to act on.
 */
#include "flight/ZYROsdFlightStatusModel.h"

#include "protocol/commands/ZYRMCPack.h"

namespace flight_status_rules {

constexpr unsigned kModeTakeoff1 = 10, kModeTakeoff2 = 11, kModeLanding1 = 12, kModeLanding2 = 13, kModeGoHome = 15;
constexpr int kFlightActionSmartPowerLanding = 4;
constexpr int kFlightActionSeriousLowVoltageLanding = 7;
// Bits 0, 1 and 3. The mask below takes bit 2 and bits 4 to 12, so the two never overlap: 0x8 asks
// for calibration and 0x4 reports a data error.
constexpr std::uint32_t kCommonStatusIMUMask = 0xB;
constexpr std::uint32_t kCommonStatusDataErrorMask = 0x1FF4;
constexpr unsigned kModeChannelNoChange = 2;  // the switch position the multi-mode warning ignores
constexpr unsigned kAreaStrict = 3;

}  // namespace flight_status_rules

// ---- Records

ZYROsdFlightStatusModel::OsdOutcome ZYROsdFlightStatusModel::takeOsd(const ZYROsdStruct& r, int v, bool goingHomeShown,
                                                                     const std::function<bool()>& multiModeOff) {
    OsdOutcome out;
    // A copy, because lastOsd_ is overwritten before the last checks are done.
    const std::optional<ZYROsdStruct> previous = lastOsd_;
    out.flightStatus = flightStatusBits(r, goingHomeShown);
    out.tipsHeight = static_cast<float>(height(r));
    // The type is given on the first record too, but the voice needs a change of mode: from 11 to
    // 12 the landing voice plays, while a second 12 is silent.
    if (const auto prompt = modePrompt(r.mode())) {
        out.tipsType = prompt->tipsType;
        if (previous && previous->mode() != r.mode()) out.modeVoice = prompt->voice;
    }
    // A take-off refusal once, on the push where it turns on; a flight action on a new busy mode.
    if (previous && v >= 1) {
        // Reports the moment the refusal turns on; while it stays on, later records add nothing.
        if (!previous->isTakeoffFail() && r.isTakeoffFail()) out.takeoffRefusal = r.takeoffFailReason();
        if (previous->mode() != r.mode() && ZYRMCPack::checkIsBusy(r.mode())) out.flightAction = r.flightActionReason;
    }
    out.failsafe = failsafeBits(r, v);
    // Asks for the switch to have just reached position 2 while the aircraft flies in attitude
    // mode. The multi-mode check further down excludes position 2, so one record cannot raise both
    // warnings.
    out.attitudeNotReady = v >= 1 && previous && previous->modeChannel() != r.modeChannel() &&
                           ZYRMCPack::checkIsAttiMode(r.mode()) &&
                           r.modeChannel() == flight_status_rules::kModeChannelNoChange;
    // With no earlier record this is -1, so unlike the other comparisons the first record can
    // count as a move of the switch. multiModeOff is tested last, which spares the lookup when any
    // other condition fails.
    const int previousModeChannel = previous ? int(previous->modeChannel()) : -1;
    lastOsd_ = r;
    // A move of the mode switch with the multiple flight modes off.
    out.switchWithMultiModeOff = v >= 3 && int(r.modeChannel()) != previousModeChannel &&
                                 r.modeChannel() != flight_status_rules::kModeChannelNoChange && multiModeOff &&
                                 multiModeOff();
    out.sensors = sensorBits(r);
    return out;
}

ZYROsdFlightStatusModel::HomeOutcome ZYROsdFlightStatusModel::takeHome(const OsdHomeData& h, int osdVersion) {
    HomeOutcome out;
    // The first record only sets the base: neither the home-point voice nor a limit comes from it.
    // Limits also need version 3 or later.
    if (const auto& previous = lastHome_) {
        out.homePointVoice = homePointUpdated(*previous, h);
        if (osdVersion >= 3) out.limit = limitReached(*previous, h);
    }
    // previous refers to this same field, so storing must wait until both comparisons are done.
    lastHome_ = h;
    return out;
}

std::optional<ZYRTripodPrompt> ZYROsdFlightStatusModel::takeLandingGear(const TripodStateData& t, bool firstFamily) {
    std::optional<ZYRTripodPrompt> prompt;
    // The product matters for the prompt only; the state is stored for all products.
    if (lastLandingGear_ && lastLandingGear_->tripodState() != t.tripodState() && firstFamily)
        prompt = tripodPrompt(t.tripodState());
    lastLandingGear_ = t;
    return prompt;
}

std::optional<ZYRTopbarBits> ZYROsdFlightStatusModel::statusWordBits(std::uint32_t word, int osdVersion) {
    // No value differs from empty bits: it tells the caller that the word does not apply.
    if (osdVersion < 4) return std::nullopt;
    return commonStatusBits(word);
}

ZYROsdFlightStatusModel::FlyLimitOutcome ZYROsdFlightStatusModel::takeFlyLimit(const FlightLimitState& n) {
    FlyLimitOutcome out;
    // A reference to the stored state, so the assignment to flightLimitState_ must stay after
    // every use of o.
    const FlightLimitState& o = flightLimitState_;
    // Going from area 2 to 3 gives the strict title once; a further 3 gives none.
    if (const char* title = flyLimitTitleKey(n.areaState); title && n.areaState != o.areaState) {
        out.titleKey = title;
        out.strict = n.areaState == flight_status_rules::kAreaStrict;
    }
    out.collisionWarning = o.actionState != 1 && n.actionState == 1;
    // Follows the current area and not a change, so each state with area 0 asks for closing again.
    out.close = n.areaState == 0;
    flightLimitState_ = n;
    return out;
}

// Clears all four memories together. Were one kept, the first record after a reconnect would be
// compared with the old flight and could set off a false announcement.
void ZYROsdFlightStatusModel::reset() {
    lastOsd_.reset();
    lastHome_.reset();
    lastLandingGear_.reset();
    flightLimitState_ = FlightLimitState{};
}

// ---- The plain rules

bool ZYROsdFlightStatusModel::satellitesTrusted(unsigned gpsNum) { return gpsNum >= 6 && gpsNum <= 49; }

ZYRTopbarBits ZYROsdFlightStatusModel::flightStatusBits(const ZYROsdStruct& r, bool goingHomeShown) {
    ZYRTopbarBits bits;
    const unsigned mode = r.mode();
    // 6 to 49 satellites count as trusted, so 5 and 50 both raise the non-GPS bit.
    const bool trusted = satellitesTrusted(r.gpsNum);
    const bool atti = ZYRMCPack::checkIsAttiMode(static_cast<int>(mode));
    bits.assign(TopbarWarningSafeFlyNonGPS, !trusted);
    bits.assign(TopbarWarningAtti, atti);
    // With 12 satellites outside attitude mode the failure is cleared. With 4 it is set only if
    // going home was showing; otherwise the bit is not mentioned at all.
    if (!atti && trusted) bits.clearBit(TopbarWarningGoHomeFailed);
    else if (goingHomeShown) bits.setBit(TopbarWarningGoHomeFailed);
    bits.assign(TopbarWarningGoingHome, mode == flight_status_rules::kModeGoHome);
    // A landing mode with the motors stopped does not count as landing.
    bits.assign(
        TopbarWarningLanding,
        (mode == flight_status_rules::kModeLanding1 || mode == flight_status_rules::kModeLanding2) && r.isMotorUp());
    return bits;
}

ZYRTopbarBits ZYROsdFlightStatusModel::failsafeBits(const ZYROsdStruct& r, int osdVersion) {
    ZYRTopbarBits bits;
    bits.assign(TopbarWarningFailsafe, r.failsafe());
    // These two bits are only ever set here; a different reason leaves them unmentioned and does
    // not clear them.
    if (osdVersion >= 1) {
        if (r.flightActionReason == flight_status_rules::kFlightActionSmartPowerLanding)
            bits.setBit(TopbarWarningSmartLowBattery);
        if (r.flightActionReason == flight_status_rules::kFlightActionSeriousLowVoltageLanding)
            bits.setBit(TopbarWarningSeriousLowVoltage);
    }
    return bits;
}

ZYRTopbarBits ZYROsdFlightStatusModel::sensorBits(const ZYROsdStruct& r) {
    ZYRTopbarBits bits;
    // Inverted: the record says that heating is finished, the bit that it is still going on.
    bits.assign(TopbarWarningAircraftWarmingUp, !r.isIMUHeatFinished());
    bits.assign(TopbarWarningCompassError, r.isCompassError());
    return bits;
}

double ZYROsdFlightStatusModel::height(const ZYROsdStruct& r) {
    // Raw heights are in tenths. Dividing by 10.0 and not 10 keeps the fraction, so 25 gives 2.5.
    return r.isUltrasonicUsed() ? r.visionHieght / 10.0 : r.barometerHeight / 10.0;
}

std::optional<ZYRModePrompt> ZYROsdFlightStatusModel::modePrompt(unsigned mode) {
    // The first number is the tips view's type, which comes back in
    // didFlightTipsViewCancelAction(), so both places must agree on it.
    switch (mode) {
        case flight_status_rules::kModeGoHome: return ZYRModePrompt{2, "tips_voice_gohome"};
        case flight_status_rules::kModeLanding1:
        case flight_status_rules::kModeLanding2: return ZYRModePrompt{1, "tips_voice_landing"};
        case flight_status_rules::kModeTakeoff1:
        case flight_status_rules::kModeTakeoff2: return ZYRModePrompt{0, "tips_voice_takeoff"};
        default: return std::nullopt;
    }
}

ZYRTopbarBits ZYROsdFlightStatusModel::commonStatusBits(std::uint32_t word) {
    ZYRTopbarBits bits;
    bits.assign(TopbarWarningIMUNeedCalibration, (word & flight_status_rules::kCommonStatusIMUMask) != 0);
    bits.assign(TopbarWarningMCDataError, (word & flight_status_rules::kCommonStatusDataErrorMask) != 0);
    return bits;
}

bool ZYROsdFlightStatusModel::homePointUpdated(const OsdHomeData& previous, const OsdHomeData& now) {
    // A count of 0 means no home point is recorded, whatever the coordinates say. Otherwise a new
    // count is enough, even at the same place.
    if (!now.recordCount()) return false;
    // Exact comparison: the record carries the controller's own doubles.
    return previous.recordCount() != now.recordCount() || previous.latitude != now.latitude ||
           previous.longitude != now.longitude;
}

ZYRLimitReached ZYROsdFlightStatusModel::limitReached(const OsdHomeData& previous, const OsdHomeData& now) {
    // Only a flag that has just turned on is reported. If both turn on in one record, distance
    // wins.
    if (now.isNearDistanceLimit() && !previous.isNearDistanceLimit()) return ZYRLimitReached::Distance;
    if (now.isNearHeightLimit() && !previous.isNearHeightLimit()) return ZYRLimitReached::Height;
    return ZYRLimitReached::None;
}

std::optional<ZYRTripodPrompt> ZYROsdFlightStatusModel::tripodPrompt(unsigned tripodState) {
    // States 2 and 4 carry a voice; the others give nullptr, which the controller tests before
    // playing.
    switch (tripodState) {
        case 1: return ZYRTripodPrompt{"tripod_drop_down", nullptr};
        case 2: return ZYRTripodPrompt{"tripod_droping_down", "tips_voice_tripod_fold"};
        case 3: return ZYRTripodPrompt{"tripod_unfold", nullptr};
        case 4: return ZYRTripodPrompt{"tripod_unfolding", "tips_voice_tripod_unfold"};
        case 5: return ZYRTripodPrompt{"tripod_stop", nullptr};
        default: return std::nullopt;
    }
}

const char* ZYROsdFlightStatusModel::flyLimitTitleKey(unsigned areaState) {
    // Area 0 and unknown values have no title, and takeFlyLimit() then leaves the bar's text
    // alone.
    switch (areaState) {
        case 1: return "topbar_warning_limit_close";
        case 2: return "topbar_warning_limit_in_gradient";
        case 3: return "topbar_warning_limit_in_strict";
        default: return nullptr;
    }
}
