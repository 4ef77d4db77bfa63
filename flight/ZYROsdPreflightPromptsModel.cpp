/*
 * Decides from OSD and home records which prompts are due, keeping just enough state to avoid
 * repeats. takeHome() depends on the record takeOsd() stored, so a home push before the first OSD
 * push shows nothing. The check-list flags are static and outlive any instance.
 */
#include "flight/ZYROsdPreflightPromptsModel.h"

#include "protocol/commands/ZYRMCPack.h"

bool ZYROsdPreflightPromptsModel::sCheckListWarmUp = false;
bool ZYROsdPreflightPromptsModel::sCheckListFirstLook = false;

ZYROsdPreflightPromptsModel::CheckList ZYROsdPreflightPromptsModel::takeOsd(const ZYROsdStruct& r) {
    lastOsd_ = r;
    CheckList out;
    const bool motorsOff = !r.isMotorUp();
    const bool warmedUp = r.isIMUHeatFinished();
    if (motorsOff && !warmedUp && !sCheckListWarmUp) {
        out.show = true;
        sCheckListWarmUp = true;
    }
    if (warmedUp) {
        out.markReady = true;
        sCheckListWarmUp = false;
    }
    // The first OSD push uses up the first look even with the motors running.
    if (!sCheckListFirstLook) {
        out.showFirst = motorsOff;
        sCheckListFirstLook = true;
    }
    return out;
}

bool ZYROsdPreflightPromptsModel::takeHome(const OsdHomeData& h) {
    if (!h.isBeginnerMode() || !lastOsd_ || alreadyShowNoviceTips_ || ZYRMCPack::checkIsAttiMode(lastOsd_->mode()) ||
        !h.recordCount())
        return false;
    alreadyShowNoviceTips_ = true;
    return true;
}

ZYROsdPreflightPromptsModel::Compass ZYROsdPreflightPromptsModel::compassStep(const OsdHomeData& h) {
    if (!h.isCompassAdjust()) return Compass::Close;
    switch (h.compassState()) {
        case 0: return Compass::First;
        case 1: return Compass::Second;
        case 3: return Compass::Failed;
        default: return Compass::Keep;  // 2: the alert keeps the step it shows
    }
}

void ZYROsdPreflightPromptsModel::reset() {
    lastOsd_.reset();
    alreadyShowNoviceTips_ = false;
    // True means already prompted, so a cold IMU does not set show again until a warm push has
    // cleared the flag.
    sCheckListWarmUp = true;
}
