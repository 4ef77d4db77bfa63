/*
 * Keeps one cached radio configuration and four observable values in step with the radio. Reading
 * a value requests the whole RadioConf and takes one field out of it; writing a value sends one
 * setting and patches the cache once the radio has accepted. Both paths finish by completing the
 * ZYRData, which passes the outcome to whoever reads or writes it. The constructor creates the
 * values, then binds their blocks, and late replies check alive_ before they touch the object. A
 * broken link resets the four values.
 */
#include "remote/ZYRRadioLogic.h"

#include <cstring>
#include <utility>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYROFDMCommands.h"

namespace {

unsigned writeError(bool accepted) { return accepted ? ZYRDataErrorNone : ZYRDataErrorExchangeFailed; }

}  // namespace

std::shared_ptr<ZYRRadioLogic> ZYRRadioLogic::sharedInstance() { return fnd::singleton<ZYRRadioLogic>(); }

ZYRRadioLogic::ZYRRadioLogic() {
    members_.add("_radioMode", &radioMode_);
    members_.add("_radioChannel", &radioChannel_);
    members_.add("_radioMCS", &radioMCS_);
    members_.add("_dualOutput", &dualOutput_);
    // The member pointers are still null when they are registered; this call fills them in.
    // initProperty dereferences them, so it has to come afterwards.
    members_.initAllNilZYRData();
    initProperty();
    // Posted on the link's thread; the values are read and reset on the main queue.
    observations_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationBroken, [this](const fnd::Notification&) { resetValues(); }, fnd::Delivery::MainQueue));
}

ZYRRadioLogic::~ZYRRadioLogic() = default;

void ZYRRadioLogic::resetValues() {
    // Readers still waiting hear of the reset instead of waiting for ever.
    for (const auto& name : members_.memberNames())
        if (auto value = members_.member(name); value && value->readerCount() > 0)
            value->completeReadingWithData({}, ZYRDataErrorReset);
    // Comes last, so that the waiting readers have had their answer before the values are cleared.
    members_.resetAllZYRData();
}

// ---- the four values ----------------------------------------------------------

void ZYRRadioLogic::initProperty() {
    // Mode and MCS are two views of the same mcs byte. With mcs 2 both read 2; with mcs 3 the MCS
    // reads 3 while the mode read ends in ZYRDataErrorExchangeFailed.
    bindReading(radioMode_, [](const RadioConf& c) -> std::optional<fnd::Value> {
        // Only these two schemes name a mode; anything else is no answer.
        if (c.mcs == kRadioModeDual || c.mcs == kRadioModeSingle) return fnd::Value(static_cast<unsigned>(c.mcs));
        return std::nullopt;
    });
    bindReading(radioChannel_, [](const RadioConf& c) -> std::optional<fnd::Value> {
        // Hopping wins over the stored point: hopping 1 with point 7 reads as -1, hopping 0 with
        // point 7 reads as 7.
        return fnd::Value(c.ifFrequencyHopping != 0 ? kRadioChannelAuto : static_cast<int>(c.frequencyPoint));
    });
    bindReading(radioMCS_, [](const RadioConf& c) -> std::optional<fnd::Value> { return fnd::Value(static_cast<unsigned>(c.mcs)); });
    bindReading(dualOutput_, [](const RadioConf& c) -> std::optional<fnd::Value> {
        // Only 2 counts as dual; 1 and every other byte read as false.
        return fnd::Value(c.singleDualVideo == kDualVideoOutput);
    });
    bindWriting(radioMode_, [](ZYRRadioLogic& l, const fnd::Value& v, WriteCompletion done) {
        l.sendSetRadioMode(static_cast<unsigned>(v.toUInt()), std::move(done));
    });
    bindWriting(radioChannel_, [](ZYRRadioLogic& l, const fnd::Value& v, WriteCompletion done) {
        l.sendSetRadioChannel(static_cast<int>(v.toInt(kRadioChannelAuto)), std::move(done));
    });
    bindWriting(radioMCS_, [](ZYRRadioLogic& l, const fnd::Value& v, WriteCompletion done) {
        l.sendSetMCS(static_cast<unsigned>(v.toUInt()), std::move(done));
    });
    bindWriting(dualOutput_, [](ZYRRadioLogic& l, const fnd::Value& v, WriteCompletion done) {
        l.sendSetDualOutput(v.toBool(), std::move(done));
    });
}

// Installs the block that runs when the value is read. `take` picks the field out of the record;
// when it returns nothing, the read completes with an empty value and an error although the radio
// did reply.
void ZYRRadioLogic::bindReading(const std::shared_ptr<ZYRData>& value,
                                std::function<std::optional<fnd::Value>(const RadioConf&)> take) {
    // The accessors hand out the values as shared_ptr, so a caller can keep one, and this block
    // with it, longer than the logic lives. The expired token then stops the block before it uses
    // `this`.
    std::weak_ptr<int> alive = alive_;
    value->setReadingBlock([this, alive, take = std::move(take)](const std::shared_ptr<ZYRData>& data) {
        if (!alive.lock()) return;
        std::weak_ptr<ZYRData> weak = data;
        // With a stored record the first callback runs inside this call and again on the reply, so
        // one read may complete twice, first with the cached field and then with the fresh one.
        requestRadioConf(
            [weak, take](const RadioConf& conf) {
                auto d = weak.lock();
                if (!d) return;
                auto v = take(conf);
                d->completeReadingWithData(v ? *v : fnd::Value(), v ? ZYRDataErrorNone : ZYRDataErrorExchangeFailed);
            },
            [weak] {
                if (auto d = weak.lock()) d->completeReadingWithData({}, ZYRDataErrorExchangeFailed);
            });
    });
}

// Counterpart of bindReading for writes: the pending value goes to `send`, and the completion
// handed along ends the write with the resulting error. `send` receives the logic as an argument,
// so the lambdas in initProperty capture nothing and rely on the alive check made here.
void ZYRRadioLogic::bindWriting(const std::shared_ptr<ZYRData>& value,
                                std::function<void(ZYRRadioLogic&, const fnd::Value&, WriteCompletion)> send) {
    std::weak_ptr<int> alive = alive_;
    value->setWritingBlock([this, alive, send = std::move(send)](const std::shared_ptr<ZYRData>& data) {
        if (!alive.lock()) return;
        std::weak_ptr<ZYRData> weak = data;
        // The value follows the radio's answer, not the wish.
        send(*this, data->writingData(), [weak](unsigned error) {
            if (auto d = weak.lock()) d->completeWritingWithError(error);
        });
    });
}

namespace {

// Shared body of the four getters. The completion gets the value's current data, converted, and
// not the third callback argument; after a failed read that is whatever the value holds at that
// moment, so the error has to be looked at first.
template <class T>
void readValue(const std::shared_ptr<ZYRData>& value, const std::shared_ptr<void>& target,
               std::function<void(T, unsigned)> completion, T (*convert)(const fnd::Value&)) {
    ZYR_ASSERT_MAIN_THREAD();
    // Without a target nothing is queued and the completion does not run.
    if (!target) return;
    value->readDataByTarget(target, [completion = std::move(completion), convert](const std::shared_ptr<ZYRData>& d,
                                                                                unsigned error, const fnd::Value&) {
        if (completion) completion(convert(d->currentData()), error);
    });
}

unsigned asUnsigned(const fnd::Value& v) { return static_cast<unsigned>(v.toUInt()); }
// The fallback turns a value that holds no number into -1, automatic, and not into 0, which the
// channel write accepts as a channel number.
int asChannel(const fnd::Value& v) { return static_cast<int>(v.toInt(ZYRRadioLogic::kRadioChannelAuto)); }
bool asBool(const fnd::Value& v) { return v.toBool(); }

}  // namespace

void ZYRRadioLogic::getRadioModeBy(const std::shared_ptr<void>& target, std::function<void(unsigned, unsigned)> completion) {
    readValue<unsigned>(radioMode_, target, std::move(completion), asUnsigned);
}

void ZYRRadioLogic::getRadioChannelBy(const std::shared_ptr<void>& target, std::function<void(int, unsigned)> completion) {
    readValue<int>(radioChannel_, target, std::move(completion), asChannel);
}

void ZYRRadioLogic::getRadioMCSBy(const std::shared_ptr<void>& target, std::function<void(unsigned, unsigned)> completion) {
    readValue<unsigned>(radioMCS_, target, std::move(completion), asUnsigned);
}

void ZYRRadioLogic::getDualOutputBy(const std::shared_ptr<void>& target, std::function<void(bool, unsigned)> completion) {
    readValue<bool>(dualOutput_, target, std::move(completion), asBool);
}

// Goes through the value, whose writing block then calls sendSetRadioMode. Calling that method
// directly patches the cached record but does not complete a write on radioMode_. The other three
// setters work alike.
void ZYRRadioLogic::setRadioMode(unsigned mode) { radioMode_->writeData(fnd::Value(mode), paramTarget_, nullptr); }

void ZYRRadioLogic::setRadioChannel(int channel) { radioChannel_->writeData(fnd::Value(channel), paramTarget_, nullptr); }

void ZYRRadioLogic::setRadioMCS(unsigned mcs) { radioMCS_->writeData(fnd::Value(mcs), paramTarget_, nullptr); }

void ZYRRadioLogic::setDualOutput(bool dual) { dualOutput_->writeData(fnd::Value(dual), paramTarget_, nullptr); }

// ---- the radio's configuration ---------------------------------------------------

void ZYRRadioLogic::getRadioConf(ConfCallback callback) { requestRadioConf(std::move(callback), nullptr); }

void ZYRRadioLogic::requestRadioConf(ConfCallback callback, std::function<void()> failed) {
    ZYR_ASSERT_MAIN_THREAD();
    // Taken before `callback` is moved into the reply handler, and kept because isConfInit_ may
    // have changed by the time the reply comes.
    const bool answered = isConfInit_ && callback;
    if (answered) callback(radioConf_);
    std::weak_ptr<int> alive = alive_;
    ZYRPackManager::sharedInstance()->sendPack(
        ZYROFDMGetConfPack::packForRequest(),
        [this, alive, answered, callback = std::move(callback), failed = std::move(failed)](const ZYRPackPtr& reply,
                                                                                            unsigned state) {
            if (!alive.lock()) return;
            // Both a replied state and a pack are needed; otherwise the previous record stays in
            // the cache.
            if (state != PackStateReplied || !reply) {
                // A read answered from the cache has its value already.
                if (!answered && failed) failed();
                return;
            }
            // Only a reply sets this flag. An accepted write patches the record without setting
            // it, so a single patched field among zeros is not served as a stored configuration.
            isConfInit_ = true;
            // A short body is zero-filled.
            radioConf_ = reply->bodyRecord<RadioConf>();
            if (callback) callback(radioConf_);
        });
}

void ZYRRadioLogic::controlRssiPush(bool on) {
    ZYR_ASSERT_MAIN_THREAD();
    // No reply handler is passed: the switch touches neither the cache nor the four values.
    ZYRPackManager::sharedInstance()->sendPack(ZYROFDMRequestFrequencyPowerPack::packForRequest(on));
}

// Common path of the configuration writes. `patch` runs before `completion`, so a completion that
// looks at radioConf() already sees the new setting; without acceptance the cache stays as it was.
void ZYRRadioLogic::sendConfWrite(const ZYRPackPtr& pack, std::function<void(RadioConf&)> patch,
                                  WriteCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    std::weak_ptr<int> alive = alive_;
    ZYRPackManager::sharedInstance()->sendPack(
        pack, [this, alive, patch = std::move(patch), completion = std::move(completion)](const ZYRPackPtr& reply,
                                                                                          unsigned state) {
            if (!alive.lock()) return;
            // Only the radio's own acceptance is a written value.
            const bool accepted = state == PackStateReplied && reply && reply->result() == 0;
            if (accepted) patch(radioConf_);
            if (completion) completion(writeError(accepted));
        });
}

void ZYRRadioLogic::sendSetRadioMode(unsigned mode, WriteCompletion completion) {
    const auto m = static_cast<std::uint8_t>(mode);
    // Patches the same byte as sendSetMCS: once mode 4 is accepted, an MCS read from the cache
    // gives 4 too.
    sendConfWrite(ZYROFDMSetConfPack::packWithRadioMode(m), [m](RadioConf& c) { c.mcs = m; }, std::move(completion));
}

void ZYRRadioLogic::sendSetMCS(unsigned mcs, WriteCompletion completion) {
    const auto v = static_cast<std::uint8_t>(mcs);
    sendConfWrite(ZYROFDMSetConfPack::packWithMCS(v), [v](RadioConf& c) { c.mcs = v; }, std::move(completion));
}

void ZYRRadioLogic::sendSetDualOutput(bool dual, WriteCompletion completion) {
    const std::uint8_t v = dual ? kDualVideoOutput : kSingleVideoOutput;
    sendConfWrite(ZYROFDMSetConfPack::packWithDualOutput(dual), [v](RadioConf& c) { c.singleDualVideo = v; },
                  std::move(completion));
}

void ZYRRadioLogic::sendSetRadioChannel(int channel, WriteCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    // Checked while still an int, since narrowing to a byte would turn 256 into 0.
    if (channel < kRadioChannelAuto || channel > 0xFF) {
        if (completion) completion(ZYRDataErrorExchangeFailed);
        return;
    }
    if (channel == kRadioChannelAuto) {
        // The pack carries a frequency point even for automatic selection, so the cached one goes
        // along. With point 7 cached, 7 and 1 are sent; the channel then reads as -1 while
        // frequencyPoint stays 7.
        sendConfWrite(ZYROFDMSetConfPack::packWithRadioChannel(radioConf_.frequencyPoint, 1),
                      [](RadioConf& c) { c.ifFrequencyHopping = 1; }, std::move(completion));
        return;
    }
    const auto n = static_cast<std::uint8_t>(channel);
    // A fixed channel has to clear hopping as well: with the flag left at 1, channel 7 would still
    // read as -1.
    sendConfWrite(ZYROFDMSetConfPack::packWithRadioChannel(n, 0),
                  [n](RadioConf& c) {
                      c.frequencyPoint = n;
                      c.ifFrequencyHopping = 0;
                  },
                  std::move(completion));
}
