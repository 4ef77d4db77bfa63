// The gpsd provider against a fake gpsd of the test's own on a loopback port
// the system gives: a TCP server writing gpsd JSON lines (VERSION, TPV).
// Reconnect and fix-rate limits run on the manual clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "fnd/testing/Testing.h"
#include "geo/GpsdProvider.h"
#include "geo/LocationManager.h"

namespace {

using fnd::testing::pumpMainUntil;

// Runs the gpsd provider over a real loopback socket while the clock moves just when a test
// advances it. FakeGpsd accepts on its own thread and writes JSON lines from whichever thread
// calls send(), so the client descriptor they share sits behind a mutex. A report travels from
// tpv() through the socket to the provider and reaches the manager's callback while the test pumps
// the main queue. Tests therefore wait on the counters in the status object or in the fake before
// they advance the clock or send more.
class FakeGpsd {
public:
    FakeGpsd() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and bind() picks a free port; getsockname() then reads back
        // which one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        EXPECT_EQ(::listen(listen_, 4), 0);
        // Started last, since the loop reads listen_ as soon as it runs.
        thread_ = std::thread([this] { acceptLoop(); });
    }
    // Shutting the listening socket down makes the blocked accept() fail, which ends the loop;
    // without that the join would wait forever.
    ~FakeGpsd() {
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        // Joined before the client is dropped, so the loop can't store a new descriptor after the
        // last close.
        thread_.join();
        dropClient();
    }
    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }
    // With no client the line is discarded silently, so a test waits for a connection before it
    // sends a report it counts on.
    void send(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string l = line + "\n";
        if (client_ >= 0) (void)!::send(client_, l.data(), l.size(), MSG_NOSIGNAL);  // no SIGPIPE once it left
    }
    // Six decimals carry the test coordinates exactly: 22.5431 goes out as 22.543100, which is why
    // the tests can compare within 1e-9.
    void tpv(double lat, double lon) {
        char line[256];
        std::snprintf(line, sizeof line,
                      R"({"class":"TPV","device":"/dev/fake0","mode":3,"time":"2026-12-17T07:00:00.000Z",)"
                      R"("lat":%.6f,"lon":%.6f,"altHAE":31.5,"track":90.0,"speed":1.5,"eph":4.0})",
                      lat, lon);
        send(line);
    }
    void dropClient() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (client_ >= 0) ::close(client_);
        // Marks the slot empty, so a second call closes nothing and send() writes nothing.
        client_ = -1;
    }

private:
    void acceptLoop() {
        for (;;) {
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // One client at a time: a new connection replaces the one before it.
                if (client_ >= 0) ::close(client_);
                client_ = fd;
            }
            // Outside the locked block, because send() takes the same non-recursive mutex.
            send(R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})");
            // Counted after the client is stored and greeted, so a test that sees the new count
            // can send to that client at once.
            ++accepted_;
        }
    }
    int listen_ = -1, port_ = 0, client_ = -1;
    // Atomic because the test thread polls it without the mutex.
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::thread thread_;
};

class GpsdProviderTest : public fnd::testing::AppTest {};

TEST_F(GpsdProviderTest, FixesAtMostOnceASecondAndReconnectsAtMostEveryFiveSeconds) {
    FakeGpsd gpsd;
    auto provider = geo::makeGpsdProvider("127.0.0.1", gpsd.port());
    const auto* status = geo::gpsdStatus(*provider);
    ASSERT_NE(status, nullptr);
    geo::installLocationProvider(provider);
    geo::LocationManager manager;
    std::vector<geo::Location> got;
    manager.onLocations = [&](const std::vector<geo::Location>& l) { got.insert(got.end(), l.begin(), l.end()); };
    manager.startUpdatingLocation();

    ASSERT_TRUE(pumpMainUntil([&] { return gpsd.accepted() == 1 && status->isConnected(); }));
    gpsd.tpv(22.5431, 113.9);
    ASSERT_TRUE(pumpMainUntil([&] { return got.size() == 1; }));
    EXPECT_NEAR(got[0].coordinate.latitude, 22.5431, 1e-9);
    EXPECT_NEAR(got[0].coordinate.longitude, 113.9, 1e-9);
    EXPECT_DOUBLE_EQ(got[0].altitude, 31.5);
    EXPECT_DOUBLE_EQ(got[0].course, 90);
    EXPECT_DOUBLE_EQ(got[0].speed, 1.5);
    EXPECT_DOUBLE_EQ(got[0].horizontalAccuracy, 4);

    // A second report within the same second is dropped.
    gpsd.tpv(1, 1);
    // Waits until the report has been read, not just sent. If the clock moved first, the report
    // could count as belonging to the next second and be delivered.
    ASSERT_TRUE(pumpMainUntil([&] { return status->reportsRead() == 2; }));
    advance(1.0);
    gpsd.tpv(2, 2);
    ASSERT_TRUE(pumpMainUntil([&] { return got.size() == 2; }));
    EXPECT_NEAR(got[1].coordinate.latitude, 2, 1e-9);
    // Reports dropped by the rate limit are counted too: three read, two delivered.
    EXPECT_EQ(status->reportsRead(), 3);

    // gpsd goes away: the next attempt waits 5 s from the last one.
    gpsd.dropClient();
    ASSERT_TRUE(pumpMainUntil([&] { return !status->isConnected(); }));
    EXPECT_EQ(status->connectionAttempts(), 1);
    // The clock stands at 1.0 + 3.9 = 4.9 s; the 0.1 s below brings it to the 5 s at which a new
    // attempt is due.
    advance(3.9);  // 4.9 s after the first attempt
    EXPECT_FALSE(pumpMainUntil([&] { return status->connectionAttempts() > 1; }, 0.2));
    advance(0.1);
    // Checks both ends: the provider is connected, and the fake has stored the new socket that the
    // next report goes to.
    ASSERT_TRUE(pumpMainUntil([&] { return gpsd.accepted() == 2 && status->isConnected(); }));
    EXPECT_EQ(status->connectionAttempts(), 2);
    gpsd.tpv(3, 3);
    ASSERT_TRUE(pumpMainUntil([&] { return got.size() == 3; }));

    manager.stopUpdatingLocation();
    // No pumping in between: stopping closes the session before the call returns.
    EXPECT_FALSE(status->isConnected());
}

TEST_F(GpsdProviderTest, GarbageFromGpsdNeverCrashesAndTheNextSessionWorks) {
    FakeGpsd gpsd;
    auto provider = geo::makeGpsdProvider("127.0.0.1", gpsd.port());
    const auto* status = geo::gpsdStatus(*provider);
    geo::installLocationProvider(provider);
    geo::LocationManager manager;
    std::vector<geo::Location> got;
    manager.onLocations = [&](const std::vector<geo::Location>& l) { got.insert(got.end(), l.begin(), l.end()); };
    manager.startUpdatingLocation();
    ASSERT_TRUE(pumpMainUntil([&] { return status->isConnected(); }));
    gpsd.send("not json at all");
    // Valid JSON with the wrong types: a string for the latitude and an array for the longitude.
    gpsd.send(R"({"class":"TPV","mode":3,"lat":"north","lon":[1]})");
    gpsd.send(R"({"class":"TPV","mode":3,"lat":95.0,"lon":0.0})");  // out of range
    gpsd.send(std::string(200000, '{'));
    gpsd.send(R"({"class":"TPV","mode":1})");  // no fix
    // Whatever libgps made of that: no location from it, and a good report
    // arrives in this session or, after a drop, in the next one.
    for (int i = 0; i < 3 && got.empty(); ++i) {
        gpsd.tpv(22.5, 113.9);
        if (pumpMainUntil([&] { return !got.empty(); }, 0.5)) break;
        // Enough for the reconnect wait to pass if the provider dropped the session, and for the
        // fix-rate limit too.
        advance(5);
        pumpMainUntil([&] { return status->isConnected(); }, 2.0);
    }
    // Exactly one: the good report, and nothing made from the garbage before it.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].coordinate.latitude, 22.5, 1e-9);
}

TEST_F(GpsdProviderTest, NoGpsdReportsNoLocationAndRetries) {
    int port = 0;
    {
        FakeGpsd closed;  // a port nobody listens on once it is gone
        port = closed.port();
    }
    auto provider = geo::makeGpsdProvider("127.0.0.1", port);
    const auto* status = geo::gpsdStatus(*provider);
    geo::installLocationProvider(provider);
    geo::LocationManager manager;
    std::vector<fnd::Error> failures;
    manager.onFailure = [&](const fnd::Error& e) { failures.push_back(e); };
    manager.startUpdatingLocation();
    ASSERT_TRUE(pumpMainUntil([&] { return failures.size() == 1; }));
    EXPECT_EQ(failures[0].code, geo::kErrorLocationUnknown);
    // Time stands still here, so a refused connection must not be retried straight away.
    EXPECT_FALSE(pumpMainUntil([&] { return status->connectionAttempts() > 1; }, 0.2));
    advance(5);
    // The second attempt reports its own failure; the first does not silence it.
    ASSERT_TRUE(pumpMainUntil([&] { return failures.size() == 2; }));
    EXPECT_EQ(status->connectionAttempts(), 2);
}

}  // namespace
