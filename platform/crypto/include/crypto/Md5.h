#pragma once
// MD5 digests (integrity checks of firmware and records, not security).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fnd/Data.h"

namespace crypto {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest md5(fnd::ByteView bytes);
// Reads the file in 1 MiB steps (constant memory); nullopt when it cannot be opened or read.
std::optional<Md5Digest> md5OfFile(const std::string& path);

// Incremental form: update() any number of times, then finish() once
// (a later update() starts a new digest).
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;
    void update(fnd::ByteView bytes);
    Md5Digest finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// 32 lower-case hex digits.
std::string toHex(const Md5Digest& digest);
// Exactly 32 hex digits (either case), else nullopt.
std::optional<Md5Digest> fromHex(std::string_view hex);

}  // namespace crypto
