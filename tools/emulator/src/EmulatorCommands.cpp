/*
 * Turns one typed console line into an action on the emulator and the answer to print. A line is
 * trimmed, compared with the built-in commands, then offered to the extensions and last to the
 * transfer and upgrade handlers; the first one that claims it ends the search. The status and
 * state answers are put together at the moment of asking from the emulator, the device and
 * whatever the extensions add. The two splitting helpers return views into the caller's text and
 * copy nothing.
 */
#include "tools/emulator/src/EmulatorCommands.h"

#include <algorithm>
#include <vector>

#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTransfer.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace emulator {

// Kept free of newlines because it also goes inside the one-line answer to an unknown command.
// Commands of the extensions are not listed here; they reach the help text through help().
const char* const kCommandList =
    "drop, reconnect, pause-video, resume-video, status, state, module NAME|TYPE off|on, "
    "transfer ready-after N|never|block-size S|resync INDEX|reset, upgrade run [RESULT]|phase P [BYTE...]|stop|notice "
    "CODE, help, quit";

// Matches a whole word, not a prefix: with the name "param", "param x" gives " x" with its blank
// still in front, and "params" gives nullopt. A bare "param" gives an empty view, which is still a
// match, so callers must test the optional and not the text. Blanks before the command are not
// skipped; trim them first.
std::optional<std::string_view> commandArguments(std::string_view command, std::string_view name) {
    if (command.substr(0, name.size()) != name) return std::nullopt;
    const auto rest = command.substr(name.size());
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') return std::nullopt;
    return rest;
}

// The words point into the text behind s and are valid only as long as that text lives. Runs of
// blanks make no empty words, so " a  b " yields just "a" and "b".
std::vector<std::string_view> commandWords(std::string_view s) {
    std::vector<std::string_view> words;
    while (!s.empty()) {
        const auto start = s.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        s.remove_prefix(start);
        // After the last word there is no blank to find and the search returns npos, the largest
        // value, which min turns into the end of the text.
        const auto end = std::min(s.find_first_of(" \t"), s.size());
        words.push_back(s.substr(0, end));
        s.remove_prefix(end);
    }
    return words;
}

namespace {

std::string moduleList() {
    std::string out;
    for (const auto& m : kEmulatorModules) {
        if (!out.empty()) out += ", ";
        out += fnd::format("%@ %d", m.name, static_cast<int>(m.type));
    }
    return out;
}

}  // namespace

EmulatorCommands::Reply EmulatorCommands::perform(std::string_view command) {
    // Leading and trailing blanks are typing, not part of the command.
    const auto first = command.find_first_not_of(" \t");
    command = first == std::string_view::npos ? std::string_view{} : command.substr(first);
    // For an all-blank line the view is already empty; the search returns npos, npos + 1 wraps to
    // 0, and the view stays empty, which leads to a reply without a line.
    command = command.substr(0, command.find_last_not_of(" \t") + 1);
    if (command.empty()) return {};
    if (command == "quit" || command == "exit") return {true, "emulator: quitting"};
    if (command == "drop") {
        emulator_.dropLink();
        return {false, "emulator: link dropped until reconnect"};
    }
    if (command == "reconnect") {
        emulator_.reconnect();
        return {false, "emulator: reconnecting"};
    }
    if (command == "pause-video") {
        video_.pause();
        return {false, "emulator: video paused"};
    }
    if (command == "resume-video") {
        video_.resume();
        return {false, "emulator: video resumed"};
    }
    if (command == "status") return {false, statusLine()};
    if (command == "state") return {false, stateLine()};
    if (command == "module" || command.substr(0, 7) == "module " || command.substr(0, 7) == "module\t")
        return module(command.substr(6));
    if (command == "help") return {false, helpText()};
    // The place of this loop decides who wins: an extension cannot take over a command tested
    // above it, but it can claim "transfer" or "upgrade" lines before the handlers below see them.
    for (const auto& e : extensions_)
        if (auto line = e->perform(command)) return {false, std::move(*line)};
    // Without a transfer object the line falls through to the unknown-command answer, while
    // upgrade below has its own answer for a missing device. The bare word is exactly 8 characters
    // long, so substr(8) is still valid and gives empty arguments.
    if (transfer_ && (command == "transfer" || command.substr(0, 9) == "transfer " || command.substr(0, 9) == "transfer\t"))
        return {false, transfer_->perform(command.substr(8))};
    if (command == "upgrade" || command.substr(0, 8) == "upgrade " || command.substr(0, 8) == "upgrade\t")
        return {false, upgrade_ ? upgrade_->perform(command.substr(7)) : "emulator: no modules are played"};
    // Only the start of an unknown line is echoed: it may be anything.
    return {false, fnd::format("emulator: unknown command \"%@\"; commands: %@", fnd::printable(command.substr(0, 40)),
                               kCommandList)};
}

// Checks the form first, then the module, and the device last, so a mistyped line gets the usage
// text even when there is no device.
EmulatorCommands::Reply EmulatorCommands::module(std::string_view arguments) {
    const auto words = commandWords(arguments);
    if (words.size() != 2 || (words[1] != "off" && words[1] != "on"))
        return {false, "emulator: module needs NAME|TYPE off|on; modules: " + moduleList()};
    const auto type = emulatorModuleType(words[0]);
    if (!type)
        return {false, fnd::format("emulator: unknown module \"%@\"; modules: %@",
                                   fnd::printable(std::string(words[0].substr(0, 40))), moduleList())};
    if (!device_) return {false, "emulator: no modules are played"};
    const bool on = words[1] == "on";
    device_->setModuleOn(*type, on);
    return {false, fnd::format("emulator: module %@ (%d) %@", emulatorModuleName(*type), static_cast<int>(*type),
                               on ? "on" : "off")};
}

std::string EmulatorCommands::helpText() const {
    std::string out = fnd::format("emulator: commands: %@", kCommandList);
    for (const auto& e : extensions_) {
        const std::string h = e->help();
        if (!h.empty()) out += "\n" + h;
    }
    return out;
}

std::string EmulatorCommands::stateLine() const {
    fnd::Dictionary state;
    state.set("link", emulator_.isLinkUp() ? "up" : "down");
    state.set("greetings", fnd::Dictionary{{"command", emulator_.greetCount(Channel::Command)},
                                           {"video", emulator_.greetCount(Channel::Video)}});
    // Without a device the model, modulesOff and upgrade keys are left out of the JSON altogether,
    // so a reader must treat them as optional.
    if (device_) {
        const AircraftModel m = device_->model();
        state.set("model", fnd::Dictionary{
                               {"latitude", m.latitude},
                               {"longitude", m.longitude},
                               {"height", m.height},
                               {"speed", fnd::Dictionary{{"north", m.speedNorth}, {"east", m.speedEast}, {"down", m.speedDown}}},
                               {"attitude", fnd::Dictionary{{"pitch", m.pitch}, {"roll", m.roll}, {"yaw", m.yaw}}},
                               {"mode", m.flightMode},
                               {"motors", m.motorsOn},
                               {"battery", fnd::Dictionary{{"percent", m.batteryPercent}, {"voltage", m.batteryVoltage}}},
                               {"satellites", m.gpsCount},
                               {"home", fnd::Dictionary{{"latitude", m.homeLatitude}, {"longitude", m.homeLongitude}}},
                           });
        fnd::Array off;
        for (std::uint8_t type : device_->modulesOff()) off.push_back(emulatorModuleName(type));
        state.set("modulesOff", std::move(off));
        if (upgrade_) state.set("upgrade", upgrade_->state());
    }
    // Extensions write straight into the top-level dictionary, so their keys share one name space
    // with those set in this method.
    for (const auto& e : extensions_) e->addState(state);
    if (transfer_) state.set("transfer", transfer_->stateValue());
    return fnd::json::serialize(fnd::Value(std::move(state)));
}

// The sent figures are running totals, but the received one is the size of the buffer kept for
// inspection. That buffer is limited and can be cleared, so the figure may stand still or fall
// while bytes keep coming in.
std::string EmulatorCommands::statusLine() const {
    return fnd::format(
        "emulator: link %@, greetings %d command / %d video, sent %llu command / %llu video bytes%@, received %zu "
        "command bytes",
        emulator_.isLinkUp() ? "up" : "down", emulator_.greetCount(Channel::Command),
        emulator_.greetCount(Channel::Video), static_cast<unsigned long long>(emulator_.sentCommandByteCount()),
        static_cast<unsigned long long>(emulator_.sentVideoByteCount()), video_.isPaused() ? " (video paused)" : "",
        emulator_.receivedCommandBytes().size());
}

}  // namespace emulator
