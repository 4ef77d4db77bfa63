#pragma once
// The last requests the services received, for the "requests" command: what
// a test or a script checks was sent. Secret values (net::isSecretParameterName)
// are kept only as the first 8 hex digits of their MD5, long values cut, and
// only the last kRequestLogLimit requests are kept. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "fnd/Value.h"

namespace net::testing {
struct TestRequest;
}

namespace webfakes {

inline constexpr std::size_t kRequestLogLimit = 256;
// Longer values are cut to this many bytes in the log (and "…" added).
inline constexpr std::size_t kLoggedValueBytes = 96;

// The first 8 hex digits of the MD5 of `value`.
std::string secretDigest(const std::string& value);
// `value` as the log holds a long one: cut to kLoggedValueBytes (and "…").
std::string loggedText(const std::string& value);

class RequestLog {
public:
    // `service` names the service that received it ("community"). The
    // entry's number, for annotate().
    std::uint64_t add(const std::string& service, const net::testing::TestRequest& request);
    // Sets `key` of that entry to `value` (what the service made of the
    // request: an upload's size and MD5); nothing once the entry is gone.
    // The caller keeps secrets out of `value`.
    void annotate(std::uint64_t entry, const std::string& key, fnd::Value value);
    // The last `count` requests, oldest first, as a JSON array.
    fnd::Value last(std::size_t count) const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<std::uint64_t, fnd::Value>> entries_;  // number, entry; oldest first
    std::uint64_t next_ = 1;
};

}  // namespace webfakes
