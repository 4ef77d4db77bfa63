#pragma once
// The emulated remote controller behind command set 6, beside the role
// (6,6)/(6,7) of the telemetry and the stick modes and gimbal parameters of
// the parameter table:
//   (6,17)/(6,18) master/slave function    (6,15)/(6,16) search mode
//   (6,8)/(6,9)   name, 6 bytes ("EMU-RC") (6,10)/(6,11) password (u16, 0)
//   (6,12)        link to a master: result 1 for a password other than the
//                 one `rc-link-password` set, else 0 and the master is kept
//   (6,13)        the linked master        (6,14) the masters found, only
//                 while searching (else an empty body)
//   (6,20)        the slaves               (6,21) delete one, (6,23) its rights
//   (6,43)/(6,44) gimbal speeds (50, 50, 50)
//   (6,45)/(6,46) custom functions (C1 3, C2 4)
//   (6,34)        gimbal-control request: the result `rc-gimbal-right-result` set
//   (6,47)        pairing: 1 starts (state 1, finished 0 after 8 s), 0 asks, 2 cancels
//   (6,3)         calibration: 1 → 1; 2 → 2, then 3 a second later; 3 → 0; 0 asks
//   (6,49)        the clock, kept and printed
// Its channel push (6,5) carries the model's sticks, wheel and custom
// buttons. Every answer goes through the device's reply rules. Standard
// input: the `rc-…` commands of kRemoteHelp; its part of `state`: "rc".

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Data.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

struct RcParamData;

namespace emulator {

extern const char* const kRemoteHelp;

class EmulatorRemote final : public EmulatorCommandExtension, public std::enable_shared_from_this<EmulatorRemote> {
public:
    static constexpr double kPairSeconds = 8.0;
    static constexpr double kCalibrationLimitsSeconds = 1.0;
    static constexpr int kPressPushes = 3;
    static constexpr std::uint16_t kChannelMin = 364, kChannelMax = 1684, kChannelCentre = 1024;

    struct Controller {
        std::uint32_t id = 0;
        std::string name;  // at most 6 bytes
        std::uint8_t signal = 0;
        std::uint8_t rights = 0;
    };

    // Takes the device's set-6 requests and fills its channel push. The
    // device must outlive the returned object's use.
    static std::shared_ptr<EmulatorRemote> install(EmulatorProtocolDevice& device);

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

    // The custom buttons of the channel push: held, or down for a few pushes.
    void fillChannels(RcParamData& rc);
    std::optional<std::string> clockText() const;
    std::uint8_t pairingState() const;
    std::uint8_t calibrationState() const;

private:
    using Request = EmulatorProtocolDevice::Request;
    explicit EmulatorRemote(EmulatorProtocolDevice& device) : device_(device) {}
    // On the link's thread, without the device's lock.
    bool take(const Request& request);
    void observe(const Request& request);
    void heardAnswer(const PackExtHeader& ext, fnd::ByteView body);
    bool answer(const Request& request, std::uint8_t result, fnd::Data body);
    std::string buttons(std::string_view verb, std::string_view arguments);
    std::string gimbalRequest(std::string_view arguments);

    EmulatorProtocolDevice& device_;
    mutable std::mutex mutex_;
    bool function_ = false;
    bool searching_ = false;
    fnd::Data name_ = fnd::Data::fromString("EMU-RC");
    std::uint16_t password_ = 0;
    std::optional<std::uint16_t> linkPassword_;
    std::optional<Controller> master_;
    std::optional<std::uint16_t> masterPassword_;
    std::vector<Controller> hosts_;
    std::vector<Controller> slaves_;
    std::uint8_t gimbalSpeeds_[3] = {50, 50, 50};
    std::uint8_t customFunctions_[2] = {3, 4};
    std::uint8_t gimbalRightResult_ = 0;
    std::uint8_t pairing_ = 0;
    std::optional<double> pairSeconds_ = kPairSeconds;  // none: never finishes
    unsigned pairRun_ = 0;
    std::uint8_t calibration_ = 0;
    unsigned calibrationRun_ = 0;
    std::optional<std::string> clock_;
    bool held_[2] = {false, false};
    int pressPushesLeft_[2] = {0, 0};
    unsigned presses_[2] = {0, 0};
    std::uint16_t wheel_ = kChannelCentre;
    bool gimbalRequestPending_ = false;  // the app's next answer (6,35) is printed
};

}  // namespace emulator
