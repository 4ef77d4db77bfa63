#include "RequestTransfer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "fnd/PropertyList.h"

namespace net {

namespace {

constexpr long kMaxRedirects = 10;
constexpr double kLongestTimeout = 1e6;  // seconds; beyond it a request has none

bool hasHeader(const Pairs& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return detail::sameName(h.first, name); });
}

// A method is a token; header names are tokens and values carry no line breaks.
bool isToken(std::string_view s) {
    static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return detail::isAsciiAlnum(c) || kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

bool isHeaderValue(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string withQuery(const std::string& url, const Pairs& query) {
    if (query.empty()) return url;
    const auto hash = url.find('#');
    std::string base = url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
    if (base.find('?') == std::string::npos) base += '?';
    else if (base.back() != '?' && base.back() != '&') base += '&';
    return base + formEncode(query) + fragment;
}

bool queryCarriesForm(const std::string& method) { return method == "GET" || method == "HEAD" || method == "DELETE"; }

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

std::string urlPart(CURLU* u, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(u, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

bool isLoopbackHost(std::string host) {
    host = detail::lowered(host);
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 &&
               std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    }
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace

bool isSecureOnlyAllowed(const std::string& url, bool allowLoopbackHttp) {
    UrlPtr u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    const std::string scheme = detail::lowered(urlPart(u.get(), CURLUPART_SCHEME));
    if (scheme == "https") return true;
    return allowLoopbackHttp && scheme == "http" && isLoopbackHost(urlPart(u.get(), CURLUPART_HOST));
}

namespace detail {

fnd::Error netError(int code, std::string message) { return fnd::Error{kErrorDomain, code, std::move(message)}; }

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

bool sameName(std::string_view a, std::string_view b) { return lowered(a) == lowered(b); }

bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

RequestTransfer::~RequestTransfer() {
    // The easy handle goes first (base destructor) only after the list it points to: detach it here.
    if (easy()) curl_easy_setopt(easy(), CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers_);
    if (file_ >= 0) ::close(file_);
}

void RequestTransfer::addHeader(const std::string& line) { headers_ = curl_slist_append(headers_, line.c_str()); }

std::optional<fnd::Error> RequestTransfer::configure(const std::string& userAgent, std::string authority) {
    CURL* e = easy();
    if (!e) return netError(kErrorFailed, "the network library could not start a transfer");
    std::string method = request_.method.empty() ? std::string("GET") : request_.method;
    if (!isToken(method)) return netError(kErrorFailed, "bad request method");
    Pairs query = request_.query;
    const bool formInQuery = queryCarriesForm(method);
    if (formInQuery) query.insert(query.end(), request_.form.begin(), request_.form.end());
    response_.url = withQuery(request_.url, query);
    if (request_.secureOnly && !isSecureOnlyAllowed(response_.url, request_.allowLoopbackHttp))
        return netError(kErrorInsecure, "an insecure address was refused: https is required");

    std::string contentType;
    bool hasBody = false;
    if (!request_.bodyFile.empty()) {
        if ((!formInQuery && !request_.form.empty()) || request_.json || !request_.body.empty())
            return netError(kErrorFailed, "a request has one body: a file body and another were given");
        if (method == "HEAD") return netError(kErrorFailed, "a HEAD request sends no body");
        if (auto error = openBodyFile()) return error;
        contentType = request_.contentType;
        hasBody = true;
    } else if (!formInQuery && !request_.form.empty()) {
        body_ = formEncode(request_.form);
        contentType = "application/x-www-form-urlencoded";
        hasBody = true;
    } else if (request_.json) {
        body_ = fnd::json::serialize(*request_.json);
        contentType = "application/json";
        hasBody = true;
    } else if (!request_.body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        body_ = request_.body.toString();
        contentType = request_.contentType;
        hasBody = true;
    }

    for (const auto& [name, value] : request_.headers) {
        if (!isToken(name) || !isHeaderValue(value)) return netError(kErrorFailed, "bad request header \"" + name + "\"");
        addHeader(name + ": " + value);
    }
    if (hasBody && !contentType.empty() && !hasHeader(request_.headers, "Content-Type"))
        addHeader("Content-Type: " + contentType);
    if (request_.expectJson && !hasHeader(request_.headers, "Accept")) addHeader("Accept: application/json");
    addHeader("Expect:");  // no 100-continue round trip

    curl_easy_setopt(e, CURLOPT_URL, response_.url.c_str());
    // Without plain http the library itself is held to https too (redirects included).
    const char* protocols = request_.secureOnly && !request_.allowLoopbackHttp ? "https" : "http,https";
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // TLS: peer and host are always verified (the library's defaults, stated here on purpose).
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    authority_ = std::move(authority);
    if (!authority_.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, authority_.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText_);
    if (!userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
    if (request_.timeout > 0 && request_.timeout < kLongestTimeout) {  // NaN and "for ever": none
        const long ms = std::max(1L, static_cast<long>(request_.timeout * 1000.0));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
    }
    // 0 means "no limit" to the library; the write callback still holds a cap of 0.
    const auto declaredCap = std::min<std::uint64_t>(request_.maxBodyBytes, std::numeric_limits<curl_off_t>::max());
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(declaredCap));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &RequestTransfer::bodyThunk);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &RequestTransfer::headerThunk);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    if (headers_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    if (observeUpload_) {
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &RequestTransfer::progressThunk);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    }

    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (hasBody && file_ >= 0) {
        // Read as it is sent; the seek lets the library send it again (a followed 307).
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &RequestTransfer::readThunk);
        curl_easy_setopt(e, CURLOPT_READDATA, this);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &RequestTransfer::seekThunk);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, this);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(fileLength_));
        uploadTotal_ = fileLength_;
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (hasBody) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_.data());
        uploadTotal_ = body_.size();
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    method_ = std::move(method);  // CUSTOMREQUEST keeps the pointer
    return std::nullopt;
}

// Opened here, on the sender's thread, so that a file that cannot be sent fails before any I/O.
std::optional<fnd::Error> RequestTransfer::openBodyFile() {
    const auto fail = [this](const std::string& why) {
        return netError(kErrorCannotReadBody, "the file body \"" + request_.bodyFile + "\" " + why);
    };
    // Non-blocking: opening a FIFO must not wait for a writer (it is refused below).
    file_ = ::open(request_.bodyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file_ < 0) return fail(std::string("cannot be opened: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(file_, &st) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t offset = request_.bodyFileOffset;
    if (offset > size) return fail("is shorter than its offset " + std::to_string(offset));
    const std::uint64_t length = request_.bodyFileLength.value_or(size - offset);
    if (length > size - offset)
        return fail("holds " + std::to_string(size - offset) + " bytes from offset " + std::to_string(offset) + ", not " +
                    std::to_string(length));
    fileSize_ = st.st_size;
    fileStart_ = offset;
    fileLength_ = length;
    return std::nullopt;
}

size_t RequestTransfer::readBodyFile(char* buffer, size_t n) {
    if (filePosition_ >= fileLength_) return 0;  // the end of the body: what was sent was read whole
    const auto changedSize = [&] {
        struct stat st {};
        return ::fstat(file_, &st) != 0 || st.st_size != fileSize_;
    };
    const auto changed = [&] {
        fileError_ = "the file body \"" + request_.bodyFile + "\" changed size while it was sent";
        return CURL_READFUNC_ABORT;
    };
    if (changedSize()) return changed();
    const auto want = static_cast<size_t>(std::min<std::uint64_t>(n, fileLength_ - filePosition_));
    size_t got = 0;
    while (got < want) {
        const ssize_t r = ::pread(file_, buffer + got, want - got, static_cast<off_t>(fileStart_ + filePosition_ + got));
        if (r < 0 && errno == EINTR) continue;
        // Cut short between the look at its size and this read: it changed size.
        if (r == 0 && changedSize()) return changed();
        if (r <= 0) {
            fileError_ = "the file body \"" + request_.bodyFile + "\" " +
                         (r == 0 ? std::string("ended early") : std::string("could not be read: ") + std::strerror(errno));
            return CURL_READFUNC_ABORT;
        }
        got += static_cast<size_t>(r);
    }
    filePosition_ += got;
    return got;
}

void RequestTransfer::reportUpload(curl_off_t sent) {
    if (sent <= 0) return;
    const std::uint64_t now = std::min(static_cast<std::uint64_t>(sent), uploadTotal_);
    if (now <= uploadReported_) return;  // rising only, also while a body is sent again
    uploadReported_ = now;
    onUploadProgress(now, uploadTotal_);
}

void RequestTransfer::reportFinalUpload() {
    if (!observeUpload_) return;
    curl_off_t sent = 0;
    if (curl_easy_getinfo(easy(), CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK) reportUpload(sent);
}

fnd::Error RequestTransfer::transportError(CURLcode code) {
    if (!fileError_.empty()) return netError(kErrorCannotReadBody, fileError_);
    if (insecure_) return netError(kErrorInsecure, "a redirect to an insecure address was refused");
    if (code == CURLE_OPERATION_TIMEDOUT) return netError(kErrorTimedOut, "The request timed out.");
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && tooLarge_))
        return netError(kErrorTooLarge, "the reply is larger than " + std::to_string(request_.maxBodyBytes) + " bytes");
    std::string message = errorText_[0] ? std::string(errorText_) : std::string(curl_easy_strerror(code));
    return netError(kErrorFailed, message);
}

// A followed redirect of a secure-only request must meet the rule too: checked
// before the library connects to it.
bool RequestTransfer::redirectAllowed(std::string_view location) {
    char* current = nullptr;
    curl_easy_getinfo(easy(), CURLINFO_EFFECTIVE_URL, &current);
    UrlPtr u(curl_url());
    if (!u || !current || curl_url_set(u.get(), CURLUPART_URL, current, 0) != CURLUE_OK) return false;
    const std::string target(location);
    if (curl_url_set(u.get(), CURLUPART_URL, target.c_str(), 0) != CURLUE_OK) return false;
    return isSecureOnlyAllowed(urlPart(u.get(), CURLUPART_URL), request_.allowLoopbackHttp);
}

size_t RequestTransfer::bodyThunk(char* data, size_t size, size_t count, void* self) {
    const size_t n = size * count;
    return static_cast<RequestTransfer*>(self)->onBody(data, n) ? n : 0;
}

size_t RequestTransfer::readThunk(char* buffer, size_t size, size_t count, void* self) {
    return static_cast<RequestTransfer*>(self)->readBodyFile(buffer, size * count);
}

int RequestTransfer::seekThunk(void* self, curl_off_t offset, int origin) {
    auto* t = static_cast<RequestTransfer*>(self);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > t->fileLength_) return CURL_SEEKFUNC_FAIL;
    t->filePosition_ = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int RequestTransfer::progressThunk(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    static_cast<RequestTransfer*>(self)->reportUpload(sent);
    return 0;
}

size_t RequestTransfer::headerThunk(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<RequestTransfer*>(self);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        t->response_.headers.clear();  // a new response (redirect, 100 Continue)
        const auto space = line.find(' ');
        t->lastStatus_ = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string name = trimmed(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
    // Only a redirect that is followed is held to the rule (an unfollowed one is the response).
    if (t->request_.secureOnly && t->request_.followRedirects && t->lastStatus_ / 100 == 3 && t->lastStatus_ != 304 && sameName(name, "Location") &&
        !t->redirectAllowed(value)) {
        t->insecure_ = true;
        return 0;  // stops the transfer before the redirect is followed
    }
    if (t->response_.headers.size() < kMaxHeaders) t->response_.headers.emplace_back(std::move(name), std::move(value));
    return n;
}

}  // namespace detail
}  // namespace net
