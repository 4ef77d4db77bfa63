#pragma once
// One named device parameter: its definition from the parameter list, the
// cached bytes, a staged value for writing, the writes in flight, and the
// parties waiting for it (one-shot readers, subscribers, the latest writer).
// Every completion runs later on the main queue, outside every lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Value.h"
#include "protocol/params/ZYRTargetCompletion.h"

// The "type" key of a list entry: how the value bytes read as a number.
enum ParamTypeCode : std::uint32_t {
    ParamTypeUInt8 = 0,
    ParamTypeUInt16 = 1,
    ParamTypeUInt32 = 2,
    ParamTypeUInt64 = 3,
    ParamTypeInt8 = 4,
    ParamTypeInt16 = 5,
    ParamTypeInt32 = 6,
    ParamTypeInt64 = 7,
    ParamTypeFloat = 8,
    ParamTypeDouble = 9,
    // Any other code: an unsigned integer of the value's length when that is
    // 1, 2, 4 or 8 bytes, else a byte string.
    ParamTypeBytes = 10,
};

// Bits of `flag`.
enum ZYRParamFlag : std::uint8_t {
    ZYRParamFlagIsInit = 1u << 0,       // came from the device and is trusted
    ZYRParamFlagIsReading = 1u << 1,    // never set; cleared when a read completes
    ZYRParamFlagIsReadyWrite = 1u << 2, // a value is staged in setBytes
    ZYRParamFlagIsWriting = 1u << 3,    // writes are in flight
    ZYRParamFlagIsNew = 1u << 4,        // a value arrived that no reader took yet
};

// Bits of `attribute`.
enum ZYRParamAttribute : std::uint32_t {
    ZYRParamAttributePushed = 1,
    ZYRParamAttributeReadable = 2,
    ZYRParamAttributeWritable = 4,
};

class ZYRParamValue : public std::enable_shared_from_this<ZYRParamValue> {
public:
    // initWithDictionary:withCmdSet:withName:
    static std::shared_ptr<ZYRParamValue> create(const fnd::Dictionary& definition, std::uint8_t cmdSet,
                                                 const std::string& name);
    ZYRParamValue(const fnd::Dictionary& definition, std::uint8_t cmdSet, const std::string& name);
    ZYRParamValue(const ZYRParamValue&) = delete;
    ZYRParamValue& operator=(const ZYRParamValue&) = delete;

    // Forgets the value. Waiting readers and the writer are told 3 (nobody is
    // left waiting for ever); subscriptions survive.
    void reset();

    // ---- the cached value ---------------------------------------------------
    // The current bytes as a number by the type code; null for a byte string.
    fnd::Value numberValue();
    // The live buffer (`length` bytes), or null without storage.
    const std::uint8_t* bytesValue();
    // Copies min(length, this length) current bytes.
    void readBytesValue(void* destination, int length);
    // A copy of the current bytes.
    fnd::Data dataValue();

    std::uint8_t flag() const;
    bool isInit() const { return (flag() & ZYRParamFlagIsInit) != 0; }
    std::uint32_t attribute() const { return attribute_; }
    bool isReadable() const { return (attribute_ & ZYRParamAttributeReadable) != 0; }
    bool isWritable() const { return (attribute_ & ZYRParamAttributeWritable) != 0; }
    bool isPushed() const { return (attribute_ & ZYRParamAttributePushed) != 0; }
    std::uint8_t cmdSet() const { return cmdSet_; }
    const std::string& name() const { return name_; }
    std::uint8_t pushID() const { return pushID_; }
    std::uint8_t getID() const { return getID_; }
    std::uint8_t setID() const { return setID_; }
    std::uint32_t type() const { return type_; }
    int length() const { return length_; }
    const fnd::Value& minValue() const { return minValue_; }
    const fnd::Value& maxValue() const { return maxValue_; }
    const fnd::Value& defaultValue() const { return defaultValue_; }
    bool isParam() const { return isParam_ != 0; }
    std::uint16_t paramIndex() const { return paramIndex_; }
    std::uint32_t paramHash() const { return paramHash_; }
    void setParamHash(std::uint32_t hash) { paramHash_ = hash; }
    int waitWriteCount() const;
    int didWriteCount() const;

    // ---- completion stores --------------------------------------------------
    void addReadTarget(const std::shared_ptr<void>& target, ZYRParamCompletion completion);
    void addAutoReadTarget(const std::shared_ptr<void>& target, ZYRParamCompletion completion);
    void addWriteTarget(const std::shared_ptr<void>& target, ZYRParamCompletion completion);
    void removeAutoReadTarget(const void* target);
    std::size_t readTargetCount() const;
    std::size_t autoReadTargetCount() const;
    bool hasWriteTarget() const;

    // ---- staging and completing (the store) ---------------------------------
    // False when the number cannot be staged (type and length do not match).
    bool readyWriteNumber(const fnd::Value& number);
    void readyWriteBytes(const void* bytes, int length);
    // Takes the staged value for sending (moves it to in flight): a copy of
    // setBytes, or nullopt when nothing is staged.
    std::optional<fnd::Data> writingData();
    void didReadBytes(const void* bytes, int length, ParamState state);
    void didWriteState(ParamState state);
    // A staged write that cannot be sent: drops the staged value and, when
    // no other write is in flight, tells the writer `state`. The cached value
    // and its trust stay as they are.
    void abandonStagedWrite(ParamState state);

    // Call the three stores (the caller holds rwMutex or does not need it).
    void readCallback(ParamState state);
    void autoCallback(ParamState state);
    void writeCallback(ParamState state);

    // The number `value` as `length` little-endian bytes of this type, or
    // nullopt when the type has no numeric form.
    std::optional<fnd::Data> bytesForNumber(const fnd::Value& value) const;
    // The number of bytes read by this type, or null.
    fnd::Value numberFromBytes(const std::uint8_t* bytes) const;

private:
    void dispatch(const std::shared_ptr<ZYRTargetCompletion>& entry, ParamState state);

    std::vector<std::uint8_t> curBytes_;
    std::vector<std::uint8_t> setBytes_;
    int waitWriteCount_ = 0;
    int didWriteCount_ = 0;
    std::deque<std::shared_ptr<ZYRTargetCompletion>> autoCompletionQueue_;
    std::deque<std::shared_ptr<ZYRTargetCompletion>> readCompletionQueue_;
    std::shared_ptr<ZYRTargetCompletion> writeCompletion_;
    mutable std::mutex readCompletionMutex_;
    mutable std::mutex writeCompletionMutex_;
    mutable std::mutex autoCompletionMutex_;
    mutable std::recursive_mutex rwMutex_;
    std::uint8_t flag_ = 0;
    std::uint8_t cmdSet_ = 0;
    std::uint8_t pushID_ = 0;
    std::uint8_t getID_ = 0;
    std::uint8_t setID_ = 0;
    std::int8_t isParam_ = 0;
    std::uint16_t paramIndex_ = 0;
    std::uint32_t attribute_ = 0;
    std::string name_;
    std::uint32_t type_ = 0;
    int length_ = 0;
    fnd::Value minValue_;
    fnd::Value maxValue_;
    fnd::Value defaultValue_;
    std::uint32_t paramHash_ = 0;
};
