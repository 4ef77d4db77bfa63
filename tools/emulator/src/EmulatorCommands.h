#pragma once
// The commands typed on the emulator's standard input (by hand, or passed
// on by the application that started it) and the lines it answers with.

#include <memory>
#include <string>
#include <string_view>

#include "tools/emulator/src/Emulator.h"

class EmulatorVideoSource;

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorTransfer;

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
        : emulator_(emulator), video_(video), device_(device) {}

    Reply perform(std::string_view command);
    // The ground converter's firmware transfer (`transfer …`, in `state`).
    void setTransfer(std::shared_ptr<EmulatorTransfer> transfer) { transfer_ = std::move(transfer); }
    // "emulator: link up, …": the link, its greetings and the bytes both ways.
    std::string statusLine() const;
    // One JSON line: the link, greetings, the aircraft model, the modules that are off.
    std::string stateLine() const;

private:
    Reply module(std::string_view arguments);

    Emulator& emulator_;
    EmulatorVideoSource& video_;
    EmulatorProtocolDevice* device_;
    std::shared_ptr<EmulatorTransfer> transfer_;
};

}  // namespace emulator
