#pragma once
// HMAC-SHA1 (request signatures a service checks with a shared key).

#include <array>
#include <cstdint>

#include "fnd/Data.h"

namespace crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest hmacSha1(fnd::ByteView key, fnd::ByteView message);

}  // namespace crypto
