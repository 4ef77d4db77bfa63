/*
 * Plays the aircraft's side of its telemetry: it answers requests, moves timed states on, and
 * turns the model into records for the application. The request handler set up in the constructor
 * and tick() change AircraftModel::telemetry through updateModel(); the fill functions,
 * energyRecord() and push() read a model handed to them. Values owned by the parameter table are
 * copied into the model at each step, so the records need no look at the table. Calls into the
 * flight stand outside the updateModel() callbacks, which run under the device's lock.
 */
#include "tools/emulator/protocol/EmulatorTelemetry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fnd/Clock.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorBatteryReturn.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorSignals.h"

namespace emulator {

namespace {

constexpr double kTelemetryDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kTelemetryEarthRadius = 6378137.0;  // the model's own
// Absorbs rounding when many steps of dt are added up: fifty steps of 0.1 s can come out a hair
// under 5, and without the slack a calibration would end one step late. energyRecord() also uses
// it as the height that counts as off the ground.
constexpr double kTelemetrySlack = 1e-6;
// Used both ways in energyRecord(): percent times 12 gives the seconds left, and seconds over 12
// give the percent to hold back.
constexpr double kSecondsPerPercent = 12;  // 20 minutes from full to empty, as the model drains
constexpr std::uint8_t kTelMC = 3, kTelRC = 6, kTelGroundRadio = 14;
constexpr std::int16_t kYawLimitMark = 300;  // 30 degrees off the nose, in tenths
// The fly-limit zone the state speaks of: 2 km north of home.
constexpr double kLimitZoneNorth = 0.018;  // degrees
constexpr std::uint8_t kWarningEnabled = 0x80;

// Sends a record as it lies in memory, so T must be a plain struct laid out exactly as on the
// wire; padding would go out with it. In push() the returned Data is a temporary that lasts until
// the sendFrame() call ends, which keeps its view() valid there.
template <class T>
fnd::Data telemetryBytes(const T& record) {
    return fnd::Data(reinterpret_cast<const std::uint8_t*>(&record), sizeof(T));
}

// The level takes the low seven bits and bit 7 marks the warning as enabled: 30 becomes 0x1E |
// 0x80 = 0x9E.
std::uint8_t warningByte(std::uint8_t percent) { return static_cast<std::uint8_t>((percent & 0x7F) | kWarningEnabled); }

// Rounds first and limits before narrowing, so 70000 gives 65535 where a bare cast would wrap to
// 4464; negative values give 0.
std::uint16_t clampU16(double v) { return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L)); }

// Treats the ground as flat between the two points, which is good enough at flying distances.
// 0.001 degrees of latitude is about 111 m; the same step of longitude shrinks with the cosine of
// the latitude, to about half of that at 60 degrees.
double metresFromHome(const AircraftModel& m) {
    const double north = (m.homeLatitude - m.latitude) * kTelemetryDegToRad * kTelemetryEarthRadius;
    const double east = (m.homeLongitude - m.longitude) * kTelemetryDegToRad * kTelemetryEarthRadius *
                        std::cos(m.latitude * kTelemetryDegToRad);
    return std::hypot(north, east);
}

// Every round but the first of each `every`, as the device's slow records go.
bool roundOf(unsigned tick, unsigned every) { return tick == 0 || (tick - 1) % every == 0; }

}  // namespace

// Returning true claims the request, also when it was refused or its answer did not leave; false
// leaves it to others. The handler captures nothing and works through the device it is given, so
// it does not refer to this object.
EmulatorTelemetry::EmulatorTelemetry(EmulatorProtocolDevice& device) : device_(device) {
    device_.addRequestHandler([](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        const auto set = request.ext.cmdSet, id = request.ext.cmdID;
        const bool wantsReply = request.ext.isNeedRes() != 0;
        // The aircraft acts only on a request it answered with success.
        auto answered = [&](std::uint8_t result, fnd::Data body) {
            // Without a wanted reply the result stands in for the sent one. An empty optional
            // means that no answer left, and the caller then leaves the model as it was.
            const auto sent = wantsReply ? d.answerWith(request, result, std::move(body)) : std::optional(result);
            // Both codes must be 0: a refused request (result 1) changes nothing even though its
            // answer was sent.
            return sent && *sent == 0 && result == 0;
        };
        // An empty body reads as 0 here, so the branches where 0 is a valid value check the body's
        // size themselves.
        const std::uint8_t first = request.body.empty() ? 0 : request.body[0];
        if (set == 3 && id == 42) {  // function control; the others are the table's
            if (first != FunctionControlCompassCalibration && first != FunctionControlCompassWarningAnswer &&
                first != FunctionControlCancelTakeOff && first != FunctionControlCancelLanding)
                return false;
            // The reply repeats the function code. When the answer fails, the request is still
            // claimed but nothing is carried out.
            if (!answered(0, fnd::Data{first})) return true;
            if (first == FunctionControlCancelTakeOff) {
                d.flight().cancelTakeoff();
            } else if (first == FunctionControlCancelLanding) {
                d.flight().cancelLanding();
            } else {
                d.updateModel([first](AircraftModel& m) {
                    AircraftTelemetry& t = m.telemetry;
                    // The start code sets the clock to 0, and tick() counts on from there; a start
                    // during a run begins again at the first step. The warning's answer sets it to
                    // -1, which takes a running calibration off the clock.
                    const bool start = first == FunctionControlCompassCalibration;
                    t.compassAdjusting = start;
                    t.compassState = 0;
                    t.compassRunSeconds = start ? 0 : -1;
                });
            }
            return true;
        }
        if (set == 3 && id == 82) {  // the pilot's answer to the low-battery return
            // The reply must go out before the model changes, yet its result depends on whether
            // the code is known. So the answer is first tried on a throwaway model; the action
            // carried out below comes from the second call, on the real one.
            AircraftModel probe;
            EmulatorBatteryReturn::Action action;
            const bool known = !request.body.empty() && EmulatorBatteryReturn::answer(probe, first, action);
            if (!answered(known ? 0 : 1, {})) return true;
            d.updateModel([&](AircraftModel& m) { EmulatorBatteryReturn::answer(m, first, action); });
            // Called once updateModel() has returned, as in tick().
            if (action == EmulatorBatteryReturn::Action::GoHome) d.flight().goHome();
            return true;
        }
        if (set == 4 && id == 8) {  // the gimbal's automatic calibration
            if (answered(0, {}))
                d.updateModel([](AircraftModel& m) {
                    // Setting the seconds to 0 hands the run to tick(), which ends it. A repeated
                    // request starts the time again and is counted too. The flags of the last
                    // outcome stay set meanwhile, which is why state() looks at the running flag
                    // first.
                    m.telemetry.gimbalCalibrating = true;
                    m.telemetry.gimbalCalibrationSeconds = 0;
                    ++m.telemetry.gimbalCalibrations;
                });
            return true;
        }
        if (set == 3 && id == 70) {  // the satellite signals on (1) or off (0)
            // The size is checked as well as the value, because an empty body would otherwise read
            // as 0 and switch the signals off.
            const bool known = request.body.size() == 1 && first <= 1;
            if (answered(known ? 0 : 1, {})) d.updateModel([first](AircraftModel& m) { m.telemetry.snrEnabled = first == 1; });
            return true;
        }
        if (set == 6 && id == 48) {  // the remote controller's radio channels
            const std::uint8_t percent = d.model().telemetry.rcSignalPercent;
            // A query changes nothing in the model, so it does not matter here whether the answer
            // left.
            answered(0, radioSignalRecord(percent, static_cast<unsigned>(d.requestCount(6, 48))));
            return true;
        }
        if (set == 6 && id == 7) {  // the remote controller's role, bits 6-7
            const std::uint8_t role = d.model().telemetry.rcRole;
            // The role sits in the top two bits: master gives 0x00, slave 0x40.
            answered(0, fnd::Data{static_cast<std::uint8_t>(role << 6)});
            return true;
        }
        if (set == 6 && id == 6) {
            // The reverse of (6,7), with the low six bits ignored: 0x40 gives role 1, while 0x80
            // gives 2 and is refused with result 1. An empty body is refused too, though it would
            // read as master.
            const std::uint8_t role = static_cast<std::uint8_t>(first >> 6);
            if (answered(request.body.empty() || role > 1 ? 1 : 0, {}))
                d.updateModel([role](AircraftModel& m) { m.telemetry.rcRole = role; });
            return true;
        }
        return false;
    });
}

// Held weakly, so this object does not keep the table alive. Once the table is gone, tick() leaves
// the last values copied from it in the model.
void EmulatorTelemetry::setParameterTable(std::weak_ptr<EmulatorParameterTable> table) { table_ = std::move(table); }

// Works in three parts: read the table, make the step's changes in a single updateModel() call,
// then pass the resulting action to the flight. A model read from elsewhere therefore does not
// catch these changes half made.
void EmulatorTelemetry::tick(double dt) {
    // The table's values, read before the device's lock is taken.
    struct {
        // Optional, so that a value the table lacks leaves the model's own in place instead of
        // setting it to 0.
        std::optional<std::uint8_t> voltageWarning, seriousVoltageWarning, ioc, multiple, beginner, gps;
        std::optional<std::uint8_t> product;
    } from;
    if (auto table = table_.lock()) {
        auto byte = [&table](const char* name) -> std::optional<std::uint8_t> {
            const auto v = table->value(name);
            // Only the first byte of a parameter is used; a missing or empty one counts as no
            // value.
            if (!v || v->empty()) return std::nullopt;
            return (*v)[0];
        };
        from.voltageWarning = byte(kParam_MC_VoltageWarning);
        from.seriousVoltageWarning = byte(kParam_MC_SeriousVoltageWarning);
        from.ioc = byte(kParam_MC_IsIOCOpen);
        from.multiple = byte(kParam_MC_g_config_control_multi_control_mode_enable_0);
        from.beginner = byte(kParam_MC_g_config_novice_cfg_novice_func_enabled_0);
        from.gps = byte(kParam_MC_g_config_gps_cfg_gps_enable_0);
        from.product = table->groundRadioProductCode();
    }
    EmulatorBatteryReturn::Action action = EmulatorBatteryReturn::Action::None;
    device_.updateModel([&](AircraftModel& m) {
        AircraftTelemetry& t = m.telemetry;
        // This copy is repeated at each step, so a change made to one of these fields in the model
        // alone is undone at the next step if the table has a value. Whoever changes such a field
        // must write the table too, as the `beginner` and `product` commands do.
        if (from.voltageWarning) t.voltageWarning = *from.voltageWarning;
        if (from.seriousVoltageWarning) t.seriousVoltageWarning = *from.seriousVoltageWarning;
        if (from.ioc) t.iocOpen = *from.ioc != 0;
        if (from.multiple) t.multipleModes = *from.multiple != 0;
        if (from.beginner) t.beginnerMode = *from.beginner != 0;
        if (from.gps) t.gpsEnabled = *from.gps != 0;
        if (from.product) t.product = *from.product;
        // The home is where the motors first run with enough satellites.
        if (m.motorsOn && !m.homeRecorded && t.gpsValid && satellitesInView(m) >= kHomeSatellites) {
            // If the motors start with five satellites, nothing is recorded yet; the home becomes
            // the place where the aircraft is when the sixth comes into view. homeRecorded then
            // keeps it from moving.
            m.homeLatitude = m.latitude;
            m.homeLongitude = m.longitude;
            m.homeRecorded = true;
        }
        // Negative means that no run is timed. A timed one shows state 0 up to 5 s and state 1 up
        // to 10 s, then state 2 with the adjusting flag off. The end is tested first, since 10 s
        // is past the second step's 5 s as well.
        if (t.compassRunSeconds >= 0) {
            t.compassRunSeconds += dt;
            if (t.compassRunSeconds >= kCompassDone - kTelemetrySlack) {
                t.compassAdjusting = false;
                t.compassState = 2;
                t.compassRunSeconds = -1;
            } else if (t.compassRunSeconds >= kCompassSecondStep - kTelemetrySlack) {
                t.compassState = 1;
            }
        }
        if (t.gimbalCalibrationSeconds >= 0) {
            t.gimbalCalibrationSeconds += dt;
            if (t.gimbalCalibrationSeconds >= kGimbalCalibrationSeconds - kTelemetrySlack) {
                t.gimbalCalibrating = false;
                // The outcome is looked up when the run ends, not when it starts, so `gimbal-cal
                // fail` typed halfway still counts. The two flags are set as opposites.
                t.gimbalCalibrated = !t.gimbalCalibrationFails;
                t.gimbalCalibrationFailed = t.gimbalCalibrationFails;
                t.gimbalCalibrationSeconds = -1;
            }
        }
        // A flight's reason ends with it.
        if (t.motorsWereOn && !m.motorsOn) t.flightActionReason = 0;
        // Must follow the comparison above, which needs the value from the step before to see the
        // motors stop.
        t.motorsWereOn = m.motorsOn;
        // Comes after the copy from the table, so it sees warning levels changed there in this
        // same step.
        action = EmulatorBatteryReturn::step(m, dt);
    });
    // The action was carried out of the callback so that the flight is called after updateModel()
    // has returned.
    if (action == EmulatorBatteryReturn::Action::GoHome) device_.flight().goHome();
    else if (action == EmulatorBatteryReturn::Action::Land) device_.flight().land();
}

// gpsCount itself is kept while the GPS is off, so the satellites are back as soon as it is
// switched on.
int EmulatorTelemetry::satellitesInView(const AircraftModel& m) { return m.telemetry.gpsEnabled ? m.gpsCount : 0; }

// Sets just the telemetry part of the record; the other fields keep what the caller has put there.
void EmulatorTelemetry::fillOsd(const AircraftModel& m, ZYROsdStruct& osd) {
    const AircraftTelemetry& t = m.telemetry;
    osd.gpsNum = static_cast<std::uint8_t>(std::clamp(satellitesInView(m), 0, 255));
    osd.setFailsafe(t.failsafe);
    osd.setStateBits(9, 2, t.batteryWarning & 3u);
    // Reversed against the model's flag: the bit is 0 while the IMU is warming up.
    osd.setStateBits(12, 1, t.imuWarming ? 0 : 1);
    osd.setStateBits(15, 1, t.gpsValid ? 1 : 0);
    osd.setStateBits(16, 1, t.compassError ? 1 : 0);
    if (t.ultrasonicHeight) {
        osd.setIsUltrasonicUsed(true);
        // Sent in tenths of a metre in one byte: 1.2 m gives 12, and 25.5 m gives 255, the top.
        // With no height set, both this field and the flag stay as they came in.
        osd.visionHieght = static_cast<std::uint8_t>(std::clamp(std::lround(*t.ultrasonicHeight * 10.0), 0L, 255L));
    }
    osd.flightActionReason = t.flightActionReason;
    osd.powerPercentReserve = static_cast<std::uint8_t>(std::clamp(m.batteryPercent, 0, 100));
    osd.batteryWarningByte = warningByte(t.voltageWarning);
    osd.seriousBatteryWarningByte = warningByte(t.seriousVoltageWarning);
    osd.versionC = t.versionC;
}

void EmulatorTelemetry::fillHome(const AircraftModel& m, OsdHomeData& home) {
    const AircraftTelemetry& t = m.telemetry;
    // Replaces one bit and keeps the rest of the byte, which may already hold other flags.
    auto bit = [](std::uint8_t& byte, unsigned b, bool on) { byte = zyrSetBits<std::uint8_t>(byte, b, 1, on ? 1 : 0); };
    bit(home.flags0, 4, t.nearDistanceLimit);
    bit(home.flags0, 5, t.nearHeightLimit);
    bit(home.flags0, 6, t.multipleModes);
    // The step takes bits 0-1 and the running flag bit 2, so a calibration at its second step (1)
    // gives 101 in the low three bits.
    home.flags1 = zyrSetBits<std::uint8_t>(home.flags1, 0, 2, t.compassState & 3u);
    bit(home.flags1, 2, t.compassAdjusting);
    bit(home.flags1, 3, t.beginnerMode);
    bit(home.flags1, 4, t.iocOpen);
}

void EmulatorTelemetry::fillGimbal(const AircraftModel& m, GimbalData& gimbal) {
    const AircraftTelemetry& t = m.telemetry;
    gimbal.stateByte = zyrSetBits<std::uint8_t>(gimbal.stateByte, 2, 1, t.gimbalYawLimit != 0 ? 1 : 0);
    gimbal.setIsAutoCalibration(t.gimbalCalibrating);
    gimbal.setCalibrationState(t.gimbalCalibrated);
    // The bit above says that a limit is reached, the sign of the angle says on which side: -300
    // left, 300 right, 0 for none.
    gimbal.yawAngleOppositeDrone = static_cast<std::int16_t>(t.gimbalYawLimit * kYawLimitMark);
}

void EmulatorTelemetry::fillCameraStatus(const AircraftModel& m, ZYRCameraPushStatusInfoStruct& status) {
    status.setHasSDCard(m.telemetry.sdCard);
    // Without a card the state is sent as 1 whatever the model holds; the stored state is not
    // touched.
    status.setSDCardState(m.telemetry.sdCard ? m.telemetry.sdCardState & 0xFu : 1u);
}

void EmulatorTelemetry::fillRc(const AircraftModel& m, fnd::Micros now, RcParamData& rc) {
    rc.wheelByte = zyrSetBits<std::uint8_t>(rc.wheelByte, 7, 1, m.telemetry.rcWheelMoved ? 1 : 0);
    // `now` must come from the same monotonic clock that set rcShutterUntil; the button comes up
    // by itself when that time passes. The model is const here, so clearing the wheel's flag after
    // a push is left to the caller.
    rc.buttonByte = zyrSetBits<std::uint8_t>(rc.buttonByte, 1, 1, now < m.telemetry.rcShutterUntil ? 1 : 0);
}

// Works out the reserves from the flight's own speeds. At 50 % there are 50 * 12 = 600 s left; a
// way home of 90 s needs 90 / 12 = 7.5, sent as 8 %. On the ground or with the motors off, the
// times and reserves stay 0 unless pinned.
fnd::Data EmulatorTelemetry::energyRecord(const AircraftModel& m) {
    const AircraftTelemetry& t = m.telemetry;
    PushedBatteryData e{};
    const int percent = std::clamp(m.batteryPercent, 0, 100);
    const double left = percent * kSecondsPerPercent;
    e.remainFlyTime = clampU16(left);
    if (m.motorsOn && m.height > kTelemetrySlack) {
        const double land = m.height / EmulatorFlight::kLandSpeed;
        const double climb = std::max(0.0, m.goHomeHeight - m.height) / EmulatorFlight::kStickVertical;
        // The way home is climb, straight flight and descent. From 10 m with a go-home height of
        // 30 m it climbs 20 m and comes down 30 m; from 50 m it does not climb and comes down 50
        // m.
        const double home = climb + metresFromHome(m) / EmulatorFlight::kGoHomeSpeed +
                            std::max(m.height, m.goHomeHeight) / EmulatorFlight::kLandSpeed;
        e.needLandTime = clampU16(land);
        e.needGohomeTime = clampU16(home);
        // Rounded up, so that a part of a percent is not lost from the reserve, and held at 100.
        e.landElectricity = clampU16(std::min(100.0, std::ceil(land / kSecondsPerPercent)));
        e.gohomeElectricity = clampU16(std::min(100.0, std::ceil(home / kSecondsPerPercent)));
        // Half the spare time goes out and half comes back: with 600 s left and 100 s needed for
        // home, it is 250 s of flight at go-home speed. It is 0 when home already takes longer
        // than the charge lasts.
        e.safeFlyRadius = static_cast<float>(std::max(0.0, left - home) * EmulatorFlight::kGoHomeSpeed / 2);
        e.electricityConsumeSpeed = static_cast<float>(1.0 / kSecondsPerPercent);
    }
    // Comes after the calculation so that the pinned values win, on the ground as well. The times
    // for landing and going home remain the calculated ones.
    if (t.energyPinned) {
        e.remainFlyTime = t.pinnedFlyTime;
        e.landElectricity = t.pinnedLand;
        e.gohomeElectricity = t.pinnedHome;
    }
    e.smartBatteryState = t.smartBatteryState;
    e.needGoHome = t.counting ? 1 : 0;
    e.cancelCount = t.cancelCount;
    e.batteryVoltage = clampU16(m.batteryVoltage);
    e.powerPercent = static_cast<std::uint8_t>(percent);
    e.batteryWarningByte = warningByte(t.voltageWarning);
    e.seriousBatteryWarningByte = warningByte(t.seriousVoltageWarning);
    return telemetryBytes(e);
}

void EmulatorTelemetry::push(const AircraftModel& m, unsigned tick) {
    const AircraftTelemetry& t = m.telemetry;
    // True for ticks 0, 1, 6, 11 and so on. The slower records below go at 0, 1, 11, 21, which are
    // all among these.
    if (roundOf(tick, 5)) {
        device_.sendFrame(kTelMC, 3, 81, energyRecord(m).view());
        if (t.snrEnabled) device_.sendFrame(kTelMC, 3, 69, satelliteSignalRecord(satellitesInView(m), tick).view());
    }
    if (!roundOf(tick, 10)) return;

    // The record's centre is in degrees.
    FlightLimitState limit{};
    // The default zone's centre is about 2004 m from home (0.018 degrees), so home lies between
    // the inner radius of 1500 m and the outer one of 2500 m.
    const AircraftTelemetry::FlyZone zone =
        t.flyZone.value_or(AircraftTelemetry::FlyZone{m.homeLatitude + kLimitZoneNorth, m.homeLongitude, 1500, 2500});
    limit.latitude = zone.latitude;
    limit.longitude = zone.longitude;
    limit.innerRadius = zone.innerRadius;
    limit.outerRadius = zone.outerRadius;
    limit.type = 1;
    limit.areaState = t.limitArea;
    limit.actionState = t.limitAction;
    // The zone is sent in any case; the flag is set while the area is not 0.
    limit.enable = t.limitArea != 0 ? 1 : 0;
    device_.sendFrame(kTelMC, 3, 85, telemetryBytes(limit).view());

    // Both links use the same one-byte record, told apart by bit 7: clear for video, set for the
    // remote controller, where 100 % gives 0xE4.
    const RadioSignalByte video{static_cast<std::uint8_t>(t.videoSignalRaw & 0x7F)};
    device_.sendFrame(kTelGroundRadio, 9, 8, telemetryBytes(video).view());
    const RadioSignalByte rc{static_cast<std::uint8_t>(0x80 | (t.rcSignalPercent & 0x7F))};
    device_.sendFrame(kTelGroundRadio, 9, 8, telemetryBytes(rc).view());

    // The first value rises evenly with the charge, from 7000 at 0 % to 8400 at 100 %; 80 % gives
    // 8120.
    const RCBatteryPush battery{static_cast<std::uint32_t>(7000 + 14 * t.rcBatteryPercent), t.rcBatteryPercent};
    device_.sendFrame(kTelRC, 6, 30, telemetryBytes(battery).view());

    if (t.product == 1) {  // the second family's landing gear
        // The state takes bits 1-3 and the protection bit 0: state 1 with protection on gives 3.
        const TripodStateData tripod{static_cast<std::uint8_t>(((t.tripodState & 7u) << 1) | (t.tripodProtect ? 1u : 0u))};
        device_.sendFrame(kTelMC, 3, 50, telemetryBytes(tripod).view());
    }
}

fnd::Dictionary EmulatorTelemetry::state() const {
    // One copy serves the whole answer, so its values belong to the same moment; t points into it.
    const AircraftModel m = device_.model();
    const AircraftTelemetry& t = m.telemetry;
    const char* yawLimit = t.gimbalYawLimit < 0 ? "left" : t.gimbalYawLimit > 0 ? "right" : "off";
    fnd::Dictionary out;
    out.set("battery", fnd::Dictionary{{"percent", m.batteryPercent},
                                       {"warning", static_cast<int>(t.batteryWarning)},
                                       {"state", static_cast<long long>(t.smartBatteryState)},
                                       {"firstChargeNotFull", (t.smartBatteryState & (1u << 11)) != 0},
                                       {"cancelCount", static_cast<int>(t.cancelCount)},
                                       {"voltageWarning", static_cast<int>(t.voltageWarning)},
                                       {"seriousVoltageWarning", static_cast<int>(t.seriousVoltageWarning)}});
    out.set("gps", fnd::Dictionary{{"count", m.gpsCount}, {"valid", t.gpsValid}, {"enabled", t.gpsEnabled}});
    out.set("mode", m.flightMode);
    out.set("failsafe", t.failsafe);
    out.set("compassError", t.compassError);
    out.set("imuWarming", t.imuWarming);
    // The step shows only while a calibration runs, so one that has finished reads "off", not 2.
    out.set("compassCalibration", t.compassAdjusting ? fnd::Value(static_cast<int>(t.compassState)) : fnd::Value("off"));
    out.set("beginner", t.beginnerMode);
    out.set("nearLimit", t.nearDistanceLimit ? "distance" : t.nearHeightLimit ? "height" : "off");
    out.set("limitState", fnd::Dictionary{{"area", static_cast<int>(t.limitArea)}, {"action", static_cast<int>(t.limitAction)}});
    out.set("takeoffFail", m.isTakeoffFail ? static_cast<int>(m.takeoffFailReason) : 0);
    out.set("flightAction", static_cast<int>(t.flightActionReason));
    out.set("commonStatus", static_cast<long long>(t.commonStatus));
    out.set("osdVersion", static_cast<int>(t.versionC));
    out.set("tripod", static_cast<int>(t.tripodState));
    // Running is tested first, because the outcome of the previous calibration stays set during a
    // new one.
    out.set("gimbal", fnd::Dictionary{{"pitch", m.gimbalPitch},
                                      {"yaw", m.gimbalYaw},
                                      {"calibration", t.gimbalCalibrating         ? "running"
                                                      : t.gimbalCalibrated        ? "ok"
                                                      : t.gimbalCalibrationFailed ? "failed"
                                                                                  : "off"},
                                      {"outcome", t.gimbalCalibrationFails ? "fail" : "ok"},
                                      {"calibrations", static_cast<long long>(t.gimbalCalibrations)},
                                      {"yawLimit", yawLimit}});
    out.set("signal", fnd::Dictionary{{"videoRaw", static_cast<int>(t.videoSignalRaw)},
                                      {"video", ZYROFDMPushRadioSignalPack::rssiFromCode(t.videoSignalRaw)},
                                      {"rc", static_cast<int>(t.rcSignalPercent)}});
    out.set("rcBattery", static_cast<int>(t.rcBatteryPercent));
    out.set("card", t.sdCard ? fnd::Value(static_cast<int>(t.sdCardState)) : fnd::Value("none"));
    out.set("ultrasonic", t.ultrasonicHeight ? fnd::Value(*t.ultrasonicHeight) : fnd::Value("off"));
    out.set("rcRole", t.rcRole == 0 ? "master" : "slave");
    // Compared with the clock at the time of asking, so the button reads as released without
    // anything resetting it.
    out.set("rcButtons", fnd::Dictionary{{"shutterDown", fnd::Clock::monotonicNow() < t.rcShutterUntil},
                                         {"shutterPresses", static_cast<long long>(t.rcShutterPresses)},
                                         {"wheelMoves", static_cast<long long>(t.rcWheelMoves)}});
    out.set("product", static_cast<int>(t.product));
    out.set("homeRecorded", m.homeRecorded);
    return out;
}

}  // namespace emulator
