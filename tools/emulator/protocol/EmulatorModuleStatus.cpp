/*
 * Sets and reports the status words of the aircraft's modules. perform() parses a module name and
 * a hex word and writes the word into the device's model; addState() lists the words from a copy
 * of that model. The flight controller's word has its own telemetry field and the others share a
 * map, a split that perform() and word() must make alike.
 */
#include "tools/emulator/protocol/EmulatorModuleStatus.h"

#include <algorithm>
#include <iterator>

#include "fnd/Format.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

namespace {

bool sendsStatus(std::uint8_t type) {
    return std::find(std::begin(kStatusPushTypes), std::end(kStatusPushTypes), type) != std::end(kStatusPushTypes);
}

// Reads the text as hex with or without the prefix: "90000" and "0x90000" both give 589824. The
// upper limit makes the cast to 32 bits lossless.
std::optional<std::uint32_t> hexWord(std::string_view text) {
    const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto v = commandInteger(prefixed ? std::string(text) : "0x" + std::string(text), 0, 0xFFFFFFFFLL);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}
}  // namespace

std::uint32_t EmulatorModuleStatus::word(const AircraftModel& m, std::uint8_t type) {
    if (type == kMCType) return m.telemetry.commonStatus;
    auto it = m.moduleStatus.find(type);
    // A module without an entry reads as 0, and looking it up adds none.
    return it == m.moduleStatus.end() ? 0 : it->second;
}

std::optional<std::string> EmulatorModuleStatus::perform(std::string_view command) {
    auto a = commandArguments(command, "common-status");
    if (!a) return std::nullopt;
    const auto words = commandWords(*a);
    // One word is the flight controller's form of the telemetry commands.
    if (words.size() != 2) return std::nullopt;
    const auto type = emulatorModuleType(words[0]);
    // The unknown name is cut to 40 characters and passed through printable() before it is echoed.
    if (!type)
        return fnd::format("emulator: common-status needs MODULE HEX; unknown module \"%@\"",
                           fnd::printable(std::string(words[0].substr(0, 40))));
    // A known module outside kStatusPushTypes is refused, so no word is stored that addState()
    // would not list.
    if (!sendsStatus(*type))
        return fnd::format("emulator: module %@ sends no common status (the camera reports through its status push)",
                           emulatorModuleName(*type));
    const auto v = hexWord(words[1]);
    if (!v) return "emulator: common-status needs MODULE HEX";
    device_.updateModel([&](AircraftModel& m) {
        // Must choose the same place as word(), or the new value would not be read back.
        if (*type == kMCType) m.telemetry.commonStatus = *v;
        else m.moduleStatus[*type] = *v;
    });
    return fnd::format("emulator: module %@ (%d) status word 0x%x", emulatorModuleName(*type), static_cast<int>(*type), *v);
}

void EmulatorModuleStatus::addState(fnd::Dictionary& state) const {
    // One copy of the model, so the listed words belong to the same moment.
    const AircraftModel m = device_.model();
    fnd::Dictionary words;
    for (std::uint8_t type : kStatusPushTypes) words.set(emulatorModuleName(type), static_cast<long long>(word(m, type)));
    state.set("moduleStatus", words);
}

std::string EmulatorModuleStatus::help() const {
    return "  common-status MODULE HEX   a module's status word (mc, gimbal, center, rc, air-encoder, air-radio,\n"
           "                      battery, ground-encoder, ground-radio; the ground encoder starts at 0x90000)\n";
}

}  // namespace emulator
