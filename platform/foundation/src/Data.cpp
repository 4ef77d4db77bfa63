/*
 * Holds a growable run of bytes and edits, searches and converts it. Erasing is a replacement by
 * nothing, and slices come back as copies with bytes of their own. Ranges that run past the end
 * are cut to the stored bytes instead of being reported as errors.
 */
#include "fnd/Data.h"

#include <algorithm>
#include <cstring>

namespace fnd {

Data::Data(const void* bytes, std::size_t length) {
    if (bytes && length) {
        auto p = static_cast<const std::uint8_t*>(bytes);
        bytes_.assign(p, p + length);
    }
}

Data Data::fromString(std::string_view text) { return Data(text.data(), text.size()); }

// Pairs digits across separators, so "48" and "4 8" both give the byte 4 << 4 | 8 = 0x48. A
// foreign character or an odd number of digits gives an empty Data, the same result as for empty
// input.
Data Data::fromHex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Data out;
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t' || c == ',') continue;
        int n = nibble(c);
        if (n < 0) return {};
        if (high < 0) {
            high = n;
        } else {
            out.append(static_cast<std::uint8_t>(high << 4 | n));
            high = -1;
        }
    }
    if (high >= 0) return {};
    return out;
}

void Data::append(const void* bytes, std::size_t length) {
    if (!bytes || !length) return;
    auto p = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + length);
}

void Data::replace(std::size_t offset, std::size_t length, const void* bytes, std::size_t newLength) {
    // The offset is clamped first, so size() - offset cannot wrap below zero and offset + length
    // stays within the bytes.
    offset = std::min(offset, bytes_.size());
    length = std::min(length, bytes_.size() - offset);
    auto p = static_cast<const std::uint8_t*>(bytes);
    // A null source turns the call into a plain erase, which is how erase uses it.
    if (!p) newLength = 0;
    // Equal lengths overwrite in place, so the tail does not move.
    if (newLength == length) {
        if (length) std::memmove(bytes_.data() + offset, p, length);
        return;
    }
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(offset + length));
    if (newLength) bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), p, p + newLength);
}

void Data::erase(std::size_t offset, std::size_t length) { replace(offset, length, nullptr, 0); }

Data Data::subdata(std::size_t offset, std::size_t length) const {
    if (offset >= bytes_.size()) return {};
    length = std::min(length, bytes_.size() - offset);
    return Data(bytes_.data() + offset, length);
}

std::size_t Data::find(ByteView pattern, std::size_t from) const {
    // An empty pattern matches where the search starts, the position just past the last byte
    // included.
    if (pattern.empty()) return from <= bytes_.size() ? from : npos;
    if (from >= bytes_.size()) return npos;
    auto it = std::search(bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.end(), pattern.begin(), pattern.end());
    return it == bytes_.end() ? npos : static_cast<std::size_t>(it - bytes_.begin());
}

std::string Data::toHex(bool spaced) const {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(bytes_.size() * (spaced ? 3 : 2));
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (spaced && i) s.push_back(' ');
        s.push_back(digits[bytes_[i] >> 4]);
        s.push_back(digits[bytes_[i] & 15]);
    }
    return s;
}

}  // namespace fnd
