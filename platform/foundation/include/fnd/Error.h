#pragma once
// Failures cross layers as values, never as exceptions.

#include <cstdint>
#include <optional>
#include <string>

namespace fnd {

struct Error {
    std::string domain;
    std::int64_t code = 0;
    std::string message;

    static constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";
    static constexpr const char* kAppDomain = "ZYRErrorDomain";

    // A POSIX error from errno (or the given code) with strerror's text.
    static Error posix(int err);
    static Error posixFromErrno();
    static Error app(std::int64_t code, std::string message) {
        return Error{kAppDomain, code, std::move(message)};
    }

    std::string description() const;
    friend bool operator==(const Error&, const Error&) = default;
};

using OptionalError = std::optional<Error>;

}  // namespace fnd
