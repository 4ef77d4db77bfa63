/*
 * Runs a local HTTP server whose handlers look up the reply, the files and the switches at each
 * request, so a setter call changes what the next request gets. Setters and handlers share these
 * fields under one mutex. A test usually calls freshManager, then setReply and refresh, and reads
 * the lists or the values CollegeNotices collected.
 */
#pragma once
// The academy's configuration server played over plain HTTP on 127.0.0.1 for
// the content manager's tests: the list reply, files served with Range (or
// whole), pictures, and the setting pointed at it. Manual clock.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "community/academy/ZYRCollegeContentManager.h"
#include "fnd/DateFormatter.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"

namespace academy_testing {

// One list entry as JSON; fields left empty are not sent.
struct EntryJson {
    std::string guid;        // JSON text: 7 or "7"
    std::string language;    // "-": no member
    std::string createtime;  // JSON text
    std::string name = "\"item\"";
    std::string thumbnails;  // JSON text, e.g. "\"http://...\""
    std::string url;         // JSON text
    // Values go in as raw JSON, so a text must bring its own quotes; language is the exception and
    // is quoted here. An empty language is still sent: EntryJson{"7"} gives
    // {"GUID":7,"language":"","name":"item"}.
    std::string text() const {
        std::string out = "{\"GUID\":" + guid;
        if (language != "-") out += ",\"language\":\"" + language + "\"";
        if (!createtime.empty()) out += ",\"createtime\":" + createtime;
        if (!name.empty()) out += ",\"name\":" + name;
        if (!thumbnails.empty()) out += ",\"thumbnails\":" + thumbnails;
        if (!url.empty()) out += ",\"url\":" + url;
        return out + "}";
    }
};

inline std::string arrayOf(const std::vector<EntryJson>& entries) {
    std::string out = "[";
    // The opening bracket makes the size 1, so the first entry gets no comma before it.
    for (const auto& e : entries) out += (out.size() > 1 ? "," : "") + e.text();
    return out + "]";
}

// The reply nested two levels down, as the server sends it.
inline std::string replyOf(const std::vector<EntryJson>& videos, const std::vector<EntryJson>& documents) {
    return R"({"result":{"data":{"video":)" + arrayOf(videos) + R"(,"document":)" + arrayOf(documents) + "}}}";
}

// The objects of "ZYRCOLLEGE_NOTIFY", in order.
class CollegeNotices {
public:
    CollegeNotices()
        : token_(fnd::NotificationCenter::defaultCenter().addObserver(kZYRCollegeNotification, [this](const fnd::Notification& n) {
              const auto* v = n.objectAs<fnd::Value>();
              // An object that is missing or not a number is kept as -1, so an odd notice still
              // shows in a comparison.
              values_.push_back(v && v->isNumber() ? static_cast<int>(v->toInt()) : -1);
          })) {}
    const std::vector<int>& values() const { return values_; }
    void clear() { values_.clear(); }

private:
    std::vector<int> values_;
    // Declared after values_ so that it is destroyed first, while the vector its callback writes
    // to still exists.
    fnd::Observation token_;
};

class AcademyServerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        server_ = std::make_unique<net::testing::HttpTestServer>();
        server_->get("/orivane/config", [this](const net::testing::TestRequest&) {
            std::lock_guard lock(mutex_);
            return net::testing::TestResponse::json(reply_, replyStatus_);
        });
        server_->get("/files/.+", [this](const net::testing::TestRequest& r) {
            std::lock_guard lock(mutex_);
            // Drops the 7 characters of "/files/", so "/files/guide.pdf" looks up "guide.pdf".
            const auto it = files_.find(r.path.substr(7));
            if (it == files_.end()) return net::testing::TestResponse::text("none", 404);
            // The whole-file branch answers 200 with all bytes whatever Range was asked for.
            auto out = wholeFile_ ? net::testing::TestResponse{200, "application/pdf", it->second, {}, false,
                                                               std::nullopt, std::nullopt}
                                  : net::testing::TestResponse::ranged(r, it->second);
            out.contentType = "application/pdf";
            out.stallAfter = stallAfter_;
            return out;
        });
        pointSettingAt(server_->baseURL());
    }
    void TearDown() override {
        // server_ is declared before the mutex and the fields its handlers use, so left to the
        // destructor it would outlive them.
        server_.reset();
        AppTest::TearDown();
    }

    static void pointSettingAt(const std::string& url) {
        fnd::UserDefaults::standard().setString(kZYRAcademyConfigURLKey, url);
    }
    // A fresh manager for a phone language (the singletons of the last one go).
    std::shared_ptr<ZYRCollegeContentManager> freshManager(const std::string& language = "en") {
        // The reset, the language and the address must come before sharedManager, so that the new
        // manager starts with them. Files on disk are not removed here, which lets a test load
        // what an earlier manager saved.
        fnd::SingletonRegistry::instance().resetAll();
        fnd::setPreferredLanguagesForTesting({language});
        pointSettingAt(server_->baseURL());
        return ZYRCollegeContentManager::sharedManager();
    }

    void setReply(std::string json, int status = 200) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(json);
        replyStatus_ = status;
    }
    void setFile(const std::string& name, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(bytes);
    }
    void setWholeFile(bool whole) {
        std::lock_guard lock(mutex_);
        wholeFile_ = whole;
    }
    void setStallAfter(std::optional<std::size_t> bytes) {
        std::lock_guard lock(mutex_);
        stallAfter_ = bytes;
    }
    std::string fileURL(const std::string& name) const { return server_->url("files/" + name); }
    net::testing::HttpTestServer& server() { return *server_; }

    // Refreshes and lets the reply land.
    void refresh(ZYRCollegeContentManager& manager) {
        // Counted before the refresh, since a quick request could arrive before a later count and
        // the wait would then expect one too many.
        const std::size_t before = server_->requestCount();
        manager.refreshContent();
        ASSERT_TRUE(server_->waitForRequests(before + 1));
        drain();
    }
    static bool waitFor(const std::function<bool()>& done) {
        return fnd::testing::pumpMainUntil(done, fnd::testing::scaledBound(10.0));
    }
    static void drain() {
        // A time-out is not reported here; the checks that follow have to notice it.
        fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, fnd::testing::scaledBound(5.0));
        fnd::testing::pumpMain();
    }

private:
    std::unique_ptr<net::testing::HttpTestServer> server_;
    std::mutex mutex_;
    std::string reply_ = replyOf({}, {});
    int replyStatus_ = 200;
    std::map<std::string, std::string> files_;
    bool wholeFile_ = false;
    std::optional<std::size_t> stallAfter_;
};

}  // namespace academy_testing
