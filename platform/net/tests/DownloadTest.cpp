#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "fnd/testing/Testing.h"
#include "fnd/RunLoop.h"
#include "net/Download.h"
#include "net/testing/HttpTestServer.h"

using net::testing::HttpTestServer;
using net::testing::TestRequest;
using net::testing::TestResponse;

namespace {

struct DownloadOutcome {
    std::vector<double> progress;
    int calls = 0;
    bool onMain = true;
    std::optional<fnd::Error> error;
    int code() const { return error ? static_cast<int>(error->code) : 0; }
};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

long long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// 3 MiB + 5 that differ from place to place (a shifted copy shows).
std::string sampleBody() {
    std::string body((3u << 20) + 5, '\0');
    std::uint32_t x = 12345;
    for (char& c : body) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return body;
}

}  // namespace

class DownloadTest : public fnd::testing::RealTimeAppTest {
protected:
    void TearDown() override {
        EXPECT_EQ(net::activeTransferCount(), 0u);
        RealTimeAppTest::TearDown();
    }

    std::shared_ptr<net::Download> start(const std::string& url, bool resume, net::Request request = {}) {
        request.url = url;
        auto out = outcome;
        return net::download(request, path, resume,
                             {[out](double f) {
                                  out->progress.push_back(f);
                                  out->onMain = out->onMain && fnd::RunLoop::isMainThread();
                              },
                              [out](const std::optional<fnd::Error>& e) {
                                  ++out->calls;
                                  out->onMain = out->onMain && fnd::RunLoop::isMainThread();
                                  out->error = e;
                              }});
    }

    // Runs to the completion, then a little longer (a second completion would show).
    std::shared_ptr<net::Download> run(const std::string& url, bool resume, net::Request request = {}) {
        auto d = start(url, resume, std::move(request));
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return outcome->calls > 0; }, 20));
        fnd::testing::pumpMainUntil([] { return false; }, 0.1);
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(d->isFinished());
        EXPECT_FALSE(d->isExecuting());
        return d;
    }

    void expectWholeFile() {
        EXPECT_EQ(fileSize(path), static_cast<long long>(body.size()));
        EXPECT_TRUE(fileText(path) == body) << "the file differs from the body";
    }

    const std::string body = sampleBody();
    fnd::testing::TempDir dir;
    std::string path = dir.path() + "/firmware.bin";
    std::shared_ptr<DownloadOutcome> outcome = std::make_shared<DownloadOutcome>();
    HttpTestServer server;
};

TEST_F(DownloadTest, FreshDownloadWritesTheWholeBodyWithRisingProgress) {
    server.get("/fw", [this](const TestRequest& r) { return TestResponse::ranged(r, body); });
    writeText(path, std::string(5u << 20, 'x'));  // a longer old file goes: no resume asked
    auto d = run(server.url("fw"), false);
    EXPECT_EQ(outcome->code(), 0) << outcome->error->description();
    EXPECT_FALSE(d->isCancelled());
    expectWholeFile();
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("Range"), "");
    ASSERT_GE(outcome->progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(outcome->progress.begin(), outcome->progress.end()));
    EXPECT_EQ(std::adjacent_find(outcome->progress.begin(), outcome->progress.end()), outcome->progress.end());
    EXPECT_GT(outcome->progress.front(), 0);
    EXPECT_EQ(outcome->progress.back(), 1.0);
    EXPECT_TRUE(outcome->onMain);

    // Resuming a file that is already whole asks from its end (416) and fetches it again, whole.
    outcome = std::make_shared<DownloadOutcome>();
    run(server.url("fw"), true);
    EXPECT_EQ(outcome->code(), 0);
    expectWholeFile();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(body.size()) + "-");
    EXPECT_EQ(requests[2].header("Range"), "");
}

TEST_F(DownloadTest, PauseKeepsThePartialFileAndResumeContinuesWithARange) {
    static constexpr std::size_t kFirstPart = 1u << 20;
    server.get("/fw", [this](const TestRequest& r) {
        if (r.rangeStart()) return TestResponse::ranged(r, body);
        TestResponse out{200, "application/octet-stream", body};
        out.stallAfter = kFirstPart;
        return out;
    });
    auto d = start(server.url("fw"), true);
    EXPECT_TRUE(d->isExecuting());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return fileSize(path) == static_cast<long long>(kFirstPart); }, 10));
    d->pause();
    EXPECT_FALSE(d->isExecuting());
    EXPECT_FALSE(d->isFinished());
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(net::activeTransferCount(), 0u);  // the stalled transfer is gone
    EXPECT_EQ(outcome->calls, 0);
    EXPECT_EQ(fileSize(path), static_cast<long long>(kFirstPart));
    const std::size_t progressBefore = outcome->progress.size();

    d->resume();
    EXPECT_TRUE(d->isExecuting());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return outcome->calls > 0; }, 20));
    EXPECT_EQ(outcome->code(), 0) << outcome->error->description();
    expectWholeFile();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Range"), "bytes=1048576-");
    EXPECT_GT(outcome->progress.size(), progressBefore);
    EXPECT_TRUE(std::is_sorted(outcome->progress.begin(), outcome->progress.end()));
    EXPECT_EQ(outcome->progress.back(), 1.0);
    d->resume();  // after the end: nothing
    d->cancel();
    fnd::testing::pumpMainUntil([] { return false; }, 0.1);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(d->isCancelled());
}

// Answers to a ranged request that do not continue the file: it is emptied and
// filled from the start, never appended to.
TEST_F(DownloadTest, RangedAnswersThatDoNotContinueStartAgain) {
    struct Case {
        const char* what;
        std::function<TestResponse(const TestRequest&)> answerToRange;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"200 to the range", [this](const TestRequest&) { return TestResponse{200, "application/octet-stream", body}; }, 1},
        {"206 from elsewhere", [this](const TestRequest&) { return TestResponse::partial(body, 10); }, 2},
        {"206 without a Content-Range", [this](const TestRequest&) { return TestResponse{206, "application/octet-stream", body}; }, 2},
    };
    for (const Case& c : cases) {
        HttpTestServer own;
        own.get("/fw", [&](const TestRequest& r) { return r.rangeStart() ? c.answerToRange(r) : TestResponse::ranged(r, body); });
        writeText(path, std::string(1000, 'x'));
        outcome = std::make_shared<DownloadOutcome>();
        run(own.url("fw"), true);
        EXPECT_EQ(outcome->code(), 0) << c.what << ": " << outcome->error->description();
        EXPECT_EQ(fileSize(path), static_cast<long long>(body.size())) << c.what;
        EXPECT_TRUE(fileText(path) == body) << c.what;
        const auto requests = own.requests();
        ASSERT_EQ(requests.size(), c.requests) << c.what;
        EXPECT_EQ(requests.front().header("Range"), "bytes=1000-") << c.what;
        EXPECT_EQ(requests.back().header("Range"), c.requests == 1 ? "bytes=1000-" : "") << c.what;
    }
}

TEST_F(DownloadTest, CancelEndsOnceWithMinus999) {
    server.get("/stall", [this](const TestRequest&) {
        server.stall();
        return TestResponse::text("late");
    });
    auto d = start(server.url("stall"), false);
    ASSERT_TRUE(server.waitForRequests(1));
    d->cancel();
    EXPECT_TRUE(d->isCancelled());
    EXPECT_TRUE(d->isFinished());
    EXPECT_FALSE(d->isExecuting());
    d->cancel();
    d->resume();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return outcome->calls > 0; }));
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->code(), net::kErrorCancelled);
    EXPECT_EQ(outcome->error->domain, "net");
    EXPECT_TRUE(outcome->onMain);
    EXPECT_EQ(server.requestCount(), 1u);

    // Cancelled while paused, and at once.
    outcome = std::make_shared<DownloadOutcome>();
    auto paused = start(server.url("stall"), false);
    paused->pause();
    paused->cancel();
    auto early = start(server.url("stall"), false);
    early->cancel();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return outcome->calls >= 2; }));
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(outcome->calls, 2);
    EXPECT_EQ(outcome->code(), net::kErrorCancelled);
}

TEST_F(DownloadTest, FailuresEndInAnErrorAndNeverCountAsDone) {
    server.get("/fw", [this](const TestRequest& r) { return TestResponse::ranged(r, body); });
    server.get("/missing", [](const TestRequest&) { return TestResponse::text("no such firmware", 404); });
    server.get("/broken", [](const TestRequest&) { return TestResponse::text("", 500); });
    struct Case {
        const char* what;
        std::string url, path;
        std::string prefix;  // the partial file before (resumed)
        int code;
        std::size_t maxBody = net::kDefaultMaxBodyBytes;
        bool secureOnly = false;
    };
    const std::string folder = dir.path();
    const std::vector<Case> cases = {
        {"not found", server.url("missing"), folder + "/a.bin", "", net::kErrorBadStatus},
        {"server error keeps the partial file", server.url("broken"), folder + "/b.bin", "partial", net::kErrorBadStatus},
        {"folder that does not exist", server.url("fw"), folder + "/none/c.bin", "", net::kErrorCannotWrite},
        {"a folder as the file", server.url("fw"), folder, "", net::kErrorCannotWrite},
        {"a full disk", server.url("fw"), "/dev/full", "", net::kErrorCannotWrite},
        {"over the cap", server.url("fw"), folder + "/d.bin", "", net::kErrorTooLarge, 1u << 20},
        {"over the cap counting the partial file", server.url("fw"), folder + "/e.bin", std::string(900, 'p'), net::kErrorTooLarge, 1000},
        {"open address when secure-only", "http://updates.example.com/fw", folder + "/f.bin", "", net::kErrorInsecure, net::kDefaultMaxBodyBytes, true},
    };
    for (const Case& c : cases) {
        if (!c.prefix.empty()) writeText(c.path, c.prefix);
        outcome = std::make_shared<DownloadOutcome>();
        path = c.path;
        net::Request request;
        request.maxBodyBytes = c.maxBody;
        request.secureOnly = c.secureOnly;
        run(c.url, !c.prefix.empty(), request);
        EXPECT_EQ(outcome->code(), c.code) << c.what << ": " << (outcome->error ? outcome->error->description() : "");
        EXPECT_TRUE(outcome->progress.empty() || outcome->progress.back() < 1) << c.what;
        if (!c.prefix.empty() && c.code == net::kErrorBadStatus) {
            EXPECT_EQ(fileText(c.path), c.prefix) << c.what;  // the error body is not written
        }
    }
}

TEST_F(DownloadTest, ResetDropsARunningDownloadWithoutCallingIt) {
    server.get("/stall", [this](const TestRequest&) {
        server.stall();
        return TestResponse::text("late");
    });
    start(server.url("stall"), false);
    ASSERT_TRUE(server.waitForRequests(1));
    fnd::testing::resetApplication();
    EXPECT_EQ(net::activeTransferCount(), 0u);
    fnd::testing::pumpMainUntil([] { return false; }, 0.1);
    EXPECT_EQ(outcome->calls, 0);
    EXPECT_EQ(outcome.use_count(), 1);  // the callbacks are released
}
