#pragma once
// The commands typed on the emulator's standard input (by hand, or passed
// on by the application that started it) and the lines it answers with.

#include <string>
#include <string_view>

#include "tools/emulator/src/Emulator.h"

class EmulatorVideoSource;

namespace emulator {

extern const char* const kCommandList;

class EmulatorCommands {
public:
    struct Reply {
        bool quit = false;
        std::string line;  // the console line to answer with; empty: none
        bool operator==(const Reply&) const = default;
    };

    EmulatorCommands(Emulator& emulator, EmulatorVideoSource& video) : emulator_(emulator), video_(video) {}

    Reply perform(std::string_view command);
    // "emulator: link up, …": the link, its greetings and the bytes both ways.
    std::string statusLine() const;

private:
    Emulator& emulator_;
    EmulatorVideoSource& video_;
};

}  // namespace emulator
