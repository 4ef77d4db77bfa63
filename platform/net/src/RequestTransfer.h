#pragma once
// The part of an HTTP transfer that the memory and file forms share: the easy
// handle's set-up from a Request, the headers of the final response, the
// secure-only rule on redirects and the mapping of failures. Private to platform/net.

#include <optional>
#include <string>
#include <string_view>

#include "Engine.h"
#include "fnd/Error.h"
#include "net/Http.h"

namespace net::detail {

fnd::Error netError(int code, std::string message);
std::string lowered(std::string_view s);
std::string trimmed(std::string_view s);
bool sameName(std::string_view a, std::string_view b);
bool isAsciiAlnum(unsigned char c);
// The PEM file of setCertificateAuthorityFile (empty: the system store).
std::string certificateAuthorityFile();

class RequestTransfer : public Transfer {
public:
    explicit RequestTransfer(Request request) : request_(std::move(request)) {}
    ~RequestTransfer() override;

    // Sets the easy handle up; an error when the request cannot be sent
    // (kErrorInsecure for a secure-only request to an open address).
    std::optional<fnd::Error> configure(const std::string& userAgent, std::string authority);

    Response takeResponse() { return std::move(response_); }

protected:
    // Body bytes of the final response; false stops the transfer.
    virtual bool onBody(const char* data, std::size_t n) = 0;

    void addHeader(const std::string& line);
    // The failure for a transport code (time-out, too large, refused redirect, library text).
    fnd::Error transportError(CURLcode code);

    Request request_;
    Response response_;
    int lastStatus_ = 0;      // of the last status line seen
    bool tooLarge_ = false;   // set by a subclass that stops over the cap

private:
    static size_t bodyThunk(char* data, size_t size, size_t count, void* self);
    static size_t headerThunk(char* data, size_t size, size_t count, void* self);
    bool redirectAllowed(std::string_view location);

    static constexpr std::size_t kMaxHeaders = 256;
    std::string body_;
    std::string method_;
    std::string authority_;
    curl_slist* headers_ = nullptr;
    bool insecure_ = false;
    char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace net::detail
