// File bodies streamed from disk, upload progress and unfollowed redirects.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"

namespace upload_test {

using net::testing::HttpTestServer;
using net::testing::TestRequest;
using net::testing::TestResponse;

// One progress call: the body bytes sent so far and the size of the whole body, which is the
// slice's size when only part of a file is sent.
struct Report {
    std::uint64_t sent, total;
};

// What a request did: its completion and every upload report, as seen on arrival.
struct Log {
    // A count and not a flag, so that a completion that runs twice shows.
    int calls = 0;
    // This and the next flag start true and are and-ed with each arrival, so one call off the main
    // thread leaves them false for good.
    bool completionOnMain = true;
    bool reportsOnMain = true;
    int reportsAfterEnd = 0;      // reports after the completion or a cancel()
    bool ended = false;           // set by the completion or by the test at cancel()
    std::vector<Report> reports;
    net::Response response;
    std::optional<fnd::Error> error;

    // Reads 0 after a success but also before any completion, so calls has to be looked at as
    // well.
    int code() const { return error ? static_cast<int>(error->code) : 0; }
};
using LogPtr = std::shared_ptr<Log>;

// Replaces any progress handler the request had. Both callbacks share ownership of the log, so it
// stays valid even if a test stops waiting. The log has no lock: it relies on the callbacks
// arriving on the main thread, which the two flags check.
std::shared_ptr<net::Task> startLogged(net::Request request, const LogPtr& log) {
    request.uploadProgress = [log](std::uint64_t sent, std::uint64_t total) {
        log->reportsOnMain = log->reportsOnMain && fnd::RunLoop::isMainThread();
        if (log->ended) ++log->reportsAfterEnd;
        log->reports.push_back({sent, total});
    };
    return net::send(std::move(request), [log](const net::Response& r, const std::optional<fnd::Error>& e) {
        ++log->calls;
        log->completionOnMain = log->completionOnMain && fnd::RunLoop::isMainThread();
        log->ended = true;
        log->response = r;
        log->error = e;
    });
}

// The condition never holds, so the main loop is pumped for the whole time limit and queued
// callbacks get their chance to arrive.
void settleMain() { fnd::testing::pumpMainUntil([] { return false; }, 0.1); }

// If the time limit passes first, the log comes back with calls at 0 and no error, so a zero code
// alone does not prove success.
LogPtr performLogged(net::Request request) {
    auto log = std::make_shared<Log>();
    startLogged(std::move(request), log);
    fnd::testing::pumpMainUntil([&] { return log->calls > 0; }, 20);
    settleMain();  // a late report or a second completion would show here
    return log;
}

// Reports rise strictly, keep one total and end at it.
void expectReportsReach(const std::vector<Report>& reports, std::uint64_t total, const std::string& what) {
    // Guards the call to back() on an empty vector. In a helper, ASSERT leaves only the helper, so
    // the calling test goes on.
    ASSERT_FALSE(reports.empty()) << what;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].total, total) << what;
        if (i > 0) {
            EXPECT_GT(reports[i].sent, reports[i - 1].sent) << what;
        }
    }
    EXPECT_EQ(reports.back().sent, total) << what;
}

// Bytes that differ from one offset to the next, so a shifted slice shows.
std::string patterned(std::size_t n) {
    std::string out(n, '\0');
    // The fixed seed gives the same bytes on every run. The arithmetic is unsigned and wraps at 32
    // bits by design.
    std::uint32_t x = 12345;
    for (auto& c : out) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, the lowest one simply alternating, so
        // the top byte is taken.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A sparse file of `size` bytes, zero but for a few marked bytes.
void writeSparse(const std::string& path, std::uint64_t size) {
    // Truncating first lets a test call this again on the same path and start from a fresh file
    // without old marks.
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    // The marks at the start, a third, past the middle and the end make a lost or shifted block
    // change the hash. The size must be at least 15: there the third mark falls on 15 / 2 + 7 =
    // 14, the last byte, while for 14 it would fall on 14, past the end, and enlarge the file.
    for (std::uint64_t at : {std::uint64_t{0}, size / 3, size / 2 + 7, size - 1}) {
        const char mark = static_cast<char>('A' + at % 26);
        ASSERT_EQ(::pwrite(fd, &mark, 1, static_cast<off_t>(at)), 1);
    }
    ::close(fd);
}

std::uint64_t fnv1a(std::uint64_t h, const char* data, std::size_t n) {
    // The caller passes the running hash in, so hashing "ab" and then "c" equals hashing "abc" at
    // once, however the data was cut. Without the cast, a negative char would be sign-extended and
    // flip the upper bits as well.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    return h;
}
// The standard 64-bit FNV-1a starting value. The file side and the sink must both begin with it
// for their hashes to be comparable.
constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

std::uint64_t fnvOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    std::uint64_t h = kFnvStart;
    // The last, partial read sets the failure state but still delivers bytes, so gcount() decides.
    // The read after it delivers none and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        h = fnv1a(h, chunk.data(), static_cast<std::size_t>(in.gcount()));
    return h;
}

// A one-request HTTP sink on 127.0.0.1 that hashes the body instead of
// keeping it (the test server holds bodies in memory) and can hold off
// reading it, so that the sender stalls on full socket buffers.
class SinkServer {
public:
    SinkServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 64 << 10;  // inherited by the accepted socket: a stall comes soon
        ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // The port stays zero, which lets the system choose a free one; getsockname below finds
        // out which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because run() uses the listening socket at once. The port is already
        // known, so url() works as soon as the constructor returns.
        thread_ = std::thread([this] { run(); });
    }

    // Gets run() out of whichever call it is blocked in: the shutdowns end accept and recv, and
    // the notification ends the hold. Descriptors are closed only after the join, so the thread
    // cannot touch a number that the system has meanwhile given to another file.
    ~SinkServer() {
        {
            // run() stores conn_ and tests closing_ under the same lock. Either the connection is
            // already visible here and gets shut down, or run() sees closing_ after accept and
            // returns.
            std::lock_guard lock(mutex_);
            closing_ = true;
            held_ = false;
            if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
        }
        changed_.notify_all();
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        if (conn_ >= 0) ::close(conn_);
        ::close(listen_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/sink"; }

    // Call it before starting the request: run() waits on the flag once, between head and body, so
    // a later call does not stop a body that is already being read.
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            // Changing the flag under the lock keeps run() from missing the notification between
            // its test and its wait.
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }

private:
    // Serves one connection in a fixed order: head, hold, body, reply. The early returns leave the
    // connection for the destructor to close.
    void run() {
        const int c = ::accept(listen_, nullptr, nullptr);
        if (c < 0) return;
        {
            std::lock_guard lock(mutex_);
            conn_ = c;
            if (closing_) return;
        }
        std::vector<char> buffer(64 << 10);
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t r = ::recv(c, buffer.data(), 1, 0);  // byte by byte: the body stays in the socket
            if (r <= 0) return;
            head += buffer[0];
        }
        // Header names may come in any case, so the search runs on a lower-cased copy.
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        const auto at = lower.find("content-length:");
        // The 15 skipped characters are "content-length:"; stoull then passes over the blank and
        // stops at the CR. Without the header the body counts as empty.
        const std::uint64_t length = at == std::string::npos ? 0 : std::stoull(lower.substr(at + 15));
        {
            // The head is read but the body is not, so while this waits the sender can only fill
            // the socket buffers and then stalls.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !held_ || closing_; });
        }
        std::uint64_t got = 0, hash = kFnvStart;
        while (got < length) {
            // Asks for no more than what is left, so got ends exactly at length.
            const ssize_t r = ::recv(c, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - got)), 0);
            if (r <= 0) return;  // the sender gave up
            hash = fnv1a(hash, buffer.data(), static_cast<std::size_t>(r));
            got += static_cast<std::uint64_t>(r);
        }
        // Count and hash with a blank between them; the memory test builds the same text from the
        // file to compare.
        const std::string body = std::to_string(got) + " " + std::to_string(hash);
        // The Content-Length lets the client see the end of the reply, since this side closes the
        // socket only in the destructor.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int listen_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_ like the two flags below, and -1 until a connection is accepted.
    int conn_ = -1;
    bool held_ = false, closing_ = false;
    std::thread thread_;
};

// Kibibytes of a "/proc/self/status" line ("VmRSS:", "VmHWM:"), or -1.
long statusKiB(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // The key must include the colon, because the number is parsed from right behind it: for
    // "VmRSS:  1234 kB", stol skips the blanks, stops before the unit and returns 1234.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Restarts the peak resident size from the current one; false where the system cannot.
bool resetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    // The write reaches the kernel only at the flush, so a refusal shows in the stream state only
    // afterwards.
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace upload_test

using upload_test::expectReportsReach;
using upload_test::fnvOfFile;
using upload_test::HttpTestServer;
using upload_test::Log;
using upload_test::LogPtr;
using upload_test::patterned;
using upload_test::performLogged;
using upload_test::Report;
using upload_test::resetPeakResident;
using upload_test::settleMain;
using upload_test::SinkServer;
using upload_test::startLogged;
using upload_test::statusKiB;
using upload_test::TestRequest;
using upload_test::TestResponse;
using upload_test::writeFile;
using upload_test::writeSparse;

class UploadTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        // The answer is the number of body bytes received, so the response alone tells how much
        // arrived.
        auto sizeOf = [](const TestRequest& r) { return TestResponse::text(std::to_string(r.body.size())); };
        server.put("/up", sizeOf);
        server.post("/up", sizeOf);
    }
    void TearDown() override {
        // Runs after every test, so a cancelled or failed transfer that stays active is reported
        // by the test that left it.
        EXPECT_EQ(net::activeTransferCount(), 0u);
        RealTimeAppTest::TearDown();
    }

    std::string file(const std::string& name) const { return dir.path() + "/" + name; }

    // Only fills in the request and does not look at the file, so tests may pass paths that do not
    // exist and change the slice afterwards.
    net::Request upload(const std::string& url, const std::string& path, std::string method = "PUT") const {
        net::Request r;
        r.method = std::move(method);
        r.url = url;
        r.bodyFile = path;
        r.contentType = "video/mp4";
        return r;
    }

    fnd::testing::TempDir dir;
    HttpTestServer server;
};

TEST_F(UploadTest, FileBodyArrivesByteForByteWithProgressOnMain) {
    // The extra 123 bytes keep the size from being a multiple of a power-of-two buffer, so the
    // last piece is a partial one.
    const std::string bytes = patterned((3u << 20) + 123);
    writeFile(file("film.mp4"), bytes);
    writeFile(file("empty.mp4"), "");
    struct Case {
        std::string method, name;
        std::uint64_t offset;
        std::optional<std::uint64_t> length;
        std::string expected;
    };
    // Without a length the body runs to the end of the file. An offset equal to the file's size is
    // still valid and sends an empty body; one byte further is an error, as the test of unsendable
    // bodies shows with offset 101 in 100 bytes.
    const std::vector<Case> cases = {
        {"PUT", "film.mp4", 0, std::nullopt, bytes},
        {"POST", "film.mp4", 1u << 20, 1u << 20, bytes.substr(1u << 20, 1u << 20)},  // a slice
        {"PUT", "film.mp4", 5, std::nullopt, bytes.substr(5)},                        // from an offset to the end
        {"PUT", "film.mp4", bytes.size() - 1, 1, bytes.substr(bytes.size() - 1)},
        {"PUT", "film.mp4", bytes.size(), std::nullopt, ""},                          // nothing left: an empty body
        {"POST", "empty.mp4", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const std::string what = c.method + " " + c.name + " from " + std::to_string(c.offset);
        net::Request request = upload(server.url("up"), file(c.name), c.method);
        request.bodyFileOffset = c.offset;
        request.bodyFileLength = c.length;
        // The server keeps the requests of earlier rounds, so only the increase belongs to this
        // case.
        const std::size_t before = server.requestCount();
        LogPtr log = performLogged(request);
        ASSERT_EQ(log->calls, 1) << what;
        // The streamed text is evaluated only when the check fails, and then error is set, so the
        // empty optional is never dereferenced.
        EXPECT_FALSE(log->error) << what << ": " << log->error->description();
        EXPECT_TRUE(log->completionOnMain && log->reportsOnMain) << what;
        EXPECT_EQ(log->reportsAfterEnd, 0) << what;
        ASSERT_EQ(server.requestCount(), before + 1) << what;
        const TestRequest got = server.requests().back();
        EXPECT_EQ(got.method, c.method);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of
        // binary data.
        EXPECT_TRUE(got.body == c.expected) << what << ": " << got.body.size() << " bytes, not " << c.expected.size();
        EXPECT_EQ(got.header("Content-Type"), "video/mp4") << what;
        EXPECT_EQ(got.header("Content-Length"), std::to_string(c.expected.size())) << what;
        // An empty body gives no report at all, not one of 0 out of 0.
        if (c.expected.empty()) {
            EXPECT_TRUE(log->reports.empty()) << what;
        } else {
            expectReportsReach(log->reports, c.expected.size(), what);
        }
    }
}

// The main queue holds one report at a time: an upload that ends while the
// main loop is busy leaves exactly one report, the last count, before the completion.
TEST_F(UploadTest, ReportsAreCoalescedWhileTheMainLoopIsBusy) {
    const std::string bytes = patterned(2u << 20);
    writeFile(file("film.mp4"), bytes);
    auto log = std::make_shared<Log>();
    startLogged(upload(server.url("up"), file("film.mp4")), log);
    ASSERT_TRUE(server.waitForRequests(1, 10));
    // The count can reach 0 while the completion still waits in the main queue. Yielding instead
    // of pumping keeps the report queued as well, and the deadline stops a stuck transfer from
    // hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (net::activeTransferCount() != 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return log->calls > 0; }, 10));
    settleMain();
    EXPECT_FALSE(log->error) << log->error->description();
    // The queued report carries the newest count when it is delivered, not the count at the time
    // it was queued, so the only one already equals the total.
    ASSERT_EQ(log->reports.size(), 1u);
    EXPECT_EQ(log->reports[0].sent, bytes.size());
    EXPECT_EQ(log->reports[0].total, bytes.size());
    EXPECT_EQ(log->reportsAfterEnd, 0);
}

TEST_F(UploadTest, FileBodiesThatCannotBeSentFailBeforeAnyIO) {
    writeFile(file("short.mp4"), std::string(100, 'x'));
    ::mkdir(file("folder").c_str(), 0700);
    ::mkfifo(file("fifo").c_str(), 0600);  // opening it must not wait for a writer
    struct Case {
        const char* what;
        std::function<void(net::Request&)> change;
        int code;
    };
    // The file has 100 bytes, so a slice of 51 from offset 50 ends at 101, one too far. The huge
    // length added to offset 1 wraps to 0 in 64 bits, so a check on that sum would let it pass.
    // The last three cases are contradictory requests rather than unreadable files, hence the
    // other code.
    const std::vector<Case> cases = {
        {"missing", [&](net::Request& r) { r.bodyFile = file("none.mp4"); }, net::kErrorCannotReadBody},
        {"a folder", [&](net::Request& r) { r.bodyFile = file("folder"); }, net::kErrorCannotReadBody},
        {"a FIFO", [&](net::Request& r) { r.bodyFile = file("fifo"); }, net::kErrorCannotReadBody},
        {"shorter than the length", [](net::Request& r) { r.bodyFileLength = 101; }, net::kErrorCannotReadBody},
        {"slice past the end", [](net::Request& r) { r.bodyFileOffset = 50; r.bodyFileLength = 51; }, net::kErrorCannotReadBody},
        {"offset past the end", [](net::Request& r) { r.bodyFileOffset = 101; }, net::kErrorCannotReadBody},
        {"huge length", [](net::Request& r) { r.bodyFileOffset = 1; r.bodyFileLength = ~std::uint64_t{0}; }, net::kErrorCannotReadBody},
        {"with a second body", [](net::Request& r) { r.body = fnd::Data{1, 2}; }, net::kErrorFailed},
        {"with a form", [](net::Request& r) { r.form = {{"a", "b"}}; }, net::kErrorFailed},
        {"for HEAD", [](net::Request& r) { r.method = "HEAD"; }, net::kErrorFailed},
    };
    for (const Case& c : cases) {
        // Every case starts from an upload that would succeed, so the error comes from the change
        // it makes.
        net::Request request = upload(server.url("up"), file("short.mp4"));
        c.change(request);
        LogPtr log = performLogged(request);
        ASSERT_EQ(log->calls, 1) << c.what;
        EXPECT_EQ(log->code(), c.code) << c.what;
        EXPECT_FALSE(log->error->message.empty()) << c.what;
        EXPECT_TRUE(log->completionOnMain) << c.what;
        EXPECT_TRUE(log->reports.empty()) << c.what;
    }
    if (::geteuid() != 0) {  // root reads it anyway
        writeFile(file("locked.mp4"), "x");
        ::chmod(file("locked.mp4").c_str(), 0);
        EXPECT_EQ(performLogged(upload(server.url("up"), file("locked.mp4")))->code(), net::kErrorCannotReadBody);
    }
    // Counted over the whole test, the locked file included: none of the failures got as far as
    // the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UploadTest, CancelMidUploadEndsWithMinus999AndNoLaterReport) {
    // Far more than the socket buffers hold, so the upload cannot finish while the sink is
    // holding.
    writeSparse(file("big.mp4"), 32u << 20);
    SinkServer sink;
    sink.hold();  // the upload stalls once the socket buffers are full
    auto log = std::make_shared<Log>();
    auto task = startLogged(upload(sink.url(), file("big.mp4")), log);
    // A first report shows that the body is on its way, so the cancel falls in the middle of the
    // transfer and not before it.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !log->reports.empty(); }, 10));
    EXPECT_LT(log->reports.back().sent, log->reports.back().total);
    task->cancel();
    // Set in the same turn of the main thread as cancel(), so a report that was queued earlier but
    // is delivered after this counts as late.
    log->ended = true;
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return log->calls > 0; }, 10));
    settleMain();
    EXPECT_EQ(log->calls, 1);
    EXPECT_EQ(log->code(), net::kErrorCancelled);
    EXPECT_EQ(log->reportsAfterEnd, 0);
}

TEST_F(UploadTest, AFileThatChangesSizeWhileSentIsAnError) {
    // The first round grows the 32 MiB file to 33 MiB, the second cuts it to 1 MiB. Growth must be
    // noticed too, although all the announced bytes can still be read.
    for (const std::uint64_t newSize : {std::uint64_t{33u << 20}, std::uint64_t{1u << 20}}) {
        writeSparse(file("big.mp4"), 32u << 20);
        SinkServer sink;
        sink.hold();
        auto log = std::make_shared<Log>();
        startLogged(upload(sink.url(), file("big.mp4")), log);
        // Once a report is in, the sender has opened the file and taken its size; the hold keeps
        // it from finishing before the size changes.
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !log->reports.empty(); }, 10));
        ASSERT_EQ(::truncate(file("big.mp4").c_str(), static_cast<off_t>(newSize)), 0);
        sink.release();
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return log->calls > 0; }, 10)) << newSize;
        EXPECT_EQ(log->code(), net::kErrorCannotReadBody) << newSize;
        EXPECT_NE(log->error->message.find("changed size"), std::string::npos) << log->error->message;
        EXPECT_EQ(log->reportsAfterEnd, 0);
    }
}

// A 64 MiB film goes through bounded buffers: the peak resident size does not
// grow by anything near the file's size (the file is sparse: no disk cost).
TEST_F(UploadTest, LargeFileStreamsInBoundedMemory) {
    constexpr std::uint64_t kSize = 64u << 20;
    writeSparse(file("large.mp4"), kSize);
    // Read before the measurement starts, so this pass and its 1 MiB buffer do not count towards
    // the peak.
    const std::uint64_t expectedHash = fnvOfFile(file("large.mp4"));
    // Runs in this same process, so its memory is part of the measurement; it reads through a 64
    // KiB buffer, whereas a server that kept the body would add the full 64 MiB.
    SinkServer sink;
    const long before = statusKiB("VmRSS:");
    const bool peakReset = resetPeakResident();
    net::Request request = upload(sink.url(), file("large.mp4"));
    LogPtr log = performLogged(request);
    ASSERT_EQ(log->calls, 1);
    EXPECT_FALSE(log->error) << log->error->description();
    EXPECT_EQ(log->response.body.toString(), std::to_string(kSize) + " " + std::to_string(expectedHash));
    expectReportsReach(log->reports, kSize, "64 MiB");
    // Without the reset the peak could stem from an earlier test, and without a starting value
    // there is nothing to compare, so the check is skipped. The limit is 16 MiB in KiB, a quarter
    // of the file.
    if (peakReset && before > 0) {
        const long peak = statusKiB("VmHWM:");
        EXPECT_LT(peak - before, 16 * 1024) << "peak " << peak << " KiB from " << before << " KiB";
    }
}

TEST_F(UploadTest, FollowedRedirectSendsTheFileBodyAgain) {
    const std::string bytes = patterned(300'000);
    writeFile(file("film.mp4"), bytes);
    // A 307 keeps method and body, so the client has to read the file a second time, again from
    // the request's offset and not from its start.
    server.put("/moved", [](const TestRequest&) {
        TestResponse r = TestResponse::text("", 307);
        r.headers = {{"Location", "/up"}};
        return r;
    });
    net::Request request = upload(server.url("moved"), file("film.mp4"));
    request.bodyFileOffset = 1000;
    LogPtr log = performLogged(request);
    EXPECT_FALSE(log->error) << log->error->description();
    EXPECT_EQ(log->response.body.toString(), std::to_string(bytes.size() - 1000));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests().back().path, "/up");
    EXPECT_TRUE(server.requests().back().body == bytes.substr(1000));
    // The reports of both sendings are in one list that must rise strictly, so the second sending
    // may not count up from zero again after the first has reported.
    expectReportsReach(log->reports, bytes.size() - 1000, "resent");
}

TEST_F(UploadTest, SendBlockingUploadsReportingOnItsOwnThread) {
    const std::string bytes = patterned(1u << 20);
    writeFile(file("film.mp4"), bytes);
    std::pair<net::Response, std::optional<fnd::Error>> done, missing;
    std::vector<Report> reports;
    bool reportsOnCaller = true;
    std::thread worker([&] {
        net::Request request = upload(server.url("up"), file("film.mp4"), "POST");
        const auto caller = std::this_thread::get_id();
        request.uploadProgress = [&](std::uint64_t sent, std::uint64_t total) {
            reportsOnCaller = reportsOnCaller && std::this_thread::get_id() == caller;
            reports.push_back({sent, total});
        };
        done = net::sendBlocking(request);
        request.bodyFile = file("none.mp4");
        missing = net::sendBlocking(request);
    });
    // The join also makes the worker's writes to the results and reports visible here, so they
    // need no lock.
    worker.join();  // the main loop is not pumped: nothing goes through it
    EXPECT_FALSE(done.second) << done.second->description();
    EXPECT_EQ(done.first.body.toString(), std::to_string(bytes.size()));
    EXPECT_TRUE(server.requests().front().body == bytes);
    EXPECT_TRUE(reportsOnCaller);
    expectReportsReach(reports, bytes.size(), "blocking");
    ASSERT_TRUE(missing.second);
    EXPECT_EQ(missing.second->code, net::kErrorCannotReadBody);
}

TEST_F(UploadTest, UnfollowedRedirectIsTheResponse) {
    // The Location names another host, so a 302 with this body in the result shows that it was not
    // fetched.
    server.get("/old", [](const TestRequest&) {
        TestResponse r = TestResponse::text("moved", 302);
        r.headers = {{"Location", "http://updates.example.com/signed-in?code=1"}, {"X-Hop", "old"}};
        return r;
    });
    server.get("/new", [](const TestRequest&) { return TestResponse::json(R"({"at":"new"})"); });
    server.get("/hop", [](const TestRequest&) {
        TestResponse r = TestResponse::text("", 302);
        r.headers = {{"Location", "/new"}};
        return r;
    });
    struct Case {
        const char* what;
        std::string path;
        bool follow, expectJson, secureOnly;
        int code, status;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"kept", "old", false, false, false, 0, 302, 1},
        // secure-only holds the request's URL; the Location it does not follow is not checked
        {"kept under secure-only", "old", false, false, true, 0, 302, 1},
        {"kept, JSON wanted: a bad status", "old", false, true, false, net::kErrorBadStatus, 302, 1},
        {"followed", "hop", true, true, true, 0, 200, 2},
    };
    for (const Case& c : cases) {
        net::Request request;
        request.url = server.url(c.path);
        request.followRedirects = c.follow;
        request.expectJson = c.expectJson;
        request.secureOnly = c.secureOnly;
        const std::size_t before = server.requestCount();
        LogPtr log = performLogged(request);
        ASSERT_EQ(log->calls, 1) << c.what;
        EXPECT_EQ(log->code(), c.code) << c.what;
        EXPECT_EQ(log->response.status, c.status) << c.what;
        EXPECT_EQ(server.requestCount() - before, c.requests) << c.what;
        // This also covers the case that ends in kErrorBadStatus: the response is handed over with
        // status, headers and body despite the error.
        if (!c.follow) {
            EXPECT_EQ(log->response.header("Location"), "http://updates.example.com/signed-in?code=1") << c.what;
            EXPECT_EQ(log->response.header("X-Hop"), "old") << c.what;
            EXPECT_EQ(log->response.body.toString(), "moved") << c.what;
        }
    }
    // Secure-only does apply to the URL the request itself names, even with redirects turned off:
    // plain http to this host ends in kErrorInsecure.
    net::Request open;
    open.url = "http://updates.example.com/old";
    open.secureOnly = true;
    open.followRedirects = false;
    EXPECT_EQ(performLogged(open)->code(), net::kErrorInsecure);
}
