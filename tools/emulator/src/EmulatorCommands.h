#pragma once
// The commands typed on the emulator's standard input (by hand, or passed
// on by the application that started it) and the lines it answers with.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Value.h"

#include "tools/emulator/protocol/EmulatorUpgrade.h"
#include "tools/emulator/src/Emulator.h"

class EmulatorVideoSource;

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorTransfer;

extern const char* const kCommandList;

// The blank-separated words of a command line.
std::vector<std::string_view> commandWords(std::string_view line);
// The rest of `command` after its first word when that word is `name`.
std::optional<std::string_view> commandArguments(std::string_view command, std::string_view name);

// Further commands joined to the emulator's own (versions, reply rules, …):
// each is asked in the order added, before a line counts as unknown.
class EmulatorCommandExtension {
public:
    virtual ~EmulatorCommandExtension() = default;
    // The answer line when the command is this extension's; nullopt: not its.
    virtual std::optional<std::string> perform(std::string_view command) = 0;
    // Adds its part to the `state` line.
    virtual void addState(fnd::Dictionary& state) const { (void)state; }
    // Its lines of the `help` text.
    virtual std::string help() const { return {}; }
};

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
    void addExtension(std::shared_ptr<EmulatorCommandExtension> extension) { extensions_.push_back(std::move(extension)); }
    // The commands, one a line, with the extensions' lines.
    std::string helpText() const;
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
    std::vector<std::shared_ptr<EmulatorCommandExtension>> extensions_;
    std::shared_ptr<EmulatorTransfer> transfer_;
    std::unique_ptr<EmulatorUpgrade> upgrade_;  // the aircraft-driven upgrade (`upgrade …`)

public:
    EmulatorUpgrade* upgrade() const { return upgrade_.get(); }
};

}  // namespace emulator
