/*
 * Builds error values from errno numbers with the system's message, and prints an error on one
 * line.
 */
#include "fnd/Error.h"

#include <cerrno>
#include <cstring>

namespace fnd {

Error Error::posix(int err) {
    char buf[256];
    // The text may lie outside buf, so only the returned pointer is read.
    const char* text = strerror_r(err, buf, sizeof buf);
    return Error{kPosixDomain, err, text ? text : ""};
}

// Call it before anything else can change errno.
Error Error::posixFromErrno() { return posix(errno); }

std::string Error::description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + (message.empty() ? "" : " \"" + message + "\"");
}

}  // namespace fnd
