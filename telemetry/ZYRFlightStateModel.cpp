/*
 * Turns incoming packs and module notices into one shared ZYRFlightState and tells observers which
 * fields moved. A pack passes through the wrapper made in listen, which refreshes the OSD version,
 * runs that pack's apply function on the state and hands the combined field set to announce; a
 * module notice goes there through onModule. The arithmetic stays in ZYRFlightStateRecords, so the
 * lambdas just check and unpack. The constructor fills in the connections and the version before
 * it subscribes.
 */
#include "telemetry/ZYRFlightStateModel.h"

#include <string>

#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "fnd/Value.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/product/ZYRProductManager.h"
#include "telemetry/ZYRFlightStateRecords.h"

namespace {
namespace records = ZYRFlightStateRecords;
}  // namespace

// The first call builds the model and so has to come from the main thread, which the constructor
// asserts.
std::shared_ptr<ZYRFlightStateModel> ZYRFlightStateModel::sharedInstance() {
    return fnd::singleton<ZYRFlightStateModel>();
}

ZYRFlightStateModel::ZYRFlightStateModel() {
    ZYR_ASSERT_MAIN_THREAD();
    // The product manager hears the OSD push first and sets the version from
    // it, so the very first push's percentage already counts.
    ZYRProductManager::sharedInstance();
    // The field sets returned by these calls are dropped, as no observer can be registered yet.
    // They make both connection fields and the version known from the start, even when the values
    // are false and -1.
    records::applyModule(state_, "OFDM", ZYRProductManager::isConnectedDevice("OFDM"));
    records::applyOsdVersion(state_, ZYRProductManager::flightControllerHideVersion());
    records::applyModule(state_, "MC", ZYRProductManager::isConnectedDevice("MC"));

    // The untyped form: the flight controller's own OSD and low-frequency pushes count too.
    listen(ZYROFDMPushOsdPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) {
        // s.osdVersion is current here: the wrapper in listen has just refreshed it.
        return records::applyOsd(s, p.bodyRecord<ZYROsdStruct>(), s.osdVersion);
    });
    listen(ZYROFDMPushLowFreqOsdPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) {
        return records::applyHome(s, p.bodyRecord<OsdHomeData>());
    });
    listen(ZYRMCPushElectricityDataPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) {
        return records::applyEnergy(s, p.bodyRecord<PushedBatteryData>(), s.osdVersion);
    });
    listen(ZYRCenterPushBatteryCommonInfoPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) {
        return records::applySmartBattery(s, p.bodyRecord<ZYRCenterPushBatteryCommonInfoStruct>());
    });
    listen(ZYRMCPushTripodStatePack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) {
        return records::applyLandingGear(s, p.bodyRecord<TripodStateData>());
    });
    listen(ZYRGimbalPushGimbalAttiPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) {
        return records::applyGimbal(s, p.bodyRecord<GimbalData>());
    });
    listen(ZYRCommonPushStatusPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) -> ZYRFlightFields {
        // An empty set keeps listen from announcing, and the stored word stays that of the flight
        // controller.
        if (!p.extHeader() || p.extHeader()->senderType() != DeviceTypeMC) return {};
        std::uint32_t word = 0;
        p.getBytes(&word, 4);
        return records::applyFlightControllerStatus(s, word);
    });
    listen(ZYROFDMPushRadioSignalPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) {
        return records::applySignal(s, p.bodyRecord<RadioSignalByte>());
    });
    listen(ZYRRCPushBatteryPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) -> ZYRFlightFields {
        // The class check must come before the static_cast: listening is untyped, so the pack's
        // class is not given by its arrival here.
        if (!p.isKindOf<ZYRRCPushBatteryPack>()) return {};
        return records::applyRCBattery(s, static_cast<const ZYRRCPushBatteryPack&>(p).batteryPercent());
    });
    listen(ZYRRCPushGPSInfoPack::staticPackClass(), [](ZYRFlightState& s, const ZYRBasePack& p) -> ZYRFlightFields {
        if (!p.isKindOf<ZYRRCPushGPSInfoPack>()) return {};
        const auto location = static_cast<const ZYRRCPushGPSInfoPack&>(p).currentLocation();
        if (!location) return {};
        return records::applyRCPosition(s, {location->latitude, location->longitude});
    });

    // The product manager posts these on the main queue; a post from elsewhere is handed there.
    listeners_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification, [this](const fnd::Notification& n) { onModule(n); },
        fnd::Delivery::MainQueue));
}

// Members are destroyed in reverse order of declaration, so listeners_ goes before the observers
// and the state its callbacks use.
ZYRFlightStateModel::~ZYRFlightStateModel() = default;

// Registers for later changes only; a new observer reads the present values from state().
fnd::Observation ZYRFlightStateModel::observe(ChangeBlock block) {
    ZYR_ASSERT_MAIN_THREAD();
    return observers_.add(std::move(block));
}

void ZYRFlightStateModel::listen(const ZYRPackClass& cls,
                                 std::function<ZYRFlightFields(ZYRFlightState&, const ZYRBasePack&)> apply) {
    // The listeners end with the model, so `this` outlives every call.
    listeners_.push_back(ZYRPackManager::sharedInstance()->listenPackClass(
        cls, [this, apply = std::move(apply)](const ZYRPackPtr& pack) {
            if (!pack) return;
            // Must run before apply, whose battery rule reads the version: on a first OSD push of
            // version 0 the percentage would otherwise be judged by -1 and stay unknown.
            ZYRFlightFields changed =
                records::applyOsdVersion(state_, ZYRProductManager::flightControllerHideVersion());
            const ZYRFlightFields own = apply(state_, *pack);
            // A push that changes nothing of the state (a check it fails) is no event.
            if (own.empty()) return;
            changed.insert(own);
            announce(changed);
        }));
}

void ZYRFlightStateModel::onModule(const fnd::Notification& note) {
    const auto* name = note.objectAs<std::string>();
    const fnd::Value* connected = note.userInfo.find("isConnected");
    if (!name || !connected) return;
    announce(records::applyModule(state_, *name, connected->toBool(true)));
}

// Observers get the state as it is after the change. An empty set is silent, as when OFDM is
// reported connected twice running.
void ZYRFlightStateModel::announce(ZYRFlightFields changed) {
    if (!changed.empty()) observers_.notifyOnMain(state_, changed);
}
