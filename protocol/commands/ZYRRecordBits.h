#pragma once
// Bit-field and little-endian helpers for the packed payload records.
// Records keep bit fields in plain integer members; these helpers read and
// write them through shifts and masks, so the layout never depends on how a
// compiler would lay out bit fields.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "payload records are stored in host order and must be little-endian");

template <class T>
constexpr T zyrBitMask(unsigned width) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(width >= sizeof(U) * 8 ? static_cast<U>(~U(0))
                                                 : static_cast<U>((U(1) << width) - 1));
}

// Bits [shift, shift + width) of a word.
template <class T>
constexpr T zyrGetBits(T word, unsigned shift, unsigned width) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>((static_cast<U>(word) >> shift) & static_cast<U>(zyrBitMask<T>(width)));
}

// The word with bits [shift, shift + width) replaced by the low bits of value.
template <class T, class V>
constexpr T zyrSetBits(T word, unsigned shift, unsigned width, V value) {
    using U = std::make_unsigned_t<T>;
    const U mask = static_cast<U>(static_cast<U>(zyrBitMask<T>(width)) << shift);
    const U bits = static_cast<U>((static_cast<U>(value) << shift) & mask);
    return static_cast<T>((static_cast<U>(word) & static_cast<U>(~mask)) | bits);
}

// A record's bytes, for copying into and out of packet bodies.
template <class T>
inline const std::uint8_t* zyrRecordBytes(const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    return reinterpret_cast<const std::uint8_t*>(&record);
}

// A record read from a byte run: the available bytes, zero-filled beyond them.
template <class T>
inline T zyrRecordFromBytes(const std::uint8_t* bytes, std::size_t length) {
    static_assert(std::is_trivially_copyable_v<T>);
    T record;
    std::memset(&record, 0, sizeof(T));
    if (bytes && length) std::memcpy(&record, bytes, length < sizeof(T) ? length : sizeof(T));
    return record;
}

// Little-endian scalar reads and writes at an offset of a byte run.
template <class T>
inline T zyrReadLE(const std::uint8_t* bytes, std::size_t offset = 0) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

template <class T>
inline void zyrWriteLE(std::uint8_t* bytes, std::size_t offset, T value) {
    std::memcpy(bytes + offset, &value, sizeof(T));
}

// Length of the longest prefix of `text` of at most `limit` bytes that ends
// on a whole UTF-8 character, so a device never receives half a character.
inline std::size_t zyrUtf8PrefixLength(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// Whether a byte run is well-formed UTF-8 (no overlongs, no surrogates).
inline bool zyrIsValidUtf8(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t c = p[i];
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// The text of a device's name bytes: well-formed UTF-8 is kept, every byte
// that does not start a whole character becomes U+FFFD (a name cut inside a
// character, or bytes of another encoding).
inline std::string zyrLenientUtf8(const char* bytes, std::size_t n) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::size_t len = p[i] < 0x80 ? 1 : (p[i] & 0xE0) == 0xC0 ? 2 : (p[i] & 0xF0) == 0xE0 ? 3 : (p[i] & 0xF8) == 0xF0 ? 4 : 0;
        if (len != 0 && i + len <= n && zyrIsValidUtf8(p + i, len)) {
            out.append(bytes + i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}
