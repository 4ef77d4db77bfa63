#pragma once
// Our client of the first video site's data interface, as the web fakes play
// it (the site itself cannot be reached from here: a deployment checks these
// forms against its current interface). The service object carries the
// signed-in user's bearer token and the application's developer key; an
// upload entry (media group, access control, the film on disk with its MIME
// type and slug) is inserted into the upload feed by a POST of its Atom
// document, whose 200 names the upload address in "Location:", then a PUT
// there that streams the film from disk with its byte progress; 200 or 201
// ends it, anything else is the error. Every request is secureOnly and
// follows no redirect; neither the token nor the key is ever logged.
// Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Error.h"

namespace net {
class Task;
}

// Settings (hosts under ".example" in "ZYRConfig.plist").
inline constexpr const char* kZYRYouTubeUploadURLKey = "ZYRYouTubeUploadURL";
inline constexpr const char* kZYRYouTubeDataFeedURLKey = "ZYRYouTubeDataFeedURL";
inline constexpr const char* kZYRYouTubeDeveloperKeyKey = "ZYRYouTubeDeveloperKey";
inline constexpr const char* kZYRYouTubeDefaultUploadURL = "https://uploads.youtube.example/";
inline constexpr const char* kZYRYouTubeDefaultDataFeedURL = "https://data.youtube.example/";
// The user id of the signed-in user in the feed's address.
inline constexpr const char* kZYRYouTubeDefaultUserId = "default";
// Failures of the site's answers: the code is the HTTP status (-1: no upload address).
inline constexpr const char* kZYRYoutubeErrorDomain = "ZYRYoutubeErrorDomain";

struct ZYRYoutubeMediaGroup {
    std::string title;
    std::string description;
    std::string categoryTerm;    // the site's key of the category
    std::string categoryScheme;  // the categories document's address
    std::string keywords;        // comma-separated
    bool isPrivate = false;
};

struct ZYRYoutubeUploadEntry {
    ZYRYoutubeMediaGroup mediaGroup;
    std::string filePath;  // the film, streamed from disk
    std::string mimeType;
    std::string slug;      // the film's file name
    bool unlisted = false; // the access control: action "list", permission "denied"

    // The Atom document posted; every text XML-escaped, the keywords split at
    // commas and joined again.
    std::string atomXML() const;
};

class ZYRYoutubeService {
public:
    // One insertion: the POST, then the PUT.
    class Ticket {
    public:
        // No callback of the ticket runs after this.
        void cancel();
        bool isCancelled() const { return cancelled_; }

    private:
        friend class ZYRYoutubeService;
        std::shared_ptr<net::Task> task_;
        bool cancelled_ = false;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    // (bytes of the film handed to the connection, its size)
    using ProgressHandler = std::function<void(const TicketPtr& ticket, std::uint64_t delivered, std::uint64_t total)>;
    using FinishHandler = std::function<void(const TicketPtr& ticket, const fnd::OptionalError& error)>;

    void setAuthorizationToken(std::string token) { authorizationToken_ = std::move(token); }
    const std::string& authorizationToken() const { return authorizationToken_; }
    void setDeveloperKey(std::string key) { developerKey_ = std::move(key); }
    const std::string& developerKey() const { return developerKey_; }
    // Taken by each later insertion.
    void setUploadProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }

    // "%@api/users/%@/uploads" on the "resumable/feeds/" root of the upload host.
    static std::string uploadFeedURL(const std::string& userId);
    // The categories document on the data-feed host.
    static std::string categorySchemeURL();

    // Posts the entry to the feed, then streams its film to the address the
    // feed answers. The finish handler runs once on the main queue, unless the
    // ticket is cancelled first.
    TicketPtr insertEntry(const ZYRYoutubeUploadEntry& entry, const std::string& feedURL, FinishHandler finish) const;

private:
    std::string authorizationToken_;
    std::string developerKey_;
    ProgressHandler progressHandler_;
};
