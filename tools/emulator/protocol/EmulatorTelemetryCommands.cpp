/*
 * Turns typed commands into changes of the emulated telemetry. perform() offers the line to four
 * groups in turn; a group answers nullopt when the command is not its own, and otherwise a line of
 * text, either the confirmation or what the command needs. Arguments are parsed before the model
 * is touched, so a line refused here leaves it as it was. Most commands write AircraftModel
 * through updateModel(), and the records pushed later pick the change up; some also go to the
 * parameter table, the flight or the camera, because those hold the value or act on it.
 */
#include "tools/emulator/protocol/EmulatorTelemetryCommands.h"

#include <vector>

#include "fnd/Clock.h"
#include "fnd/Format.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorCardCommands.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTelemetry.h"

namespace emulator {

// Written by hand apart from the parsers below, so a range or word changed there must be changed
// here and in the command's own error line.
const char* const kTelemetryHelp =
    "  battery PERCENT     the flight battery's charge (0-100); at or below MC_VoltageWarning (30) in the air the\n"
    "                      count 10 -> 0 and going home, at or below MC_SeriousVoltageWarning (10) landing\n"
    "  battery-warning 0|1|2|3  the display record's battery warning level\n"
    "  battery-state HEX   the energy record's smart-battery state word; first-charge on|off its bit 11\n"
    "  gps COUNT [invalid] satellites (0-255) and whether the position is valid\n"
    "  mode N              the flight mode (0-127)\n"
    "  failsafe|compass-error|imu-warm|beginner on|off  the display and low-frequency records' flags\n"
    "  compass-cal 0|1|2|3|off  a compass calibration shown at that step (off: none)\n"
    "  near-limit distance|height|off  the low-frequency record's near-limit flags\n"
    "  limit-state AREA [ACTION]  the fly-limit state (area 0-3, action 1: collision avoidance)\n"
    "  takeoff-fail REASON the take-off refusal (1-127, for 2 s; 0 clears); flight-action REASON (0-255)\n"
    "  common-status HEX   the flight controller's status word; osd-version N its versionC (default 4)\n"
    "  tripod STATE        the landing gear (0-7, second family only)\n"
    "  gimbal PITCH [YAW]  the gimbal's angles in degrees; gimbal-yaw-limit left|right|off\n"
    "  gimbal-cal start|ok|fail  the calibration shown now (ok or fail: also how the calibrations the\n"
    "                      application starts end, 5 s on; a running one ends so; default ok)\n"
    "  signal video RAW|rc PERCENT  the video link's 7-bit code (0-127) or the control link's percent\n"
    "  rc-battery PERCENT  the remote controller's battery; rc role master|slave its role\n"
    "  rc shutter          the remote controller's shutter button held 0.3 s (a photo in photo mode)\n"
    "  rc wheel-moved      the wheel's flag in the next channel push\n"
    "  snr                 whether the satellite signals (3,69) are pushed (switched by the application),\n"
    "                      and how many radio-signal requests (6,48) the remote controller had\n"
    "  card ok|none|full|slow|index-full|state N  the camera's card (state 0-15); card free MB its free megabytes\n"
    "  card empty          no files on the card\n"
    "  camera-mode N       the camera's work mode\n"
    "  ultrasonic HEIGHT|off  the ultrasonic height (0-25.5 m) or none\n"
    "  product 1|2|3       the product the ground radio reports (1 the second family; read at the next connection)\n";

namespace {

// Exactly one word, spelt as shown; an empty argument, a second word or other spelling gives
// nullopt, and the caller then prints what the command needs.
std::optional<bool> telOnOff(std::string_view arguments) {
    const auto w = commandWords(arguments);
    if (w.size() != 1) return std::nullopt;
    if (w[0] == "on") return true;
    if (w[0] == "off") return false;
    return std::nullopt;
}

// The one word of the arguments as a whole number in [min, max].
std::optional<long long> telInteger(std::string_view arguments, long long min, long long max) {
    const auto w = commandWords(arguments);
    // Extra words are refused rather than ignored, so `mode 6 7` does not pass as mode 6.
    if (w.size() != 1) return std::nullopt;
    return commandInteger(w[0], min, max);
}

// A 32-bit word in hexadecimal, with or without 0x.
std::optional<std::uint32_t> telHexWord(std::string_view arguments) {
    const auto w = commandWords(arguments);
    if (w.size() != 1) return std::nullopt;
    // The digits are hexadecimal with or without the prefix: `10` is handed on as 0x10 and means
    // 16. A bare `0x` has no digits and so does not count as prefixed.
    const bool prefixed = w[0].size() > 2 && w[0][0] == '0' && (w[0][1] == 'x' || w[0][1] == 'X');
    // The string built here lives to the end of this statement, so the number is taken from it at
    // once. The upper bound is the largest 32-bit value, which lets the cast below lose nothing.
    const auto v = commandInteger(prefixed ? w[0] : "0x" + std::string(w[0]), 0, 0xFFFFFFFFLL);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

}  // namespace

// The help for the card's files is kept apart, as those commands are handled by
// performCardFileCommand().
std::string EmulatorTelemetryCommands::help() const { return std::string(kTelemetryHelp) + kCardFileHelp; }

// The switch comes from the model, but the number of (6,48) requests is counted by the device,
// which is why the signals have an entry of their own beside the telemetry.
void EmulatorTelemetryCommands::addState(fnd::Dictionary& state) const {
    state.set("telemetry", device_.telemetry().state());
    state.set("snr", fnd::Dictionary{{"enabled", device_.model().telemetry.snrEnabled},
                                     {"rcRequests", static_cast<long long>(device_.requestCount(6, 48))}});
}

// The first group that knows the command ends the search. This relies on commandArguments()
// matching the whole command word: `battery` is tried before `battery-warning`, and `gimbal`
// before `gimbal-cal`, so a match on the beginning alone would take the longer commands for the
// shorter ones. A final nullopt means that none of the groups knows the line.
std::optional<std::string> EmulatorTelemetryCommands::perform(std::string_view command) {
    if (auto r = performSwitch(command)) return r;
    if (auto r = performBattery(command)) return r;
    if (auto r = performLinks(command)) return r;
    return performGimbalAndCamera(command);
}

// The plain on/off flags share one table, so another flag of that kind needs just a row there; the
// commands with arguments of their own follow one by one.
std::optional<std::string> EmulatorTelemetryCommands::performSwitch(std::string_view command) {
    struct Switch {
        const char* name;
        // A pointer to the member, so the loop can set whichever flag the row names in the model
        // it is given.
        bool AircraftTelemetry::*field;
        const char* what;
    };
    static constexpr Switch kSwitches[] = {
        {"failsafe", &AircraftTelemetry::failsafe, "failsafe"},
        {"compass-error", &AircraftTelemetry::compassError, "compass error"},
        {"imu-warm", &AircraftTelemetry::imuWarming, "IMU warming up"},
        {"beginner", &AircraftTelemetry::beginnerMode, "beginner mode"},
    };
    for (const auto& s : kSwitches) {
        const auto a = commandArguments(command, s.name);
        if (!a) continue;
        const auto on = telOnOff(*a);
        if (!on) return fnd::format("emulator: %@ needs on|off", s.name);
        // For `beginner` this alone would last until the next tick(), which copies the table's
        // byte over the model's flag; hence the write to the table that follows.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.*(s.field) = *on; });
        // The table's copy is what the flight controller reports from now on.
        if (s.field == &AircraftTelemetry::beginnerMode)
            if (auto table = device_.telemetry().parameterTable())
                table->setValue(kParam_MC_g_config_novice_cfg_novice_func_enabled_0, fnd::Data{*on ? std::uint8_t{1} : std::uint8_t{0}});
        return fnd::format("emulator: %@ %@", s.what, *on ? "on" : "off");
    }
    if (auto a = commandArguments(command, "mode")) {
        const auto n = telInteger(*a, 0, 127);
        if (!n) return "emulator: mode needs N (0-127)";
        device_.updateModel([&](AircraftModel& m) { m.flightMode = static_cast<int>(*n); });
        return fnd::format("emulator: flight mode %lld", *n);
    }
    if (auto a = commandArguments(command, "gps")) {
        const auto w = commandWords(*a);
        // A wrong number of words leaves n empty, just as a bad number does, so one test below
        // covers both.
        const auto n = !w.empty() && w.size() <= 2 ? commandInteger(w[0], 0, 255) : std::nullopt;
        if (!n || (w.size() == 2 && w[1] != "invalid")) return "emulator: gps needs COUNT (0-255) [invalid]";
        // The position's validity is set each time: `gps 12 invalid` makes it invalid and a later
        // `gps 12` makes it valid again. A count below 6 or an invalid position also keeps tick()
        // from recording the home.
        const bool valid = w.size() == 1;
        device_.updateModel([&](AircraftModel& m) {
            m.gpsCount = static_cast<int>(*n);
            m.telemetry.gpsValid = valid;
        });
        return fnd::format("emulator: %lld satellites, position %@", *n, valid ? "valid" : "invalid");
    }
    if (auto a = commandArguments(command, "compass-cal")) {
        const auto w = commandWords(*a);
        const bool off = w.size() == 1 && w[0] == "off";
        // `off` is not a number, so it is set aside first; n is then empty for a good reason and
        // must not be taken for an error.
        const auto n = off ? std::nullopt : telInteger(*a, 0, 3);
        if (!off && !n) return "emulator: compass-cal needs 0|1|2|3|off";
        device_.updateModel([&](AircraftModel& m) {
            m.telemetry.compassAdjusting = !off;
            // `off` leaves the last step in the model; it is not shown while no calibration runs.
            if (n) m.telemetry.compassState = static_cast<std::uint8_t>(*n);
            // With -1, tick() leaves the calibration alone, so the typed step stays until
            // something else changes it. A run that the application started is taken off the clock
            // too.
            m.telemetry.compassRunSeconds = -1;
        });
        return off ? std::string("emulator: no compass calibration")
                   : fnd::format("emulator: compass calibration at state %lld", *n);
    }
    if (auto a = commandArguments(command, "near-limit")) {
        const auto w = commandWords(*a);
        if (w.size() != 1 || (w[0] != "distance" && w[0] != "height" && w[0] != "off"))
            return "emulator: near-limit needs distance|height|off";
        // Both flags are written each time, so choosing one limit clears the other and `off`
        // clears both.
        device_.updateModel([&](AircraftModel& m) {
            m.telemetry.nearDistanceLimit = w[0] == "distance";
            m.telemetry.nearHeightLimit = w[0] == "height";
        });
        return fnd::format("emulator: near limit %@", std::string(w[0]));
    }
    if (auto a = commandArguments(command, "limit-state")) {
        const auto w = commandWords(*a);
        const auto area = !w.empty() && w.size() <= 2 ? commandInteger(w[0], 0, 3) : std::nullopt;
        // A missing action counts as 0, but one that is present and wrong leaves the optional
        // empty and refuses the line: `limit-state 2` gives area 2 with action 0, `limit-state 2
        // x` changes nothing.
        const auto action = w.size() == 2 ? commandInteger(w[1], 0, 255) : std::optional<long long>(0);
        if (!area || !action) return "emulator: limit-state needs AREA (0-3) [ACTION (0-255)]";
        device_.updateModel([&](AircraftModel& m) {
            // An area other than 0 also sets the enable flag in the record that push() sends.
            m.telemetry.limitArea = static_cast<std::uint8_t>(*area);
            m.telemetry.limitAction = static_cast<std::uint8_t>(*action);
        });
        return fnd::format("emulator: fly-limit area %lld, action %lld", *area, *action);
    }
    if (auto a = commandArguments(command, "takeoff-fail")) {
        const auto n = telInteger(*a, 0, 127);
        if (!n) return "emulator: takeoff-fail needs a REASON 0-127";
        // The flight keeps the refusal and words the answer itself, so there is no updateModel()
        // here.
        return device_.flight().failTakeoff(static_cast<std::uint8_t>(*n));
    }
    if (auto a = commandArguments(command, "flight-action")) {
        const auto n = telInteger(*a, 0, 255);
        if (!n) return "emulator: flight-action needs a REASON 0-255";
        // tick() sets the reason back to 0 when the motors stop. Typed on the ground, it stays
        // through the next flight and ends with that one.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.flightActionReason = static_cast<std::uint8_t>(*n); });
        return fnd::format("emulator: flight-action reason %lld", *n);
    }
    if (auto a = commandArguments(command, "common-status")) {
        const auto v = telHexWord(*a);
        if (!v) return "emulator: common-status needs a HEX word";
        // Replaces the whole word; bits set earlier are not kept.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.commonStatus = *v; });
        return fnd::format("emulator: flight controller's status word 0x%x", *v);
    }
    if (auto a = commandArguments(command, "osd-version")) {
        const auto n = telInteger(*a, 0, 255);
        if (!n) return "emulator: osd-version needs N (0-255)";
        // The model changes at once and so do the records filled from it; the note in the answer
        // is about when the application looks at it.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.versionC = static_cast<std::uint8_t>(*n); });
        return fnd::format("emulator: display record version %lld (the application takes it at the next connection)", *n);
    }
    if (auto a = commandArguments(command, "tripod")) {
        const auto n = telInteger(*a, 0, 7);
        if (!n) return "emulator: tripod needs STATE (0-7)";
        // Stored for whichever product is played, but push() sends the record for product 1 alone.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.tripodState = static_cast<std::uint8_t>(*n); });
        return fnd::format("emulator: landing gear state %lld", *n);
    }
    return std::nullopt;
}

std::optional<std::string> EmulatorTelemetryCommands::performBattery(std::string_view command) {
    if (auto a = commandArguments(command, "battery")) {
        const auto n = telInteger(*a, 0, 100);
        if (!n) return "emulator: battery needs PERCENT (0-100)";
        device_.updateModel([&](AircraftModel& m) {
            m.batteryPercent = static_cast<int>(*n);
            // The drain counted so far belongs to the old charge, so it starts again from 0 with
            // the typed one.
            m.batteryDrained = 0;
            // Keeps the voltage in line with the charge: 13200 at 0 %, 14500 at 50 % and 15800 at
            // 100 %. Without it the energy record would show a new percentage beside the old
            // voltage.
            m.batteryVoltage = 13200 + m.batteryPercent * 26;
        });
        return fnd::format("emulator: battery %lld %%", *n);
    }
    if (auto a = commandArguments(command, "battery-warning")) {
        const auto n = telInteger(*a, 0, 3);
        if (!n) return "emulator: battery-warning needs 0|1|2|3";
        // Sets the level shown and leaves the charge as it is; use `battery` to bring the charge
        // itself down to a warning level.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.batteryWarning = static_cast<std::uint8_t>(*n); });
        return fnd::format("emulator: battery warning level %lld", *n);
    }
    if (auto a = commandArguments(command, "battery-state")) {
        const auto v = telHexWord(*a);
        if (!v) return "emulator: battery-state needs a HEX word";
        // Replaces all 32 bits, bit 11 included, so it also undoes or sets what `first-charge`
        // did.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.smartBatteryState = *v; });
        return fnd::format("emulator: smart-battery state 0x%x", *v);
    }
    if (auto a = commandArguments(command, "first-charge")) {
        const auto on = telOnOff(*a);
        if (!on) return "emulator: first-charge needs on|off";
        // The mask is 0x800. With a state of 0x1, `on` gives 0x801 and `off` gives 0x1 again; the
        // other bits of the word are kept both ways.
        constexpr std::uint32_t kFirstChargeBit = 1u << 11;
        device_.updateModel([&](AircraftModel& m) {
            if (*on) m.telemetry.smartBatteryState |= kFirstChargeBit;
            else m.telemetry.smartBatteryState &= ~kFirstChargeBit;
        });
        return fnd::format("emulator: first charge not full %@", *on ? "on" : "off");
    }
    return std::nullopt;
}

std::optional<std::string> EmulatorTelemetryCommands::performLinks(std::string_view command) {
    if (auto a = commandArguments(command, "signal")) {
        const auto w = commandWords(*a);
        const bool video = w.size() == 2 && w[0] == "video";
        const bool rc = w.size() == 2 && w[0] == "rc";
        // The range depends on the link: a 7-bit code up to 127 for video, a percentage up to 100
        // for the control link. Any other first word, or a wrong number of words, leaves n empty.
        const auto n = video ? commandInteger(w[1], 0, 127) : rc ? commandInteger(w[1], 0, 100) : std::nullopt;
        if (!n) return "emulator: signal needs video RAW (0-127) or rc PERCENT (0-100)";
        // Once n has a value exactly one of video and rc is true, so testing video is enough to
        // choose the field.
        device_.updateModel([&](AircraftModel& m) {
            (video ? m.telemetry.videoSignalRaw : m.telemetry.rcSignalPercent) = static_cast<std::uint8_t>(*n);
        });
        // The raw code is not a percentage, so the answer gives the decoded one beside it; state()
        // decodes it the same way.
        if (video)
            return fnd::format("emulator: video link code %lld (%d %%)", *n,
                               ZYROFDMPushRadioSignalPack::rssiFromCode(static_cast<std::uint8_t>(*n)));
        return fnd::format("emulator: control link %lld %%", *n);
    }
    // Reports and changes nothing, since switching the signals is up to the application through
    // (3,70). With the GPS off the satellites in view read 0, whatever count was typed.
    if (auto a = commandArguments(command, "snr")) {
        if (!commandWords(*a).empty()) return "emulator: snr takes no arguments";
        const AircraftModel m = device_.model();
        return fnd::format("emulator: snr %@ (%d satellites in view), %llu remote-controller requests",
                           m.telemetry.snrEnabled ? "on" : "off", EmulatorTelemetry::satellitesInView(m),
                           static_cast<unsigned long long>(device_.requestCount(6, 48)));
    }
    if (auto a = commandArguments(command, "rc-battery")) {
        const auto n = telInteger(*a, 0, 100);
        if (!n) return "emulator: rc-battery needs PERCENT (0-100)";
        device_.updateModel([&](AircraftModel& m) { m.telemetry.rcBatteryPercent = static_cast<std::uint8_t>(*n); });
        return fnd::format("emulator: remote controller's battery %lld %%", *n);
    }
    if (auto a = commandArguments(command, "rc")) {
        const auto w = commandWords(*a);
        if (w.size() == 1 && w[0] == "shutter") {
            // The button down for a moment; the remote controller has the camera take the photo.
            device_.updateModel([](AircraftModel& m) {
                // fillRc() shows the button as down while the clock is short of this time; at ten
                // channel pushes a second that is about three of them. A second press counts 0.3 s
                // from its own moment and does not add to the first.
                m.telemetry.rcShutterUntil =
                    fnd::Clock::monotonicNow() + fnd::secondsToMicros(EmulatorTelemetry::kRcShutterSeconds);
                ++m.telemetry.rcShutterPresses;
            });
            // The flag above merely shows the button in the channel push; the photo comes from
            // this call. Without a camera the button is still shown and counted.
            if (camera_) camera_->camera().remoteShutter();
            return fnd::format("emulator: remote controller's shutter button down for %.1f s",
                               EmulatorTelemetry::kRcShutterSeconds);
        }
        if (w.size() == 1 && w[0] == "wheel-moved") {
            device_.updateModel([](AircraftModel& m) {
                // Just raises the flag for the channel push; the counter beside it lets `state`
                // tell how often the wheel was moved even after the flag is gone.
                m.telemetry.rcWheelMoved = true;
                ++m.telemetry.rcWheelMoves;
            });
            return "emulator: remote controller's wheel moved";
        }
        // Reached when the line was neither of the two single-word forms, so the message names all
        // three.
        if (w.size() != 2 || w[0] != "role" || (w[1] != "master" && w[1] != "slave"))
            return "emulator: rc needs role master|slave, shutter or wheel-moved";
        const bool slave = w[1] == "slave";
        // The same field that the application sets with (6,6); whichever came last holds.
        device_.updateModel([&](AircraftModel& m) { m.telemetry.rcRole = slave ? 1 : 0; });
        return fnd::format("emulator: remote controller %@", slave ? "slave" : "master");
    }
    if (auto a = commandArguments(command, "product")) {
        const auto n = telInteger(*a, 1, 3);
        if (!n) return "emulator: product needs 1|2|3";
        const auto code = static_cast<std::uint8_t>(*n);
        // The table must have the new code as well, because tick() copies its product into the
        // model at each step and would bring the old one back. Without a table, the write to the
        // model below is enough.
        if (auto table = device_.telemetry().parameterTable()) table->setGroundRadioProductCode(code);
        device_.updateModel([&](AircraftModel& m) { m.telemetry.product = code; });
        return fnd::format("emulator: product %lld (the application takes it at the next connection)", *n);
    }
    return std::nullopt;
}

std::optional<std::string> EmulatorTelemetryCommands::performGimbalAndCamera(std::string_view command) {
    if (auto a = commandArguments(command, "gimbal")) {
        const auto w = commandWords(*a);
        // Words that are not numbers or lie outside the range are left out of v, so a difference
        // in size from w shows that one was bad: `gimbal -30 x` leaves one value for two words and
        // is refused.
        std::vector<double> v;
        for (const auto& word : w)
            if (auto d = commandDecimal(word); d && *d >= -180 && *d <= 180) v.push_back(*d);
        if (w.empty() || w.size() > 2 || v.size() != w.size()) return "emulator: gimbal needs PITCH [YAW] (degrees, -180...180)";
        device_.updateModel([&](AircraftModel& m) {
            m.gimbalPitch = v[0];
            // With the pitch alone, the yaw stays where it is.
            if (v.size() == 2) m.gimbalYaw = v[1];
        });
        // Read back from the model because the yaw may not have been typed; the answer shows both
        // angles as they now stand.
        const AircraftModel m = device_.model();
        return fnd::format("emulator: gimbal pitch %.1f yaw %.1f", m.gimbalPitch, m.gimbalYaw);
    }
    if (auto a = commandArguments(command, "gimbal-cal")) {
        const auto w = commandWords(*a);
        if (w.size() != 1 || (w[0] != "start" && w[0] != "ok" && w[0] != "fail"))
            return "emulator: gimbal-cal needs start|ok|fail";
        const bool start = w[0] == "start", fail = w[0] == "fail";
        // Set inside the callback and used after it, so the answer fits the case that was found
        // there.
        bool timed = false;
        device_.updateModel([&](AircraftModel& m) {
            AircraftTelemetry& t = m.telemetry;
            // `ok` and `fail` also settle how later calibrations end, while `start` leaves that
            // choice alone.
            if (!start) t.gimbalCalibrationFails = fail;  // how the calibrations (4,8) start end
            // A calibration the application started runs on and ends so; else the state shows at once.
            timed = t.gimbalCalibrationSeconds >= 0;
            // Leaves the callback, not the command. With a run at 3 s, `fail` just stores the
            // outcome, and tick() ends the run as failed at 5 s.
            if (timed && !start) return;
            t.gimbalCalibrating = start;
            // A calibration begun by `start` is not timed: it shows as running until `ok` or
            // `fail` is typed, or until the application starts one. Typed during a timed run,
            // `start` turns that run into one held in the same way.
            t.gimbalCalibrationSeconds = -1;  // held as typed
            if (!start) {
                t.gimbalCalibrated = !fail;
                t.gimbalCalibrationFailed = fail;
            }
        });
        if (timed && !start) return fnd::format("emulator: gimbal calibration running, ends %@", fail ? "failed" : "ok");
        return fnd::format("emulator: gimbal calibration %@", std::string(w[0]));
    }
    if (auto a = commandArguments(command, "gimbal-yaw-limit")) {
        const auto w = commandWords(*a);
        if (w.size() != 1 || (w[0] != "left" && w[0] != "right" && w[0] != "off"))
            return "emulator: gimbal-yaw-limit needs left|right|off";
        // The sign is what fillGimbal() multiplies by 300 to place the yaw at that side's limit.
        const int limit = w[0] == "left" ? -1 : w[0] == "right" ? 1 : 0;
        device_.updateModel([&](AircraftModel& m) { m.telemetry.gimbalYawLimit = limit; });
        return fnd::format("emulator: gimbal yaw limit %@", std::string(w[0]));
    }
    if (auto a = commandArguments(command, "card")) {
        // The order of the checks matters: `free` first, then the commands for the card's files,
        // then the words that set the card's state. A line that fits none of them ends at the
        // message below.
        const auto w = commandWords(*a);
        std::optional<long long> state;
        if (w.size() == 2 && w[0] == "free") {
            // Checked before the camera is looked for, so a wrong number gets its own message even
            // when no camera is played. The upper bound is the card's whole size.
            const auto mb = commandInteger(w[1], 0, EmulatorCamera::kCardMegabytes);
            if (!mb) return fnd::format("emulator: card free needs MB (0-%u)", EmulatorCamera::kCardMegabytes);
            if (!camera_) return "emulator: no camera is played";
            camera_->camera().setFreeMegabytes(static_cast<std::uint32_t>(*mb));
            return fnd::format("emulator: card %lld MB free", *mb);
        }
        // Null when no camera is played or the camera has no card files, so what follows must cope
        // with null.
        const auto card = camera_ ? camera_->camera().card() : nullptr;
        // No line back means that the words were not a file command, and the search goes on below.
        if (auto line = performCardFileCommand(card.get(), w)) return line;
        if (w.size() == 1 && w[0] == "empty") {
            if (!card) return "emulator: the camera has no card files";
            card->clear();
            return "emulator: card emptied (no files)";
        }
        // The named words are short forms of `state N`: `ok` is the same as `state 0`, `full` as
        // `state 8` and `index-full` as `state 11`. An N outside 0-15 leaves the state empty and
        // is refused; the record has four bits for it.
        if (w.size() == 1 && w[0] == "ok") state = 0;
        else if (w.size() == 1 && w[0] == "full") state = 8;
        else if (w.size() == 1 && w[0] == "slow") state = EmulatorCamera::kCardSlow;
        else if (w.size() == 1 && w[0] == "index-full") state = 11;
        else if (w.size() == 2 && w[0] == "state") state = commandInteger(w[1], 0, 15);
        // `none` is kept apart from the states because it takes the card out rather than
        // describing it.
        const bool none = w.size() == 1 && w[0] == "none";
        if (!state && !none)
            return "emulator: card needs ok|none|full|slow|index-full|empty|files|free MB|state N (0-15)|clip ...|photo ...";
        device_.updateModel([&](AircraftModel& m) {
            // Each state puts the card back in, so `card full` after `card none` gives a full
            // card. `none` keeps the stored state, but fillCameraStatus() does not send it while
            // the card is out.
            m.telemetry.sdCard = !none;
            if (state) m.telemetry.sdCardState = static_cast<std::uint8_t>(*state);
        });
        // The state is read only when the card is not taken out; the test above has made sure that
        // it is set then.
        return none ? std::string("emulator: no card") : fnd::format("emulator: card state %lld", *state);
    }
    if (auto a = commandArguments(command, "camera-mode")) {
        const auto n = telInteger(*a, 0, 255);
        if (!n) return "emulator: camera-mode needs N (0-255)";
        if (!camera_) return "emulator: no camera is played";
        // The work mode belongs to the camera and not to the model, so without a camera there is
        // nothing to set.
        camera_->setWorkMode(static_cast<std::uint8_t>(*n));
        return fnd::format("emulator: camera work mode %lld", *n);
    }
    if (auto a = commandArguments(command, "ultrasonic")) {
        const auto w = commandWords(*a);
        const bool off = w.size() == 1 && w[0] == "off";
        // Empty for `off` as well as for a bad number, hence the separate test of `off` in the
        // next line.
        const auto h = !off && w.size() == 1 ? commandDecimal(w[0]) : std::nullopt;
        // 25.5 m is the most that the display record can carry: fillOsd() sends tenths of a metre
        // in one byte, and 255 is its top.
        if (!off && (!h || *h < 0 || *h > 25.5)) return "emulator: ultrasonic needs HEIGHT (0-25.5 m) or off";
        device_.updateModel([&](AircraftModel& m) {
            // `off` empties the value, which is not the same as 0: a height of 0 m still reports
            // the sensor as used.
            m.telemetry.ultrasonicHeight = off ? std::nullopt : h;
        });
        return off ? std::string("emulator: ultrasonic off") : fnd::format("emulator: ultrasonic height %.1f m", *h);
    }
    return std::nullopt;
}

}  // namespace emulator
