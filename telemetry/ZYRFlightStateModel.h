#pragma once
// One flight state for every screen: the model hears the telemetry pushes
// once (the OSD and low-frequency records from the radio or the flight
// controller, the energy push, the radio signal) and keeps them as a
// ZYRFlightState. After each push that changes it, its observers hear the
// state and the fields that changed (one event per push). Main thread only;
// observers are called on the main thread.

#include <functional>
#include <memory>
#include <vector>

#include "fnd/Observation.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMRecords.h"
#include "telemetry/ZYRFlightState.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRFlightStateModel {
public:
    using ChangeBlock = std::function<void(const ZYRFlightState& state, ZYRFlightFields changed)>;

    static std::shared_ptr<ZYRFlightStateModel> sharedInstance();
    ~ZYRFlightStateModel();
    ZYRFlightStateModel(const ZYRFlightStateModel&) = delete;
    ZYRFlightStateModel& operator=(const ZYRFlightStateModel&) = delete;

    const ZYRFlightState& state() const { return state_; }
    // Lives as long as the returned observation.
    [[nodiscard]] fnd::Observation observe(ChangeBlock block);

private:
    friend class fnd::SingletonRegistry;
    ZYRFlightStateModel();

    template <class Pack, class Record>
    void listen(ZYRFlightFields (ZYRFlightStateModel::*apply)(const Record&));
    ZYRFlightFields applyOsd(const ZYROsdStruct& osd);
    ZYRFlightFields applyHome(const OsdHomeData& home);
    ZYRFlightFields applyEnergy(const PushedBatteryData& energy);
    ZYRFlightFields applyRadioSignal(const RadioSignalByte& signal);

    ZYRFlightState state_;
    fnd::ObserverList<const ZYRFlightState&, ZYRFlightFields> observers_;
    std::vector<fnd::Observation> listeners_;  // last: they end first
};
