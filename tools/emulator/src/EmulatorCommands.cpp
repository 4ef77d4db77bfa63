#include "tools/emulator/src/EmulatorCommands.h"

#include "fnd/Format.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace emulator {

const char* const kCommandList = "drop, reconnect, pause-video, resume-video, status, quit";

EmulatorCommands::Reply EmulatorCommands::perform(std::string_view command) {
    // Leading and trailing blanks are typing, not part of the command.
    const auto first = command.find_first_not_of(" \t");
    command = first == std::string_view::npos ? std::string_view{} : command.substr(first);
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
    // Only the start of an unknown line is echoed: it may be anything.
    return {false, fnd::format("emulator: unknown command \"%@\"; commands: %@", std::string(command.substr(0, 40)),
                               kCommandList)};
}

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
