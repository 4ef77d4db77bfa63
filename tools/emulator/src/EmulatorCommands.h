#pragma once
// The commands typed on the emulator's standard input (by hand, or passed
// on by the application that started it) and the lines it answers with.

#include <memory>
#include <string>
#include <string_view>

#include "tools/emulator/protocol/EmulatorUpgrade.h"
#include "tools/emulator/src/Emulator.h"

class EmulatorVideoSource;

namespace emulator {

class EmulatorProtocolDevice;

extern const char* const kCommandList;

class EmulatorCommands {
public:
    struct Reply {
        bool quit = false;
        std::string line;  // the console line to answer with; empty: none
        bool operator==(const Reply&) const = default;
    };

    // `device` (the modules and the aircraft model) may be null: then
    // `module` and `state` say there is none.
    EmulatorCommands(Emulator& emulator, EmulatorVideoSource& video, EmulatorProtocolDevice* device = nullptr)
        : emulator_(emulator), video_(video), device_(device),
          upgrade_(device ? std::make_unique<EmulatorUpgrade>(*device) : nullptr) {}

    Reply perform(std::string_view command);
    // "emulator: link up, …": the link, its greetings and the bytes both ways.
    std::string statusLine() const;
    // One JSON line: the link, greetings, the aircraft model, the modules that are off.
    std::string stateLine() const;

private:
    Reply module(std::string_view arguments);

    Emulator& emulator_;
    EmulatorVideoSource& video_;
    EmulatorProtocolDevice* device_;
    std::unique_ptr<EmulatorUpgrade> upgrade_;  // the aircraft-driven upgrade (`upgrade …`)

public:
    EmulatorUpgrade* upgrade() const { return upgrade_.get(); }
};

}  // namespace emulator
