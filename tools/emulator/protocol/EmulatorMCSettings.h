#pragma once
// The flight controller's commands of its settings panel:
//   (3,243) reset: every flight-controller parameter back to its default,
//           once the answer leaves with result 0 (`reply 3 243 …` sets the
//           result and the timing; a refused or dropped answer resets nothing)
//   (3,57)  switch to the SD (read data) mode: answered, then the flight
//           controller falls silent (as `module mc off`) while the battery
//           keeps reporting, until `module mc on` or 30 s have passed
// and the stdin command `sd-mode stay|leave`: stay answers the switch and
// stays on the link; leave (the default) goes silent. The display flags,
// orientation control (functions 19 and 20), "MC_IOCMode" (3,44 and 3,43)
// and pack mode (functions 22 and 23) are the parameter table's. Its part
// of `state`: "mcSettings".

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorParameterTable;

// How long the flight controller stays silent after the switch, seconds.
inline constexpr double kSDModeSilenceSeconds = 30.0;

class EmulatorMCSettings final : public EmulatorCommandExtension, public std::enable_shared_from_this<EmulatorMCSettings> {
public:
    // Takes the device's requests of these commands. The device must outlive
    // the returned object's use.
    static std::shared_ptr<EmulatorMCSettings> install(EmulatorProtocolDevice& device,
                                                       std::shared_ptr<EmulatorParameterTable> table);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

    bool staysInSDMode() const;
    std::size_t resetCount() const;
    std::size_t sdSwitchCount() const;

private:
    using Request = EmulatorProtocolDevice::Request;
    EmulatorMCSettings(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table)
        : device_(device), table_(std::move(table)) {}
    bool take(const Request& request);
    void switchSDMode();

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorParameterTable> table_;
    mutable std::mutex mutex_;
    bool stay_ = false;             // under mutex_
    std::size_t resets_ = 0;        // under mutex_
    std::size_t sdSwitches_ = 0;    // under mutex_
    unsigned silence_ = 0;          // the silence in force (a newer one replaces it), under mutex_
};

}  // namespace emulator
