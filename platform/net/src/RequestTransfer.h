#pragma once
// The part of an HTTP transfer that the memory and file forms share: the easy
// handle's set-up from a Request, a body streamed from a file, upload
// progress, the headers of the final response, the secure-only rule on
// redirects and the mapping of failures. Private to platform/net.

#include <cstdint>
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

    // Before configure(): onUploadProgress() is to be called (the request's own
    // uploadProgress is not: the caller keeps it).
    void observeUpload() { observeUpload_ = true; }

protected:
    // Body bytes of the final response; false stops the transfer.
    virtual bool onBody(const char* data, std::size_t n) = 0;
    // Worker thread: body bytes handed to the connection, rising only, at most the total.
    virtual void onUploadProgress(std::uint64_t /*sent*/, std::uint64_t /*total*/) {}
    // Reports the library's final count of sent bytes (at the end, before the completion).
    void reportFinalUpload();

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
    static size_t readThunk(char* buffer, size_t size, size_t count, void* self);
    static int seekThunk(void* self, curl_off_t offset, int origin);
    static int progressThunk(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent);
    bool redirectAllowed(std::string_view location);
    std::optional<fnd::Error> openBodyFile();
    size_t readBodyFile(char* buffer, size_t n);
    void reportUpload(curl_off_t sent);

    static constexpr std::size_t kMaxHeaders = 256;
    std::string body_;
    std::string method_;
    std::string authority_;
    curl_slist* headers_ = nullptr;
    bool insecure_ = false;
    char errorText_[CURL_ERROR_SIZE] = {};

    // The file body: read with pread at fileStart_ + filePosition_, fileLength_ bytes in all.
    int file_ = -1;
    std::uint64_t fileStart_ = 0, fileLength_ = 0, filePosition_ = 0;
    std::int64_t fileSize_ = 0;   // at opening; another size while sending is an error
    std::string fileError_;       // set when a read ended the transfer

    bool observeUpload_ = false;
    std::uint64_t uploadTotal_ = 0;
    std::uint64_t uploadReported_ = 0;
};

}  // namespace net::detail
