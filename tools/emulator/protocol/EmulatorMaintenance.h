#pragma once
// What the flight screen's general settings and debug panels ask of the
// modules:
//   (2,114) card format  answered 1 s after the request (result 1 without a
//                        card); on success the card state of the camera's
//                        status push (2,128) is 5 (formatting) for 2 s, then 0
//                        with the remaining-photo count of a full card. A
//                        request answered while a format runs joins it.
//   (2,120) load camera parameters  type 0 (the defaults) puts the camera's
//                        parameters of the table back to their defaults (its
//                        work mode follows "Camera_Mode"); another type is refused
//   (0,11)  reboot       the addressed module answers, then is silent for 5 s
//                        (no answers, no pushes)
// The flight controller's reset by hash (3,250) is the parameter table's; the
// gimbal's calibration (4,8) the telemetry's.
// Every answer goes through the device's reply rules (`reply SET ID …`), so a
// refused or dropped answer starts nothing. Its part of `state`: "format",
// "resets" (camera, and the table's flight-controller resets with how many
// parameters the last one reset), "reboots" (by device type).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorParameterTable;
class EmulatorControlRecord;

extern const char* const kMaintenanceHelp;

class EmulatorMaintenance final : public EmulatorCommandExtension,
                                  public std::enable_shared_from_this<EmulatorMaintenance> {
public:
    static constexpr double kFormatAnswerSeconds = 1;
    static constexpr double kFormatSeconds = 2;
    static constexpr std::uint8_t kCardFormatting = 5;
    static constexpr double kRebootSeconds = 5;

    // Takes the device's requests of these commands. `table` (the camera's
    // parameters) and `camera` (the photo count) may be null. The device must
    // outlive the returned object's use.
    static std::shared_ptr<EmulatorMaintenance> install(EmulatorProtocolDevice& device,
                                                        std::shared_ptr<EmulatorParameterTable> table = nullptr,
                                                        std::shared_ptr<EmulatorControlRecord> camera = nullptr);

    std::size_t formatCount() const;  // formats started
    bool isFormatting() const;
    std::size_t cameraResetCount() const;
    std::size_t rebootCount(std::uint8_t deviceType) const;

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    using Request = EmulatorProtocolDevice::Request;
    EmulatorMaintenance(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table,
                        std::shared_ptr<EmulatorControlRecord> camera);
    bool take(const Request& request);
    void answerFormat(const Request& request);
    void endFormat();
    bool loadCameraDefaults(const Request& request);
    bool reboot(const Request& request);

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorParameterTable> table_;
    std::shared_ptr<EmulatorControlRecord> camera_;
    mutable std::mutex mutex_;
    std::size_t formatRequests_ = 0;
    std::size_t formats_ = 0;
    bool formatting_ = false;
    std::size_t cameraResets_ = 0;
    std::map<std::uint8_t, std::size_t> reboots_;
};

}  // namespace emulator
