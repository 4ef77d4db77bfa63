/*
 * Keeps a parameter's last known bytes apart from the bytes staged for writing and decides who is
 * told when either changes. A write goes from readyWriteNumber or readyWriteBytes through
 * writingData to didWriteState, which copies the staged bytes into the cache on success; reads and
 * pushes enter through didReadBytes. The flag bits tie both paths together, so a read that
 * succeeds during a write updates the cache without waking anyone. rwMutex_ guards bytes, flags
 * and counters and is taken before the mutex of a completion store, never after it. Completions
 * are posted to the main queue, so they may call back into the value.
 */
#include "protocol/params/ZYRParamValue.h"

#include <algorithm>
#include <cstring>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"

namespace {

// A key counts only when its value is a number.
const fnd::Value* numberFor(const fnd::Dictionary& d, std::string_view key) {
    const fnd::Value* v = d.find(key);
    return v && v->isNumber() ? v : nullptr;
}

// A named type has its own width whatever the length; another code borrows the length if that is
// an integer size. Code 10 with length 4 gives 4, with length 6 gives 0, and 0 tells both
// converters that there is no numeric form.
int widthOf(std::uint32_t type, int length) {
    switch (type) {
        case ParamTypeUInt8: case ParamTypeInt8: return 1;
        case ParamTypeUInt16: case ParamTypeInt16: return 2;
        case ParamTypeUInt32: case ParamTypeInt32: case ParamTypeFloat: return 4;
        case ParamTypeUInt64: case ParamTypeInt64: case ParamTypeDouble: return 8;
        default:
            return (length == 1 || length == 2 || length == 4 || length == 8) ? length : 0;
    }
}

// Starts at the highest byte and shifts down to the first, so 34 12 gives 0x1234. n must not
// exceed 8.
std::uint64_t readLE(const std::uint8_t* b, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

}  // namespace

// The value has to be owned by a shared_ptr: dispatch takes weak_from_this, and without an owner
// that pointer is empty and completions would be dropped.
std::shared_ptr<ZYRParamValue> ZYRParamValue::create(const fnd::Dictionary& definition, std::uint8_t cmdSet,
                                                     const std::string& name) {
    return std::make_shared<ZYRParamValue>(definition, cmdSet, name);
}

ZYRParamValue::ZYRParamValue(const fnd::Dictionary& d, std::uint8_t cmdSet, const std::string& name) : name_(name) {
    // The presence of a numeric key grants the attribute, not its value, so an ID of 0 still
    // counts. These three blocks run before the length check, so IDs and attributes are kept even
    // when the constructor returns early.
    if (const auto* v = numberFor(d, "getID")) {
        getID_ = static_cast<std::uint8_t>(v->toUInt());
        attribute_ |= ZYRParamAttributeReadable;
    }
    if (const auto* v = numberFor(d, "setID")) {
        setID_ = static_cast<std::uint8_t>(v->toUInt());
        attribute_ |= ZYRParamAttributeWritable;
    }
    if (const auto* v = numberFor(d, "pushID")) {
        pushID_ = static_cast<std::uint8_t>(v->toUInt());
        attribute_ |= ZYRParamAttributePushed;
    }
    const auto* len = numberFor(d, "length");
    if (!len || len->toInt() <= 0) {
        // No storage: the value keeps its name only.
        length_ = 0;
        fnd::consoleLog("初始化参数%@出错", name_);
        return;
    }
    // A list entry never needs more than a frame can carry.
    length_ = static_cast<int>(std::min<std::int64_t>(len->toInt(), 1024));
    // From here on length_ is fixed and both buffers have exactly that size; the copies below rely
    // on it.
    cmdSet_ = cmdSet;
    curBytes_.assign(static_cast<std::size_t>(length_), 0);
    setBytes_.assign(static_cast<std::size_t>(length_), 0);
    flag_ = 0;
    if (const auto* v = numberFor(d, "min")) minValue_ = *v;
    if (const auto* v = numberFor(d, "max")) maxValue_ = *v;
    if (const auto* v = numberFor(d, "default")) defaultValue_ = *v;
    if (const auto* v = numberFor(d, "isParam")) isParam_ = static_cast<std::int8_t>(static_cast<std::uint8_t>(v->toUInt()));
    if (const auto* v = numberFor(d, "paramIndex")) paramIndex_ = static_cast<std::uint16_t>(v->toUInt());
    if (const auto* v = numberFor(d, "type")) {
        type_ = static_cast<std::uint32_t>(v->toUInt());
    } else {
        // Type 0 is ParamTypeUInt8, so a value without a type still converts, using one byte.
        type_ = 0;
        fnd::consoleLog("初始化参数%@出错", name_);
    }
}

// The queues are emptied under the locks and posted afterwards. Clearing the flags and both
// counters together matters: a write reply that arrives later finds IsWriting off and changes
// nothing but the zeroed counters.
void ZYRParamValue::reset() {
    std::deque<std::shared_ptr<ZYRTargetCompletion>> readers;
    std::shared_ptr<ZYRTargetCompletion> writer;
    {
        std::lock_guard rw(rwMutex_);
        std::fill(curBytes_.begin(), curBytes_.end(), 0);
        std::fill(setBytes_.begin(), setBytes_.end(), 0);
        flag_ = 0;
        waitWriteCount_ = 0;
        didWriteCount_ = 0;
        {
            std::lock_guard r(readCompletionMutex_);
            readers.swap(readCompletionQueue_);
        }
        {
            std::lock_guard w(writeCompletionMutex_);
            writer = std::exchange(writeCompletion_, nullptr);
        }
    }
    // Those still waiting learn that the value is gone, once.
    for (const auto& entry : readers) dispatch(entry, ParamStateTimeout);
    if (writer) dispatch(writer, ParamStateTimeout);
}

// The caller must supply at least the smaller of width and length_ bytes. Missing high bytes count
// as zero: a UInt32 of length 2 holding 34 12 reads as 0x1234.
fnd::Value ZYRParamValue::numberFromBytes(const std::uint8_t* bytes) const {
    const int width = widthOf(type_, length_);
    if (!bytes || width == 0 || length_ == 0) return {};
    std::uint8_t b[8] = {0};
    std::memcpy(b, bytes, static_cast<std::size_t>(std::min(width, length_)));
    const std::uint64_t raw = readLE(b, width);
    switch (type_) {
        case ParamTypeUInt8: case ParamTypeUInt16: case ParamTypeUInt32: case ParamTypeUInt64:
            return fnd::Value(static_cast<unsigned long long>(raw));
        // Narrowing to the signed type of the same width restores the sign: raw 0xFE becomes -2,
        // where a direct widening would give 254.
        case ParamTypeInt8: return fnd::Value(static_cast<int>(static_cast<std::int8_t>(raw)));
        case ParamTypeInt16: return fnd::Value(static_cast<int>(static_cast<std::int16_t>(raw)));
        case ParamTypeInt32: return fnd::Value(static_cast<int>(static_cast<std::int32_t>(raw)));
        case ParamTypeInt64: return fnd::Value(static_cast<long long>(raw));
        case ParamTypeFloat: {
            // The bits are copied, not converted: raw 0x3F800000 becomes 1.0.
            float f;
            const auto u = static_cast<std::uint32_t>(raw);
            std::memcpy(&f, &u, 4);
            return fnd::Value(f);
        }
        case ParamTypeDouble: {
            double d;
            std::memcpy(&d, &raw, 8);
            return fnd::Value(d);
        }
        default:
            return fnd::Value(static_cast<unsigned long long>(raw));
    }
}

// The result is length_ bytes long, lowest byte first: 300 with length 2 gives 2C 01. Minimum and
// maximum are not consulted here.
std::optional<fnd::Data> ZYRParamValue::bytesForNumber(const fnd::Value& v) const {
    const int width = widthOf(type_, length_);
    if (width == 0 || length_ == 0 || !v.isNumber()) return std::nullopt;
    std::uint64_t raw = 0;
    if (type_ == ParamTypeFloat) {
        const float f = static_cast<float>(v.toDouble());
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        raw = u;
    } else if (type_ == ParamTypeDouble) {
        const double d = v.toDouble();
        std::memcpy(&raw, &d, 8);
    } else if (v.type() == fnd::Value::Type::UInt) {
        raw = v.toUInt();
    } else if (v.type() == fnd::Value::Type::Real) {
        // Goes through a signed integer because converting a negative double straight to unsigned
        // is undefined. The fraction is cut: 2.9 gives 2 and -1.5 gives -1.
        raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(v.toDouble()));
    } else {
        raw = static_cast<std::uint64_t>(v.toInt());
    }
    fnd::Data out(static_cast<std::size_t>(length_));
    // The bound of 8 keeps the shift below 64 bits, beyond which it would be undefined.
    for (int i = 0; i < length_ && i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(raw >> (8 * i));
    return out;
}

// Looking at the value counts as taking it: IsNew goes off here and in the other getters for the
// bytes, while IsInit stays.
fnd::Value ZYRParamValue::numberValue() {
    std::lock_guard rw(rwMutex_);
    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsNew);
    return numberFromBytes(curBytes_.empty() ? nullptr : curBytes_.data());
}

const std::uint8_t* ZYRParamValue::bytesValue() {
    std::lock_guard rw(rwMutex_);
    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsNew);
    return curBytes_.empty() ? nullptr : curBytes_.data();
}

// Asking for 8 bytes of a 4-byte value logs a message, copies 4 and leaves the rest of the
// destination untouched. A null destination returns early, so IsNew stays set.
void ZYRParamValue::readBytesValue(void* destination, int length) {
    if (!destination) {
        fnd::consoleLog("准备复制的buffer为空");
        return;
    }
    std::lock_guard rw(rwMutex_);
    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsNew);
    if (length > length_) fnd::consoleLog("读取的数据长度比数据本身长度长");
    const int n = std::max(0, std::min(length, length_));
    if (n > 0) std::memcpy(destination, curBytes_.data(), static_cast<std::size_t>(n));
}

fnd::Data ZYRParamValue::dataValue() {
    std::lock_guard rw(rwMutex_);
    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsNew);
    return fnd::Data(curBytes_.data(), curBytes_.size());
}

std::uint8_t ZYRParamValue::flag() const {
    std::lock_guard rw(rwMutex_);
    return flag_;
}

int ZYRParamValue::waitWriteCount() const {
    std::lock_guard rw(rwMutex_);
    return waitWriteCount_;
}

int ZYRParamValue::didWriteCount() const {
    std::lock_guard rw(rwMutex_);
    return didWriteCount_;
}

// Registers without sending anything. The entry is used up by the next readCallback or by reset,
// whatever the state; a missing target or completion is ignored.
void ZYRParamValue::addReadTarget(const std::shared_ptr<void>& target, ZYRParamCompletion completion) {
    if (!target || !completion) return;
    std::lock_guard r(readCompletionMutex_);
    readCompletionQueue_.push_back(std::make_shared<ZYRTargetCompletion>(target, std::move(completion)));
}

// Entries stay across callbacks until the target is removed or gone. A target added twice is
// called twice.
void ZYRParamValue::addAutoReadTarget(const std::shared_ptr<void>& target, ZYRParamCompletion completion) {
    if (!target || !completion) return;
    std::lock_guard a(autoCompletionMutex_);
    autoCompletionQueue_.push_back(std::make_shared<ZYRTargetCompletion>(target, std::move(completion)));
}

// There is one slot, so a later writer replaces an earlier one, which is then not called.
void ZYRParamValue::addWriteTarget(const std::shared_ptr<void>& target, ZYRParamCompletion completion) {
    if (!target || !completion) return;
    std::lock_guard w(writeCompletionMutex_);
    writeCompletion_ = std::make_shared<ZYRTargetCompletion>(target, std::move(completion));
}

// Compares the stored address, which works even when the weak pointer can no longer be locked.
// Every entry of the target goes, and entries whose targets have expired are swept out too.
void ZYRParamValue::removeAutoReadTarget(const void* target) {
    std::lock_guard a(autoCompletionMutex_);
    std::deque<std::shared_ptr<ZYRTargetCompletion>> kept;
    for (auto& entry : autoCompletionQueue_) {
        if (entry->targetAddress() == target || entry->target().expired()) continue;
        kept.push_back(std::move(entry));
    }
    autoCompletionQueue_.swap(kept);
}

// Counts entries, including those whose target has gone but which no callback has cleared yet.
std::size_t ZYRParamValue::readTargetCount() const {
    std::lock_guard r(readCompletionMutex_);
    return readCompletionQueue_.size();
}

std::size_t ZYRParamValue::autoReadTargetCount() const {
    std::lock_guard a(autoCompletionMutex_);
    return autoCompletionQueue_.size();
}

bool ZYRParamValue::hasWriteTarget() const {
    std::lock_guard w(writeCompletionMutex_);
    return writeCompletion_ != nullptr;
}

// A failed conversion leaves an earlier staged value and its flag as they were. The copy fits
// because bytesForNumber returns length_ bytes, the size of setBytes_.
bool ZYRParamValue::readyWriteNumber(const fnd::Value& number) {
    auto bytes = bytesForNumber(number);
    if (!bytes) {
        fnd::consoleLog("写入的类型与参数类型不匹配");
        return false;
    }
    std::lock_guard rw(rwMutex_);
    std::memcpy(setBytes_.data(), bytes->bytes(), setBytes_.size());
    flag_ |= ZYRParamFlagIsReadyWrite;
    return true;
}

// Input shorter than the value replaces just the front: 2 bytes into a 4-byte value keep the last
// two from before. Longer input is cut to length_.
void ZYRParamValue::readyWriteBytes(const void* bytes, int length) {
    std::lock_guard rw(rwMutex_);
    const int n = std::max(0, std::min(length, length_));
    if (bytes && n > 0) std::memcpy(setBytes_.data(), bytes, static_cast<std::size_t>(n));
    flag_ |= ZYRParamFlagIsReadyWrite;
}

// Each value taken here needs one didWriteState to balance the counter. Clearing IsReadyWrite
// first means a second call without new staging returns nullopt, so one staged value is not sent
// twice.
std::optional<fnd::Data> ZYRParamValue::writingData() {
    std::lock_guard rw(rwMutex_);
    if (!(flag_ & ZYRParamFlagIsReadyWrite)) return std::nullopt;
    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsReadyWrite);
    ++waitWriteCount_;
    flag_ |= ZYRParamFlagIsWriting;
    return fnd::Data(setBytes_.data(), setBytes_.size());
}

void ZYRParamValue::didReadBytes(const void* bytes, int length, ParamState state) {
    std::lock_guard rw(rwMutex_);
    // The flags as they were on entry: the test for a first value below needs IsInit from before
    // it is set.
    const std::uint8_t entry = flag_;
    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsReading);
    const bool busy = (entry & (ZYRParamFlagIsReadyWrite | ZYRParamFlagIsWriting)) != 0;
    if (state == ParamStateSuccess && bytes) {
        const int n = std::max(0, std::min(length, length_));
        bool changed = false;
        if (n > 0 && std::memcmp(curBytes_.data(), bytes, static_cast<std::size_t>(n)) != 0) {
            std::memcpy(curBytes_.data(), bytes, static_cast<std::size_t>(n));
            changed = true;
        }
        flag_ |= ZYRParamFlagIsInit | ZYRParamFlagIsNew;
        // While a write is staged or in flight the cache takes the device's
        // value silently; the readers are served when the write ends.
        if (!busy) {
            readCallback(ParamStateSuccess);
            // Subscribers hear of the first value and of real changes. A push that repeats the
            // cached bytes still serves one-shot readers but leaves subscribers alone.
            if (changed || !(entry & ZYRParamFlagIsInit)) autoCallback(ParamStateSuccess);
        }
        return;
    }
    if (state == ParamStateSuccess) {
        fnd::consoleLog("回调了空指针");
        return;
    }
    // A failed read reaches its readers, also while a write is in flight:
    // nobody waits for ever, and no stale value is shown.
    readCallback(state);
}

// Counts finished writes against those taken by writingData, and acts on the state of the last
// one. With two in flight, the first completion makes the counts 1 of 2 and just drops IsInit; the
// second makes them equal and its state decides what the waiting parties are told.
void ZYRParamValue::didWriteState(ParamState state) {
    std::lock_guard rw(rwMutex_);
    if (!(flag_ & ZYRParamFlagIsWriting)) {
        waitWriteCount_ = 0;
        didWriteCount_ = 0;
        return;
    }
    ++didWriteCount_;
    if (didWriteCount_ == waitWriteCount_) {
        waitWriteCount_ = 0;
        didWriteCount_ = 0;
        flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsWriting);
        // A newer value was staged while this write ran. Callbacks are held back then, because the
        // completion of the newer write will serve the same writer and readers.
        const bool restaged = (flag_ & ZYRParamFlagIsReadyWrite) != 0;
        switch (state) {
            case ParamStateTimeout:
                // After a timeout it is unknown which value the device holds. Without IsInit,
                // readArrayInstance no longer answers from the cache and asks the device again.
                flag_ &= static_cast<std::uint8_t>(~(ZYRParamFlagIsInit | ZYRParamFlagIsNew));
                if (!restaged) {
                    writeCallback(ParamStateTimeout);
                    readCallback(ParamStateTimeout);
                }
                break;
            case ParamStateFailed:
                if (!restaged) {
                    flag_ |= ZYRParamFlagIsInit;
                    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsNew);
                    writeCallback(ParamStateFailed);
                    autoCallback(ParamStateFailed);
                    // Readers that came during the write get the value the
                    // device kept.
                    readCallback(ParamStateSuccess);
                }
                break;
            case ParamStateSuccess:
                if (!restaged) {
                    flag_ |= ZYRParamFlagIsInit | ZYRParamFlagIsNew;
                    // Correct only when nothing was restaged; otherwise setBytes_ would already
                    // hold a value the device has not accepted.
                    curBytes_ = setBytes_;
                    writeCallback(ParamStateSuccess);
                    autoCallback(ParamStateSuccess);
                    readCallback(ParamStateSuccess);
                }
                break;
        }
    } else if (didWriteCount_ < waitWriteCount_) {
        flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsInit);
    } else {
        fnd::consoleLog("写入的状态发生了错误，不应该执行到这个地方的函数");
        flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsWriting);
        waitWriteCount_ = 0;
        didWriteCount_ = 0;
    }
}

// With another write in flight the writer stays in its slot, and the didWriteState of that write
// reports to it.
void ZYRParamValue::abandonStagedWrite(ParamState state) {
    std::lock_guard rw(rwMutex_);
    flag_ &= static_cast<std::uint8_t>(~ZYRParamFlagIsReadyWrite);
    if (!(flag_ & ZYRParamFlagIsWriting)) writeCallback(state);
}

// Liveness is tested again on the main queue because the target may go between posting and
// running. The value is held weakly, so a completion for a destroyed value is dropped.
void ZYRParamValue::dispatch(const std::shared_ptr<ZYRTargetCompletion>& entry, ParamState state) {
    dispatch::asyncMain([entry, self = weak_from_this(), state] {
        auto value = self.lock();
        if (value && entry->isLive()) entry->completion()(value, state);
    });
}

// Taking the whole queue at once means a reader is served once, and one that registers afterwards
// waits for the next result.
void ZYRParamValue::readCallback(ParamState state) {
    std::deque<std::shared_ptr<ZYRTargetCompletion>> readers;
    {
        std::lock_guard r(readCompletionMutex_);
        readers.swap(readCompletionQueue_);
    }
    for (const auto& entry : readers) {
        if (entry->isLive()) dispatch(entry, state);
    }
}

// Goes once round the queue, with the count fixed at the start so that re-added entries are not
// visited again. Live entries return to the back and keep their order: A, an expired B and C
// become A, C.
void ZYRParamValue::autoCallback(ParamState state) {
    std::lock_guard a(autoCompletionMutex_);
    const std::size_t count = autoCompletionQueue_.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto entry = std::move(autoCompletionQueue_.front());
        autoCompletionQueue_.pop_front();
        if (!entry->isLive()) continue;
        dispatch(entry, state);
        autoCompletionQueue_.push_back(std::move(entry));
    }
}

void ZYRParamValue::writeCallback(ParamState state) {
    std::shared_ptr<ZYRTargetCompletion> writer;
    {
        std::lock_guard w(writeCompletionMutex_);
        // Emptying the slot before posting keeps a writer from being called twice and frees the
        // slot for the next one.
        writer = std::exchange(writeCompletion_, nullptr);
    }
    if (writer && writer->isLive()) dispatch(writer, state);
}
