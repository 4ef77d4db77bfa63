#pragma once
// Base class of every command packet: owns the two headers and the body,
// encodes and decodes the frame, pairs replies with requests and carries the
// retry settings and completion the pack manager uses.
//
// How a command class derives (example):
//
//   class ZYRCameraSetISOPack : public ZYRCameraPack {
//       ZYR_PACK_CLASS(ZYRCameraSetISOPack, ZYRCameraPack)
//   public:
//       ZYRCameraSetISOPack() { extHeader()->cmdID = 42; }       // the class's init
//       int requestBodyLength() const override { return 1; }      // fixed body record
//       ISOBody* requestBody() { return bodyAs<ISOBody>(); }      // typed view over body()
//   };
//
//   auto p = ZYRBasePack::createRequest<ZYRCameraSetISOPack>();   // init + initRequest
//
// The constructor is `init` (base defaults, then the subclass writes cmdSet,
// cmdID, receiver). `initRequest()` / `initResponse()` are called on a
// constructed packet (virtual, so a set's base class can extend them).

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "fnd/Data.h"
#include "fnd/Date.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/frame/ZYRPackPool.h"
#include "protocol/frame/ZYRPackTypes.h"

class ZYRBasePack;
using ZYRPackPtr = std::shared_ptr<ZYRBasePack>;
// (reply packet or null, PackState)
using ZYRPackCompletion = std::function<void(const ZYRPackPtr& reply, unsigned state)>;

// The class object of a packet class: its name, its parent, and a factory
// that creates a packet with plain init. Compared by address.
struct ZYRPackClass {
    const char* name;
    const ZYRPackClass* parent;
    ZYRPackPtr (*create)();
    // The same in memory of the packet pool (null: create).
    ZYRPackPtr (*createPooled)() = nullptr;

    // This class or one of its subclasses of `other`.
    bool isSubclassOf(const ZYRPackClass& other) const;
    // create() followed by initRequest() / initResponse().
    ZYRPackPtr createRequest() const;
    ZYRPackPtr createResponse() const;
    // Plain init in pooled memory: the decoder's packets, made and released
    // at link rate.
    ZYRPackPtr createReceived() const { return createPooled ? createPooled() : create(); }

    // Name -> class registry (filled by ZYR_PACK_CLASS on first use of a class
    // and by registerClass). Thread-safe.
    static bool registerClass(const ZYRPackClass& cls);
    static const ZYRPackClass* named(std::string_view name);
    static ZYRPackPtr createNamed(std::string_view name);  // plain init, or null
};

// Declares the class identity inside a packet class body.
#define ZYR_PACK_CLASS(Self, Parent)                                                       \
public:                                                                                    \
    static const ZYRPackClass& staticPackClass() {                                         \
        static const ZYRPackClass cls{                                                     \
            #Self, &Parent::staticPackClass(), []() -> ZYRPackPtr { return std::make_shared<Self>(); }, \
            []() -> ZYRPackPtr { return std::allocate_shared<Self>(zyr::pack::PoolAllocator<Self>{}); }}; \
        static const bool registered = ZYRPackClass::registerClass(cls);                   \
        (void)registered;                                                                  \
        return cls;                                                                        \
    }                                                                                      \
    const ZYRPackClass& packClass() const override { return staticPackClass(); }          \
                                                                                           \
private:

class ZYRBasePack {
public:
    ZYRBasePack();  // init
    virtual ~ZYRBasePack();
    ZYRBasePack(const ZYRBasePack&) = delete;
    ZYRBasePack& operator=(const ZYRBasePack&) = delete;

    // ---- class identity -------------------------------------------------
    static const ZYRPackClass& staticPackClass();
    virtual const ZYRPackClass& packClass() const;
    std::string_view className() const { return packClass().name; }
    bool isKindOf(const ZYRPackClass& cls) const { return packClass().isSubclassOf(cls); }
    template <class T>
    bool isKindOf() const { return isKindOf(T::staticPackClass()); }
    bool isMemberOf(const ZYRPackClass& cls) const { return &packClass() == &cls; }

    template <class T>
    static std::shared_ptr<T> createRequest() {
        auto p = std::make_shared<T>();
        p->initRequest();
        return p;
    }
    template <class T>
    static std::shared_ptr<T> createResponse() {
        auto p = std::make_shared<T>();
        p->initResponse();
        return p;
    }

    // ---- protocol ZYRPack: required ----------------------------------------
    // Version 1, sender 2 (seq 0), receiver seq 0, cmdType = reserve | 0x40;
    // a fixed-length class that answers the request body gets a zero-filled
    // body of requestBodyLength() bytes.
    virtual void initRequest();
    // Same with cmdType = reserve | 0x80 and the response selectors.
    virtual void initResponse();
    // The encoded frame (this packet's buffer, valid until the next encode),
    // or null: frame above 1023 bytes, or a body announced but not allocated.
    const fnd::Data* encode();
    // The steps of encode that settle the body length and the header (length,
    // CRC-8), without building the frame. Returns the frame length, or -1
    // when encode would fail. The pack manager runs it before it queues a
    // request, so that later encodes, on whatever thread, leave every field
    // but the buffer and packCRC as they are while the decoder reads them.
    int prepareEncode();
    // Fills the packet from one complete, already checked frame. False for a
    // frame too short for its layout.
    bool decode(const std::uint8_t* bytes, int length);

    // ---- protocol ZYRPack: optional selectors ------------------------------
    // A length of kNoAnswer means the class does not answer that selector.
    static constexpr int kNoAnswer = -1;
    virtual int requestBodyLength() const { return kNoAnswer; }
    virtual int responseBodyLength() const { return kNoAnswer; }
    // Whether the class keeps a typed body view (answers requestBody and
    // setRequestBody:). By default: when it answers the body length.
    virtual bool answersRequestBody() const { return requestBodyLength() != kNoAnswer; }
    virtual bool answersResponseBody() const { return responseBodyLength() != kNoAnswer; }
    // Called with the body memory whenever the base class allocates or
    // replaces it (the class may keep the pointer; the base owns the memory).
    virtual void setRequestBody(std::uint8_t* body) { (void)body; }
    virtual void setResponseBody(std::uint8_t* body) { (void)body; }
    // Told the body length after a decode (variable-length classes).
    virtual void setRequestBodyLength(int length) { (void)length; }
    virtual void setResponseBodyLength(int length) { (void)length; }
    // Hook run after every successful decode with the body (may be null).
    virtual void handleBody(const std::uint8_t* body, int length) { (void)body; (void)length; }
    virtual void printReceiveData() {}
    virtual void printSendData() {}
    virtual void printBuffer(const std::uint8_t* bytes, int size) { (void)bytes; (void)size; }

    // ---- pairing --------------------------------------------------------
    // Same version; v0: same cmdID; v1: same cmdSet, cmdID and seqNum.
    bool isPairToPack(const ZYRBasePack& other) const;
    // Called on a queued packet with a newer one: same cmdSet, cmdID and
    // sender byte, and every compared body byte equal under the mask.
    bool checkWithMaskData(const fnd::Data& mask, const ZYRBasePack& other) const;

    // ---- headers --------------------------------------------------------
    PackHeader* header() { return &header_; }
    const PackHeader* header() const { return &header_; }
    PackExtHeader* extHeader() { return &extHeader_; }
    const PackExtHeader* extHeader() const { return &extHeader_; }
    // Short forms of the ext-header command fields.
    std::uint8_t cmdSet() const { return extHeader_.cmdSet; }
    std::uint16_t seqNum() const { return extHeader_.seqNum(); }
    bool isResponse() const { return extHeader_.isResponse() != 0; }
    // The version-0 command id (the field `cmdID`; version-1 packets use
    // extHeader()->cmdID).
    std::uint16_t cmdID() const { return cmdID_; }
    void setCmdID(std::uint16_t v) { cmdID_ = v; }

    // ---- body -----------------------------------------------------------
    std::uint8_t* body() { return body_; }
    const std::uint8_t* body() const { return body_; }
    int bodyLength() const { return bodyLength_; }
    // Explicit body length without touching the memory (the caller knows).
    void setBodyLength(int length) { bodyLength_ = length; }
    // Replaces the body with a copy of `bytes` (null bytes: zero-filled);
    // a length of 0 or below frees it.
    void setBody(const void* bytes, int length);
    // Replaces the body with `length` zero bytes and returns it.
    std::uint8_t* allocateBody(int length);
    void freeBody();
    // Copies n bytes of the body to dst; zero-fills what a short body lacks.
    // Nothing at all when there is no body.
    void getBytes(void* dst, int n) const;
    // Typed views. bodyAs<T>() is null unless the body holds sizeof(T) bytes;
    // bodyRecord<T>() copies out with zero-fill.
    template <class T>
    T* bodyAs() {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) == 1, "packed byte records only");
        return body_ && bodyLength_ >= static_cast<int>(sizeof(T)) ? reinterpret_cast<T*>(body_) : nullptr;
    }
    template <class T>
    const T* bodyAs() const { return const_cast<ZYRBasePack*>(this)->bodyAs<T>(); }
    template <class T>
    T bodyRecord() const {
        static_assert(std::is_trivially_copyable_v<T>);
        T t{};
        std::memset(static_cast<void*>(&t), 0, sizeof(T));
        getBytes(&t, static_cast<int>(sizeof(T)));
        return t;
    }
    // Little-endian reads at an offset of the body; 0 past its end.
    std::uint8_t u8At(int offset) const;
    std::int8_t i8At(int offset) const { return static_cast<std::int8_t>(u8At(offset)); }
    std::uint16_t u16At(int offset) const;
    std::int16_t i16At(int offset) const { return static_cast<std::int16_t>(u16At(offset)); }
    std::uint32_t u32At(int offset) const;
    std::int32_t i32At(int offset) const { return static_cast<std::int32_t>(u32At(offset)); }
    std::uint64_t u64At(int offset) const;
    std::int64_t i64At(int offset) const { return static_cast<std::int64_t>(u64At(offset)); }
    float f32At(int offset) const;
    double f64At(int offset) const;
    // Little-endian writes; false (and nothing written) past the body's end.
    bool setU8At(int offset, std::uint8_t v);
    bool setU16At(int offset, std::uint16_t v);
    bool setU32At(int offset, std::uint32_t v);
    bool setU64At(int offset, std::uint64_t v);
    bool setI16At(int offset, std::int16_t v) { return setU16At(offset, static_cast<std::uint16_t>(v)); }
    bool setI32At(int offset, std::int32_t v) { return setU32At(offset, static_cast<std::uint32_t>(v)); }
    bool setF32At(int offset, float v);
    bool setF64At(int offset, double v);
    bool setBytesAt(int offset, const void* bytes, int length);

    // ---- fields ---------------------------------------------------------
    const fnd::Data& buffer() const { return buffer_; }
    std::uint8_t result() const { return result_; }
    void setResult(std::uint8_t v) { result_ = v; }
    bool isFixedLength() const { return isFixedLength_; }
    void setIsFixedLength(bool v) { isFixedLength_ = v; }
    unsigned retryType() const { return retryType_; }
    void setRetryType(unsigned v) { retryType_ = v; }
    bool hasResult() const { return hasResult_; }
    void setHasResult(bool v) { hasResult_ = v; }
    std::uint16_t packCRC() const { return packCRC_; }
    void setPackCRC(std::uint16_t v) { packCRC_ = v; }
    // When the packet was last written (wall date) and the same moment on the
    // monotonic clock, which the retry timers measure against.
    fnd::Date sendDate() const { return sendDate_; }
    void setSendDate(fnd::Date d) { sendDate_ = d; }
    std::int64_t sendTime() const { return sendTime_.load(std::memory_order_relaxed); }
    void setSendTime(std::int64_t micros) { sendTime_.store(micros, std::memory_order_relaxed); }
    // Stamps both with the current clock.
    void markSent();
    unsigned retryTime() const { return retryTime_; }
    void setRetryTime(unsigned v) { retryTime_ = v; }
    double retryInterval() const { return retryInterval_; }
    void setRetryInterval(double seconds) { retryInterval_ = seconds; }
    const ZYRPackCompletion& completion() const { return completion_; }
    void setCompletion(ZYRPackCompletion c) { completion_ = std::move(c); }
    // Takes the completion out (the pack manager calls it exactly once).
    ZYRPackCompletion takeCompletion() { return std::exchange(completion_, nullptr); }

private:
    void initRequestOrResponse(bool response);
    // allocateBody without the zero fill, for a body about to be copied in.
    std::uint8_t* reserveBody(int length);

    fnd::Data buffer_;
    PackHeader header_;
    PackExtHeader extHeader_;
    std::uint16_t cmdID_ = 0;
    std::uint8_t result_ = 0;
    bool isFixedLength_ = true;
    bool hasResult_ = true;
    unsigned retryType_ = 0;
    std::uint16_t packCRC_ = 0;
    int bodyLength_ = 0;
    int bodyCapacity_ = 0;          // bytes allocated behind body_
    std::uint8_t* body_ = nullptr;  // points into inlineBody_ or heapBody_
    unsigned retryTime_ = 0;
    double retryInterval_ = 2.0;
    fnd::Date sendDate_;
    std::atomic<std::int64_t> sendTime_{0};  // written by the sender, read by the retry timer
    ZYRPackCompletion completion_;
    // Bodies up to this size live inside the packet; larger ones in a block
    // of the packet pool.
    static constexpr int kInlineBody = 64;
    alignas(8) std::uint8_t inlineBody_[kInlineBody];
    std::unique_ptr<std::uint8_t[], zyr::pack::PoolBlockFree> heapBody_;
};
