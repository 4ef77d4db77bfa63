#pragma once
// Random bytes from the system's generator, for values an attacker must not
// guess (sign-in states, nonces).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace crypto {

std::vector<std::uint8_t> randomBytes(std::size_t count);
// `count` random bytes as 2 × count lower-case hex digits.
std::string randomHex(std::size_t count);
std::uint32_t random32();

}  // namespace crypto
