#pragma once
// Owning, growable byte buffer and a non-owning view of bytes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

using ByteView = std::span<const std::uint8_t>;

class Data {
public:
    Data() = default;
    explicit Data(std::size_t size) : bytes_(size, 0) {}
    Data(const void* bytes, std::size_t length);
    Data(std::initializer_list<std::uint8_t> bytes) : bytes_(bytes) {}
    explicit Data(ByteView view) : bytes_(view.begin(), view.end()) {}
    explicit Data(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    static Data fromString(std::string_view text);
    // "0a ff 10" or "0aff10"; blanks ignored. Invalid text gives an empty Data.
    static Data fromHex(std::string_view hex);

    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::uint8_t* mutableBytes() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::size_t length() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    ByteView view() const { return {bytes_.data(), bytes_.size()}; }
    operator ByteView() const { return view(); }

    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }

    void append(const void* bytes, std::size_t length);
    void append(ByteView view) { append(view.data(), view.size()); }
    void append(std::uint8_t byte) { bytes_.push_back(byte); }
    // Replaces [offset, offset+length) with the given bytes (sizes may differ).
    void replace(std::size_t offset, std::size_t length, const void* bytes, std::size_t newLength);
    void erase(std::size_t offset, std::size_t length);
    void resize(std::size_t size) { bytes_.resize(size, 0); }
    void reserve(std::size_t size) { bytes_.reserve(size); }
    void clear() { bytes_.clear(); }

    // Bytes [offset, offset+length) clamped to the buffer.
    Data subdata(std::size_t offset, std::size_t length) const;
    // Offset of the first occurrence of the pattern at or after `from`, or npos.
    std::size_t find(ByteView pattern, std::size_t from = 0) const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::string toHex(bool spaced = false) const;
    std::string toString() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

    auto begin() const { return bytes_.begin(); }
    auto end() const { return bytes_.end(); }
    const std::vector<std::uint8_t>& vector() const { return bytes_; }
    std::vector<std::uint8_t>& vector() { return bytes_; }

    friend bool operator==(const Data&, const Data&) = default;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace fnd
