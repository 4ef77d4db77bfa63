#pragma once
// The maker's upgrade service over HTTPS ("ZYRUpgradeServiceURL"): "/getday"
// gives the list's stamp ({"data": N}; a new one for each run of the fakes and
// each change of the announcement) and "/redirect/links/vroel" the published
// list, without releases (nothing to upgrade, nothing locked), with the
// announcement when one is set. `upgrade announcement GUID EN [ZH [JP]]` sets
// it (each text one word, percent-decoded: "%20" a blank), `upgrade
// announcement none` takes it away.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/web-fakes/src/HttpService.h"

namespace webfakes {

inline constexpr const char* kUpgradeServiceURLKey = "ZYRUpgradeServiceURL";

class UpgradeService final : public HttpService {
public:
    UpgradeService(const net::testing::TlsIdentity& tls, RequestLog& log);
    ~UpgradeService() override;

    std::map<std::string, std::string> settings() const override;

private:
    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    mutable std::mutex mutex_;
    long long stamp_;
    std::optional<fnd::Dictionary> announcement_;
    int listRequests_ = 0;
};

}  // namespace webfakes
