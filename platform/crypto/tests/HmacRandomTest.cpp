/*
 * Checks HMAC-SHA1 against published vectors, and random hex text for its length, alphabet and
 * lack of repeats. Keys and messages are kept as strings and passed on as byte views.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "crypto/Hmac.h"
#include "crypto/Random.h"

namespace {

// The view borrows the string's bytes, so the string must outlive the call that uses it.
fnd::ByteView viewOf(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::string hexOf(const crypto::Sha1Digest& d) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (auto b : d) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

}  // namespace

TEST(HmacSha1Test, Rfc2202Vectors) {
    const std::string key1(20, '\x0b');
    const std::string key3(20, '\xaa');
    const std::string data3(50, '\xdd');
    // 80 bytes exceed SHA-1's 64-byte block, so HMAC hashes this key before using it.
    const std::string longKey(80, '\xaa');
    const struct {
        std::string key, data, hex;
    } cases[] = {
        {key1, "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {key3, data3, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {longKey, "Test Using Larger Than Block-Size Key - Hash Key First", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
    };
    for (const auto& c : cases) EXPECT_EQ(hexOf(crypto::hmacSha1(viewOf(c.key), viewOf(c.data))), c.hex) << c.data;
}

TEST(RandomTest, HexHasTheLengthAndDiffersBetweenDraws) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const std::string hex = crypto::randomHex(16);
        EXPECT_EQ(hex.size(), 32u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(hex);
    }
    // With 16 random bytes a draw, a repeat among eight is practically impossible by chance; the
    // set would shrink if one occurred.
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_TRUE(crypto::randomBytes(0).empty());
}
