#pragma once
// The second video site's embedded player pages over plain HTTP, as the
// player page's address is: "/embed/<id>" answers a small HTML page naming
// the id. Its setting "ZYRYoukuPlayerHost" is its base address, of which the
// application takes the host and port.

#include <map>
#include <string>
#include <vector>

#include "tools/web-fakes/src/HttpService.h"

namespace webfakes {

inline constexpr const char* kPlayerHostKey = "ZYRYoukuPlayerHost";

class PlayerService final : public HttpService {
public:
    explicit PlayerService(RequestLog& log);
    ~PlayerService() override;

    std::map<std::string, std::string> settings() const override;

private:
    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;
};

}  // namespace webfakes
