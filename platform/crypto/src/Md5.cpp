/*
 * Computes MD5 digests with OpenSSL for bytes in memory, for files and for input that arrives in
 * pieces, and converts digests to and from hex text. The in-memory and file forms both feed the
 * incremental object. Its finish() leaves the context used up and sets a flag, and the next
 * update() or finish() initialises the context again because of it.
 */
#include "crypto/Md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace crypto {

namespace {

constexpr std::size_t kFileStep = 1u << 20;

struct ContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// MD5 is always in the default provider; a failure here is an out-of-memory condition.
ContextPtr newMd5Context() {
    ContextPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) std::abort();
    return ctx;
}

// Returns −1 for anything that is not a hex digit, which no digit can yield; 'c' and 'C' both give
// 2 + 10 = 12.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

struct Md5::Impl {
    ContextPtr ctx = newMd5Context();
    bool finished = false;
};

Md5::Md5() : impl_(std::make_unique<Impl>()) {}
Md5::~Md5() = default;
// Moving leaves impl_ null in the source object, which is why update() and finish() create it when
// it is missing.
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;

void Md5::update(fnd::ByteView bytes) {
    if (!impl_) impl_ = std::make_unique<Impl>();  // a moved-from object starts afresh
    if (impl_->finished) {
        // The context is reused, but must be initialised again first: a finalised one takes no
        // more data.
        EVP_DigestInit_ex(impl_->ctx.get(), EVP_md5(), nullptr);
        impl_->finished = false;
    }
    if (!bytes.empty()) EVP_DigestUpdate(impl_->ctx.get(), bytes.data(), bytes.size());
}

Md5Digest Md5::finish() {
    if (!impl_) impl_ = std::make_unique<Impl>();
    // A second finish() without an update() between gives the digest of empty input, not the
    // previous one again.
    if (impl_->finished) EVP_DigestInit_ex(impl_->ctx.get(), EVP_md5(), nullptr);
    Md5Digest out{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(impl_->ctx.get(), out.data(), &length);
    impl_->finished = true;
    return out;
}

Md5Digest md5(fnd::ByteView bytes) {
    Md5 digest;
    digest.update(bytes);
    return digest.finish();
}

std::optional<Md5Digest> md5OfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> buffer(kFileStep);
    Md5 digest;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal interrupted the read before it delivered anything, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {  // a folder, an I/O error
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // A read may return less than the buffer holds; hashing n bytes keeps leftovers of the
        // previous step out.
        digest.update(fnd::ByteView(buffer.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return digest.finish();
}

std::string toHex(const Md5Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (const std::uint8_t b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<Md5Digest> fromHex(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    Md5Digest out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Two characters make one byte, high half first: "90" gives 9 << 4 | 0 = 144.
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

}  // namespace crypto
