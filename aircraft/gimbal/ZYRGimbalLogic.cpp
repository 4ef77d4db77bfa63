/*
 * Turns the stored offset into speed commands for as long as a timer runs. Setting the offset
 * sends nothing by itself: the next tick reads it, and it survives a stop, so a later start steers
 * by it until it is replaced. Separately, attitude pushes overwrite the kept gimbal state.
 */
#include "aircraft/gimbal/ZYRGimbalLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRGimbalCommands.h"

namespace {

constexpr double kGimbalTimerInterval = 0.1;
constexpr double kGimbalFullSpeed = 540.0;

double gimbalClampUnit(double v) {
    // std::clamp would pass NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, -1.0, 1.0);
}

std::int16_t gimbalSpeedOf(double unit) { return static_cast<std::int16_t>(std::trunc(unit * kGimbalFullSpeed)); }

}  // namespace

std::shared_ptr<ZYRGimbalLogic> ZYRGimbalLogic::sharedInstance() { return fnd::singleton<ZYRGimbalLogic>(); }

ZYRGimbalLogic::ZYRGimbalLogic() {
    attitudeObservation_ = ZYRPackManager::sharedInstance()->listenPackClass(
        ZYRGimbalPushGimbalAttiPack::staticPackClass(), [this](const ZYRPackPtr& p) {
            // A short body leaves the rest of the record zero.
            if (p) currentGimbalState_ = p->bodyRecord<GimbalData>();
        });
}

ZYRGimbalLogic::~ZYRGimbalLogic() {
    // The timer's action holds a raw this, so the timer must not outlive the object.
    if (gimbalTimer_) gimbalTimer_->invalidate();
}

void ZYRGimbalLogic::setControlOffsetPoint(ui::Point offset) {
    controlOffsetPoint_ = {gimbalClampUnit(offset.x), gimbalClampUnit(offset.y)};
}

GimbalSpeedCommand ZYRGimbalLogic::speedCommandFor(ui::Point offset, bool enable) {
    GimbalSpeedCommand c{};
    c.speed0 = gimbalSpeedOf(gimbalClampUnit(offset.x));
    // Screen y grows downwards, so it is negated: offset (0.5, -0.25) gives speed0 = 270 and
    // speed2 = 135.
    c.speed2 = gimbalSpeedOf(-gimbalClampUnit(offset.y));
    c.setControlEnable(enable);
    return c;
}

void ZYRGimbalLogic::startControlGimbal() {
    ZYR_ASSERT_MAIN_THREAD();
    if (gimbalTimer_) return;
    gimbalTimer_ = fnd::Timer::scheduled(kGimbalTimerInterval, true, [this](fnd::Timer&) { controlGimbalAction(); });
}

void ZYRGimbalLogic::stopControlGimbal() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!gimbalTimer_) return;
    // The timer goes first, so no tick can set the enable bit again after the stop command. That
    // command still carries the last offset's speeds.
    gimbalTimer_->invalidate();
    gimbalTimer_.reset();
    sendSpeed(false);
}

void ZYRGimbalLogic::controlGimbalAction() { sendSpeed(true); }

void ZYRGimbalLogic::sendSpeed(bool enable) {
    auto pack = zyrPackWithRecord<ZYRGimbalControlGimbalSpeedPack>(speedCommandFor(controlOffsetPoint_, enable));
    ZYRPackManager::sharedInstance()->sendPack(pack);
}
