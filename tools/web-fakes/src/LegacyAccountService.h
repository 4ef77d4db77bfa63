#pragma once
// The maker's older account service over HTTPS: a signed form POST to
// ios/signin or ios/register answers {"code":N}. The form must hold exactly
// user, password, timestamp, nonce and signature in that order; the
// signature is checked with the application's own signing key (read from its
// "ZYRConfig.plist"). Codes: 0 done, 1 a form it cannot read, 2 a bad
// signature, 3 a known user at register, 4 an unknown user or a wrong
// password. One account at start, "pilot@zyr.example" / "secret12".
// `legacy reply html|drop|code N|off` changes every answer.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/web-fakes/src/HttpService.h"

namespace webfakes {

inline constexpr const char* kLegacyAccountURLKey = "ZYRLegacyAccountURL";
inline constexpr const char* kLegacyAccountSigningKeyKey = "ZYRLegacyAccountSigningKey";
inline constexpr int kLegacyCodeDone = 0;
inline constexpr int kLegacyCodeBadForm = 1;
inline constexpr int kLegacyCodeBadSignature = 2;
inline constexpr int kLegacyCodeKnownUser = 3;
inline constexpr int kLegacyCodeWrongPassword = 4;
inline constexpr std::size_t kLegacyMostAccounts = 200;

class LegacyAccountService final : public HttpService {
public:
    LegacyAccountService(const net::testing::TlsIdentity& tls, RequestLog& log);
    ~LegacyAccountService() override;

    std::map<std::string, std::string> settings() const override;

private:
    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    net::testing::TestResponse answer(const net::testing::TestRequest& request, bool registering);
    int verifiedCode(const net::testing::TestRequest& request, bool registering);

    enum class Reply { Verify, Html, Drop, Code };
    mutable std::mutex mutex_;
    Reply reply_ = Reply::Verify;
    int replyCode_ = 0;
    std::map<std::string, std::string> accounts_;  // user → password
    int answered_[5] = {};                          // by code 0-4, for `state`
};

}  // namespace webfakes
