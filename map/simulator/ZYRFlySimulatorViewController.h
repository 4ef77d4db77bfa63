#pragma once
// The flight simulator screen: runs the exchange with the flight
// controller's simulation mode (heartbeat, handshake, start, restart, end,
// reset) and drives the 3D scene from its status pushes and the landing-gear
// and gimbal pushes. The flight screen puts its view into its simulator
// area and forwards the application's background and foreground and its
// restart button; its container ends it with stopAnimation. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "geo/Location.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRSimulatorRecords.h"

namespace fnd {
class Timer;
struct Notification;
}  // namespace fnd
class ZYRFlySimulatorWorldLayer;

class ZYRFlySimulatorViewController : public ZYRViewController {
public:
    static constexpr double kPingInterval = 1.0;           // the heartbeat
    static constexpr double kPingTimeout = 1.0;
    static constexpr double kRequestTimeout = 2.0;         // parameters and flight parameters
    static constexpr double kStartDelay = 0.2;             // after the handshake
    static constexpr double kCheckConnectionDelay = 2.3;   // after the view loads
    static constexpr double kResetSeconds = 2.3;           // of silence
    static constexpr std::uint8_t kFrequency = 20;         // status pushes a second
    static constexpr std::uint8_t kGPSNum = 10;
    static constexpr double kStartLatitudeOffset = 0.000116;  // degrees, on the latitude only
    static constexpr double kRestartKeepDegrees = 2;        // restart keeps a start closer than this
    static constexpr std::uint8_t kStateReady = 3, kStateEnded = 5;
    static constexpr int kNoSavedTripodState = 8;           // no 3-bit state equals it
    static constexpr std::size_t kShortStatusLength = 26, kFullStatusLength = 98;
    static constexpr const char* kMCName = "MC";

    ZYRFlySimulatorViewController();
    ~ZYRFlySimulatorViewController() override;
    std::string className() const override { return "ZYRFlySimulatorViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    // The world layer the screen drives; set before the view loads to stand
    // in for the scene (made at load otherwise).
    void setWorldLayer(std::shared_ptr<ZYRFlySimulatorWorldLayer> layer) { worldLayer_ = std::move(layer); }
    const std::shared_ptr<ZYRFlySimulatorWorldLayer>& worldLayer() const { return worldLayer_; }
    std::shared_ptr<ui::View> simulatorView() const { return simulatorView_.lock(); }

    // ---- what the flight screen and its container call
    void simulatorDidEnterBackground();
    void simulatorWillEnterForeground();
    // Ends the simulated flight; the aircraft's "ended" starts it again.
    void restartButtonClicked();
    // Ends the simulation for good.
    void stopAnimation();
    // The layout's reset button.
    void ResetButton();
    void resetSimulation();
    // "kResetSimulatorGimbalNotification": the scene re-centres its gimbal.
    void resetSimulatorGimbal();

    // ---- the exchange
    void pingHeartBeat();
    void sendRequestMCParams();
    void startFlightParams();
    void endFlightParams();
    // What the listeners hand on: a ping answer, a response of the flight
    // controller's parameters, a flight-parameter reply's state, the bodies
    // of the status, landing-gear and gimbal pushes.
    void receivePing();
    void receiveResponseMCParams();
    void receiveFlightParams(std::uint8_t state);
    void receiveFlightStatus(const std::uint8_t* body, std::size_t length);
    void receiveTripodState(std::uint8_t byte);
    void receiveGimbal(const GimbalData& gimbal);
    void receiveDeviceConnection(const fnd::Notification& note);

    // ---- state
    bool isFirstPingSuccess() const { return isFirstPingSuccess_; }
    bool resetFlag() const { return resetFlag_; }
    bool isBackground() const { return isBackground_; }
    bool loseConnection() const { return loseConnection_; }
    int motorFlag() const { return motorFlag_; }
    std::uint8_t tripodStateData() const { return tripodStateData_; }
    int savedTripodState() const { return savedTripodState_; }
    const GimbalData& gimbalData() const { return gimbalData_; }
    const std::optional<geo::Location>& startLocation() const { return startLocation_; }
    void setStartLocation(std::optional<geo::Location> location) { startLocation_ = std::move(location); }
    // The scene's frame loop runs.
    bool isAnimating() const;
    bool isStopped() const { return stopped_; }

private:
    void removeListeners();
    void showLostLink();
    // The short form carries no speeds: the shared ones are the moves between two pushes.
    void updateSimulatedSpeeds(const SimulatorFlightStatus& status);

    std::weak_ptr<ui::View> simulatorView_;
    std::shared_ptr<ZYRFlySimulatorWorldLayer> worldLayer_;
    std::optional<geo::Location> startLocation_;
    bool isFirstPingSuccess_ = false;
    bool resetFlag_ = false;
    bool isBackground_ = false;
    bool loseConnection_ = false;
    bool stopped_ = false;
    bool loggedBadStatus_ = false;  // a status push with a non-finite value, once
    int motorFlag_ = 0;
    std::uint8_t tripodStateData_ = 0;
    int savedTripodState_ = kNoSavedTripodState;
    GimbalData gimbalData_{};
    // The last short-form position (x, y, z in metres), none at the start of a flight.
    std::optional<std::array<float, 3>> lastPosition_;
    std::shared_ptr<fnd::Timer> pingTimer_;
    const void* listenTarget_ = nullptr;  // the screen, as its packet listeners know it
    fnd::Observation connectionObserver_, gimbalResetObserver_;
};
