#pragma once
// One flight state for every screen: the model hears the telemetry pushes
// once (the OSD and low-frequency records from the radio or the flight
// controller, the energy push, the smart battery, the landing gear, the
// gimbal, the flight controller's status word, the radio signal, the remote
// controller's battery and position) and the modules' comings and goings,
// and keeps them as a ZYRFlightState (ZYRFlightStateRecords says how). After
// each push its observers hear the state and the fields that changed: one
// event per push (the push's own field is always among them; the remote
// controller's position is heard when it changes), and one when a module
// goes. Main thread only; observers are called on the main thread.

#include <functional>
#include <memory>
#include <vector>

#include "fnd/Observation.h"
#include "protocol/frame/ZYRBasePack.h"
#include "telemetry/ZYRFlightState.h"

namespace fnd {
class SingletonRegistry;
struct Notification;
}  // namespace fnd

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

    // The pack's change to the state, heard through the untyped form.
    void listen(const ZYRPackClass& cls, std::function<ZYRFlightFields(ZYRFlightState&, const ZYRBasePack&)> apply);
    void onModule(const fnd::Notification& note);
    void announce(ZYRFlightFields changed);

    ZYRFlightState state_;
    fnd::ObserverList<const ZYRFlightState&, ZYRFlightFields> observers_;
    std::vector<fnd::Observation> listeners_;  // last: they end first
};
