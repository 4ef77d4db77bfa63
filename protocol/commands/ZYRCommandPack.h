#pragma once
// The shape every command class shares: a set's base class, a command id, and
// (for fixed bodies) a typed request record and/or a typed reply record over
// the body memory that the base class owns.
//
//   class ZYRCameraSetISOPack : public ZYRCommandPack<ZYRCameraPack, std::uint8_t> {
//       ZYR_COMMAND(ZYRCameraSetISOPack, ZYRCameraPack, 42)
//   };
//
// The record types are packed (alignment 1), so the typed views alias the
// body bytes directly; `requestRecord()` / `responseRecord()` copy out with
// zero-fill for bodies shorter than the record.

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "protocol/frame/ZYRBasePack.h"

// No body in that direction.
struct ZYRNoBody {};

// Class traits written by the command class's init.
enum ZYRCommandTraits : unsigned {
    ZYRCommandDefault = 0,
    ZYRCommandNoResult = 1u << 0,  // replies carry no result byte
    ZYRCommandVariable = 1u << 1,  // body length set by builders or the device
};

#pragma pack(push, 1)
// Scalar bodies as packed records, so they can alias the body bytes.
struct ZYRU16Body {
    std::uint16_t value;
};
struct ZYRU32Body {
    std::uint32_t value;
};
struct ZYRS8Body {
    std::int8_t value;
};
#pragma pack(pop)
static_assert(sizeof(ZYRU16Body) == 2 && alignof(ZYRU16Body) == 1);
static_assert(sizeof(ZYRU32Body) == 4 && alignof(ZYRU32Body) == 1);

template <class Base, class Request = ZYRNoBody, class Response = ZYRNoBody, unsigned Traits = ZYRCommandDefault>
class ZYRCommandPack : public Base {
public:
    using RequestRecord = Request;
    using ResponseRecord = Response;
    static constexpr bool kHasRequestRecord = !std::is_same_v<Request, ZYRNoBody>;
    static constexpr bool kHasResponseRecord = !std::is_same_v<Response, ZYRNoBody>;
    static_assert(!kHasRequestRecord || (std::is_trivially_copyable_v<Request> && alignof(Request) == 1),
                  "request records are packed");
    static_assert(!kHasResponseRecord || (std::is_trivially_copyable_v<Response> && alignof(Response) == 1),
                  "reply records are packed");

    ZYRCommandPack() {
        if (Traits & ZYRCommandNoResult) this->setHasResult(false);
        if (Traits & ZYRCommandVariable) this->setIsFixedLength(false);
    }

    int requestBodyLength() const override {
        if constexpr (kHasRequestRecord) return static_cast<int>(sizeof(Request));
        else return Base::requestBodyLength();
    }
    int responseBodyLength() const override {
        if constexpr (kHasResponseRecord) return static_cast<int>(sizeof(Response));
        else return Base::responseBodyLength();
    }

    // Typed view of the request body; null while the body is shorter than the record.
    template <class R = Request, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    R* requestBody() { return this->template bodyAs<R>(); }
    template <class R = Request, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    const R* requestBody() const { return this->template bodyAs<R>(); }
    // Copy of the request record, zero-filled beyond a short body.
    template <class R = Request, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    R requestRecord() const { return this->template bodyRecord<R>(); }
    // Replaces the body with the record.
    template <class R = Request, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    void setRequestRecord(const R& record) { this->setBody(&record, static_cast<int>(sizeof(R))); }

    template <class R = Response, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    R* responseBody() { return this->template bodyAs<R>(); }
    template <class R = Response, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    const R* responseBody() const { return this->template bodyAs<R>(); }
    template <class R = Response, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    R responseRecord() const { return this->template bodyRecord<R>(); }
    template <class R = Response, class = std::enable_if_t<!std::is_same_v<R, ZYRNoBody>>>
    void setResponseRecord(const R& record) { this->setBody(&record, static_cast<int>(sizeof(R))); }
};

// A variable body whose length the class answers as its request body length
// (requestBodyLength / setRequestBodyLength hold the body's length).
template <class Base>
class ZYRVariableLengthPack : public ZYRCommandPack<Base, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
public:
    int requestBodyLength() const override { return this->bodyLength(); }
    void setRequestBodyLength(int length) override { this->setBodyLength(length); }
};

// Class identity and init of a command: writes the command id after the set's
// base class has written the set, the version and the receiver.
#define ZYR_COMMAND(Self, SetBase, ID)                  \
    ZYR_PACK_CLASS(Self, SetBase)                       \
public:                                                 \
    static constexpr std::uint8_t kCmdID = ID;          \
    Self() { this->extHeader()->cmdID = kCmdID; }       \
                                                        \
private:

// The same, for a class whose init does more: it writes the id itself
// (`extHeader()->cmdID = kCmdID;`) in its own constructor.
#define ZYR_COMMAND_ID(Self, SetBase, ID)               \
    ZYR_PACK_CLASS(Self, SetBase)                       \
public:                                                 \
    static constexpr std::uint8_t kCmdID = ID;          \
                                                        \
private:

// A request of the class (init + initRequest) whose body holds the low bytes
// of `value`, as many as the body is long (little-endian).
template <class T>
std::shared_ptr<T> zyrPackWithValue(std::uint64_t value) {
    auto p = ZYRBasePack::createRequest<T>();
    const int n = p->bodyLength();
    for (int i = 0; i < n && i < 8; ++i) p->setU8At(i, static_cast<std::uint8_t>(value >> (8 * i)));
    return p;
}

// A request of the class whose body is the record.
template <class T, class R>
std::shared_ptr<T> zyrPackWithRecord(const R& record) {
    auto p = ZYRBasePack::createRequest<T>();
    p->setBody(&record, static_cast<int>(sizeof(R)));
    return p;
}

// A request of the class whose body is a copy of the bytes (variable bodies).
template <class T>
std::shared_ptr<T> zyrPackWithBytes(const void* bytes, int length) {
    auto p = ZYRBasePack::createRequest<T>();
    p->setBody(bytes, length);
    return p;
}
