#pragma once
// The first video site's upload, as our data-API client speaks it: a POST of
// an Atom entry to the upload feed (bearer token, developer key, slug) that
// answers the upload address in "Location:", then a PUT there with the film,
// read as it comes and kept under <folder>/uploads/. Commands fail either
// step, slow the PUT's reading and drop its connection part-way.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tools/web-fakes/src/HttpService.h"
#include "tools/web-fakes/src/SiteKit.h"

namespace webfakes {

inline constexpr const char* kYouTubeUploadURLKey = "ZYRYouTubeUploadURL";
inline constexpr const char* kYouTubeDataFeedURLKey = "ZYRYouTubeDataFeedURL";
inline constexpr const char* kYouTubeDeveloperKeyKey = "ZYRYouTubeDeveloperKey";
// The feed, on the upload address.
inline constexpr const char* kYouTubeFeedPath = "resumable/feeds/api/users/default/uploads";
// The category scheme, on the data-feed address.
inline constexpr const char* kYouTubeCategorySchemePath = "schemas/2007/categories.cat";
// An entry is a few hundred bytes; more is refused.
inline constexpr std::size_t kMostEntryBytes = 64 * 1024;
// Upload addresses handed out and not yet used past this many forget the oldest.
inline constexpr std::size_t kMostYouTubeSessions = 16;

class YoutubeService final : public HttpService {
public:
    YoutubeService(const net::testing::TlsIdentity& tls, RequestLog& log, const std::string& uploadsFolder);
    ~YoutubeService() override;

    std::map<std::string, std::string> settings() const override;

private:
    struct Session {
        std::string id, slug, title, type;  // type: the MIME type the slug asks for
        bool receiving = false;
        bool done = false;
    };
    enum class TokenMode { Any, None, One };

    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    net::testing::TestResponse insertEntry(const net::testing::TestRequest& request);
    net::testing::TestResponse receiveFilm(const net::testing::TestRequest& request,
                                           const net::testing::BodyReader& body);
    // Waits until `until` or the stop; false when the stop came.
    bool pace(std::chrono::steady_clock::time_point until);

    UploadFolder uploads_;
    const std::string developerKey_;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::deque<Session> sessions_;  // oldest first
    TokenMode tokenMode_ = TokenMode::Any;
    std::string acceptedToken_;  // TokenMode::One
    std::optional<int> failMeta_, failPut_;  // the next such request answers this status
    std::uint64_t bytesPerSecond_ = 0;       // 0: as fast as it comes
    std::optional<std::uint64_t> dropAfter_;
    int uploadsDone_ = 0;
};

}  // namespace webfakes
