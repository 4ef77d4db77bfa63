#pragma once
// The emulated ground radio's power model on its command set (9):
//   (9,9)  power pushes: body 0 starts them, 1 stops them (answered with
//          result 0; another body is refused with result 1). A dropped
//          answer changes nothing.
//   (9,10) the push, twice a second while on: 32 signed bytes, the power
//          in dBm the radio hears on each channel 0-31: noise about
//          kNoiseFloor, the channel in use (the parameter "OFDM_Channel")
//          near kChannelInUse, a channel set by `radio-noise` at its level.
// The configuration (9,12 and 9,13) is the parameter table's. Stdin:
// `radio-noise CH DBM`, `radio-noise CH off`, `radio-noise clear`; its part
// of `state`: "radio".

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fnd/Data.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorParameterTable;

extern const char* const kRadioHelp;

class EmulatorRadio final : public EmulatorCommandExtension, public std::enable_shared_from_this<EmulatorRadio> {
public:
    static constexpr std::uint8_t kGroundRadio = 14;
    static constexpr int kChannels = 32;
    static constexpr double kPushInterval = 0.5;  // seconds
    static constexpr int kNoiseFloor = -95, kChannelInUse = -58;  // dBm

    // Takes the device's (9,9) requests; `table` tells the channel in use
    // (without one it is channel 0). The device must outlive the returned
    // object's use.
    static std::shared_ptr<EmulatorRadio> install(EmulatorProtocolDevice& device,
                                                  std::shared_ptr<EmulatorParameterTable> table);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

    bool isPushing() const;
    // The next push's body (the model moves on).
    fnd::Data nextPowers();

private:
    using Request = EmulatorProtocolDevice::Request;
    EmulatorRadio(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table)
        : device_(device), table_(std::move(table)) {}
    bool take(const Request& request);
    void setPushing(bool on);
    void tick();
    int channelInUse() const;

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorParameterTable> table_;
    mutable std::mutex mutex_;
    bool pushing_ = false;          // under mutex_
    bool ticking_ = false;          // a tick is scheduled
    std::size_t pushCount_ = 0;
    std::uint32_t noiseSeed_ = 1;
    std::map<int, int> noise_;      // channel -> dBm, set by radio-noise
};

}  // namespace emulator
