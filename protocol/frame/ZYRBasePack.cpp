/*
 * Implements the base packet object: creation through class descriptors, storage of the body,
 * encoding to frame bytes, decoding from them, and matching one packet with another. A
 * descriptor's factory makes the object, initRequest or initResponse sets its direction and may
 * allocate a zeroed body, and encode then settles the length before it writes header, result, body
 * and CRC in that order. Decoding runs the other way and ends in handleBody. The body pointer, its
 * length and its capacity are shared by nearly all of this, and length may exceed capacity for a
 * while, so the accessors limit themselves to the smaller of the two.
 */
#include "protocol/frame/ZYRBasePack.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "fnd/Clock.h"
#include "fnd/Console.h"

using namespace zyr::pack;

// ---- class objects ----------------------------------------------------------

namespace {

// The mutex guards byName. Keys are views that do not own their text, so a registered class and
// its name must stay alive as long as lookups can happen.
struct ClassRegistry {
    std::mutex mutex;
    std::unordered_map<std::string_view, const ZYRPackClass*> byName;
};

// Built on first use, so it does not matter which static initializer registers first.
ClassRegistry& classRegistry() {
    static ClassRegistry* r = new ClassRegistry;  // never destroyed: used from static init
    return *r;
}

}  // namespace

bool ZYRPackClass::isSubclassOf(const ZYRPackClass& other) const {
    // Walks up the parent chain comparing addresses, not names, so each class needs a single
    // descriptor object. A class counts as a subclass of itself.
    for (const ZYRPackClass* c = this; c; c = c->parent)
        if (c == &other) return true;
    return false;
}

ZYRPackPtr ZYRPackClass::createRequest() const {
    ZYRPackPtr p = create();
    if (p) p->initRequest();
    return p;
}

ZYRPackPtr ZYRPackClass::createResponse() const {
    ZYRPackPtr p = create();
    if (p) p->initResponse();
    return p;
}

bool ZYRPackClass::registerClass(const ZYRPackClass& cls) {
    auto& r = classRegistry();
    std::lock_guard lock(r.mutex);
    // emplace keeps the existing entry, so on a duplicate name the first registration wins, and
    // the return value is still true.
    r.byName.emplace(std::string_view(cls.name), &cls);
    return true;
}

const ZYRPackClass* ZYRPackClass::named(std::string_view name) {
    auto& r = classRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

ZYRPackPtr ZYRPackClass::createNamed(std::string_view name) {
    const ZYRPackClass* cls = named(name);
    return cls ? cls->create() : nullptr;
}

const ZYRPackClass& ZYRBasePack::staticPackClass() {
    // Two factories make the same type, one with the default allocation and one through
    // PoolAllocator. The descriptor is static because the registry keeps its address; registration
    // runs once, on the first call.
    static const ZYRPackClass cls{
        "ZYRBasePack", nullptr, []() -> ZYRPackPtr { return std::make_shared<ZYRBasePack>(); },
        []() -> ZYRPackPtr { return std::allocate_shared<ZYRBasePack>(PoolAllocator<ZYRBasePack>{}); }};
    static const bool registered = ZYRPackClass::registerClass(cls);
    (void)registered;
    return cls;
}

const ZYRPackClass& ZYRBasePack::packClass() const { return staticPackClass(); }

// ---- init -------------------------------------------------------------------

ZYRBasePack::ZYRBasePack() {
    header_.SOF = kPackSOF;
    header_.setVersion(1);
    // Only a default: initRequestOrResponse resets the receiver's seq but leaves its type, so a
    // type set before it survives.
    extHeader_.setReceiverType(1);
}

ZYRBasePack::~ZYRBasePack() = default;

void ZYRBasePack::initRequestOrResponse(bool response) {
    header_.setVersion(1);
    extHeader_.sender = PackDevice::make(kAppDeviceType, 0);
    extHeader_.setReceiverSeq(0);
    // Keeps just the reserve bit and clears encryType. A request gets isNeedRes 2, a response gets
    // isResponse 1: 0x13 becomes 0x50 or 0x90.
    extHeader_.cmdType = static_cast<std::uint8_t>((extHeader_.cmdType & 0x10) | (response ? 0x80 : 0x40));
    const bool answers = response ? answersResponseBody() : answersRequestBody();
    // Fixed-length classes get their zeroed body now, and the setter receives the pointer so that
    // fields can be filled in before encoding.
    if (isFixedLength_ && answers) {
        const int length = response ? responseBodyLength() : requestBodyLength();
        if (length > 0 && length <= kPackMaxLength) {
            std::uint8_t* b = allocateBody(length);
            if (response)
                setResponseBody(b);
            else
                setRequestBody(b);
        } else {
            // Nothing is allocated here. A length above 1023 is still recorded, and prepareEncode
            // refuses the frame unless the length changes before then.
            bodyLength_ = length > 0 ? length : 0;
        }
    }
}

void ZYRBasePack::initRequest() { initRequestOrResponse(false); }
void ZYRBasePack::initResponse() { initRequestOrResponse(true); }

// ---- body -------------------------------------------------------------------

void ZYRBasePack::freeBody() {
    heapBody_.reset();
    body_ = nullptr;
    bodyCapacity_ = 0;
    bodyLength_ = 0;
}

std::uint8_t* ZYRBasePack::allocateBody(int length) {
    std::uint8_t* b = reserveBody(length);
    // Zero-filled, so body bytes nobody sets go out as 0.
    if (b) std::memset(b, 0, static_cast<std::size_t>(length));
    return b;
}

std::uint8_t* ZYRBasePack::reserveBody(int length) {
    // Contents are left unset, so a caller has to write all the bytes itself. Each call may
    // release or reuse the old storage, which makes body pointers handed out earlier stale; a
    // length of zero or less just frees the body.
    if (length <= 0) {
        freeBody();
        return nullptr;
    }
    if (length <= kInlineBody) {
        heapBody_.reset();
        body_ = inlineBody_;
    } else {
        const auto bytes = static_cast<std::size_t>(length);
        // The deleter carries the block size, because the pointer alone does not tell it.
        heapBody_ = std::unique_ptr<std::uint8_t[], PoolBlockFree>(static_cast<std::uint8_t*>(poolAllocate(bytes)),
                                                                   PoolBlockFree{bytes});
        body_ = heapBody_.get();
    }
    // Capacity is the requested length even when the inline buffer is larger, so accessors stop at
    // the body's end and not at the buffer's.
    bodyCapacity_ = length;
    bodyLength_ = length;
    return body_;
}

void ZYRBasePack::setBody(const void* bytes, int length) {
    // The source may alias the current body (a caller copying its own bytes).
    if (bytes && body_ && length > 0 && static_cast<const std::uint8_t*>(bytes) >= body_ &&
        static_cast<const std::uint8_t*>(bytes) < body_ + bodyCapacity_) {
        // Copied out first, because reserving the new body can free the very block the source lies
        // in.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[static_cast<std::size_t>(length)]);
        std::memcpy(copy.get(), bytes, static_cast<std::size_t>(length));
        std::uint8_t* b = allocateBody(length);
        std::memcpy(b, copy.get(), static_cast<std::size_t>(length));
        return;
    }
    // Null bytes ask for a zeroed body of this length.
    if (!bytes) {
        allocateBody(length);
        return;
    }
    // A length of zero or less frees the body and copies nothing.
    if (std::uint8_t* b = reserveBody(length)) std::memcpy(b, bytes, static_cast<std::size_t>(length));
}

void ZYRBasePack::getBytes(void* dst, int n) const {
    // Without a body dst is left untouched, so the caller's initial values stay. A short body is
    // padded instead: 3 bytes read with n = 8 give those 3 and five zeros.
    if (!dst || n <= 0 || !body_ || bodyLength_ <= 0) return;
    const int have = bodyLength_ < bodyCapacity_ ? bodyLength_ : bodyCapacity_;
    if (have < n) {
        std::memset(dst, 0, static_cast<std::size_t>(n));
        std::memcpy(dst, body_, static_cast<std::size_t>(have));
    } else {
        std::memcpy(dst, body_, static_cast<std::size_t>(n));
    }
}

namespace {
template <class T>
T readLE(const std::uint8_t* body, int have, int offset) {
    // Bytes outside the body count as 0 and no error is raised: a 32-bit read at offset 0 of the
    // body 11 22 33 (hex) gives 0x00332211.
    std::uint64_t v = 0;
    for (int i = 0; i < static_cast<int>(sizeof(T)); ++i) {
        const int at = offset + i;
        if (at >= 0 && at < have) v |= static_cast<std::uint64_t>(body[at]) << (8 * i);
    }
    return static_cast<T>(v);
}
template <class T>
bool writeLE(std::uint8_t* body, int have, int offset, T value) {
    // All or nothing: a value that does not fit whole is refused and the body stays as it was.
    // Writing never grows the body.
    if (!body || offset < 0 || offset + static_cast<int>(sizeof(T)) > have) return false;
    const std::uint64_t v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < static_cast<int>(sizeof(T)); ++i) body[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return true;
}
}  // namespace

// Readable bytes: what the body holds and was allocated.
#define ZYR_BODY_HAVE (body_ ? (bodyLength_ < bodyCapacity_ ? bodyLength_ : bodyCapacity_) : 0)

// Taking the smaller of length and capacity matters when a length was recorded without storage
// behind it; a missing body counts as 0 bytes, so reads give 0 and writes fail.
std::uint8_t ZYRBasePack::u8At(int offset) const { return readLE<std::uint8_t>(body_, ZYR_BODY_HAVE, offset); }
std::uint16_t ZYRBasePack::u16At(int offset) const { return readLE<std::uint16_t>(body_, ZYR_BODY_HAVE, offset); }
std::uint32_t ZYRBasePack::u32At(int offset) const { return readLE<std::uint32_t>(body_, ZYR_BODY_HAVE, offset); }
std::uint64_t ZYRBasePack::u64At(int offset) const { return readLE<std::uint64_t>(body_, ZYR_BODY_HAVE, offset); }
float ZYRBasePack::f32At(int offset) const {
    const std::uint32_t u = u32At(offset);
    float f;
    // The bits are copied, not converted, so the float has the exact pattern held in the body.
    std::memcpy(&f, &u, sizeof f);
    return f;
}
double ZYRBasePack::f64At(int offset) const {
    const std::uint64_t u = u64At(offset);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
bool ZYRBasePack::setU8At(int offset, std::uint8_t v) { return writeLE(body_, ZYR_BODY_HAVE, offset, v); }
bool ZYRBasePack::setU16At(int offset, std::uint16_t v) { return writeLE(body_, ZYR_BODY_HAVE, offset, v); }
bool ZYRBasePack::setU32At(int offset, std::uint32_t v) { return writeLE(body_, ZYR_BODY_HAVE, offset, v); }
bool ZYRBasePack::setU64At(int offset, std::uint64_t v) { return writeLE(body_, ZYR_BODY_HAVE, offset, v); }
bool ZYRBasePack::setF32At(int offset, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return setU32At(offset, u);
}
bool ZYRBasePack::setF64At(int offset, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return setU64At(offset, u);
}
bool ZYRBasePack::setBytesAt(int offset, const void* bytes, int length) {
    const int have = ZYR_BODY_HAVE;
    if (!body_ || !bytes || length < 0 || offset < 0 || offset + length > have) return false;
    // memmove, because the source may overlap the body being written.
    std::memmove(body_ + offset, bytes, static_cast<std::size_t>(length));
    return true;
}

#undef ZYR_BODY_HAVE

void ZYRBasePack::markSent() {
    sendDate_ = fnd::Date::now();
    setSendTime(fnd::Clock::monotonicNow());
}

// ---- encode / decode --------------------------------------------------------

int ZYRBasePack::prepareEncode() {
    // Settles the body length and refreshes the header, returning the whole frame's length or -1.
    // It has to run before the header is copied out, as encode does.
    const bool response = extHeader_.isResponse() != 0;
    const int answer = response ? responseBodyLength() : requestBodyLength();
    int length = bodyLength_;
    // For a fixed-length class the hook's length counts only if the class answers for the body and
    // the length is not 0. Otherwise any answer wins, even 0, and kNoAnswer keeps the current
    // bodyLength_.
    if (isFixedLength_) {
        const bool answersBody = response ? answersResponseBody() : answersRequestBody();
        if (answersBody && answer != kNoAnswer && answer != 0) length = answer;
    } else if (answer != kNoAnswer) {
        length = answer;
    }
    // Fields are written only when they change: a queued packet is read by
    // the decoding thread while another thread may encode it again.
    if (length != bodyLength_) bodyLength_ = length;
    if (bodyLength_ < 0) return -1;
    const bool withResult = response && hasResult_;
    // A reply with a result byte and a 4-byte body takes 13 + 1 + 4 = 18. The largest body is 1010
    // bytes, or 1009 with a result.
    const int frameLength = kPackMinLengthV1 + (withResult ? 1 : 0) + bodyLength_;
    if (frameLength > kPackMaxLength) return -1;
    // The class reported more bytes than were allocated; the logged message says the subclass's
    // packet structure is wrong.
    if (bodyLength_ > 0 && (!body_ || bodyCapacity_ < bodyLength_)) {
        fnd::consoleLog("子类的包结构有错误!");
        return -1;
    }
    // Worked out on a copy, so header_ can be compared before it is touched. updateCRC comes last
    // because it covers SOF and the length.
    PackHeader h = header_;
    h.SOF = kPackSOF;
    h.setLength(frameLength);
    h.updateCRC();
    if (std::memcmp(&h, &header_, sizeof h) != 0) header_ = h;
    return frameLength;
}

const fnd::Data* ZYRBasePack::encode() {
    // The result points into this object and is valid until the next encode, which clears it.
    // After a failure the buffer is empty.
    buffer_.clear();
    const int length = prepareEncode();
    if (length < 0) return nullptr;
    // Must be the same condition as in prepareEncode, or the length in the header would not match
    // the bytes written.
    const bool withResult = extHeader_.isResponse() != 0 && hasResult_;
    buffer_.reserve(static_cast<std::size_t>(length));
    buffer_.append(&header_, sizeof header_);
    buffer_.append(&extHeader_, sizeof extHeader_);
    if (withResult) buffer_.append(result_);
    if (bodyLength_ > 0) buffer_.append(body_, static_cast<std::size_t>(bodyLength_));
    packCRC_ = packet_crc16(buffer_.bytes(), buffer_.size(), kPackCRC16Seed);
    buffer_.append(static_cast<std::uint8_t>(packCRC_ & 0xFF));
    buffer_.append(static_cast<std::uint8_t>(packCRC_ >> 8));
    return &buffer_;
}

bool ZYRBasePack::decode(const std::uint8_t* bytes, int length) {
    // For version 1, length has to be that of exactly one frame, because the body's end and the
    // CRC are located from it. Version 0 uses the header's own length and ignores bytes after it.
    if (!bytes || length < kPackHeaderSize) return false;
    std::memcpy(&header_, bytes, sizeof header_);

    if (header_.version() == 0) {
        if (length < 6) return false;
        const int frameLength = header_.length();
        // Below 8 bytes there is no room for the id and the CRC: not a frame.
        if (frameLength < kPackMinLengthV0 || length < frameLength) return false;
        cmdID_ = readU16(bytes + 4);
        // A 12-byte frame has a 4-byte body at 6 to 9 and its CRC at 10. The request and response
        // body hooks are not called for this version.
        setBody(bytes + 6, frameLength - kPackMinLengthV0);
        packCRC_ = readU16(bytes + frameLength - 2);
        handleBody(body_, bodyLength_);
        return true;
    }

    if (length < kPackHeaderSize + kPackExtHeaderSize) return false;
    std::memcpy(&extHeader_, bytes + kPackHeaderSize, sizeof extHeader_);
    const bool response = extHeader_.isResponse() != 0;
    int start = kPackHeaderSize + kPackExtHeaderSize;
    // Only the class knows whether a reply has a result byte, so the right class must be chosen
    // before decoding.
    if (response && hasResult_) {
        if (length <= start) return false;
        result_ = bytes[start];
        ++start;
    }
    const int rest = length - start;
    if (rest < 2) return false;
    // Two bytes left are the CRC alone, and the current body is then kept. In an 18-byte reply
    // with a result, start is 12, rest is 6 and the body 4 bytes.
    if (rest >= 3) {
        setBody(bytes + start, rest - 2);
        if (response) {
            if (answersResponseBody()) {
                setResponseBody(body_);
                (void)responseBodyLength();
            }
            // Passes on the length really received, after the body is in place; the value returned
            // by responseBodyLength is not used.
            setResponseBodyLength(bodyLength_);
        } else {
            if (answersRequestBody()) {
                setRequestBody(body_);
                (void)requestBodyLength();
            }
            setRequestBodyLength(bodyLength_);
        }
    }
    packCRC_ = readU16(bytes + length - 2);
    // Runs last, so the handler can already read the headers, the result, the body and packCRC_.
    handleBody(body_, bodyLength_);
    return true;
}

// ---- pairing ----------------------------------------------------------------

bool ZYRBasePack::isPairToPack(const ZYRBasePack& other) const {
    if (header_.version() != other.header_.version()) return false;
    // Version-0 frames carry no sequence number, so the command id alone decides.
    if (header_.version() == 0) return cmdID_ == other.cmdID_;
    return extHeader_.cmdSet == other.extHeader_.cmdSet && extHeader_.cmdID == other.extHeader_.cmdID &&
           extHeader_.seqNum() == other.extHeader_.seqNum();
}

// Unlike isPairToPack, this compares the sender and leaves out the sequence number, so packets
// from different exchanges can match.
bool ZYRBasePack::checkWithMaskData(const fnd::Data& mask, const ZYRBasePack& other) const {
    if (extHeader_.cmdSet != other.extHeader_.cmdSet || extHeader_.cmdID != other.extHeader_.cmdID ||
        extHeader_.sender != other.extHeader_.sender)
        return false;
    if (mask.empty()) return true;
    // Bytes past the shortest of the two bodies and the mask are not compared; if one body is
    // empty, the header match is enough.
    const int n = std::min({bodyLength_, other.bodyLength_, static_cast<int>(mask.size())});
    for (int i = 0; i < n; ++i) {
        const std::uint8_t m = mask[static_cast<std::size_t>(i)];
        // Only bits set in the mask count: under 0xF0, 0x12 and 0x1F are equal, as both give 0x10.
        if ((other.u8At(i) & m) != (u8At(i) & m)) return false;
    }
    return true;
}
