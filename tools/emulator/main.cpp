// zyr-emulator: the remote controller stand-in as a process of its own.
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "crypto/Md5.h"
#include "fnd/RunLoop.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/src/TraceLines.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorFlightControl.h"
#include "tools/emulator/protocol/EmulatorGimbal.h"
#include "tools/emulator/protocol/EmulatorIMU.h"
#include "tools/emulator/protocol/EmulatorMCSettings.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorMaintenance.h"
#include "tools/emulator/protocol/EmulatorModuleStatus.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorPlayback.h"
#include "tools/emulator/protocol/EmulatorRemote.h"
#include "tools/emulator/protocol/EmulatorSimulator.h"
#include "tools/emulator/protocol/EmulatorSmartBattery.h"
#include "tools/emulator/protocol/EmulatorTelemetryCommands.h"
#include "tools/emulator/protocol/EmulatorVersions.h"
#include "tools/emulator/protocol/EmulatorTransfer.h"
#include "tools/emulator/protocol/EmulatorRadio.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/src/EmulatorControl.h"
#include "tools/emulator/video/EmulatorPlaybackScreen.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

// The whole text goes to stdout for --help and to stderr after an unknown option. Only --help
// prints the extensions' own help texts after it, and these are what "below" points to.
const char* kUsage =
    "Usage: zyr-emulator [options]\n"
    "  --port-base N       USB command port N, video port N+1 (default 22345)\n"
    "  --host ADDR         address of the application's USB ports (default 127.0.0.1)\n"
    "  --accessory-dir DIR publish the accessory sessions in DIR\n"
    "  --home DIR          the application's container (its tmp/accessories is the default folder)\n"
    "  --quiet             no trace lines (what the application read, greetings, sessions)\n"
    "  --no-usb            do not connect to the USB ports\n"
    "  --no-accessory      do not offer the accessory sessions\n"
    "  --command LINE      run a command (as typed) before any request is answered; repeatable\n"
    "  --quit-at-end-of-input  quit when standard input ends (the application that\n"
    "                      starts the emulator passes its typed commands on this way)\n"
    "  --parent-pid PID    end when process PID, which started the emulator, ends\n"
    "  --pilot-location    print where the pilot stands (LAT,LON, the aircraft's home) and exit\n"
    "  --card DIR          the camera's card: the files of DIR as they are (default: a card made at\n"
    "                      start in <temp>/zyr-emulator-<uid>/card)\n"
    "  --help              show this text\n"
    "Commands on standard input: drop, reconnect, pause-video, resume-video, status,\n"
    "  state (one JSON line: link, greetings, the aircraft, the modules that are off),\n"
    "  module NAME|TYPE off|on (camera 1, mc 3, gimbal 4, center 5, rc 6, air-encoder 8,\n"
    "  air-radio 9, battery 11, ground-encoder 13, ground-radio 14),\n"
    "  transfer ready-after N|never, transfer block-size S, transfer resync INDEX, transfer reset\n"
    "  (the ground converter's firmware transfer; state shows what it received),\n"
    "  upgrade run [RESULT] | phase P [BYTE...] | stop | notice CODE (the aircraft's upgrade), help, quit\n"
    "  motors on|off, takeoff [METRES], land, hover, stick PITCH ROLL THROTTLE YAW, pilot LAT LON|none\n"
    "  (the aircraft in the air and where the pilot stands; below)\n"
    "  ack off|on, control (the ground radio's control records; below)\n"
    "  battery, battery-warning, battery-state, first-charge, gps, mode, failsafe, compass-error,\n"
    "  imu-warm, compass-cal, beginner, near-limit, limit-state, takeoff-fail, flight-action,\n"
    "  common-status, osd-version, tripod, gimbal, gimbal-cal, gimbal-yaw-limit, gimbal-mode, signal, rc-battery,\n"
    "  card, camera-mode, ultrasonic, rc role, product, snr (what the flight screen's warnings read; below)\n"
    "  requests [SET ID] [N] (the last requests received; below)\n"
    "  sim refuse N|off, sim motors on|off, sim type N (the flight controller's simulation mode; below)\n";

// Atomic, not a volatile flag: the signal may run its handler on any of our
// threads, two of them at once when SIGTERM and SIGINT both come.
std::atomic<bool> quitRequested{false};
// An atomic built on a lock could hang: the handler may interrupt the very thread that holds the
// lock and then wait for it forever.
static_assert(std::atomic<bool>::is_always_lock_free, "written from a signal handler");
// Stores the flag and nothing else, because logging or stopping a run loop is not allowed in a
// signal handler. The input timer in main reads the flag on its next turn, so a signal that comes
// during the setup is kept until the loop runs.
void onSignal(int) { quitRequested.store(true); }

// The kernel sends SIGTERM when the parent ends, even when something else
// still holds our standard input. A parent that ended before the request
// was made is seen in getppid() no longer being it.
bool endWithParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return true;  // left to the end of input
    // Asked after prctl(), not before: a parent that ended between an earlier check and the
    // request would be noticed by neither.
    return ::getppid() == parent;
}

}  // namespace

// Reads the options, puts the device together, runs the start commands, opens the links and then
// stays in the run loop until a quit command, a signal or, if asked for, the end of input stops
// it. Returns 2 for bad options or a card folder that cannot be opened, 1 when the parent has gone
// or the links do not start, and 0 otherwise.
int main(int argc, char** argv) {
    fnd::RunLoop::main();
    // Writing to a socket or pipe whose other end has closed would otherwise end the process; with
    // the signal ignored the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    fnd::setConsoleEnabled(true);
    emulator::EmulatorOptions options;
    bool quitAtEndOfInput = false;
    std::vector<std::string> startCommands;
    long parentPid = 0;
    std::string cardFolder;
    // Options act in the order given: a repeated --host or --card replaces the earlier one,
    // --command adds to a list, and --help or --pilot-location returns at once without looking at
    // what follows.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so that the loop does
        // not read it as an option. With --port-base at i = 1, argv[2] is returned, i becomes 2
        // and the loop goes on at 3. Without a next argument the process exits with 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zyr-emulator: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(emulator::kControlHelp, stdout);
            std::fputs(emulator::kFlightHelp, stdout);
            std::fputs(emulator::kControlRecordHelp, stdout);
            std::fputs(emulator::kCameraHelp, stdout);
            std::fputs(emulator::kTelemetryHelp, stdout);
            std::fputs(emulator::kRadioHelp, stdout);
            std::fputs(emulator::kMaintenanceHelp, stdout);
            std::fputs(emulator::kGimbalHelp, stdout);
            std::fputs(emulator::kRemoteHelp, stdout);
            std::fputs(emulator::kSmartBatteryHelp, stdout);
            std::fputs(emulator::kSimulatorHelp, stdout);
            std::fputs(emulator::kPlaybackHelp, stdout);
            return 0;
        } else if (a == "--pilot-location") {
            // The position comes from a default-constructed model, so no device, card or link is
            // needed to print it. Seven decimals of a degree are about one centimetre of latitude.
            const emulator::AircraftModel m;
            std::printf("%.7f,%.7f\n", m.homeLatitude, m.homeLongitude);
            return 0;
        } else if (a == "--port-base") {
            int base = std::atoi(value().c_str());
            // The upper limit is 65534 because the video port is one higher and 65535 is the last
            // port there is. Text without a leading number becomes 0 in atoi() and is refused here
            // too.
            if (base <= 0 || base > 65534) {
                std::fprintf(stderr, "zyr-emulator: bad port base\n");
                return 2;
            }
            options.commandPort = base;
            options.videoPort = base + 1;
        } else if (a == "--host") {
            options.host = value();
        } else if (a == "--accessory-dir") {
            options.accessoryFolder = value();
        } else if (a == "--home") {
            fnd::container::setHome(value());
        } else if (a == "--quiet") {
            emulator::setTraceLines(false);
        } else if (a == "--no-usb") {
            options.usb = false;
        } else if (a == "--no-accessory") {
            options.accessory = false;
        } else if (a == "--command") {
            startCommands.push_back(value());
        } else if (a == "--card") {
            cardFolder = value();
        } else if (a == "--quit-at-end-of-input") {
            quitAtEndOfInput = true;
        } else if (a == "--parent-pid") {
            parentPid = std::atol(value().c_str());
            // Refusing 0 and below, which includes text that is not a number, leaves 0 free to
            // mean below that no parent was given.
            if (parentPid <= 0) {
                std::fprintf(stderr, "zyr-emulator: bad parent pid\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "zyr-emulator: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    // Handlers first, so that the parent's end, signalled from now on, is a clean quit.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // PID must be the direct parent, since it is compared with getppid(): the PID of a process
    // further up is taken for a parent that has gone. This runs before the card and the device are
    // made, so nothing has to be undone.
    if (parentPid > 0 && !endWithParent(static_cast<pid_t>(parentPid))) {
        std::fprintf(stderr, "zyr-emulator: the application that started it has already gone\n");
        return 1;
    }

    // The camera's card: the folder's files as they are, or made at start in a folder of its own.
    std::string cardError;
    // Stays null when the default card cannot be made: that is only logged and the emulator runs
    // on without card files. A folder named with --card that cannot be opened ends the program
    // instead. Code that uses the card must therefore check it.
    std::shared_ptr<emulator::EmulatorCard> card;
    if (!cardFolder.empty()) {
        card = emulator::EmulatorCard::open(cardFolder, &cardError);
        if (!card) {
            std::fprintf(stderr, "zyr-emulator: %s\n", cardError.c_str());
            return 2;
        }
    } else {
        // The error_code overload reports a missing temporary folder without throwing. The user id
        // keeps the folders of different users apart: for user 1000 the card lies in
        // zyr-emulator-1000/card.
        std::error_code ec;
        const std::string base = fnd::files::join(std::filesystem::temp_directory_path(ec).string(),
                                                  "zyr-emulator-" + std::to_string(::getuid()));
        card = emulator::EmulatorCard::make(fnd::files::join(base, "card"), &cardError);
        if (!card) fnd::consoleLog("emulator: no card files (%@)", cardError);
    }
    // With --quiet this list is left out, while the failure above is logged regardless.
    if (card && emulator::traceLines()) {
        for (const auto& f : card->files())
            fnd::consoleLog("emulator: card %@ %llu bytes md5 %@", f.cameraPath, static_cast<unsigned long long>(f.length),
                            crypto::toHex(f.md5));
    }

    // The devices behind the remote controller: the protocol model with its
    // parameter table, and the camera's video stream.
    auto device = std::make_shared<emulator::EmulatorProtocolDevice>();
    device->setRunLoop(fnd::RunLoop::mainShared());
    // One table is handed to the versions, the radio, the control record, the flight controller
    // parts and others below, so they all work on the same parameters. It is also needed by name
    // at shutdown.
    auto table = emulator::EmulatorParameterTable::create();
    emulator::installParameterTable(*device, table);
    auto versions = std::make_shared<emulator::EmulatorVersions>();
    emulator::installVersions(*device, versions, table);

    // Declared before the video source, whose chunk handler holds a reference to it. Locals are
    // destroyed in reverse order, so the video source goes first.
    emulator::Emulator emu(options, device);
    EmulatorVideoSource video;
    // Chunks that arrive while the link is down are dropped, not kept for later, so an application
    // that connects gets the stream from that moment on.
    video.setChunkHandler([&emu](const std::uint8_t* bytes, std::size_t length) {
        if (emu.isLinkUp()) emu.sendVideoBytes(fnd::ByteView(bytes, length));
    });
    emu.setOnGreeted([](emulator::Channel c) {
        if (emulator::traceLines()) fnd::consoleLog("emulator: greeted on the %@ link", c == emulator::Channel::Command ? "command" : "video");
    });

    // The main run loop drives the device's pushes; standard input is read
    // between its turns, a line at a time.
    auto& loop = fnd::RunLoop::main();
    // Takes the device as a plain pointer. The shared pointer above is declared earlier and so
    // outlives the commands.
    emulator::EmulatorCommands commands(emu, video, device.get());
    commands.addExtension(std::make_shared<emulator::EmulatorControl>(*device, versions, table));
    commands.addExtension(std::make_shared<emulator::EmulatorFlightCommands>(device->flight()));
    commands.addExtension(emulator::EmulatorRadio::install(*device, table));
    commands.setTransfer(emulator::EmulatorTransfer::install(*device));
    // Kept in a variable because the playback needs its camera, and the telemetry and maintenance
    // commands need the record itself. It has to be installed before those three.
    auto controlRecord = emulator::EmulatorControlRecord::install(*device, table);
    commands.addExtension(controlRecord);
    // The camera's playback and download: its screen in the stream, its files on the video link.
    auto playback = emulator::EmulatorPlayback::install(*device, controlRecord->camera(), card, emu);
    playback->setStreamControl([&video](bool paused) {
        if (paused) video.pause();
        else video.resume();
    });
    // Returns true only when it has painted the playback screen into the three planes; u and v
    // share one stride. False means that there is no playback screen to show or no card to show it
    // from. The lambda holds shared pointers to the playback and the card, so both live at least
    // as long as the painter is set.
    video.setPainter([playback, card](std::uint8_t* y, int strideY, std::uint8_t* u, std::uint8_t* v, int strideUV,
                                      int width, int height) {
        const auto screen = playback->screenState();
        if (!screen || !card) return false;
        emulator::paintPlaybackScreen(*card, *screen, y, strideY, u, v, strideUV, width, height);
        return true;
    });
    commands.addExtension(playback);
    commands.addExtension(std::make_shared<emulator::EmulatorModuleStatus>(*device));
    commands.addExtension(std::make_shared<emulator::EmulatorTelemetryCommands>(*device, controlRecord));
    commands.addExtension(emulator::EmulatorMaintenance::install(*device, table, controlRecord));
    commands.addExtension(std::make_shared<emulator::EmulatorGimbalCommands>(*device));
    commands.addExtension(emulator::EmulatorRemote::install(*device));
    commands.addExtension(emulator::EmulatorFlightControl::install(*device, table));
    commands.addExtension(emulator::EmulatorIMU::install(*device, table));
    commands.addExtension(emulator::EmulatorSmartBattery::install(*device));
    commands.addExtension(emulator::EmulatorMCSettings::install(*device, table));
    commands.addExtension(emulator::EmulatorSimulator::install(*device));
    fnd::ConsoleLineReader reader;
    bool stdinOpen = true;
    bool quitting = false;
    // Used for the start commands and for standard input alike. The flag is needed besides
    // loop.stop(), which does not break out of the code that is handing over lines: with --command
    // quit --command land, the landing is not performed.
    auto perform = [&](std::string_view line) {
        if (quitting) return;  // what follows quit is not done
        auto reply = commands.perform(line);
        if (!reply.line.empty()) fnd::consoleWrite(reply.line);
        if (reply.quit) {
            quitting = true;
            loop.stop();
        }
    };
    // Every part of the device is in place and the start commands done before
    // the links open: an application already waiting would otherwise send its
    // link-up reads to a device still being put together.
    for (const auto& line : startCommands) perform(line);
    if (!emu.start()) {
        std::fprintf(stderr, "zyr-emulator: nothing to offer\n");
        return 1;
    }
    video.start();
    // Fires twenty times a second, so a signal is noticed within about 0.05 seconds while the loop
    // is free. The lambda refers to locals of main, which stay valid because main is inside
    // loop.run() whenever the timer fires.
    auto input = fnd::Timer::scheduled(0.05, true, [&](fnd::Timer&) {
        if (quitRequested) {
            fnd::consoleLog("emulator: quitting on a signal");
            loop.stop();
            return;
        }
        // Polled with a timeout of 0, so the main loop is never held up waiting for input. A
        // closed pipe also makes poll() return more than 0, as POLLHUP is reported without being
        // asked for, and that is how the reader gets to see the end.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // A few reads a turn at most, so that a flood of input cannot starve the loop.
        for (int reads = 0; reads < 16 && stdinOpen && !quitting && fnd::inputReadableWithoutStopping(STDIN_FILENO) &&
                            ::poll(&p, 1, 0) > 0;
             ++reads) {
            auto state = reader.readFrom(STDIN_FILENO, perform);
            // Goes back to the run loop instead of spending the remaining reads of this turn; the
            // next turn tries again.
            if (state == fnd::ConsoleLineReader::ReadState::NothingYet) break;
            if (state == fnd::ConsoleLineReader::ReadState::Ended) {
                // An ended input keeps polling as readable, so without this flag each turn would
                // read it again. Unless --quit-at-end-of-input was given, the emulator keeps
                // running and can still be ended by a signal.
                stdinOpen = false;  // without commands from now on
                if (quitAtEndOfInput) {
                    fnd::consoleLog("emulator: quitting: the application that started it has gone");
                    loop.stop();
                }
            }
        }
    });
    loop.run();
    // The timer goes first, so that no typed command can reach parts that are being shut down.
    input->invalidate();
    // Drops the painter's shared pointers to the playback and the card.
    video.setPainter(nullptr);
    video.stop();
    // The table's subscriptions end and its push sink is taken away before the links close, so it
    // has nothing left to push to an emulator that has stopped.
    table->stopSubscriptions();
    table->setPushSink(nullptr);
    emu.stop();
    return 0;
}
