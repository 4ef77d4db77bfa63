#pragma once
// The maker's online store over HTTPS: a start page linking three product
// pages, their pictures, and a link that answers 302 with another product.
// Its setting "ZYRStoreHost" is its base address, of which the application
// takes the host and port ("https://<host>/"). `store slow S` answers every page after S
// seconds; `store fail STATUS|off` fails the start page.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/web-fakes/src/HttpService.h"

namespace webfakes {

inline constexpr const char* kStoreHostKey = "ZYRStoreHost";
inline constexpr int kStoreProducts = 3;

class StoreService final : public HttpService {
public:
    StoreService(const net::testing::TlsIdentity& tls, RequestLog& log);
    ~StoreService() override;

    std::map<std::string, std::string> settings() const override;

private:
    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    // Waits out `store slow`; false when the service stops meanwhile.
    bool waitSlow();
    net::testing::TestResponse product(const net::testing::TestRequest& request);
    net::testing::TestResponse picture(const net::testing::TestRequest& request);

    mutable std::mutex mutex_;
    double slowSeconds_ = 0;
    std::map<int, std::string> pictures_;  // drawn once
};

}  // namespace webfakes
