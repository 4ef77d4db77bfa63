#pragma once
// The smart battery behind the centre board, beyond the model's charge:
//   (5,6) the battery push in full: 6 cells for product 1, 4 for the others
//         (each a quarter of the model's four-cell voltage, unless set; the
//         pack's voltage their sum), serial,
//         production date, life, charge cycles, state word, connection
//   (5,8) history request, answered with the 31 stored states (124 bytes)
//   (5,9) self-discharge: {0,0} answers the days, {1,d} sets d and answers
//         it (kept only when the answer leaves); a shorter body gets none
// and the stdin commands below; `energy` pins the energy record's time and
// reserves (AircraftTelemetry). Its part of `state`: "smartBattery".

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

extern const char* const kSmartBatteryHelp;

class EmulatorSmartBattery final : public EmulatorCommandExtension {
public:
    static constexpr std::size_t kCells = 6, kHistoryStates = 31;

    // Takes the device's battery push and these requests. The device must
    // outlive the returned object's use.
    static std::shared_ptr<EmulatorSmartBattery> install(EmulatorProtocolDevice& device);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

    // A cell's voltage from the model's (a four-cell pack's), in mV.
    static std::uint16_t modelCell(const AircraftModel& m);
    // Cells for the product the model plays (1: six).
    static std::size_t cellCount(const AircraftModel& m);
    // The packed date: day bits 0-4, month 5-8, years since 1980 9-15.
    static std::optional<std::uint16_t> packedDate(std::string_view yyyyMmDd);

private:
    using Request = EmulatorProtocolDevice::Request;
    explicit EmulatorSmartBattery(EmulatorProtocolDevice& device) : device_(device) {}
    bool take(const Request& request);
    void fill(const AircraftModel& m, ZYRCenterPushBatteryCommonInfoStruct& battery) const;

    EmulatorProtocolDevice& device_;
    mutable std::mutex mutex_;
    std::array<std::optional<std::uint16_t>, kCells> cells_{};
    std::uint16_t serial_ = 42;
    std::uint16_t date_ = static_cast<std::uint16_t>((36u << 9) | (7u << 5) | 14u);  // 2016-07-14
    std::uint8_t life_ = 100;
    std::uint16_t cycles_ = 12;
    std::uint32_t fault_ = 0;
    std::uint8_t connect_ = 0;
    std::uint8_t dischargeDays_ = 7;
    std::array<std::uint32_t, kHistoryStates> history_{};
    unsigned historyRequests_ = 0;
};

}  // namespace emulator
