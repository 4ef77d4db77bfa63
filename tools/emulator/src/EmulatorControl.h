#pragma once
// The emulator's generic commands on standard input, for tests and by hand:
//   version MODULE[:INDEX] FIRMWARE [LOADER]   set a module's dotted versions
//   version MODULE[:INDEX] mute|unmute         stop or resume its version answers
//   reply SET ID result N|delay S|drop N|drop all|normal   the reply rules of a command
//   trace SET ID | trace off                   print each request of a command
//   param NAME [VALUE]                         read or set a parameter by full name
//   requests [SET ID] [N]                      the last N requests received (of one command)
// and their part of the `state` line (versions, version requests, traces).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorParameterTable;
class EmulatorVersions;

extern const char* const kControlHelp;

class EmulatorControl final : public EmulatorCommandExtension {
public:
    // `requests` lists this many unless told, and never more than the most.
    static constexpr std::size_t kListedRequests = 16, kMostListedRequests = 64;
    // The bytes of a body it shows; a longer one ends in "..." and its length.
    static constexpr std::size_t kListedBodyBytes = 32;

    // `table` may be null (then `param` says there is none). Installs the
    // trace observer on `device`, which must outlive this object's use.
    EmulatorControl(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorVersions> versions,
                    std::shared_ptr<EmulatorParameterTable> table);

    // Where trace lines go (default: the console).
    void setTraceOutput(std::function<void(const std::string&)> output);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    struct Trace;
    std::string version(std::string_view arguments);
    std::string reply(std::string_view arguments);
    std::string trace(std::string_view arguments);
    std::string param(std::string_view arguments);
    std::string requests(std::string_view arguments);

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorVersions> versions_;
    std::shared_ptr<EmulatorParameterTable> table_;
    std::shared_ptr<Trace> trace_;
};

}  // namespace emulator
