#pragma once
// The ground radio's configuration as the application knows it: the last
// 13-byte RadioConf the radio answered (patched after accepted writes), four
// observable values bound to it (radio mode, channel, MCS, dual video
// output), the configuration writes and the per-channel power pushes on or
// off. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ZYRMidware/ZYRData.h"
#include "ZYRMidware/ZYRDataMembers.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYROFDMRecords.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRRadioLogic : public ZYRLogic {
public:
    // The channel value of automatic channel selection.
    static constexpr int kRadioChannelAuto = -1;
    static constexpr std::uint8_t kRadioModeDual = 2, kRadioModeSingle = 4;
    static constexpr std::uint8_t kDualVideoOutput = 2, kSingleVideoOutput = 1;

    // A record from the cache or from the radio's reply.
    using ConfCallback = std::function<void(const RadioConf& conf)>;
    // Error codes of ZYRData: 0 the radio accepted, 3 refused, timed out or cancelled.
    using WriteCompletion = std::function<void(unsigned error)>;

    static std::shared_ptr<ZYRRadioLogic> sharedInstance();
    ~ZYRRadioLogic() override;

    // Numbers: radio mode unsigned, channel signed (-1 automatic), MCS unsigned, dual output bool.
    const std::shared_ptr<ZYRData>& radioMode() const { return radioMode_; }
    const std::shared_ptr<ZYRData>& radioChannel() const { return radioChannel_; }
    const std::shared_ptr<ZYRData>& radioMCS() const { return radioMCS_; }
    const std::shared_ptr<ZYRData>& dualOutput() const { return dualOutput_; }

    const RadioConf& radioConf() const { return radioConf_; }
    bool isConfInit() const { return isConfInit_; }

    // Reads through the value's reader queue for the target; the callback
    // gets the value and the read's error (0, 1 reset, 3 no answer).
    void getRadioModeBy(const std::shared_ptr<void>& target, std::function<void(unsigned mode, unsigned error)> completion);
    void getRadioChannelBy(const std::shared_ptr<void>& target, std::function<void(int channel, unsigned error)> completion);
    void getRadioMCSBy(const std::shared_ptr<void>& target, std::function<void(unsigned mcs, unsigned error)> completion);
    void getDualOutputBy(const std::shared_ptr<void>& target, std::function<void(bool dual, unsigned error)> completion);

    // Writes through the values: each ends when the radio answers.
    void setRadioMode(unsigned mode);
    void setRadioChannel(int channel);
    void setRadioMCS(unsigned mcs);
    void setDualOutput(bool dual);

    // From the cache at once when one is stored, and in every case asks the
    // radio (so the callback may run twice); a request without an answer
    // calls nothing.
    void getRadioConf(ConfCallback callback);
    // The per-channel power pushes on (body 0) or off (body 1).
    void controlRssiPush(bool on);

    // The configuration writes; on an accepted reply the cache is patched.
    void sendSetRadioMode(unsigned mode, WriteCompletion completion = nullptr);
    void sendSetMCS(unsigned mcs, WriteCompletion completion = nullptr);
    void sendSetDualOutput(bool dual, WriteCompletion completion = nullptr);
    // n: (1, n), (3, 0); -1: (1, the cached channel), (3, 1). Below -1 or
    // above 255 nothing is sent and the write fails.
    void sendSetRadioChannel(int channel, WriteCompletion completion = nullptr);

private:
    friend class fnd::SingletonRegistry;
    ZYRRadioLogic();
    void initProperty();
    // The request behind getRadioConf; `failed` runs when no record came at all.
    void requestRadioConf(ConfCallback callback, std::function<void()> failed);
    void bindReading(const std::shared_ptr<ZYRData>& value, std::function<std::optional<fnd::Value>(const RadioConf&)> take);
    void bindWriting(const std::shared_ptr<ZYRData>& value,
                     std::function<void(ZYRRadioLogic&, const fnd::Value&, WriteCompletion)> send);
    void sendConfWrite(const ZYRPackPtr& pack, std::function<void(RadioConf&)> patch, WriteCompletion completion);
    void resetValues();

    ZYRDataMembers members_{"ZYRRadioLogic"};
    std::shared_ptr<ZYRData> radioMode_;
    std::shared_ptr<ZYRData> radioChannel_;
    std::shared_ptr<ZYRData> radioMCS_;
    std::shared_ptr<ZYRData> dualOutput_;
    RadioConf radioConf_{};
    bool isConfInit_ = false;
    // The logic's writes name this target.
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
    // Completions hold this weakly: none runs after the logic is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<fnd::Observation> observations_;
};
