// The USB server on real loopback sockets (ports the system gives).
#include <gtest/gtest.h>

#include <sched.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <string>
#include <mutex>
#include <chrono>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/USB/UsbHelloFrame.h"
#include "ZYRMidware/ZYRComm/USB/ZYRUSBServer.h"
#include "fnd/testing/Testing.h"
#include "support/Loopback.h"

namespace {

const fnd::Data kHello{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x65, 0x00,
                       0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03};

class Recorder : public ZYRUSBServerDelegate {
public:
    void usbServerDidReceiveData(ZYRUSBServer&, const std::uint8_t* data, int length) override {
        std::lock_guard lock(m);
        chunks.push_back(length);
        bytes.append(data, static_cast<std::size_t>(length));
        cv.notify_all();
    }
    void usbServerDidFailedWithError(ZYRUSBServer&, const fnd::Error& e) override {
        std::lock_guard lock(m);
        errors.push_back(e);
        cv.notify_all();
    }
    void usbServerDidClientStatusChanged(ZYRUSBServer&, int status) override {
        std::lock_guard lock(m);
        statuses.push_back(status);
        cv.notify_all();
    }
    int statusAt(std::size_t i) {
        std::lock_guard lock(m);
        return i < statuses.size() ? statuses[i] : -1;
    }
    bool waitFor(const std::function<bool()>& pred, double seconds = 5) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::duration<double>(seconds), pred);
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> chunks;
    std::vector<int> statuses;
    std::vector<fnd::Error> errors;
    fnd::Data bytes;
};

// The threads named as the server's receive thread.
std::vector<int> serverThreadIds() {
    std::vector<int> found;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == "ZYRUSBServer") found.push_back(std::atoi(e->d_name));
        }
        ::closedir(d);
    }
    return found;
}

// The same once a report queue's worker that the server thread started has
// named itself (it carries its creator's name until then); 10 s is a hang guard.
std::vector<int> settledServerThreadIds() {
    std::vector<int> found;
    fnd::testing::pumpMainUntil([&] { return (found = serverThreadIds()).size() <= 1; },
                                fnd::testing::scaledBound(10.0));
    return found;
}

class USBServerTest : public fnd::testing::RealTimeAppTest {
protected:
    void start(int port = 0) {
        server = std::make_shared<ZYRUSBServer>(port);
        rec = std::make_shared<Recorder>();
        server->setDelegate(rec);
        ASSERT_TRUE(server->startServer());
        ASSERT_GT(server->boundPort(), 0);
    }
    int greetedClient() {
        int fd = loopback::connectTo(server->boundPort());
        EXPECT_GE(fd, 0);
        EXPECT_EQ(loopback::readFor(fd, 17, 5), kHello);
        return fd;
    }
    void TearDown() override {
        if (server) server->stopServer();
        server.reset();
        RealTimeAppTest::TearDown();
    }
    std::shared_ptr<ZYRUSBServer> server;
    std::shared_ptr<Recorder> rec;
};

TEST_F(USBServerTest, HelloFrameIsTheSeventeenFixedBytes) {
    EXPECT_EQ(fnd::Data(UsbHelloFrame::bytes.data(), UsbHelloFrame::bytes.size()), kHello);
}

TEST_F(USBServerTest, ClientGetsExactlyTheHelloFirstThenBytesFlowBothWays) {
    start();
    int fd = loopback::connectTo(server->boundPort());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(rec->waitFor([&] { return rec->statuses.size() == 1; }));
    EXPECT_EQ(rec->statusAt(0), 0);
    const fnd::Data payload = fnd::Data::fromString("after hello");
    ASSERT_TRUE(server->sendData(payload.bytes(), static_cast<int>(payload.size())));
    fnd::Data got = loopback::readFor(fd, 17 + payload.size(), 5);
    ASSERT_EQ(got.size(), 17 + payload.size());
    EXPECT_EQ(got.subdata(0, 17), kHello);
    EXPECT_EQ(got.subdata(17, payload.size()), payload);

    ASSERT_TRUE(loopback::sendAll(fd, fnd::Data::fromString("to the app")));
    ASSERT_TRUE(rec->waitFor([&] { return rec->bytes.size() == 10; }));
    EXPECT_EQ(rec->bytes.toString(), "to the app");
    ::close(fd);
}

TEST_F(USBServerTest, OneClientAtATimeAndReacceptAfterClose) {
    start();
    int a = greetedClient();
    int b = loopback::connectTo(server->boundPort());
    ASSERT_GE(b, 0);
    // The second client is not served while the first is there.
    EXPECT_TRUE(loopback::readFor(b, 17, 0.3).empty());
    ::close(a);
    ASSERT_TRUE(rec->waitFor([&] { return rec->statuses.size() >= 2; }));
    EXPECT_EQ(rec->statusAt(1), 1);
    EXPECT_EQ(loopback::readFor(b, 17, 5), kHello);
    ASSERT_TRUE(rec->waitFor([&] { return rec->statuses.size() == 3; }));
    EXPECT_EQ(rec->statusAt(2), 0);
    ::close(b);
    ASSERT_TRUE(rec->waitFor([&] { return rec->statuses.size() == 4; }));
    int c = greetedClient();
    ::close(c);
}

TEST_F(USBServerTest, FiveThousandBytesArriveAsTwoFullReadsAndTheRest) {
    start();
    int fd = greetedClient();
    ASSERT_TRUE(rec->waitFor([&] { return rec->statuses.size() == 1; }));
    fnd::Data block(5000);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(loopback::sendAll(fd, block));
    ASSERT_TRUE(rec->waitFor([&] { return rec->bytes.size() == 5000; }));
    EXPECT_EQ(rec->chunks, (std::vector<int>{2048, 2048, 904}));
    EXPECT_EQ(rec->bytes, block);
    ::close(fd);
}

TEST_F(USBServerTest, SendWithoutClientFailsAtOnce) {
    start();
    const std::uint8_t b[1] = {1};
    // Refused before any wait for a socket: a wait that ran out says so.
    const std::string console = fnd::testing::consoleOutputOf([&] { EXPECT_FALSE(server->sendData(b, 1)); });
    EXPECT_EQ(console.find("stopped taking bytes"), std::string::npos) << console;
    EXPECT_FALSE(server->sendData(nullptr, 1));
    server->stopServer();
    EXPECT_FALSE(server->sendData(b, 1));
}

// The one test that waits in real time: the 1 s writability wait.
TEST_F(USBServerTest, SendToAClientThatDoesNotReadFailsAfterTheWait) {
    start();
    int fd = greetedClient();
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    fnd::Data chunk(64 * 1024);
    bool ok = true;
    std::chrono::steady_clock::duration last{};
    for (int i = 0; i < 1000 && ok; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        ok = server->sendData(chunk.bytes(), static_cast<int>(chunk.size()));
        last = std::chrono::steady_clock::now() - t0;
    }
    EXPECT_FALSE(ok);
    // A poll's time-out never ends early, so this lower bound holds on any
    // machine; the upper one is a hang guard only.
    EXPECT_GE(last, std::chrono::milliseconds(900));
    EXPECT_LT(last, fnd::testing::scaledBound(std::chrono::seconds(30)));
    ::close(fd);
}

TEST_F(USBServerTest, StartTwiceStartsOnce) {
    start();
    const int port = server->boundPort();
    EXPECT_TRUE(server->startServer());
    EXPECT_EQ(server->boundPort(), port);
    EXPECT_TRUE(server->isServerRunning());
}

TEST_F(USBServerTest, StopThenStartAtOnceKeepsTheNewServersSockets) {
    const int port = loopback::freePort();
    start(port);
    int a = greetedClient();
    server->stopServer();
    ASSERT_TRUE(server->startServer());
    EXPECT_EQ(server->boundPort(), port);
    // The old client was closed by the old run.
    EXPECT_TRUE(loopback::readFor(a, 1, 2).empty());
    ::close(a);
    int b = greetedClient();
    // The old run's thread has ended (it was joined before the port was bound
    // again), so nothing of it is left to touch the new run's sockets.
    EXPECT_EQ(settledServerThreadIds().size(), 1u);
    EXPECT_TRUE(server->isServerRunning());
    // The hello goes out just before the server takes the client on.
    fnd::testing::pumpMainUntil([&] { return server->hasClient(); }, fnd::testing::scaledBound(10.0));
    ASSERT_TRUE(server->hasClient());
    const std::uint8_t x[3] = {7, 8, 9};
    EXPECT_TRUE(server->sendData(x, 3));
    EXPECT_EQ(loopback::readFor(b, 3, 2).size(), 3u);
    ::close(b);
}

TEST_F(USBServerTest, ListensOnTheLoopbackInterfaceOnly) {
    start();
    EXPECT_EQ(loopback::listeningAddresses(server->boundPort()), "0100007F ");
}

TEST_F(USBServerTest, PortInUseFailsTheStartWithAPosixError) {
    int port = 0;
    int holder = loopback::listenAny(port);
    server = std::make_shared<ZYRUSBServer>(port);
    rec = std::make_shared<Recorder>();
    server->setDelegate(rec);
    EXPECT_FALSE(server->startServer());
    EXPECT_FALSE(server->isServerRunning());
    ASSERT_TRUE(rec->waitFor([&] { return !rec->errors.empty(); }));
    EXPECT_EQ(rec->errors[0].domain, fnd::Error::kPosixDomain);
    EXPECT_EQ(rec->errors[0].code, EADDRINUSE);
    ::close(holder);
}

}  // namespace

// A peer can keep the receive thread busy: it must not run at a real-time
// priority (as root it could, and would starve the machine).
TEST_F(USBServerTest, TheReceiveThreadRunsAtOrdinaryPriority) {
    start();
    // A client greeted: the thread has named itself and is past its start-up.
    const int fd = greetedClient();
    const std::vector<int> threads = settledServerThreadIds();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(::sched_getscheduler(threads[0]), SCHED_OTHER);
    ::close(fd);
}
