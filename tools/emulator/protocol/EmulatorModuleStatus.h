#pragma once
// The common status word (0, 241) of every module the emulator plays, set
// per module with `common-status MODULE HEX` (the form without a module
// stays the flight controller's). The ground encoder reports health with set
// bits: its word starts with bits 16 and 19 set, so a healthy run lists no
// errors. Its part of `state` is "moduleStatus".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorProtocolDevice;
struct AircraftModel;

// The ground encoder's healthy word: encryption (19) and its USB bridge (16).
inline constexpr std::uint32_t kEmulatorGroundEncoderHealthy = (1u << 16) | (1u << 19);

class EmulatorModuleStatus final : public EmulatorCommandExtension {
public:
    explicit EmulatorModuleStatus(EmulatorProtocolDevice& device) : device_(device) {}
    // The word a module sends in its status push.
    static std::uint32_t word(const AircraftModel& m, std::uint8_t type);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    EmulatorProtocolDevice& device_;
};

}  // namespace emulator
