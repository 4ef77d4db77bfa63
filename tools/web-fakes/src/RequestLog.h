#pragma once
// The last requests the services received, for the "requests" command: what
// a test or a script checks was sent. Secret values (net::isSecretParameterName)
// are kept only as the first 8 hex digits of their MD5, long values cut, and
// only the last kRequestLogLimit requests are kept. Thread-safe.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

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

class RequestLog {
public:
    // `service` names the service that received it ("community").
    void add(const std::string& service, const net::testing::TestRequest& request);
    // The last `count` requests, oldest first, as a JSON array.
    fnd::Value last(std::size_t count) const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<fnd::Value> entries_;
};

}  // namespace webfakes
