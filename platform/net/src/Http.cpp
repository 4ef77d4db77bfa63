#include "net/Http.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <mutex>

#include "Engine.h"
#include "dispatch/Dispatch.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"

namespace net {

namespace {

constexpr long kMaxRedirects = 10;
constexpr double kLongestTimeout = 1e6;  // seconds; beyond it a request has none

std::mutex gAuthorityMutex;
std::string gAuthorityFile;  // empty: the system store

std::string authorityFile() {
    std::lock_guard lock(gAuthorityMutex);
    return gAuthorityFile;
}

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

bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool sameName(std::string_view a, std::string_view b) { return lowered(a) == lowered(b); }

bool hasHeader(const Pairs& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); });
}

// A method is a token; header names are tokens and values carry no line breaks.
bool isToken(std::string_view s) {
    static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return isAsciiAlnum(c) || kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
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

class TaskImpl final : public Task {
public:
    TaskImpl(Completion completion, std::uint64_t transferId)
        : completion_(std::move(completion)), transferId_(transferId) {}

    void cancel() override {
        if (complete(Response{}, netError(kErrorCancelled, "cancelled")))
            detail::Engine::shared().post([id = transferId_] { detail::Engine::shared().removeTransfer(id); });
    }

    // Queues the completion on the main queue unless it already was. True when this call did.
    bool complete(Response response, std::optional<fnd::Error> error) {
        Completion c = take();
        if (!c) return false;
        dispatch::asyncMain([c = std::move(c), response = std::move(response), error = std::move(error)] {
            c(response, error);
        });
        return true;
    }

    // Ends without a completion (engine reset): the completion is released on the main thread.
    void drop() {
        Completion c = take();
        if (c) dispatch::asyncMain([c = std::move(c)] {});
    }

private:
    Completion take() {
        std::lock_guard lock(mutex_);
        return std::exchange(completion_, nullptr);
    }

    std::mutex mutex_;
    Completion completion_;
    std::uint64_t transferId_;
};

class HttpTransfer final : public detail::Transfer {
public:
    explicit HttpTransfer(Request request) : request_(std::move(request)) {}

    void setTask(std::shared_ptr<TaskImpl> task) { task_ = std::move(task); }

    // Sets the easy handle up; an error when the request cannot be sent.
    std::optional<fnd::Error> configure(const std::string& userAgent, std::string authority) {
        CURL* e = easy();
        if (!e) return netError(kErrorFailed, "the network library could not start a transfer");
        std::string method = request_.method.empty() ? std::string("GET") : request_.method;
        if (!isToken(method)) return netError(kErrorFailed, "bad request method");
        Pairs query = request_.query;
        const bool formInQuery = queryCarriesForm(method);
        if (formInQuery) query.insert(query.end(), request_.form.begin(), request_.form.end());
        response_.url = withQuery(request_.url, query);

        std::string contentType;
        bool hasBody = false;
        if (!formInQuery && !request_.form.empty()) {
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
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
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
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        if (headers_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);

        if (method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (hasBody) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_.data());
            if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method != "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        method_ = std::move(method);  // CUSTOMREQUEST keeps the pointer
        return std::nullopt;
    }

    Response takeResponse() { return std::move(response_); }

    void finished(CURLcode code) override {
        if (!task_) return;
        std::optional<fnd::Error> error;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy(), CURLINFO_RESPONSE_CODE, &status);
            response_.status = static_cast<int>(status);
            char* type = nullptr;
            curl_easy_getinfo(easy(), CURLINFO_CONTENT_TYPE, &type);
            if (type) response_.contentType = type;
            error = finishResponse();
        } else {
            error = transportError(code);
            if (error->code == kErrorTooLarge) response_.body.clear();
        }
        task_->complete(std::move(response_), std::move(error));
    }

    void dropped() override {
        if (task_) task_->drop();
    }

    ~HttpTransfer() override {
        // The easy handle goes first (base destructor) only after the list it points to: detach it here.
        if (easy()) curl_easy_setopt(easy(), CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers_);
    }

private:
    void addHeader(const std::string& line) { headers_ = curl_slist_append(headers_, line.c_str()); }

    std::optional<fnd::Error> finishResponse() {
        const int s = response_.status;
        if (s < 200 || s > 299) return netError(kErrorBadStatus, "HTTP status " + std::to_string(s));
        if (!request_.expectJson) return std::nullopt;
        if (!isJsonContentType(response_.contentType))
            return netError(kErrorBadJson, "not a JSON content type: \"" + response_.contentType + "\"");
        response_.json = fnd::json::parse(response_.body.toString());
        if (!response_.json) return netError(kErrorBadJson, "the JSON reply does not parse");
        return std::nullopt;
    }

    fnd::Error transportError(CURLcode code) {
        if (code == CURLE_OPERATION_TIMEDOUT) return netError(kErrorTimedOut, "The request timed out.");
        if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && tooLarge_))
            return netError(kErrorTooLarge, "the reply is larger than " + std::to_string(request_.maxBodyBytes) + " bytes");
        std::string message = errorText_[0] ? std::string(errorText_) : std::string(curl_easy_strerror(code));
        return netError(kErrorFailed, message);
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<HttpTransfer*>(self);
        const size_t n = size * count;
        if (n > t->request_.maxBodyBytes - std::min(t->request_.maxBodyBytes, t->response_.body.size())) {
            t->tooLarge_ = true;
            return 0;  // ends the transfer before the buffer grows past the cap
        }
        t->response_.body.append(data, n);
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<HttpTransfer*>(self);
        const size_t n = size * count;
        const std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            t->response_.headers.clear();  // a new response (redirect, 100 Continue)
            return n;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || t->response_.headers.size() >= kMaxHeaders) return n;
        t->response_.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        return n;
    }

    static constexpr std::size_t kMaxHeaders = 256;

    Request request_;
    Response response_;
    std::shared_ptr<TaskImpl> task_;
    std::string body_;
    std::string method_;
    std::string authority_;
    curl_slist* headers_ = nullptr;
    bool tooLarge_ = false;
    char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace

std::string percentEncode(const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const unsigned char c : s) {
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string formEncode(const Pairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out += '&';
        out += percentEncode(key);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

bool isJsonContentType(const std::string& contentType) {
    const std::string type = lowered(trimmed(std::string_view(contentType).substr(0, contentType.find(';'))));
    return type == "application/json" || type == "text/json" || type == "text/javascript";
}

void setCertificateAuthorityFile(std::string pemPath) {
    std::lock_guard lock(gAuthorityMutex);
    gAuthorityFile = std::move(pemPath);
}

std::size_t activeTransferCount() { return detail::Engine::shared().transferCount(); }

std::string Response::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return value;
    return {};
}

std::shared_ptr<Task> send(Request request, Completion completion) {
    const std::string userAgent = fnd::UserDefaults::standard().stringForKey(kUserAgentDefaultsKey);
    auto transfer = std::make_unique<HttpTransfer>(std::move(request));
    auto task = std::make_shared<TaskImpl>(std::move(completion), transfer->id());
    transfer->setTask(task);
    if (auto error = transfer->configure(userAgent, authorityFile())) {
        Response response = transfer->takeResponse();
        task->complete(std::move(response), std::move(error));
        return task;
    }
    // std::function needs a copyable closure: the engine takes the transfer out of a shared holder.
    auto holder = std::make_shared<std::unique_ptr<detail::Transfer>>(std::move(transfer));
    detail::Engine::shared().post([holder] { detail::Engine::shared().addTransfer(std::move(*holder)); });
    return task;
}

}  // namespace net
