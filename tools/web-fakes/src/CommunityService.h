#pragma once
// The community service: sign-in and sign-up, the token check, the profile
// read and write, the avatar upload and download, the forgot-password page.
// Replies are the service's JSON envelope {"status":0,"status_msg":"ok",...}.
// One account at start, "pilot@zyr.example" / "secret12". The works, their
// comments, likes, favourites and pictures are CommunityWorks'.

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/web-fakes/src/CommunityWorks.h"
#include "tools/web-fakes/src/HttpService.h"

namespace webfakes {

inline constexpr const char* kCommunityBaseURLKey = "ZYRCommunityBaseURL";
// Sign-ups past this many accounts are refused; issued tokens past this many
// forget the oldest (the fake's state stays bounded however long it runs).
inline constexpr std::size_t kMostAccounts = 200;
inline constexpr std::size_t kMostTokens = 1000;

class CommunityService final : public HttpService {
public:
    CommunityService(const net::testing::TlsIdentity& tls, RequestLog& log);
    ~CommunityService() override;

    std::map<std::string, std::string> settings() const override;

    // The service's profile fields, in the order its replies carry them.
    static const std::vector<std::string>& profileFields();

private:
    struct Account {
        int id = 0;
        std::string email, password;
        fnd::Dictionary fields;  // every profile field, as text
        std::string avatarPng;   // empty: none uploaded
    };
    enum class TokenMode { Issued, Valid, Invalid };

    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    net::testing::TestResponse signIn(const net::testing::TestRequest& request);
    net::testing::TestResponse signUp(const net::testing::TestRequest& request);
    net::testing::TestResponse tokenInfo(const net::testing::TestRequest& request);
    net::testing::TestResponse readProfile(const net::testing::TestRequest& request);
    net::testing::TestResponse writeProfile(const net::testing::TestRequest& request);
    net::testing::TestResponse uploadAvatar(const net::testing::TestRequest& request);
    net::testing::TestResponse avatarImage(const net::testing::TestRequest& request);
    // A video's page or its player page ("/videos/ID", "/videos/ID/embed").
    static net::testing::TestResponse videoPage(const std::string& path);
    // api/photos/... and api/videos/...: a feed, a work's comments, a like or favourite.
    net::testing::TestResponse works(const std::string& kind, const net::testing::TestRequest& request);

    // Under mutex_: the account the token stands for, or null.
    Account* accountOfToken(const std::string& token);
    Account* accountOfEmail(const std::string& email);
    Account* accountOfId(int id);
    Account& addAccount(const std::string& email, const std::string& password);
    std::string issueToken(int accountId);
    std::string avatarAddress(int accountId) const;

    mutable std::mutex mutex_;
    std::vector<Account> accounts_;                 // id = position + 1
    std::deque<std::pair<std::string, int>> tokens_;  // issued token, account id; oldest first
    TokenMode tokenMode_ = TokenMode::Issued;
    bool refuseWrites_ = false;
    int current_ = 1;         // what "community profile" writes
    int signedInLast_ = 0;    // whose avatar "avatar/x256" is; 0: none yet
    std::string drawnAvatar_; // PNG of the picture shown without an upload
    CommunityWorks works_;    // its own lock, taken after mutex_ when both are
};

}  // namespace webfakes
