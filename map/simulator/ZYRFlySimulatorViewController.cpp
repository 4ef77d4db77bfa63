/*
 * Runs a simulated flight with the flight controller and shows it in a 3D scene. A timer sends
 * pings; a ping's reply leads to a parameter request, whose reply leads after a delay to the start
 * request. From then on the status pushes move the aircraft in the scene and the short ones also
 * feed the flight record receiver. isFirstPingSuccess_ tells whether this handshake is done, and
 * setting it to false makes the next ping reply run it again. resetFlag_ holds back the pings and
 * requests during a reset, and stopped_ keeps delayed work from starting anything after
 * stopAnimation.
 */
#include "map/simulator/ZYRFlySimulatorViewController.h"

#include <cmath>
#include <utility>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "map/simulator/ZYRFlySimulatorWorldLayer.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRSimulatorCommands.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/AlertView.h"
#include "ui/Control.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"

namespace {

constexpr double kSimPi = 3.14159265358979323846;
// The aircraft's radians to the scene's degrees, as the status push is read:
// the product in single precision, the division in double.
constexpr double kSimHalfTurn = 3.1415926535;

// The sign turns the axis for the scene: 1.5708 radians with sign -1 give about -90 degrees.
float degreesOf(float radians, float sign) { return static_cast<float>((radians * (180.0f * sign)) / kSimHalfTurn); }

std::shared_ptr<ZYRPackManager> packs() { return ZYRPackManager::sharedInstance(); }

// A request sent once and given up after its time-out.
template <class T>
std::shared_ptr<T> onceRequest() {
    auto request = ZYRBasePack::createRequest<T>();
    request->setRetryTime(0);
    request->setRetryInterval(ZYRFlySimulatorViewController::kRequestTimeout);
    return request;
}

}  // namespace

ZYRFlySimulatorViewController::ZYRFlySimulatorViewController() { initWithDefaultNib(); }

ZYRFlySimulatorViewController::~ZYRFlySimulatorViewController() {
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
    // The timer is still set here when stopAnimation was not called before.
    if (pingTimer_) pingTimer_->invalidate();
}

void ZYRFlySimulatorViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("simulatorView", simulatorView_);
    outlets.action("ResetButton", [this](ui::Control&, const ui::Event*) { ResetButton(); });
}

void ZYRFlySimulatorViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    auto& manager = *packs();
    const std::shared_ptr<void> target = self();
    // The bare address serves as the key under which removeListeners later takes the listeners
    // away; it is not used to reach the object.
    listenTarget_ = target.get();
    // The callbacks hold the controller weakly. The timer and the observers are its own members,
    // so a strong pointer in them could keep it alive for good.
    std::weak_ptr<ZYRFlySimulatorViewController> weak =
        std::static_pointer_cast<ZYRFlySimulatorViewController>(self());

    // 1. The landing-gear and gimbal pushes.
    manager.addListenPackClass<ZYRMCPushTripodStatePack>(target, [weak](const std::shared_ptr<ZYRMCPushTripodStatePack>& p) {
        if (auto me = weak.lock()) me->receiveTripodState(p->bodyRecord<TripodStateData>().bits);
    });
    manager.addListenPackClass<ZYRGimbalPushGimbalAttiPack>(target, [weak](const std::shared_ptr<ZYRGimbalPushGimbalAttiPack>& p) {
        if (auto me = weak.lock()) me->receiveGimbal(p->bodyRecord<GimbalData>());
    });

    // 2.-5. The state, the scene and its director.
    isFirstPingSuccess_ = resetFlag_ = isBackground_ = loseConnection_ = false;
    motorFlag_ = 0;
    savedTripodState_ = kNoSavedTripodState;
    if (!worldLayer_) worldLayer_ = std::make_shared<ZYRFlySimulatorWorldLayer>();
    auto area = simulatorView();
    // Without the outlet the scene fills the whole view.
    worldLayer_->runInView(area ? area : view());

    // 6.-7. Where the flight starts, and the heartbeat.
    auto records = ZYRFlightRecordReceiverBinary::sharedInstance();
    // Remembered once for the whole flight; only restartButtonClicked replaces it. It may be null,
    // which startFlightParams treats as (0, 0).
    startLocation_ = records->rcLocation();
    pingTimer_ = fnd::Timer::scheduled(kPingInterval, true, [weak](fnd::Timer&) {
        if (auto me = weak.lock()) me->pingHeartBeat();
    });

    // 8. The exchange's listeners.
    manager.addListenPackClass<ZYRSimulatorPingPack>(target, [weak](const std::shared_ptr<ZYRSimulatorPingPack>&) {
        if (auto me = weak.lock()) me->receivePing();
    });
    manager.addListenPackClass<ZYRSimulatorResponseMCParamsPack>(
        target, [weak](const std::shared_ptr<ZYRSimulatorResponseMCParamsPack>&) {
            if (auto me = weak.lock()) me->receiveResponseMCParams();
        });
    manager.addListenPackClass<ZYRSimulatorFlightParamsPack>(target, [weak](const std::shared_ptr<ZYRSimulatorFlightParamsPack>& p) {
        if (auto me = weak.lock()) me->receiveFlightParams(p->bodyRecord<SimulatorFlightParamsReply>().state);
    });
    ZYRTipsManager::showTips("simulator_setup");
    manager.addListenPackClass<ZYRSimulatorFlightStatusPushParamsPack>(
        target, [weak](const std::shared_ptr<ZYRSimulatorFlightStatusPushParamsPack>& p) {
            // The length is signed; a negative one cast directly would become a huge size, so it
            // is raised to 0 first, and receiveFlightStatus drops that.
            if (auto me = weak.lock())
                me->receiveFlightStatus(p->body(), static_cast<std::size_t>(std::max(p->bodyLength(), 0)));
        });

    // 9. The link's and the gimbal's notifications.
    auto& center = fnd::NotificationCenter::defaultCenter();
    connectionObserver_ = center.addObserver(kZYRDeviceConnectionNotification, [weak](const fnd::Notification& n) {
        if (auto me = weak.lock()) me->receiveDeviceConnection(n);
    }, fnd::Delivery::MainQueue);
    gimbalResetObserver_ = center.addObserver(kResetSimulatorGimbalNotification, [weak](const fnd::Notification&) {
        if (auto me = weak.lock()) me->resetSimulatorGimbal();
    }, fnd::Delivery::MainQueue);

    // 10. No aircraft: the pilot is told, and the heartbeat keeps trying.
    dispatch::afterMain(kCheckConnectionDelay, [weak] {
        // By now the screen may have been closed or stopped, and then the warning no longer
        // matters.
        auto me = weak.lock();
        if (me && !me->stopped_ && !ZYRProductManager::isConnectedDevice(kMCName))
            ZYRTipsManager::showWarning("simulator_checkConnection");
    });
}

// ---- the flight screen's calls

void ZYRFlySimulatorViewController::simulatorDidEnterBackground() {
    ZYR_ASSERT_MAIN_THREAD();
    isBackground_ = true;
    // Only the drawing pauses. The timer and the listeners stay, so the exchange with the aircraft
    // goes on.
    if (worldLayer_) worldLayer_->stopAnimation();
}

void ZYRFlySimulatorViewController::simulatorWillEnterForeground() {
    ZYR_ASSERT_MAIN_THREAD();
    isBackground_ = false;
    // After stopAnimation the scene has ended and must not be started again.
    if (worldLayer_ && !stopped_) worldLayer_->startAnimation();
    // A link lost in the background was only noted by receiveDeviceConnection; it is reported now,
    // once.
    if (loseConnection_) {
        showLostLink();
        loseConnection_ = false;
    }
}

// Restarting means ending: the reply to the end request reaches receiveFlightParams, which then
// sends the start request with the place chosen here.
void ZYRFlySimulatorViewController::restartButtonClicked() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!ZYRProductManager::isConnectedDevice(kMCName)) showLostLink();
    // A start within 2 degrees either way of the phone stays; the difference
    // is cut to whole degrees. A missing place counts as (0, 0).
    const auto& phone = ZYRFlightRecordReceiverBinary::sharedInstance()->rcLocation();
    const geo::Coordinate from = startLocation_ ? startLocation_->coordinate : geo::Coordinate{0, 0};
    const geo::Coordinate to = phone ? phone->coordinate : geo::Coordinate{0, 0};
    const auto whole = [](double d) { return static_cast<long long>(std::trunc(d)); };
    // Cutting to whole degrees decides the edge: a difference of 1.9 becomes 1 and keeps the old
    // start, while 2.0 or -2.3 becomes 2 or -2 and takes the phone's place.
    const long long dLon = whole(from.longitude - to.longitude), dLat = whole(from.latitude - to.latitude);
    const long long keep = static_cast<long long>(kRestartKeepDegrees);
    if (dLon <= -keep || dLon >= keep || dLat <= -keep || dLat >= keep) startLocation_ = phone;
    endFlightParams();
}

void ZYRFlySimulatorViewController::stopAnimation() {
    ZYR_ASSERT_MAIN_THREAD();
    endFlightParams();
    if (pingTimer_) pingTimer_->invalidate();
    pingTimer_.reset();
    // The listeners must go along with the end request. A reply that says the flight has ended
    // would otherwise make receiveFlightParams start a new one.
    removeListeners();
    connectionObserver_.reset();
    gimbalResetObserver_.reset();
    if (worldLayer_) worldLayer_->end();
    // Checked by the delayed start, the delayed connection warning and the return to the
    // foreground.
    stopped_ = true;
}

void ZYRFlySimulatorViewController::ResetButton() { resetSimulation(); }

void ZYRFlySimulatorViewController::resetSimulation() {
    ZYR_ASSERT_MAIN_THREAD();
    // A second press during a running reset is ignored, so just one delayed block is pending.
    if (resetFlag_) return;
    resetFlag_ = true;
    isFirstPingSuccess_ = false;
    ZYRTipsManager::showTips("simulator_reset");
    std::weak_ptr<ZYRFlySimulatorViewController> weak = std::static_pointer_cast<ZYRFlySimulatorViewController>(self());
    dispatch::afterMain(kResetSeconds, [weak] {
        auto me = weak.lock();
        if (!me) return;
        // Set to false again because a parameter reply that arrives during the reset sets it to
        // true. The next ping then goes out as a first ping and the handshake starts over.
        me->isFirstPingSuccess_ = false;
        me->resetFlag_ = false;
        // With the flag at 0, the next push that reports running motors counts as a change and
        // starts them in the scene again.
        me->motorFlag_ = 0;
        if (me->worldLayer_) me->worldLayer_->layerMotorDown();
    });
}

void ZYRFlySimulatorViewController::resetSimulatorGimbal() {
    if (worldLayer_) worldLayer_->layerResetSimulatorGimbal();
}

bool ZYRFlySimulatorViewController::isAnimating() const { return worldLayer_ && worldLayer_->isAnimating(); }

// ---- the exchange

void ZYRFlySimulatorViewController::pingHeartBeat() {
    // The timer keeps firing during a reset; the ping is left out here.
    if (resetFlag_) return;
    auto ping = ZYRBasePack::createRequest<ZYRSimulatorPingPack>();
    // Pings are marked as first until the parameter reply has come, not just until a ping was
    // answered.
    ping->setFirstPing(!isFirstPingSuccess_);
    packs()->sendPack(ping);
}

void ZYRFlySimulatorViewController::sendRequestMCParams() {
    if (resetFlag_) return;
    auto request = onceRequest<ZYRSimulatorRequestMCParamsPack>();
    packs()->sendPack(request);
}

void ZYRFlySimulatorViewController::startFlightParams() {
    if (resetFlag_) return;
    lastPosition_.reset();  // a new flight starts where it is told
    auto request = onceRequest<ZYRSimulatorFlightParamsPack>();
    request->request_startSimlulatorFlight();
    request->request_realRC();
    request->request_modeSourceFromMC();
    // updateSimulatedSpeeds multiplies by this same constant, so the rate asked for and the rate
    // assumed there have to stay equal.
    request->request_setFreq(kFrequency);
    request->request_setGPSNum(kGPSNum);
    const geo::Coordinate start = startLocation_ ? startLocation_->coordinate : geo::Coordinate{0, 0};
    // Longitude comes before latitude, both in radians: a longitude of 90 becomes about 1.5708.
    // The latitude offset is in degrees and so is added before the conversion.
    request->request_setStartLocation(0.0, start.longitude * kSimPi / 180,
                                      (start.latitude + kStartLatitudeOffset) * kSimPi / 180);
    request->request_receiveLeastStatusData();
    packs()->sendPack(request);
}

void ZYRFlySimulatorViewController::endFlightParams() {
    if (resetFlag_) return;
    // The same pack class as the start request, so the replies to both arrive in
    // receiveFlightParams and are told apart by their state.
    auto request = onceRequest<ZYRSimulatorFlightParamsPack>();
    request->request_endSimlulatorFlight();
    packs()->sendPack(request);
}

void ZYRFlySimulatorViewController::receivePing() {
    // The parameter request has no retry of its own. Each answered ping repeats it until the reply
    // comes, which makes the heartbeat its retry.
    if (!isFirstPingSuccess_) sendRequestMCParams();
}

void ZYRFlySimulatorViewController::receiveResponseMCParams() {
    isFirstPingSuccess_ = true;
    std::weak_ptr<ZYRFlySimulatorViewController> weak = std::static_pointer_cast<ZYRFlySimulatorViewController>(self());
    dispatch::afterMain(kStartDelay, [weak] {
        auto me = weak.lock();
        // The screen may have been stopped during the delay; a start sent now would run a flight
        // that nobody shows.
        if (me && !me->stopped_) me->startFlightParams();
    });
}

void ZYRFlySimulatorViewController::receiveFlightParams(std::uint8_t state) {
    // The flight has ended, whether by a restart or on the aircraft's side, and a new one is
    // started at once. The motors are put to rest first, so the new flight's first motors-on push
    // is seen as a change.
    if (state == kStateEnded) {
        motorFlag_ = 0;
        if (worldLayer_) worldLayer_->layerMotorDown();
        startFlightParams();
    } else if (state == kStateReady) {
        ZYRTipsManager::showTips("simulator_ready");
        if (worldLayer_) worldLayer_->layerMoveCamAtStart();
    } else {
        // Any other state counts as a failed start: the next ping goes out as a first ping and its
        // reply leads to a new attempt.
        isFirstPingSuccess_ = false;
        // Warns when the record receiver reports motors on although the simulation's own last
        // known state has them off.
        if (motorFlag_ == 0 && ZYRFlightRecordReceiverBinary::sharedInstance()->everyMotor())
            ZYRTipsManager::showWarning("simulator_motorIsOn");
    }
}

void ZYRFlySimulatorViewController::receiveFlightStatus(const std::uint8_t* body, std::size_t length) {
    if (!body || length < 2) return;
    // The length alone tells the two layouts apart. A body of another length still updates the
    // motors below but is not used for the position.
    const bool full = length == kFullStatusLength;
    const bool form = full || length == kShortStatusLength;
    const SimulatorFlightStatus s =
        SimulatorFlightStatus::read(body, length, full ? kSimulatorAllStatusSelection : kSimulatorLeastStatusSelection);
    // Outside input: a value that is not a number would stay in the scene's
    // offsets long after this push.
    if (form && !s.isFinite()) {
        // Logged a single time, as pushes come at the simulation's rate. The return stands before
        // the motor handling, so a bad push changes nothing at all.
        if (!loggedBadStatus_) ZYRLog("Simulator: a status push with a value that is not a finite number is dropped");
        loggedBadStatus_ = true;
        return;
    }
    const int motor = s.motorsOn ? 1 : 0;
    // The scene is told only about changes, not on each push.
    if (motor != motorFlag_) {
        motorFlag_ = motor;
        if (worldLayer_) {
            if (motor) worldLayer_->layerMotorUp();
            else worldLayer_->layerMotorDown();
        }
    }
    if (!form) return;
    if (!full) {
        ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorHeight(s.height());
        updateSimulatedSpeeds(s);
    }
    // Starts at zero, so the fields that a short push doesn't fill below reach the scene as 0.
    ZYRSimulatorStatusValues values{};
    if (full)
        for (unsigned i = 0; i < SimulatorStatusFieldCount; ++i) values[i] = s.value(i);
    // These lines must follow the copy loop, which would otherwise put the raw radians and axes
    // back. A position of x 1, y 2, z -5 becomes X 1, Y 5, Z 2 in the scene.
    values[SimulatorStatusRoll] = degreesOf(s.value(SimulatorStatusRoll), 1.0f);
    values[SimulatorStatusPitch] = degreesOf(s.value(SimulatorStatusPitch), -1.0f);
    values[SimulatorStatusYaw] = degreesOf(s.value(SimulatorStatusYaw), -1.0f);
    values[SimulatorStatusX] = s.value(SimulatorStatusX);
    values[SimulatorStatusY] = -s.value(SimulatorStatusZ);  // up
    values[SimulatorStatusZ] = s.value(SimulatorStatusY);
    // Gimbal pushes arrive separately, so the angles of the latest one are combined with this
    // position.
    if (worldLayer_)
        worldLayer_->updateLayerDronePosition(values, -gimbalData_.yawAngleOppositeDrone, -gimbalData_.pitchAngleValue,
                                              gimbalData_.gimbalWorkMode());
}

// Pushes come one simulation step (1 / kFrequency s) apart.
void ZYRFlySimulatorViewController::updateSimulatedSpeeds(const SimulatorFlightStatus& status) {
    const std::array<float, 3> at{status.value(SimulatorStatusX), status.value(SimulatorStatusY),
                                  status.value(SimulatorStatusZ)};
    float horizontal = 0, vertical = 0;
    // The first push after a start has nothing to compare with and reports speeds of 0.
    if (lastPosition_) {
        const auto& was = *lastPosition_;
        // Distance per push times pushes per second. If kFrequency were 50, a step of (0.03, 0.04)
        // would give 0.05 * 50 = 2.5, and z going from -10 to -10.02 a climb of 1.
        horizontal = std::hypot(at[0] - was[0], at[1] - was[1]) * kFrequency;
        vertical = -(at[2] - was[2]) * kFrequency;  // z points down
    }
    lastPosition_ = at;
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorSpeeds(horizontal, vertical);
}

void ZYRFlySimulatorViewController::receiveTripodState(std::uint8_t byte) {
    // Two filters: an unchanged byte is dropped here, and a byte in which only other bits changed
    // is dropped below, so the scene hears of real changes of the state only.
    if (byte == tripodStateData_) return;
    tripodStateData_ = byte;
    const int state = TripodStateData{byte}.tripodState();
    if (state == savedTripodState_) return;
    savedTripodState_ = state;
    if (worldLayer_) worldLayer_->updateLayerTripodState(state);
}

// Only stored; the scene takes it up with the next status push that carries a position.
void ZYRFlySimulatorViewController::receiveGimbal(const GimbalData& gimbal) { gimbalData_ = gimbal; }

void ZYRFlySimulatorViewController::receiveDeviceConnection(const fnd::Notification& note) {
    // The pointer form of any_cast gives null for another type instead of throwing.
    const auto* name = std::any_cast<std::string>(&note.object);
    if (!name || *name != kMCName) return;
    const fnd::Value& connected = note.userInfo["isConnected"];
    if (!connected.isNumber()) return;
    if (connected.toBool()) {
        // A link that was lost and came back while in the background needs no warning any more.
        loseConnection_ = false;
        return;
    }
    // In the background the flag stays set for simulatorWillEnterForeground; in the foreground the
    // alert is shown now and the flag cleared, so that it isn't shown twice.
    loseConnection_ = true;
    if (isBackground_) return;
    showLostLink();
    loseConnection_ = false;
}

// ---- helpers

void ZYRFlySimulatorViewController::showLostLink() {
    ZYRTipsManager::showWarning("simulator_checkConnection");
    // The alert has an empty delegate: it only informs, and nothing here waits for its button.
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("simulator_disconnected_title"),
                                                 "\n" + ui::localizedString("simulator_disconnected_content"),
                                                 std::weak_ptr<ui::AlertViewDelegate>(), ui::localizedString("OK"));
    alert->show();
}

void ZYRFlySimulatorViewController::removeListeners() {
    // The list mirrors the classes that viewDidLoad registers. A listener added there needs its
    // class here too, or it would go on receiving after the stop.
    auto manager = packs();
    // Classes compare by address.
    for (const ZYRPackClass* cls :
         {&ZYRSimulatorFlightStatusPushParamsPack::staticPackClass(), &ZYRSimulatorResponseMCParamsPack::staticPackClass(),
          &ZYRSimulatorPingPack::staticPackClass(), &ZYRSimulatorFlightParamsPack::staticPackClass(),
          &ZYRMCPushTripodStatePack::staticPackClass(), &ZYRGimbalPushGimbalAttiPack::staticPackClass()})
        manager->removeListenPackClass(*cls, listenTarget_);
}
