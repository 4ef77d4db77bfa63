// The Wi-Fi links against loopback servers on ports the system gives.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ZYRMidware/ZYRComm/WiFi/ZYRTcpService.h"
#include "ZYRMidware/ZYRComm/WiFi/ZYRUdtLibrary.h"
#include "ZYRMidware/ZYRComm/WiFi/ZYRUdtService.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "support/Loopback.h"
#include "support/ServiceRecorder.h"

namespace {

// Polling first means that a connection that never comes fails the test instead of hanging it in
// accept. A limit of 5 seconds becomes a 5000 ms poll; a timeout and a poll error both give -1.
// The caller closes the returned descriptor.
int acceptWithin(int listener, double seconds) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return -1;
    return ::accept(listener, nullptr, nullptr);
}

// Each test plays the server on listener, while the link is started and closed on its own run loop
// thread and reports to rec.
class TcpLinkTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        // listenAny writes the port the system gave into port, so it has to run before the service
        // is created with that port.
        listener = loopback::listenAny(port);
        tcp = ZYRTcpService::create("127.0.0.1", port, 2.0f);
        rec = std::make_shared<ServiceRecorder>();
        tcp->setDelegate(rec);
        thread = std::make_unique<fnd::RunLoopThread>("tcp");
    }
    void TearDown() override {
        // The close is handed to the same run loop the link was started on. The lambda reaches tcp
        // through the fixture, which is why the thread goes before tcp is released.
        thread->perform([this] { tcp->close(); });
        thread.reset();
        tcp.reset();
        // A test that closes the listener itself sets it to -1, so the same descriptor number is
        // not closed twice.
        if (listener >= 0) ::close(listener);
        RealTimeAppTest::TearDown();
    }
    int port = 0;
    int listener = -1;
    std::shared_ptr<ZYRTcpService> tcp;
    std::shared_ptr<ServiceRecorder> rec;
    std::unique_ptr<fnd::RunLoopThread> thread;
};

TEST_F(TcpLinkTest, ConnectsCarriesBytesAndLosesNothingOnShortWrites) {
    EXPECT_EQ(tcp->status(), ZYRServiceStatusBit::isInit);
    thread->perform([this] { EXPECT_TRUE(tcp->start()); });
    int peer = acceptWithin(listener, 5);
    ASSERT_GE(peer, 0);
    // An accepted connection only shows the server's side. The event shows that the service has
    // handled it too, so the status is read after it.
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(0) == 1; }));
    EXPECT_EQ(tcp->status(), 0x63);

    ASSERT_TRUE(loopback::sendAll(peer, fnd::Data::fromString("hello app")));
    ASSERT_TRUE(rec->waitFor([&] { return rec->bytes.size() == 9; }));
    EXPECT_EQ(rec->bytes.toString(), "hello app");

    // Far more than one write takes: every byte arrives, in order.
    fnd::Data big(3 * 1024 * 1024);
    // The pattern makes lost or shifted blocks visible. i * 31 alone repeats every 256 bytes; the
    // added i >> 12 moves it on by one per 4096 bytes, so index 0 gives 0, 256 gives 0 again and
    // 4096 gives 1.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    const std::size_t half = big.size() / 2;
    // Both halves, 1.5 MiB each, are handed over before the peer reads a byte, so the second write
    // must queue up behind the first without overtaking it.
    EXPECT_TRUE(tcp->writeData(big.subdata(0, half)));
    EXPECT_TRUE(tcp->writeData(big.subdata(half, big.size() - half)));
    fnd::Data got = loopback::readFor(peer, big.size(), 20);
    // readFor returns what it has when time runs out. Comparing the size first tells missing bytes
    // from altered ones.
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);
    ::close(peer);
}

TEST_F(TcpLinkTest, ClosingANeverStartedLinkReportsNothingAndAnOpenOneReportsItsClose) {
    // The promise makes the test thread wait until the close has run; without it the count of zero
    // below could be checked too early.
    std::promise<void> closed;
    thread->perform([&] {
        EXPECT_TRUE(tcp->close());
        closed.set_value();
    });
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(rec->eventCount(ZYRServiceEventClosed), 0u);  // the Wi-Fi links at exit, never started

    // This second link shares the recorder and the listener. The first link has reported nothing,
    // so the counts expected below belong to this one.
    auto opened = ZYRTcpService::create("127.0.0.1", port, 2.0f);
    opened->setDelegate(rec);
    thread->perform([&] { EXPECT_TRUE(opened->start()); });
    int peer = acceptWithin(listener, 5);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(ZYRServiceEventConnected) == 1; }));
    thread->perform([&] { EXPECT_TRUE(opened->close()); });
    EXPECT_TRUE(rec->waitFor([&] { return rec->eventCount(ZYRServiceEventClosed) == 1; }));
    ::close(peer);
}

TEST_F(TcpLinkTest, EndOfStreamClosesAndReconnectsWithinTheGraceTime) {
    // The shorter time is set before the start, so it already holds for the first connection.
    tcp->setUpWithHost("127.0.0.1", port, 0.2f);  // break reported 0.7 s after a loss
    thread->perform([this] { tcp->start(); });
    int peer = acceptWithin(listener, 5);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(0) == 1; }));
    ::close(peer);
    // The listener stays open while the peer is closed, so the link first reports the loss and
    // then finds a server to reconnect to.
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(3) == 1; }));
    // Started again after 0.5 s.
    int again = acceptWithin(listener, 5);
    ASSERT_GE(again, 0);
    // The recorder keeps its events across connections, so the second connection shows as a count
    // of 2.
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(0) == 2; }));
    // The break timer was cancelled by the reconnection.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // The 1 s sleep is longer than the 0.7 s after which an uncancelled timer would have reported
    // the break.
    EXPECT_EQ(rec->eventCount(1), 0u);
    ::close(again);
}

TEST_F(TcpLinkTest, LossWithoutReconnectionIsReportedAsABreak) {
    tcp->setUpWithHost("127.0.0.1", port, 0.2f);
    thread->perform([this] { tcp->start(); });
    int peer = acceptWithin(listener, 5);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(0) == 1; }));
    ::close(listener);
    // The listener is closed before the peer, so a reconnection attempt finds nobody listening on
    // the port and the break has to be reported.
    listener = -1;
    ::close(peer);
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(1) == 1; }));
    EXPECT_FALSE(tcp->hasStatus(ZYRServiceStatusBit::isConnected));
    EXPECT_FALSE(tcp->writeData(fnd::Data{1}));
}

// The link is created but not started here, so the refusal comes from its state and not from a
// failed send.
TEST_F(TcpLinkTest, WriteWhileNotConnectedIsRefused) {
    EXPECT_FALSE(tcp->writeData(fnd::Data{1, 2}));
}

TEST(UdtLink, ConnectsToALoopbackServerAndCarriesBytes) {
    const ZYRUdtLibrary* udtLib = ZYRUdtLibrary::shared();
    ASSERT_NE(udtLib, nullptr);
    udtLib->startup();
    UDTSOCKET server = udtLib->socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname reads it back into addr for
    // the service to use.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_NE(udtLib->bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), udtLib->error);
    int len = sizeof addr;
    udtLib->getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    ASSERT_NE(udtLib->listen(server, 1), udtLib->error);
    const int port = ntohs(addr.sin_port);

    auto udt = ZYRUdtService::create("127.0.0.1", port);
    auto rec = std::make_shared<ServiceRecorder>();
    udt->setDelegate(rec);
    EXPECT_FALSE(udt->writeData(fnd::Data{1}));  // no socket yet
    ASSERT_TRUE(udt->start());
    // A second start must be refused while the first one's thread is there, or two threads would
    // serve one link.
    EXPECT_FALSE(udt->start());  // the work thread exists

    UDTSOCKET peer = udtLib->accept(server, nullptr, nullptr);
    ASSERT_NE(peer, udtLib->invalidSocket);
    ASSERT_TRUE(rec->waitFor([&] { return rec->eventCount(0) == 1; }));
    EXPECT_TRUE(udt->hasStatus(ZYRServiceStatusBit::isConnected));

    const char text[] = "udt bytes";
    // The 9 leaves out the terminating zero of text, which is 10 bytes long.
    ASSERT_EQ(udtLib->send(peer, text, 9, 0), 9);
    ASSERT_TRUE(rec->waitFor([&] { return rec->bytes.size() == 9; }));
    EXPECT_EQ(rec->bytes.toString(), "udt bytes");

    fnd::Data block(50000);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    EXPECT_TRUE(udt->writeData(block));
    fnd::Data got;
    std::vector<char> buf(65536);
    // A stream may deliver the 50000 bytes in pieces of varying size, so they are collected until
    // complete. An error or a closed connection ends the loop, and the comparison then fails.
    while (got.size() < block.size()) {
        int n = udtLib->recv(peer, buf.data(), static_cast<int>(buf.size()), 0);
        if (n <= 0) break;
        got.append(buf.data(), static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(got == block);

    EXPECT_TRUE(udt->close());
    EXPECT_FALSE(udt->writeData(fnd::Data{1}));  // closing
    // close() may return before the work thread has ended, so the test looks every 20 ms, up to
    // 100 times, which is about 2 s.
    for (int i = 0; i < 100 && udt->hasWorkThread(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(udt->hasWorkThread());
    EXPECT_FALSE(udt->hasStatus(ZYRServiceStatusBit::isConnected));
    udtLib->close(peer);
    udtLib->close(server);
    // The service is released and both server-side sockets are closed before cleanup ends the use
    // of the library begun by startup.
    udt.reset();
    udtLib->cleanup();
}

}  // namespace
