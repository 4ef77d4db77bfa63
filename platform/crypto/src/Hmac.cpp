#include "crypto/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

namespace crypto {

Sha1Digest hmacSha1(fnd::ByteView key, fnd::ByteView message) {
    Sha1Digest digest{};
    unsigned int length = 0;
    static const std::uint8_t kNoKey = 0;
    // One call: SHA-1 is always in the default provider, so a failure is out of memory.
    if (!HMAC(EVP_sha1(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()), message.data(),
              message.size(), digest.data(), &length) ||
        length != digest.size())
        std::abort();
    return digest;
}

}  // namespace crypto
