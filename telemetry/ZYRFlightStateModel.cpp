#include "telemetry/ZYRFlightStateModel.h"

#include <cmath>
#include <numbers>

#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCPack.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/product/ZYRProductManager.h"
#include "telemetry/ZYRBatteryPercentRule.h"

namespace {

constexpr std::uint8_t kRCLinkBit = 0x80;  // the radio signal push's link: set for the remote controller's

// The changes of one push: a field counts when its value differs or it was not known yet.
class FlightStateUpdate {
public:
    explicit FlightStateUpdate(ZYRFlightState& state) : state_(state) {}
    template <class T>
    void set(ZYRFlightField field, T& member, const T& value) {
        if (state_.known.contains(field) && member == value) return;
        member = value;
        state_.known.insert(field);
        changed_.insert(field);
    }
    ZYRFlightFields changed() const { return changed_; }

private:
    ZYRFlightState& state_;
    ZYRFlightFields changed_;
};

ZYRFlightState::Coordinate degrees(double latitude, double longitude) {
    return {latitude * 180.0 / std::numbers::pi, longitude * 180.0 / std::numbers::pi};
}

int osdVersion() {
    return ZYRProductManager::flightControllerHideVersion();
}

}  // namespace

std::shared_ptr<ZYRFlightStateModel> ZYRFlightStateModel::sharedInstance() {
    return fnd::singleton<ZYRFlightStateModel>();
}

ZYRFlightStateModel::ZYRFlightStateModel() {
    ZYR_ASSERT_MAIN_THREAD();
    // The product manager hears the OSD push first and sets the version from
    // it, so the very first push's percentage already counts.
    ZYRProductManager::sharedInstance();
    // The untyped form: the flight controller's own OSD and low-frequency pushes count too.
    listen<ZYROFDMPushOsdPack>(&ZYRFlightStateModel::applyOsd);
    listen<ZYROFDMPushLowFreqOsdPack>(&ZYRFlightStateModel::applyHome);
    listen<ZYRMCPushElectricityDataPack>(&ZYRFlightStateModel::applyEnergy);
    listen<ZYROFDMPushRadioSignalPack>(&ZYRFlightStateModel::applyRadioSignal);
}

ZYRFlightStateModel::~ZYRFlightStateModel() = default;

fnd::Observation ZYRFlightStateModel::observe(ChangeBlock block) {
    ZYR_ASSERT_MAIN_THREAD();
    return observers_.add(std::move(block));
}

template <class Pack, class Record>
void ZYRFlightStateModel::listen(ZYRFlightFields (ZYRFlightStateModel::*apply)(const Record&)) {
    // The listeners end with the model, so `this` outlives every call.
    listeners_.push_back(ZYRPackManager::sharedInstance()->listenPackClass(
        Pack::staticPackClass(), [this, apply](const ZYRPackPtr& pack) {
            if (!pack) return;
            const ZYRFlightFields changed = (this->*apply)(pack->bodyRecord<Record>());
            if (!changed.empty()) observers_.notifyOnMain(state_, changed);
        }));
}

ZYRFlightFields ZYRFlightStateModel::applyOsd(const ZYROsdStruct& osd) {
    using F = ZYRFlightField;
    ZYRFlightState& s = state_;
    FlightStateUpdate u(s);
    if (const auto percent = batteryPercentByOsdVersion(osdVersion(), &osd, nullptr))
        u.set(F::BatteryPercent, s.batteryPercent, *percent);
    // The units and arithmetic of the attitude view's readouts.
    u.set(F::Height, s.height, osd.barometerHeight * 0.1f);
    u.set(F::HorizontalSpeed, s.horizontalSpeed,
          std::sqrt(std::pow(0.1f * osd.speedX, 2.0f) + std::pow(0.1f * osd.speedY, 2.0f)));
    u.set(F::VerticalSpeed, s.verticalSpeed, -osd.speedZ * 0.1f);  // the record's z points down
    u.set(F::Attitude, s.attitude, {osd.pitch / 10.0f, osd.roll / 10.0f, osd.yaw / 10.0f});
    u.set(F::Satellites, s.satellites, int(osd.gpsNum));
    u.set(F::FlightMode, s.flightMode, int(osd.mode()));
    u.set(F::MotorsOn, s.motorsOn, osd.isMotorUp());
    u.set(F::InAir, s.inAir, ZYRMCPack::checkIsFlight(osd));
    u.set(F::Position, s.position, degrees(osd.latitude, osd.longitude));
    return u.changed();
}

ZYRFlightFields ZYRFlightStateModel::applyHome(const OsdHomeData& home) {
    FlightStateUpdate u(state_);
    u.set(ZYRFlightField::HomePoint, state_.homePoint,
          {home.recordCount(), degrees(home.latitude, home.longitude), home.altitude});
    return u.changed();
}

ZYRFlightFields ZYRFlightStateModel::applyEnergy(const PushedBatteryData& energy) {
    FlightStateUpdate u(state_);
    if (const auto percent = batteryPercentByOsdVersion(osdVersion(), nullptr, &energy))
        u.set(ZYRFlightField::BatteryPercent, state_.batteryPercent, *percent);
    return u.changed();
}

ZYRFlightFields ZYRFlightStateModel::applyRadioSignal(const RadioSignalByte& signal) {
    FlightStateUpdate u(state_);
    if (signal.bits & kRCLinkBit) {
        u.set(ZYRFlightField::RCSignal, state_.rcSignalPercent, int(signal.code()));
    } else {
        u.set(ZYRFlightField::RadioSignal, state_.radioSignalPercent,
              ZYROFDMPushRadioSignalPack::rssiFromCode(signal.code()));
    }
    return u.changed();
}
