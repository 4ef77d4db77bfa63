#pragma once
// The stdin commands that set what the flight screen's warnings read
// (battery, satellites, modes, sensors, limits, signals, card, gimbal,
// remote controller, product) and their part of `state` ("telemetry").

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorControlRecord;

extern const char* const kTelemetryHelp;

class EmulatorTelemetryCommands final : public EmulatorCommandExtension {
public:
    // `camera` (may be null) takes `camera-mode N`.
    explicit EmulatorTelemetryCommands(EmulatorProtocolDevice& device,
                                       std::shared_ptr<EmulatorControlRecord> camera = nullptr)
        : device_(device), camera_(std::move(camera)) {}
    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    std::optional<std::string> performSwitch(std::string_view command);
    std::optional<std::string> performBattery(std::string_view command);
    std::optional<std::string> performLinks(std::string_view command);
    std::optional<std::string> performGimbalAndCamera(std::string_view command);

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorControlRecord> camera_;
};

}  // namespace emulator
