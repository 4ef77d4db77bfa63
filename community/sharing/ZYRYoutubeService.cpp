/*
 * Turns an upload entry into an Atom document and sends it with its film in two chained requests.
 * insertEntry prepares both up front, posts the document, and from the completion of that POST
 * starts the PUT to the address the feed named. The ticket holds whichever request is running, so
 * one cancel() works in either phase, and its flag silences callbacks that still arrive. The URL
 * helpers build the feed and category addresses from the user defaults, with built-in fallbacks.
 */
#include "community/sharing/ZYRYoutubeService.h"

#include <algorithm>

#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"

namespace {

constexpr const char* kEntryContentType = "application/atom+xml; charset=UTF-8";
constexpr const char* kFeedRoot = "resumable/feeds/";
constexpr const char* kCategorySchemePath = "schemas/2007/categories.cat";
// The feed's answer and the site's last one are a small entry each.
constexpr std::size_t kMostReplyBytes = 64 * 1024;
constexpr double kEntryTimeout = 30;
// The film's time-out covers the whole upload: at least this pace, never under a minute.
constexpr double kSlowestUploadBytesPerSecond = 64 * 1024;
constexpr double kLeastUploadTimeout = 60;

// The result ends in one added slash if the setting lacks it, because callers append a relative
// path directly. The fallback must not be empty, since back() needs a character.
std::string settingURL(const char* key, const char* fallback) {
    std::string url = fnd::UserDefaults::standard().stringForKey(key);
    if (url.empty()) url = fallback;
    if (url.back() != '/') url += '/';
    return url;
}

// Text for an XML element or a quoted attribute; the characters XML 1.0 has
// no place for (C0 controls but tab, line feed and return) are left out.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
            // negative, compare below 0x20 and be dropped.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Trims the words and skips empty ones, so " a, ,b," becomes "a, b". With no comma left, min()
// turns npos into the length; start then passes the end and the loop stops.
std::string joinedKeywords(const std::string& commaSeparated) {
    std::string out;
    std::size_t start = 0;
    while (start <= commaSeparated.size()) {
        const auto comma = std::min(commaSeparated.find(',', start), commaSeparated.size());
        const std::string word = trimmed(commaSeparated.substr(start, comma - start));
        if (!word.empty()) out += (out.empty() ? "" : ", ") + word;
        start = comma + 1;
    }
    return out;
}

fnd::Error siteError(std::int64_t code, std::string message) {
    return fnd::Error{kZYRYoutubeErrorDomain, code, std::move(message)};
}

}  // namespace

// The markup quotes its attributes with apostrophes, so the category scheme relies on xmlEscaped
// replacing them. The private and unlisted marks are written independently of each other.
std::string ZYRYoutubeUploadEntry::atomXML() const {
    const auto& g = mediaGroup;
    std::string xml =
        "<?xml version='1.0' encoding='UTF-8'?>"
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='urn:zyr:media' xmlns:yt='urn:zyr:yt'>"
        "<media:group>"
        "<media:title type='plain'>" + xmlEscaped(g.title) + "</media:title>"
        "<media:description type='plain'>" + xmlEscaped(g.description) + "</media:description>"
        "<media:category scheme='" + xmlEscaped(g.categoryScheme) + "'>" + xmlEscaped(g.categoryTerm) + "</media:category>"
        "<media:keywords>" + xmlEscaped(joinedKeywords(g.keywords)) + "</media:keywords>";
    if (g.isPrivate) xml += "<yt:private/>";
    xml += "</media:group>";
    if (unlisted) xml += "<yt:accessControl action='list' permission='denied'/>";
    xml += "</entry>";
    return xml;
}

// The flag is set before the task is cancelled, so a completion run from inside that call already
// sees it. Moving the task out makes a second cancel() harmless.
void ZYRYoutubeService::Ticket::cancel() {
    ZYR_ASSERT_MAIN_THREAD();
    cancelled_ = true;
    if (auto task = std::move(task_)) task->cancel();
}

std::string ZYRYoutubeService::uploadFeedURL(const std::string& userId) {
    return settingURL(kZYRYouTubeUploadURLKey, kZYRYouTubeDefaultUploadURL) + kFeedRoot + "api/users/" +
           net::percentEncode(userId) + "/uploads";
}

std::string ZYRYoutubeService::categorySchemeURL() {
    return settingURL(kZYRYouTubeDataFeedURLKey, kZYRYouTubeDefaultDataFeedURL) + kCategorySchemePath;
}

ZYRYoutubeService::TicketPtr ZYRYoutubeService::insertEntry(const ZYRYoutubeUploadEntry& entry,
                                                            const std::string& feedURL, FinishHandler finish) const {
    ZYR_ASSERT_MAIN_THREAD();
    auto ticket = std::make_shared<Ticket>();
    // The completions hold the ticket until they end; a cancelled one ends silently.
    auto end = [finish](const TicketPtr& t, const fnd::OptionalError& error) {
        // Letting go of the task breaks the ring of ticket, task and completion, which holds the
        // ticket.
        t->task_.reset();
        if (!t->cancelled_ && finish) finish(t, error);
    };

    net::Request post;
    post.method = "POST";
    post.url = feedURL;
    post.headers = {{"Authorization", "Bearer " + authorizationToken_},
                    {"X-GData-Key", "key=" + developerKey_},
                    {"Slug", entry.slug},
                    {"Content-Type", kEntryContentType}};
    post.body = fnd::Data::fromString(entry.atomXML());
    post.secureOnly = true;
    // A redirect answer therefore ends as a failure at the status check below instead of being
    // followed.
    post.followRedirects = false;
    post.timeout = kEntryTimeout;
    post.maxBodyBytes = kMostReplyBytes;

    net::Request put;
    put.method = "PUT";
    put.bodyFile = entry.filePath;
    put.contentType = entry.mimeType;
    put.secureOnly = true;
    put.followRedirects = false;
    put.maxBodyBytes = kMostReplyBytes;
    const double bytes = static_cast<double>(fnd::files::size(entry.filePath).value_or(0));
    // The two limits meet at 3,932,160 bytes: a smaller film keeps 60 seconds, one of 64 MiB gets
    // 1024. A size that cannot be read counts as 0 and gets the minimum.
    put.timeout = std::max(kLeastUploadTimeout, bytes / kSlowestUploadBytesPerSecond);
    if (auto progress = progressHandler_) {
        std::weak_ptr<Ticket> weak = ticket;
        put.uploadProgress = [weak, progress](std::uint64_t sent, std::uint64_t total) {
            auto t = weak.lock();
            if (t && !t->cancelled_) progress(t, sent, total);
        };
    }

    ticket->task_ = net::send(std::move(post), [ticket, end, put = std::move(put)](
                                                   const net::Response& response, const fnd::OptionalError& error) mutable {
        if (ticket->cancelled_) return end(ticket, std::nullopt);
        // A bad-status error passes on to the next check, so an HTTP 403 is reported in the site's
        // own error domain with code 403. Other errors are handed over as they came.
        if (error && error->code != net::kErrorBadStatus) return end(ticket, error);
        if (response.status != 200)
            return end(ticket, siteError(response.status, "the upload feed answered HTTP " + std::to_string(response.status)));
        put.url = response.header("Location");
        if (put.url.empty()) return end(ticket, siteError(-1, "the upload feed named no upload address"));
        // Replaces the finished POST in the ticket, so a cancel() from here on stops the film's
        // transfer.
        ticket->task_ = net::send(std::move(put), [ticket, end](const net::Response& r, const fnd::OptionalError& e) {
            if (e && e->code != net::kErrorBadStatus) return end(ticket, e);
            if (r.status != 200 && r.status != 201)
                return end(ticket, siteError(r.status, "the upload answered HTTP " + std::to_string(r.status)));
            end(ticket, std::nullopt);
        });
    });
    return ticket;
}
