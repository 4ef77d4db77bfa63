/*
 * Runs resumable file downloads against a local HTTP server and checks the file on disk, the
 * ranges asked for, the progress steps and the completion. A test registers a handler, start()
 * issues the download with callbacks that write into a shared DownloadOutcome, and run() pumps the
 * main loop until the completion arrives. The file path and the current outcome are fixture
 * members, so a test that loops over cases puts a fresh outcome in place before each start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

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
    std::vector<net::DownloadProgress> bytes;
    int calls = 0;
    // Starts true and is and-ed with the thread check of each callback, so one call off the main
    // thread turns it false for good. With no callback at all it stays true.
    bool onMain = true;
    std::optional<fnd::Error> error;
    int code() const { return error ? static_cast<int>(error->code) : 0; }
};

// A file that cannot be opened reads as an empty string, just like an empty file; fileSize() tells
// the two apart with -1 and 0.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before a download opens the same path.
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
    // A linear congruential generator modulo 2^32 with a fixed start, so each run compares the
    // same bytes. The byte comes from bits 23 to 30 because the low bits of such a generator
    // repeat quickly: the lowest one merely alternates.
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

    // Starts without waiting. The file is whatever path holds at this moment, and a url already
    // set in request is overwritten. The callbacks hold a copy of the outcome pointer taken here,
    // so replacing the member later does not redirect a download already started.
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
                              },
                              [out](const net::DownloadProgress& p) {
                                  EXPECT_EQ(out->calls, 0) << "a step after the completion";
                                  out->bytes.push_back(p);
                                  out->onMain = out->onMain && fnd::RunLoop::isMainThread();
                              }});
    }

    // Runs to the completion, then a little longer (a second completion would show).
    std::shared_ptr<net::Download> run(const std::string& url, bool resume, net::Request request = {}) {
        auto d = start(url, resume, std::move(request));
        // Fatal ASSERT macros need a function returning void, so a time-out is merely recorded
        // here and the caller goes on.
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

    // Declaration order matters: path is built from dir, so dir has to come first, and server is
    // declared last so that it is destroyed first, while the body its handlers read still exists.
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
    // The text after << is evaluated just when the check fails, and a failure here means a
    // non-zero code, so error is set when it is dereferenced.
    EXPECT_EQ(outcome->code(), 0) << outcome->error->description();
    EXPECT_FALSE(d->isCancelled());
    expectWholeFile();
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("Range"), "");
    ASSERT_GE(outcome->progress.size(), 2u);
    // is_sorted accepts equal neighbours; adjacent_find finding none rules them out, so the two
    // checks together demand strictly rising fractions.
    EXPECT_TRUE(std::is_sorted(outcome->progress.begin(), outcome->progress.end()));
    EXPECT_EQ(std::adjacent_find(outcome->progress.begin(), outcome->progress.end()), outcome->progress.end());
    EXPECT_GT(outcome->progress.front(), 0);
    EXPECT_EQ(outcome->progress.back(), 1.0);
    EXPECT_TRUE(outcome->onMain);

    // Resuming a file that is already whole asks from its end (416) and fetches it again, whole.
    outcome = std::make_shared<DownloadOutcome>();
    // The file holds 3145733 bytes, so the first request asks for bytes=3145733-, one past the
    // last byte. The second carries no range, which makes three requests with the one from the
    // first download.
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
    std::atomic<bool> released{false};  // holds the resumed answer until the state is checked
    server.get("/fw", [this, &released](const TestRequest& r) {
        if (r.rangeStart()) {
            for (int i = 0; i < 5000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return TestResponse::ranged(r, body);
        }
        TestResponse out{200, "application/octet-stream", body};
        out.stallAfter = kFirstPart;
        return out;
    });
    // Resume is asked for although no file exists yet. The request must then carry no range, as a
    // ranged one would take the held branch of the handler.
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
    released = true;
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return outcome->calls > 0; }, 20));
    EXPECT_EQ(outcome->code(), 0) << outcome->error->description();
    expectWholeFile();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Range"), "bytes=1048576-");
    // The resumed part has to report progress of its own. Both parts share one outcome, so the
    // sorted check also shows that the fraction does not fall back at the resume.
    EXPECT_GT(outcome->progress.size(), progressBefore);
    EXPECT_TRUE(std::is_sorted(outcome->progress.begin(), outcome->progress.end()));
    EXPECT_EQ(outcome->progress.back(), 1.0);
    d->resume();  // after the end: nothing
    // A cancel after the successful end must leave the result alone: still one completion, and
    // isCancelled() stays false.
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
        // How many requests the server should see: 1 when the ranged answer itself is used as the
        // whole file, 2 when it is thrown away and the file is asked for again without a range.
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
        // Filler that is not the start of the body: if the answer were appended, the file would be
        // 1000 + 3145733 = 3146733 bytes long and begin with x.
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
    // A second cancel and a resume on a finished download must do nothing, as the single
    // completion and the single request below show.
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
    // Both downloads write into the same new outcome, so two completions are expected, one from
    // each. A paused download still owes its completion when it is cancelled.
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
    // /dev/full is a Linux device that opens normally and fails writes with ENOSPC, so that error
    // comes from writing, not from opening. The cap of 1 << 20 is 1048576 bytes, below the 3145733
    // of the body.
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
        // Progress may have begun before the failure, but it may not reach 1, which would tell a
        // listener that the file is complete. The empty check guards back().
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
    // The returned handle is dropped at once, so the test itself does not keep the download or its
    // callbacks alive when the use count is read at the end.
    start(server.url("stall"), false);
    ASSERT_TRUE(server.waitForRequests(1));
    fnd::testing::resetApplication();
    EXPECT_EQ(net::activeTransferCount(), 0u);
    fnd::testing::pumpMainUntil([] { return false; }, 0.1);
    EXPECT_EQ(outcome->calls, 0);
    EXPECT_EQ(outcome.use_count(), 1);  // the callbacks are released
}

// The reply's own numbers: bytes received, the length it announced and the
// resumed part before it, as the academy's (received + S) / (E + S) needs.
TEST_F(DownloadTest, ProgressInBytesGivesTheReplysLengthAndTheResumedPart) {
    static constexpr std::size_t kPartial = 1000000;
    const auto size = static_cast<std::uint64_t>(body.size());
    server.get("/fw", [this](const TestRequest& r) { return TestResponse::ranged(r, body); });
    server.get("/whole", [this](const TestRequest&) { return TestResponse{200, "application/octet-stream", body}; });
    server.get("/chunked", [this](const TestRequest&) {
        TestResponse out{200, "application/octet-stream", body};
        out.chunked = true;
        return out;
    });
    struct Case {
        const char* what;
        const char* path;
        std::size_t partial;      // the file before (resumed when not 0)
        std::uint64_t offset;     // what the reply continues
        std::uint64_t expected;   // what it announces
    };
    // The 206 announces 3145733 - 1000000 = 2145733 bytes and continues at offset 1000000. A 200
    // to the same range replaces the partial file, so its offset is 0 and it announces the whole
    // size. A chunked reply has no length, given as 0.
    const Case cases[] = {
        {"fresh", "fw", 0, 0, size},
        {"resumed with a 206", "fw", kPartial, kPartial, size - kPartial},
        {"resumed but answered whole", "whole", kPartial, 0, size},
        {"length unknown", "chunked", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The cases share one file. The chunked case finds the whole file of the case before it
        // and, as it does not resume, has to replace it.
        if (c.partial) writeText(path, body.substr(0, c.partial));
        outcome = std::make_shared<DownloadOutcome>();
        run(server.url(c.path), c.partial != 0);
        EXPECT_EQ(outcome->code(), 0) << c.what;
        expectWholeFile();
        const auto& steps = outcome->bytes;
        ASSERT_GE(steps.size(), 2u) << c.what;
        std::uint64_t before = 0;
        // The last step is left out and checked on its own: it alone may carry the fraction 1, and
        // its received count is not required to have grown since the step before.
        for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
            const net::DownloadProgress& p = steps[i];
            EXPECT_EQ(p.offset, c.offset) << c.what;
            EXPECT_EQ(p.expected, c.expected) << c.what;
            EXPECT_GT(p.received, before) << c.what;
            before = p.received;
            // After 1000000 received bytes of the 206 this is 2000000 / 3145733, about 0.636. With
            // an unknown length the fraction stays 0 until the last step.
            const double fraction = c.expected ? double(c.offset + p.received) / double(c.offset + c.expected) : 0.0;
            EXPECT_DOUBLE_EQ(p.fraction, fraction) << c.what;
            EXPECT_LT(p.fraction, 1) << c.what;
        }
        const net::DownloadProgress& last = steps.back();
        EXPECT_EQ(last.offset, c.offset) << c.what;
        EXPECT_EQ(last.expected, c.expected) << c.what;
        EXPECT_EQ(last.offset + last.received, size) << c.what;
        EXPECT_EQ(last.fraction, 1.0) << c.what;
        EXPECT_TRUE(outcome->onMain) << c.what;
    }
}

TEST_F(DownloadTest, ProgressInBytesStopsWithoutAFinalStepOnFailureAndCancel) {
    server.get("/missing", [](const TestRequest&) { return TestResponse::text("no such manual", 404); });
    run(server.url("missing"), false);
    EXPECT_EQ(outcome->code(), net::kErrorBadStatus);
    EXPECT_TRUE(outcome->bytes.empty());

    server.get("/stall", [this](const TestRequest&) {
        TestResponse out{200, "application/octet-stream", body};
        out.stallAfter = 1u << 20;
        return out;
    });
    outcome = std::make_shared<DownloadOutcome>();
    auto d = start(server.url("stall"), false);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !outcome->bytes.empty() && outcome->bytes.back().received >= (1u << 20) - 4096; }, 10));
    d->cancel();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return outcome->calls > 0; }));
    fnd::testing::pumpMainUntil([] { return false; }, 0.1);
    EXPECT_EQ(outcome->code(), net::kErrorCancelled);
    // At most 1048576 of 3145733 bytes have arrived, so the last fraction is about a third. The
    // announced length is still that of the whole body.
    EXPECT_LT(outcome->bytes.back().fraction, 1);
    EXPECT_EQ(outcome->bytes.back().expected, body.size());
}
