// Accessory discovery and sessions against a publisher on real local sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "accessory/AccessoryManager.h"
#include "accessory/AccessoryPublisher.h"
#include "accessory/Session.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

namespace {

const std::vector<std::string> kProtocols = {"com.zyr.protocol", "com.zyr.video"};

// Records what a stream pair reports, on the session thread.
class Recorder : public accessory::StreamDelegate {
public:
    void streamHandleEvent(accessory::Stream& stream, unsigned event) override {
        std::lock_guard lock(mutex);
        events.push_back({stream.isInput(), event});
        if (stream.isInput() && (event & accessory::kStreamEventHasBytesAvailable)) {
            auto& in = static_cast<accessory::InputStream&>(stream);
            std::uint8_t buf[10240];
            long n;
            while ((n = in.read(buf, sizeof buf)) > 0) {
                bytes.append(buf, static_cast<std::size_t>(n));
                reads.push_back(n);
            }
        }
    }
    bool saw(bool input, unsigned event) {
        std::lock_guard lock(mutex);
        for (auto& e : events)
            if (e.first == input && (e.second & event)) return true;
        return false;
    }
    std::size_t byteCount() {
        std::lock_guard lock(mutex);
        return bytes.size();
    }
    std::mutex mutex;
    std::vector<std::pair<bool, unsigned>> events;
    std::vector<long> reads;
    fnd::Data bytes;
};

class AccessoryTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        folder = fnd::container::accessoryRuntimePath();
        auto& c = fnd::NotificationCenter::defaultCenter();
        connectToken = c.addObserver(accessory::kAccessoryDidConnectNotification, [this](const fnd::Notification& n) {
            if (auto a = n.objectAs<accessory::AccessoryPtr>()) connected.push_back(*a);
        });
        disconnectToken = c.addObserver(accessory::kAccessoryDidDisconnectNotification, [this](const fnd::Notification& n) {
            if (auto a = n.objectAs<accessory::AccessoryPtr>()) disconnected.push_back(*a);
        });
    }
    void TearDown() override {
        connectToken.reset();
        disconnectToken.reset();
        RealTimeAppTest::TearDown();
    }

    std::string folder;
    fnd::Observation connectToken, disconnectToken;
    std::vector<accessory::AccessoryPtr> connected, disconnected;
};

TEST_F(AccessoryTest, PublishedAccessoryIsAnnouncedAndItsDepartureToo) {
    auto manager = accessory::AccessoryManager::shared();
    manager->registerForLocalNotifications();
    EXPECT_TRUE(manager->connectedAccessories().empty());

    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected.size() == 1; }));
    auto acc = connected[0];
    EXPECT_EQ(acc->name(), "RC");
    EXPECT_TRUE(acc->offers("com.zyr.video"));
    EXPECT_TRUE(acc->offers("com.zyr.protocol"));
    ASSERT_EQ(manager->connectedAccessories().size(), 1u);

    publisher.unpublish();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return disconnected.size() == 1; }));
    EXPECT_EQ(disconnected[0]->connectionID(), acc->connectionID());
    EXPECT_FALSE(acc->isConnected());
    EXPECT_TRUE(manager->connectedAccessories().empty());

    // Plugged in again: a new connection id.
    ASSERT_TRUE(publisher.publish());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected.size() == 2; }));
    EXPECT_NE(connected[1]->connectionID(), acc->connectionID());
}

TEST_F(AccessoryTest, AccessoryThereBeforeTheFirstLookIsListedNotAnnounced) {
    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    auto manager = accessory::AccessoryManager::shared();
    ASSERT_EQ(manager->connectedAccessories().size(), 1u);
    manager->rescan();
    EXPECT_TRUE(connected.empty());
}

TEST_F(AccessoryTest, FolderFromTheSettingIsWatched) {
    fnd::testing::TempDir other;
    accessory::AccessoryPublisher publisher(other.path(), "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    auto manager = accessory::AccessoryManager::shared();
    EXPECT_TRUE(manager->connectedAccessories().empty());
    manager->setRuntimeFolder(other.path());
    EXPECT_EQ(manager->connectedAccessories().size(), 1u);
}

TEST_F(AccessoryTest, SessionCarriesBytesBothWaysWithStreamEvents) {
    std::mutex m;
    fnd::Data atAccessory;
    accessory::AccessoryPublisher::Callbacks cb;
    cb.bytesReceived = [&](const std::string& p, fnd::ByteView b) {
        if (p != "com.zyr.protocol") return;
        std::lock_guard lock(m);
        atAccessory.append(b);
    };
    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols, cb);
    ASSERT_TRUE(publisher.publish());
    auto list = accessory::AccessoryManager::shared()->connectedAccessories();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(accessory::Session::open(list[0], "com.zyr.nothing"), nullptr);
    auto session = accessory::Session::open(list[0], "com.zyr.protocol");
    ASSERT_NE(session, nullptr);

    fnd::RunLoopThread thread("session");
    auto rec = std::make_shared<Recorder>();
    thread.perform([&] {
        for (accessory::Stream* s : {static_cast<accessory::Stream*>(session->inputStream().get()),
                                     static_cast<accessory::Stream*>(session->outputStream().get())}) {
            s->setDelegate(rec);
            s->scheduleInRunLoop(fnd::RunLoop::current());
            s->open();
        }
    });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(true, accessory::kStreamEventOpenCompleted) &&
                                                         rec->saw(false, accessory::kStreamEventOpenCompleted); }));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(false, accessory::kStreamEventHasSpaceAvailable); }));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return publisher.isSessionOpen("com.zyr.protocol"); }));

    // 30,000 bytes from the accessory arrive whole, no read above 10,240.
    fnd::Data big(30000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(publisher.send("com.zyr.protocol", big));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->byteCount() == big.size(); }));
    {
        std::lock_guard lock(rec->mutex);
        EXPECT_EQ(rec->bytes, big);
        for (long n : rec->reads) EXPECT_LE(n, 10240);
    }

    fnd::Data hello = fnd::Data::fromString("from the app");
    EXPECT_EQ(session->outputStream()->write(hello.bytes(), hello.size()), static_cast<long>(hello.size()));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        std::lock_guard lock(m);
        return atAccessory == hello;
    }));

    // The accessory ends the session: the input stream reports the end.
    publisher.closeSession("com.zyr.protocol");
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(true, accessory::kStreamEventEndEncountered); }));
    thread.perform([&] { session->close(); });
    thread.stop();
}

TEST_F(AccessoryTest, PeerVanishingMidWriteGivesAnErrorNotASignal) {
    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    auto list = accessory::AccessoryManager::shared()->connectedAccessories();
    ASSERT_EQ(list.size(), 1u);
    auto session = accessory::Session::open(list[0], "com.zyr.video");
    ASSERT_NE(session, nullptr);
    session->inputStream()->open();
    session->outputStream()->open();
    fnd::RunLoopThread thread("session");
    auto rec = std::make_shared<Recorder>();
    thread.perform([&] {
        session->outputStream()->setDelegate(rec);
        session->outputStream()->scheduleInRunLoop(fnd::RunLoop::current());
    });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(false, accessory::kStreamEventOpenCompleted); }));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return publisher.isSessionOpen("com.zyr.video"); }));
    publisher.unpublish();

    fnd::Data chunk(4096);
    long result = 0;
    for (int i = 0; i < 1000 && result >= 0; ++i) result = session->outputStream()->write(chunk.bytes(), chunk.size());
    EXPECT_EQ(result, -1);
    // The write failed, or the stream had already seen the end.
    const auto status = session->outputStream()->streamStatus();
    EXPECT_TRUE(status == accessory::StreamStatus::Error || status == accessory::StreamStatus::AtEnd);
    if (status == accessory::StreamStatus::Error) {
        EXPECT_TRUE(session->outputStream()->streamError().has_value());
    }
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        return rec->saw(false, accessory::kStreamEventEndEncountered | accessory::kStreamEventErrorOccurred);
    }));
    thread.stop();
}

TEST_F(AccessoryTest, BackgroundClosesSessionsWhenAskedAndForegroundFindsTheAccessoryAgain) {
    auto manager = accessory::AccessoryManager::shared();
    manager->setClosesSessionsInBackground(true);
    manager->registerForLocalNotifications();
    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    auto list = manager->connectedAccessories();
    ASSERT_EQ(list.size(), 1u);
    auto session = accessory::Session::open(list[0], "com.zyr.protocol");
    ASSERT_NE(session, nullptr);
    session->inputStream()->open();

    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(session->inputStream()->streamStatus(), accessory::StreamStatus::Closed);
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_TRUE(manager->connectedAccessories().empty());

    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(manager->connectedAccessories().size(), 1u);
}

TEST(StreamPairToHost, RefusedConnectionReportsAnError) {
    // A port nobody listens on: bind one, learn it, close it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    auto pair = accessory::streamPairToHost("127.0.0.1", ntohs(addr.sin_port));
    ASSERT_NE(pair.input, nullptr);
    auto rec = std::make_shared<Recorder>();
    fnd::RunLoopThread thread("tcp");
    thread.perform([&] {
        pair.input->setDelegate(rec);
        pair.input->scheduleInRunLoop(fnd::RunLoop::current());
        pair.input->open();
    });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(true, accessory::kStreamEventErrorOccurred); }));
    EXPECT_FALSE(rec->saw(true, accessory::kStreamEventOpenCompleted));
    thread.stop();
}

}  // namespace
