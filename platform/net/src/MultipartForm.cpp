#include "net/MultipartForm.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

#include "RequestTransfer.h"

namespace net {

namespace {

constexpr std::size_t kBoundaryBytes = 16;

// The kernel's random source; std::random_device (which reads it too) only
// where getrandom is unavailable.
std::array<std::uint8_t, kBoundaryBytes> randomBytes() {
    std::array<std::uint8_t, kBoundaryBytes> out{};
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR) break;
    }
    if (got < out.size()) {
        std::random_device device;
        for (auto& b : out) b = static_cast<std::uint8_t>(device());
    }
    return out;
}

// A header value carries no line break (the content type is the caller's).
std::string headerSafe(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return text;
}

}  // namespace

MultipartForm::MultipartForm() {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const std::uint8_t b : randomBytes()) {
        boundary_ += kHex[b >> 4];
        boundary_ += kHex[b & 15];
    }
}

void MultipartForm::addField(std::string name, std::string value) {
    parts_.push_back(Part{std::move(name), {}, {}, fnd::Data::fromString(value), false});
}

void MultipartForm::addFile(std::string name, std::string fileName, std::string contentType, fnd::Data bytes) {
    if (contentType.empty()) contentType = "application/octet-stream";
    parts_.push_back(Part{std::move(name), std::move(fileName), headerSafe(std::move(contentType)), std::move(bytes), true});
}

std::string MultipartForm::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

std::string MultipartForm::quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else if (c == '"') out += "%22";
        else out += c;
    }
    return out + '"';
}

fnd::Data MultipartForm::body() const {
    fnd::Data out;
    const auto add = [&out](const std::string& text) { out.append(text.data(), text.size()); };
    for (const Part& part : parts_) {
        add("--" + boundary_ + "\r\nContent-Disposition: form-data; name=" + quoted(part.name));
        if (part.isFile) add("; filename=" + quoted(part.fileName) + "\r\nContent-Type: " + part.contentType);
        add("\r\n\r\n");
        out.append(part.bytes.view());
        add("\r\n");
    }
    add("--" + boundary_ + "--\r\n");
    return out;
}

void MultipartForm::attachTo(Request& request) const {
    request.form.clear();
    request.json.reset();
    // A Content-Type header would win over the body's and lose the boundary.
    std::erase_if(request.headers, [](const auto& h) { return detail::sameName(h.first, "Content-Type"); });
    request.body = body();
    request.contentType = contentType();
}

}  // namespace net
