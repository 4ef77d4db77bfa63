/*
 * Answers the simulator command set and flies a simulated aircraft whose state sits in the
 * device's aircraft model. A start request replaces that state with a fresh one and sets a timer
 * going; each tick moves the aircraft on under the model's update, then sends the landing-gear and
 * status pushes from a copy once the update is over. An end request clears the running flag and
 * stops the timer. The console commands change the same state, so they act on the next request or
 * tick. The timer setup reads the running flag from the model, so the model has to be updated
 * first.
 */
#include "tools/emulator/protocol/EmulatorSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fnd/Clock.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRSimulatorRecords.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

namespace {

constexpr std::uint8_t kSimSet = 11, kSimPing = 1, kSimParams = 2, kSimParamsResponse = 3, kSimFlightParams = 4,
                       kSimStatus = 6;
constexpr std::uint8_t kSimMC = 3, kSimGear = 50;  // the flight controller, its set and the landing-gear push
constexpr std::uint8_t kSimStart = 0, kSimEnd = 2;
constexpr double kSimPi = 3.14159265358979323846;
constexpr double kSimDegToRad = kSimPi / 180.0;
// A raw channel's centre and its travel either way.
constexpr double kSimStickCentre = 1024, kSimStickTravel = 660;
// A stick counts as held at its end beyond this fraction.
constexpr double kSimStickEnd = 0.8;
// The simulated motors' speed: at rest, and what full throttle adds either way.
constexpr double kSimMotorIdle = 1500, kSimMotorThrottle = 500;

// The constants are doubles, so a raw value below the centre gives a negative fraction and does
// not wrap as unsigned: 364 gives -1, 1024 gives 0, 1354 gives 0.5. Values beyond the travel are
// held at the ends.
double stickFraction(std::uint16_t raw) { return std::clamp((raw - kSimStickCentre) / kSimStickTravel, -1.0, 1.0); }

// The result lies above -π and up to π inclusive, so -π itself comes back as π. The loops take off
// as many whole turns as the angle holds.
double wrapAngle(double radians) {
    while (radians > kSimPi) radians -= 2 * kSimPi;
    while (radians <= -kSimPi) radians += 2 * kSimPi;
    return radians;
}

const char* simStateName(const AircraftSimulation& s) { return s.running ? "running" : "idle"; }

}  // namespace

// The header declares this extern, which gives the const pointer external linkage. The text
// repeats the ranges that perform() checks, so the two change together.
const char* const kSimulatorHelp =
    "  sim refuse N|off    answer every start of the simulated flight with state N (off: start it)\n"
    "  sim motors on|off   start or stop the simulated motors\n"
    "  sim type N          the aircraft type the simulation's parameters answer (0-255, default 1)\n";

// The handler holds only a weak pointer, so the device does not keep the simulator alive; once it
// is gone, its requests are left untaken. The object must be owned by a shared_ptr before
// restartTimer() runs, because that calls weak_from_this().
std::shared_ptr<EmulatorSimulator> EmulatorSimulator::install(EmulatorProtocolDevice& device) {
    std::shared_ptr<EmulatorSimulator> sim(new EmulatorSimulator(device));
    std::weak_ptr<EmulatorSimulator> weak = sim;
    device.addRequestHandler([weak](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        auto self = weak.lock();
        if (!self || request.ext.cmdSet != kSimSet) return false;
        switch (request.ext.cmdID) {
            case kSimPing:
                d.answerWith(request, 0, fnd::Data(sizeof(SimulatorPingBody)));
                return true;
            case kSimParams: {
                // The parameters push follows only an answer that went out. The request counts as
                // taken either way.
                if (!d.answerWith(request, 0, fnd::Data(1))) return true;
                const std::uint8_t type = d.model().sim.aircraftType;
                d.sendFrame(kSimMC, kSimSet, kSimParamsResponse, fnd::ByteView(&type, 1));
                return true;
            }
            case kSimFlightParams: {
                // Everything starts at zero, and zero is also the start command: an empty body
                // starts a simulation at frequency 0 with no fields selected, which steps but
                // pushes no status.
                SimulatorFlightParams params{};
                if (!request.body.empty())  // a short body reads as zeros beyond its end
                    std::memcpy(&params, request.body.bytes(), std::min(request.body.size(), sizeof params));
                fnd::Data reply(sizeof(SimulatorFlightParamsReply));
                const AircraftModel m = d.model();
                if (params.simCommand == kSimStart) {
                    // Either cause refuses: a state set by `sim refuse`, which also chooses the
                    // byte answered, or the real motors running, which alone gives
                    // kDefaultRefusal.
                    const bool refused = m.sim.refuse.has_value() || m.motorsOn;
                    reply[0] = refused ? m.sim.refuse.value_or(kDefaultRefusal) : kStateReady;
                    // The answer goes first, and the model changes only if it left. A dropped
                    // answer starts nothing and counts no refusal, so a repeated request meets the
                    // same state.
                    if (!d.answerWith(request, 0, reply)) return true;
                    if (refused) {
                        d.updateModel([](AircraftModel& model) { ++model.sim.refused; });
                        return true;
                    }
                    d.updateModel([&](AircraftModel& model) {
                        AircraftSimulation& s = model.sim;
                        // Building a new object puts pose, speeds, stick hold and gear timers back
                        // to their defaults, even when a simulation is already running. Only the
                        // console's settings and the counters are carried over, so a new field
                        // that must survive a start has to be copied here.
                        AircraftSimulation fresh;
                        fresh.refuse = s.refuse;
                        fresh.aircraftType = s.aircraftType;
                        fresh.starts = s.starts + 1;
                        fresh.ends = s.ends;
                        fresh.refused = s.refused;
                        fresh.running = true;
                        fresh.frequency = params.pushFrequency;
                        // Bits outside the known fields are dropped here, so the reported
                        // selection matches what statusBody() can send.
                        fresh.selection = params.statusSelection & kSimulatorAllStatusSelection;
                        fresh.startLongitude = params.startLongitude;
                        fresh.startLatitude = params.startLatitude;
                        // Set together with tripodState below. If the two differed, the first step
                        // would take the gear for one changed from outside.
                        fresh.gearSet = 1;  // on the ground, the gear down
                        s = fresh;
                        model.telemetry.tripodState = 1;
                    });
                    self->restartTimer(params.pushFrequency);
                } else if (params.simCommand == kSimEnd) {
                    reply[0] = kStateEnded;
                    if (!d.answerWith(request, 0, reply)) return true;
                    // An end without a running simulation is answered the same way but not
                    // counted. The pose stays in the model and can still be reported until the
                    // next start.
                    d.updateModel([](AircraftModel& model) {
                        if (model.sim.running) ++model.sim.ends;
                        model.sim.running = false;
                        model.sim.motors = false;
                    });
                    // The running flag is already false, so this only removes the old timer.
                    self->restartTimer(0);
                } else {
                    reply[0] = kStateUnknown;
                    d.answerWith(request, 0, reply);
                }
                return true;
            }
            default: return false;
        }
    });
    return sim;
}

// Stops the ticks with the object; the timer's callback holds just a weak pointer and would do
// nothing from here on.
EmulatorSimulator::~EmulatorSimulator() {
    std::lock_guard lock(mutex_);
    if (timer_) timer_->invalidate();
}

// Replaces the timer, or only removes it when nothing is running. The old one is moved out under
// mutex_ and invalidated after the lock is released, so foreign code does not run with the mutex
// held.
void EmulatorSimulator::restartTimer(std::uint8_t frequency) {
    std::shared_ptr<fnd::Timer> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(timer_);
    }
    if (old) old->invalidate();
    if (!device_.model().sim.running) return;
    const bool push = frequency > 0;
    // Frequency 50 gives a tick each 0.02 s; 250 is cut to 200 and gives 0.005 s. Frequency 0
    // would divide by zero, so it takes the fixed step and the aircraft still flies without status
    // pushes.
    const double interval = push ? 1.0 / std::min<int>(frequency, kMaxFrequency) : kStepWithoutPushes;
    std::weak_ptr<EmulatorSimulator> weak = weak_from_this();
    // A late timer fires once for the ticks it missed, so the aircraft moves by the time that has
    // gone: a loaded machine flies it as fast as a quiet one (a stall counts as a second at most).
    auto last = std::make_shared<fnd::Micros>(fnd::Clock::current().now());
    // The time of the last tick is held through a shared pointer, so the callback can change it
    // and copies of the callback share it.
    auto timer = device_.every(interval, [weak, interval, push, last] {
        const fnd::Micros now = fnd::Clock::current().now();
        const double gone = static_cast<double>(now - *last) / 1e6;
        *last = now;
        // A tick 0.35 s after the last moves the aircraft by 0.35 s, one after 3 s by only 1 s. If
        // the clock stood still or went back, the nominal interval is used instead.
        if (auto self = weak.lock()) self->tick(gone > 0 ? std::min(gone, kLongestStep) : interval, push);
    });
    std::lock_guard lock(mutex_);
    timer_ = std::move(timer);
}

// The step and the choice of pushes happen in one model update; the frames are sent after it from
// the copies. If the simulation has ended meanwhile, the copy keeps its default running = false
// and nothing is sent.
void EmulatorSimulator::tick(double dt, bool push) {
    AircraftSimulation s;
    std::optional<TripodStateData> gear;
    device_.updateModel([&](AircraftModel& m) {
        if (!m.sim.running) return;
        step(m, dt);
        // The gear state sits in bits 1-3 and the protection flag in bit 0: state 4 with
        // protection gives 9.
        const TripodStateData now{static_cast<std::uint8_t>(((m.telemetry.tripodState & 7u) << 1) |
                                                            (m.telemetry.tripodProtect ? 1u : 0u))};
        m.sim.gearPushIn -= dt;
        // A start leaves gearPushed at -1, which no byte equals, so the first tick pushes at once.
        // The small tolerance keeps rounding in the repeated subtraction from delaying a push by
        // one tick.
        if (now.bits != m.sim.gearPushed || m.sim.gearPushIn <= 1e-9) {
            gear = now;
            m.sim.gearPushed = now.bits;
            m.sim.gearPushIn = kGearPushSeconds;
        }
        s = m.sim;
    });
    if (!s.running) return;
    if (gear) device_.sendFrame(kSimMC, kSimMC, kSimGear, fnd::ByteView(&gear->bits, 1));
    if (push) device_.sendFrame(kSimMC, kSimSet, kSimStatus, statusBody(s).view());
}

// The order matters: the sticks may toggle the motors, the motors and sticks give speeds and
// attitude, these move the aircraft, the ground limits it, and only then are accelerations and the
// gear worked out from the result.
void EmulatorSimulator::step(AircraftModel& m, double dt) {
    AircraftSimulation& s = m.sim;
    // The accelerations and rates below divide by dt.
    if (dt <= 0) return;
    const double aileron = stickFraction(m.rcChannels[0]), elevator = stickFraction(m.rcChannels[1]);
    const double throttle = stickFraction(m.rcChannels[2]), rudder = stickFraction(m.rcChannels[3]);

    // Both sticks down and inward: once a hold, after kStickHoldSeconds.
    if (throttle < -kSimStickEnd && rudder > kSimStickEnd && elevator < -kSimStickEnd && aileron < -kSimStickEnd) {
        s.sticksHeld += dt;
        // sticksDone lets one hold toggle once: sticks kept down for 5 s start the motors after 1
        // s and do not stop them again. Letting any of the four channels back clears both fields.
        if (!s.sticksDone && s.sticksHeld >= kStickHoldSeconds - 1e-9) {
            s.motors = !s.motors;
            s.sticksDone = true;
        }
    } else {
        s.sticksHeld = 0;
        s.sticksDone = false;
    }

    const double oldSpeed[3] = {s.speedX, s.speedY, s.speedZ};
    const double oldRoll = s.roll, oldPitch = s.pitch;
    const bool airborne = s.z < 0;
    double yawRate = 0;
    if (s.motors) {
        yawRate = rudder * kYawSpeed * kSimDegToRad;
        // The heading turns before the speeds are worked out, so they follow the new yaw.
        s.yaw = wrapAngle(s.yaw + yawRate * dt);
        // z points down, so full throttle gives -3 m/s, which is a climb.
        s.speedZ = -throttle * kClimbSpeed;
        // On the ground the aircraft neither slides nor leans until the throttle is above centre.
        const bool flying = airborne || throttle > 0;
        const double forward = flying ? elevator * kHorizontalSpeed : 0, right = flying ? aileron * kHorizontalSpeed : 0;
        // Turns forward and right into north and east. At a yaw of 90° full elevator gives 8 m/s
        // forward, hence speedX 0 and speedY 8.
        s.speedX = forward * std::cos(s.yaw) - right * std::sin(s.yaw);
        s.speedY = forward * std::sin(s.yaw) + right * std::cos(s.yaw);
        s.pitch = flying ? -elevator * kMaxTilt * kSimDegToRad : 0;
        s.roll = flying ? aileron * kMaxTilt * kSimDegToRad : 0;
        s.motorSpeed = kSimMotorIdle + kSimMotorThrottle * throttle;
        s.flightTime += dt;
    } else {
        // Without its motors it drops straight down.
        s.speedX = s.speedY = 0;
        // The fall is at a constant climb speed, 3 m/s, with no acceleration built up.
        s.speedZ = airborne ? kClimbSpeed : 0;
        s.pitch = s.roll = 0;
        s.motorSpeed = 0;
    }
    s.x += s.speedX * dt;
    s.y += s.speedY * dt;
    s.z += s.speedZ * dt;
    // From z = -0.02 a fall of 3 m/s over 0.02 s gives 0.04, which is set back to 0. Clearing
    // speedZ as well keeps a lowered throttle from showing as a descent on the ground.
    if (s.z > 0) {  // the ground
        s.z = 0;
        s.speedZ = 0;
    }
    // Differences over the step, so a sudden stick shows as one large value: a landing from 3 m/s
    // within 0.02 s gives accelZ = -150.
    s.accelX = (s.speedX - oldSpeed[0]) / dt;
    s.accelY = (s.speedY - oldSpeed[1]) / dt;
    s.accelZ = (s.speedZ - oldSpeed[2]) / dt;
    s.rateP = (s.roll - oldRoll) / dt;
    s.rateQ = (s.pitch - oldPitch) / dt;
    // Taken from the rudder, since the difference of a wrapped yaw would jump by a whole turn at
    // π.
    s.rateR = yawRate;

    // The landing gear; a state set from outside (`tripod`) ends a change.
    std::uint8_t& gear = m.telemetry.tripodState;
    if (gear != s.gearSet) {
        s.gearLeft = 0;
        s.gearAbove = 0;
        s.gearSet = gear;
    }
    const double height = -s.z;
    if (s.gearLeft > 0) {
        s.gearLeft -= dt;
        if (s.gearLeft <= 1e-9) {
            s.gearLeft = 0;
            // Ends the change under way: raising (4) becomes raised (3), lowering (2) becomes
            // lowered (1).
            gear = gear == 4 ? 3 : gear == 2 ? 1 : gear;
        }
    } else if (gear == 1) {
        // The time must be unbroken: one step at or below 1.2 m starts it again.
        s.gearAbove = height > kGearUpHeight ? s.gearAbove + dt : 0;
        if (s.gearAbove >= kGearAboveSeconds - 1e-9) {
            gear = 4;
            s.gearLeft = kGearChangeSeconds;
            s.gearAbove = 0;
        }
    } else if (gear == 3 && height < kGearDownHeight) {
        gear = 2;
        s.gearLeft = kGearChangeSeconds;
    }
    // Records the simulation's own change, so the next step does not mistake it for one from
    // outside.
    s.gearSet = gear;
}

// The order of the values is the order of the selection bits, and unselected fields take no room.
// Selection 0x7 gives roll, pitch and yaw after the two head bytes, 14 bytes in all; bit 23 is the
// flight time.
fnd::Data EmulatorSimulator::statusBody(const AircraftSimulation& s) {
    const double motor = s.motors ? s.motorSpeed : 0;
    const double values[SimulatorStatusFieldCount] = {
        s.roll,   s.pitch,  s.yaw,    s.x,     s.y,     s.z,     s.speedX, s.speedY, s.speedZ, s.accelX, s.accelY, s.accelZ,
        s.rateP,  s.rateQ,  s.rateR,  motor,   motor,   motor,   motor,    0,        0,        0,        0,        s.flightTime,
    };
    fnd::Data body;
    body.append(static_cast<std::uint8_t>(0));
    body.append(static_cast<std::uint8_t>(s.motors ? 1 : 0));
    for (unsigned bit = 0; bit < SimulatorStatusFieldCount; ++bit) {
        if (!(s.selection & (1u << bit))) continue;
        const float f = static_cast<float>(values[bit]);
        std::uint8_t bytes[4];
        std::memcpy(bytes, &f, 4);  // little-endian, as the link is
        body.append(bytes, 4);
    }
    return body;
}

// Returns nullopt only when the command is not `sim`; wrong arguments get a text that says what is
// needed.
std::optional<std::string> EmulatorSimulator::perform(std::string_view command) {
    auto a = commandArguments(command, "sim");
    if (!a) return std::nullopt;
    const auto w = commandWords(*a);
    if (w.size() == 2 && w[0] == "refuse") {
        if (w[1] == "off") {
            device_.updateModel([](AircraftModel& m) { m.sim.refuse.reset(); });
            return "emulator: simulator starts";
        }
        const auto n = commandInteger(w[1], 0, 255);
        if (!n) return "emulator: sim refuse needs N (0-255) or off";
        // Affects later starts only; a simulation already running goes on.
        device_.updateModel([&](AircraftModel& m) { m.sim.refuse = static_cast<std::uint8_t>(*n); });
        return fnd::format("emulator: simulator refuses with state %lld", *n);
    }
    if (w.size() == 2 && w[0] == "motors" && (w[1] == "on" || w[1] == "off")) {
        const bool on = w[1] == "on";
        bool running = false;
        device_.updateModel([&](AircraftModel& m) {
            // The flag is read in the same update that sets the motors, so the reply agrees with
            // what was done.
            running = m.sim.running;
            if (running) m.sim.motors = on;
        });
        if (!running) return "emulator: the simulator is not running";
        return fnd::format("emulator: simulated motors %@", on ? "on" : "off");
    }
    if (w.size() == 2 && w[0] == "type") {
        const auto n = commandInteger(w[1], 0, 255);
        if (!n) return "emulator: sim type needs N (0-255)";
        device_.updateModel([&](AircraftModel& m) { m.sim.aircraftType = static_cast<std::uint8_t>(*n); });
        return fnd::format("emulator: simulated aircraft type %lld", *n);
    }
    return "emulator: sim needs refuse N|off, motors on|off or type N";
}

// Works from one copy of the model, so the values belong to the same moment. Angles and the start
// location are kept in radians and turned into degrees here.
void EmulatorSimulator::addState(fnd::Dictionary& state) const {
    const AircraftModel m = device_.model();
    const AircraftSimulation& s = m.sim;
    constexpr double kRadToDeg = 180.0 / kSimPi;
    fnd::Dictionary out{
        {"state", simStateName(s)},
        {"frequency", static_cast<long long>(s.frequency)},
        {"selection", fnd::format("0x%x", s.selection)},
        {"start", fnd::Dictionary{{"latitude", s.startLatitude * kRadToDeg}, {"longitude", s.startLongitude * kRadToDeg}}},
        {"pose", fnd::Dictionary{{"x", s.x},
                                 {"y", s.y},
                                 {"z", s.z},
                                 {"roll", s.roll * kRadToDeg},
                                 {"pitch", s.pitch * kRadToDeg},
                                 {"yaw", s.yaw * kRadToDeg}}},
        {"motors", s.motors},
        {"gear", static_cast<long long>(m.telemetry.tripodState)},
        {"type", static_cast<long long>(s.aircraftType)},
        {"starts", static_cast<long long>(s.starts)},
        {"ends", static_cast<long long>(s.ends)},
        {"refused", static_cast<long long>(s.refused)},
    };
    // The key is present only while a refusal is set.
    if (s.refuse) out.set("refuse", static_cast<long long>(*s.refuse));
    state.set("sim", std::move(out));
}

std::string EmulatorSimulator::help() const { return kSimulatorHelp; }

}  // namespace emulator
