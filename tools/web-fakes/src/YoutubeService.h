#pragma once
// The first video site's upload, as our data-API client speaks it: a POST of
// an Atom entry to the upload feed (bearer token, developer key, slug) that
// answers the upload address in "Location:", then a PUT there with the film,
// read as it comes and kept under <folder>/uploads/. Commands fail either
// step, slow the PUT's reading and drop its connection part-way. Beside it
// the sign-in: the page with "Allow" and "Deny" links (302 to the
// application's redirect address with a code and the state, or
// error=access_denied), the token endpoint (code and refresh), the user-info
// and revoke endpoints, and the categories document.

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
inline constexpr const char* kYouTubeAuthURLKey = "ZYRYouTubeAuthURL";
inline constexpr const char* kYouTubeTokenURLKey = "ZYRYouTubeTokenURL";
inline constexpr const char* kYouTubeUserInfoURLKey = "ZYRYouTubeUserInfoURL";
inline constexpr const char* kYouTubeRevokeURLKey = "ZYRYouTubeRevokeURL";
inline constexpr const char* kYouTubeRedirectURLKey = "ZYRYouTubeRedirectURL";
inline constexpr const char* kYouTubeClientIDKey = "ZYRYouTubeClientID";
inline constexpr const char* kYouTubeClientSecretKey = "ZYRYouTubeClientSecret";
// The feed, on the upload address.
inline constexpr const char* kYouTubeFeedPath = "resumable/feeds/api/users/default/uploads";
// The category scheme, on the data-feed address.
inline constexpr const char* kYouTubeCategorySchemePath = "schemas/2007/categories.cat";
// The sign-in's paths.
inline constexpr const char* kYouTubeAuthPath = "oauth2/auth";
inline constexpr const char* kYouTubeApprovePath = "oauth2/approve";
inline constexpr const char* kYouTubeTokenPath = "oauth2/token";
inline constexpr const char* kYouTubeUserInfoPath = "oauth2/userinfo";
inline constexpr const char* kYouTubeRevokePath = "oauth2/revoke";
inline constexpr const char* kYouTubePilotEmail = "pilot@zyr.example";
inline constexpr const char* kYouTubeSchemaNamespace = "http://gdata.youtube.example/schemas/2007";
// The categories document: 13, 12 of them assignable (one without a label).
inline constexpr std::size_t kYouTubeCategoryCount = 13;
// Codes, sign-in pages and tokens remembered past this many forget the oldest.
inline constexpr std::size_t kMostYouTubeGrants = 32;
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
    enum class Authorize { Page, Allow, Deny };
    enum class Categories { Count, Fail, Broken };
    struct Grant {
        std::string state;     // the sign-in page's
        std::string redirect;  // where its answer goes
    };

    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    net::testing::TestResponse insertEntry(const net::testing::TestRequest& request);
    net::testing::TestResponse authorizePage(const net::testing::TestRequest& request);
    net::testing::TestResponse approve(const net::testing::TestRequest& request);
    net::testing::TestResponse token(const net::testing::TestRequest& request);
    net::testing::TestResponse userInfo(const net::testing::TestRequest& request);
    net::testing::TestResponse revoke(const net::testing::TestRequest& request);
    net::testing::TestResponse categories(const net::testing::TestRequest& request);
    // The 302 to the redirect address: a code (allow) or error=access_denied.
    net::testing::TestResponse answerSignIn(const Grant& grant, bool allow);
    std::vector<std::string> signInCommand(const Words& words);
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

    const std::string clientId_, clientSecret_, redirectURL_;
    Authorize authorize_ = Authorize::Page;  // one-shot: the next sign-in page answers at once
    std::deque<std::pair<std::string, Grant>> pages_;  // sign-in pages shown, by id
    std::deque<std::pair<std::string, std::string>> codes_;  // code -> redirect address, each taken once
    std::deque<std::string> accessTokens_, refreshTokens_;
    std::deque<std::string> revoked_;  // digests
    bool expireNextToken_ = false;
    Categories categories_ = Categories::Count;
    std::size_t categoryCount_ = kYouTubeCategoryCount;
    double categoriesDelay_ = 0;
};

}  // namespace webfakes
