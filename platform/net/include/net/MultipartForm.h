#pragma once
// A multipart/form-data body (RFC 7578): text fields and file parts in the
// order added, framed with CRLF under a random boundary.

#include <string>
#include <vector>

#include "fnd/Data.h"
#include "net/Http.h"

namespace net {

class MultipartForm {
public:
    // A fresh boundary: 16 bytes of the kernel's random source as 32 hex digits.
    MultipartForm();

    void addField(std::string name, std::string value);
    // An empty content type is sent as "application/octet-stream".
    void addFile(std::string name, std::string fileName, std::string contentType, fnd::Data bytes);

    const std::string& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=<boundary>".
    std::string contentType() const;
    fnd::Data body() const;

    // Makes `request` carry this body with its content type (its form pairs and
    // JSON value, which would take the body's place, are cleared).
    void attachTo(Request& request) const;

    // Quotes a name or file name for Content-Disposition: CR, LF and '"' as
    // %0D, %0A and %22, as browsers send them (so no part header can be forged).
    static std::string quoted(const std::string& text);

private:
    struct Part {
        std::string name, fileName, contentType;
        fnd::Data bytes;
        bool isFile = false;
    };
    std::string boundary_;
    std::vector<Part> parts_;
};

}  // namespace net
