#pragma once
// The academy's configuration server, over plain HTTP as it speaks it: the
// content list under "orivane/config" (nested as {"zyr":{"academy":{...}}}),
// the manuals as PDFs of our writer served with Range, thumbnails as PNGs and
// video pages as small HTML. Videos and manuals in four languages and
// without one at start; odd GUIDs send their numbers as strings.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/web-fakes/src/HttpService.h"

namespace webfakes {

inline constexpr const char* kAcademyConfigURLKey = "ZYRAcademyConfigURL";
// Items past this many are refused (the fake's state stays bounded).
inline constexpr std::size_t kMostAcademyItems = 500;

class AcademyService final : public HttpService {
public:
    explicit AcademyService(RequestLog& log);
    ~AcademyService() override;

    std::map<std::string, std::string> settings() const override;

private:
    enum class Body { Pdf, Broken, Locked };
    struct Item {
        bool document = false;
        std::int64_t guid = 0;
        std::string name, language;
        std::int64_t createTime = 0;
        std::optional<std::string> url, thumbnail;  // set by a command; else ours
        Body body = Body::Pdf;
    };

    std::vector<std::string> serviceCommand(const Words& words) override;
    std::vector<std::string> serviceUsage() const override;
    fnd::Dictionary serviceState() const override;

    net::testing::TestResponse contentList(const net::testing::TestRequest& request);
    net::testing::TestResponse manual(const net::testing::TestRequest& request);
    net::testing::TestResponse thumbnail(const net::testing::TestRequest& request);
    net::testing::TestResponse videoPage(const net::testing::TestRequest& request);

    // Under mutex_.
    Item* itemOf(std::int64_t guid, std::optional<bool> document = std::nullopt);
    std::string manualBytes(const Item& item);
    std::vector<std::string> addItem(const Words& words);

    mutable std::mutex mutex_;
    std::vector<Item> items_;  // in the order added
    std::map<std::int64_t, std::pair<std::string, std::string>> pdfs_;  // GUID: name, bytes
    std::optional<std::size_t> stallAfter_;
    bool wholeFile_ = false;
    std::string lockedPdf_;
};

}  // namespace webfakes
