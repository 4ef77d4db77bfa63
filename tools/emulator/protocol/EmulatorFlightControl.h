#pragma once
// The flight controller's commands of the flight-controller logic:
//   (3,42) function control, answered with result 0 and acted on:
//          1 the automatic take-off (display mode 11 until it hovers),
//            refused with result 1 while "MC_g_config.device.is_locked_0"
//            is 1 or the motors run; 2 the landing (mode 12); 12 ends going
//            home; 11 and 10 set and clear bit 0 of the landing-gear push
//            (3,50); 5 (the course-lock reset) is only answered
//   (3,46) limitation get, (3,45) set: item 1 the maximum height and 3 the
//          minimum height in decimetres, 2 the radius in metres, kept in the
//          parameter table ("MC_g_config.flying_limit.max_height_0" in
//          metres, "…min_height_0" in decimetres, "…max_radius_0" in metres);
//          an unknown item or a short body gets no answer
//   (3,84) set fly limit, answered with the 18-byte reply (the zone's centre
//          and its second value)
// and the stdin command `fly-zone LAT LON INNER OUTER|off`, the zone the
// fly-limit state push (3,85) reports. Every answer goes through the
// device's reply rules (`reply 3 42 …`): a refused or dropped answer starts
// nothing. Its part of `state`: "flightControl".

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/commands/ZYRMCRecords.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorParameterTable;

extern const char* const kFlightControlHelp;

class EmulatorFlightControl final : public EmulatorCommandExtension {
public:
    // Takes the device's requests of these commands; `table` holds the limits
    // (without one the limitation requests get no answer). The device must
    // outlive the returned object's use.
    static std::shared_ptr<EmulatorFlightControl> install(EmulatorProtocolDevice& device,
                                                          std::shared_ptr<EmulatorParameterTable> table);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

    // The limit of a limitation item as the packet carries it; none for an unknown item.
    std::optional<std::uint16_t> limit(std::uint8_t item) const;

private:
    using Request = EmulatorProtocolDevice::Request;
    EmulatorFlightControl(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table)
        : device_(device), table_(std::move(table)) {}
    // On the link's thread, without the device's lock.
    bool take(const Request& request);
    void function(const Request& request);
    bool setLimit(std::uint8_t item, std::uint16_t value);
    std::string flyZone(std::string_view arguments);

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorParameterTable> table_;
    mutable std::mutex mutex_;
    std::optional<FlightLimitSetting> lastFlightLimit_;  // under mutex_
};

}  // namespace emulator
