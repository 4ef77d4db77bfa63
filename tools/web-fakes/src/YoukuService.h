#pragma once
// The second video site, as our upload library speaks it: the OAuth 2 pages
// (an authorize page with "Allow" and "Deny" links, which send the browser
// back with a code and the state or with "error=access_denied"; the token
// endpoint for codes and refreshes) and the upload in three steps
// (create, 1 MiB slices, commit), each film kept under <folder>/uploads/.
// Forms are checked by name, order and value against the application's own
// placeholders; errors are {"error":{"code":N,"description":...}}.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "tools/web-fakes/src/HttpService.h"
#include "tools/web-fakes/src/SiteKit.h"

namespace webfakes {

inline constexpr const char* kYoukuAPIBaseURLKey = "ZYRYoukuAPIBaseURL";
inline constexpr const char* kYoukuClientIDKey = "ZYRYoukuClientID";
inline constexpr const char* kYoukuClientSecretKey = "ZYRYoukuClientSecret";
inline constexpr const char* kYoukuRedirectURLKey = "ZYRYoukuRedirectURL";
inline constexpr std::size_t kYoukuSliceBytes = 1u << 20;
// Its error codes.
inline constexpr int kYoukuErrorService = 1000;      // fail-at
inline constexpr int kYoukuErrorParameters = 1001;   // a form's names, order or a value
inline constexpr int kYoukuErrorClient = 1002;       // client id or secret
inline constexpr int kYoukuErrorGrant = 1003;        // a code or refresh token it did not issue (or used)
inline constexpr int kYoukuErrorTokenRefused = 1009; // the access token: sign in again
inline constexpr int kYoukuErrorUploadToken = 1010;  // an upload token it does not know
inline constexpr int kYoukuErrorOffset = 1011;       // a slice not where the upload stands
inline constexpr int kYoukuErrorIncomplete = 1012;   // a commit before every byte, or another MD5
inline constexpr int kYoukuErrorTooLarge = 1013;     // over 512 MiB
// Bounds of what it remembers.
inline constexpr std::size_t kMostYoukuCodes = 100;
inline constexpr std::size_t kMostYoukuTokens = 1000;
inline constexpr std::size_t kMostYoukuUploads = 8;  // open at once; more forget the oldest

class YoukuService final : public HttpService {
public:
    YoukuService(const net::testing::TlsIdentity& tls, RequestLog& log, const std::string& uploadsFolder);
    ~YoukuService() override;

    std::map<std::string, std::string> settings() const override;

private:
    struct Upload {
        std::string uploadToken, fileName, title, md5;
        std::uint64_t size = 0;
        std::unique_ptr<UploadFile> file;  // open while slices come
    };
    enum class TokenReply { Full, NoToken, Fail };
    // What the page's "Allow" answers (youku authorize …).
    enum class AuthorizeAnswer { Allow = 0, Deny = 1, WrongState = 2, NoCode = 3 };

    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    net::testing::TestResponse authorize(const net::testing::TestRequest& request);
    // `choice`: "page" (the links), "allow" (the answer set) or "deny".
    net::testing::TestResponse authorizePage(const net::testing::TestRequest& request, const std::string& choice);
    net::testing::TestResponse token(const net::testing::TestRequest& request);
    net::testing::TestResponse create(const net::testing::TestRequest& request);
    net::testing::TestResponse slice(const net::testing::TestRequest& request, const net::testing::BodyReader& body);
    // The start of each form handler: the answer when the step's one-shot
    // failure is set or the form's names are not `expected` in that order.
    std::optional<net::testing::TestResponse> checkForm(const std::string& step, const OrderedPairs& form,
                                                        const std::vector<std::string>& expected);
    net::testing::TestResponse commit(const net::testing::TestRequest& request);

    // Under mutex_.
    bool acceptsAccessToken(const std::string& token) const;
    Upload* uploadOf(const std::string& uploadToken);
    // The step's one-shot failure, consumed; under mutex_.
    bool takeFailure(const std::string& step);

    UploadFolder uploads_;
    const std::string clientId_, clientSecret_, redirectURL_;

    mutable std::mutex mutex_;
    std::deque<std::string> codes_;           // issued, not yet exchanged; oldest first
    std::deque<std::string> accessTokens_;    // issued
    std::deque<std::string> refreshTokens_;   // issued
    std::deque<Upload> uploadsOpen_;          // created, not committed; oldest first
    TokenReply tokenReply_ = TokenReply::Full;
    AuthorizeAnswer authorizeAnswer_ = AuthorizeAnswer::Allow;
    bool anyAccessToken_ = false;
    bool refuseToken_ = false;
    std::set<std::string> failAt_;            // "create", "slice", "commit"
    int committed_ = 0;
};

}  // namespace webfakes
