// Accessory discovery and sessions against a publisher on real local sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "accessory/AccessoryManager.h"
#include "accessory/AccessoryPublisher.h"
#include "accessory/Session.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"

namespace {

// The long-folder test compares protocolStrings() with this vector by ==, so the order of the
// entries counts as well as their content.
const std::vector<std::string> kProtocols = {"com.zyr.protocol", "com.zyr.video"};

// Records what a stream pair reports, on the session thread.
class Recorder : public accessory::StreamDelegate {
public:
    // Runs on the thread whose run loop the stream is scheduled in, while the test polls from the
    // main thread. The lock is held for the whole call, so a poll sees an event together with the
    // bytes read for it.
    void streamHandleEvent(accessory::Stream& stream, unsigned event) override {
        std::lock_guard lock(mutex);
        events.push_back({stream.isInput(), event});
        // Output streams also report here. The cast to InputStream below holds only because
        // isInput() is checked first.
        if (stream.isInput() && (event & accessory::kStreamEventHasBytesAvailable)) {
            auto& in = static_cast<accessory::InputStream&>(stream);
            std::uint8_t buf[10240];
            long n;
            // Reads until nothing is left, since one event may stand for more than one buffer of
            // data. An end (0) or an error (negative) stops the loop as well and is not recorded
            // in reads.
            while ((n = in.read(buf, sizeof buf)) > 0) {
                bytes.append(buf, static_cast<std::size_t>(n));
                reads.push_back(n);
            }
        }
    }
    // The event argument may be a mask: one shared bit is enough. Passing EndEncountered |
    // ErrorOccurred therefore asks whether either was seen on that side.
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
    // Guards the three members below. A test that reads bytes or reads directly must take it too,
    // as saw() and byteCount() do for themselves.
    std::mutex mutex;
    std::vector<std::pair<bool, unsigned>> events;
    std::vector<long> reads;
    fnd::Data bytes;
};

// Collects the connect and disconnect announcements so that tests can count them. The two vectors
// have no lock, so the observers have to run on the thread that reads them, which is why tests
// pump the main loop while they wait.
class AccessoryTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        // Tests that publish in this folder reach the shared manager without calling
        // setRuntimeFolder().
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
        // The observers capture this and push into the vectors. Those are declared after the
        // tokens and so are destroyed before them; dropping the tokens here ends the observations
        // while the vectors still exist.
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
    // This first look happens while the folder is empty. An accessory present at the first look is
    // listed without an announcement, so without this line the publish below might not count as an
    // arrival.
    EXPECT_TRUE(manager->connectedAccessories().empty());

    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    // No rescan() is called here: the arrival has to be noticed by the manager on its own while
    // the main loop runs.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected.size() == 1; }));
    auto acc = connected[0];
    EXPECT_EQ(acc->name(), "RC");
    EXPECT_TRUE(acc->offers("com.zyr.video"));
    EXPECT_TRUE(acc->offers("com.zyr.protocol"));
    ASSERT_EQ(manager->connectedAccessories().size(), 1u);

    publisher.unpublish();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return disconnected.size() == 1; }));
    // The pointer kept from the connect announcement remains usable after the departure: it still
    // gives its id, and it reports itself as no longer connected.
    EXPECT_EQ(disconnected[0]->connectionID(), acc->connectionID());
    EXPECT_FALSE(acc->isConnected());
    EXPECT_TRUE(manager->connectedAccessories().empty());

    // Plugged in again: a new connection id.
    ASSERT_TRUE(publisher.publish());
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected.size() == 2; }));
    // The name and protocols are the same as before, so the id is what tells this connection from
    // the earlier one.
    EXPECT_NE(connected[1]->connectionID(), acc->connectionID());
}

TEST_F(AccessoryTest, AccessoryThereBeforeTheFirstLookIsListedNotAnnounced) {
    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    auto manager = accessory::AccessoryManager::shared();
    // This call is the first look, made after the publish, so the accessory belongs to the
    // starting state.
    ASSERT_EQ(manager->connectedAccessories().size(), 1u);
    // A second look at an unchanged folder must not turn the listed accessory into a new arrival.
    manager->rescan();
    EXPECT_TRUE(connected.empty());
}

TEST_F(AccessoryTest, FolderFromTheSettingIsWatched) {
    fnd::testing::TempDir other;
    accessory::AccessoryPublisher publisher(other.path(), "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    auto manager = accessory::AccessoryManager::shared();
    // The manager looks in its default folder first and finds nothing, which shows that the next
    // result comes from the changed setting alone.
    EXPECT_TRUE(manager->connectedAccessories().empty());
    // The change takes effect by the very next listing, with no rescan() and no pumping in
    // between.
    manager->setRuntimeFolder(other.path());
    EXPECT_EQ(manager->connectedAccessories().size(), 1u);
}

// A socket address holds 108 bytes; a user's data folder can be longer. The
// sockets are made and reached through descriptors, whatever its length.
TEST_F(AccessoryTest, AFolderLongerThanASocketAddressStillCarriesASession) {
    fnd::testing::TempDir root;
    // The 120 x characters alone exceed the 108 bytes of sun_path, so the path is too long
    // wherever the temporary root lies. Only the root exists at this point; publish() has to
    // create the levels below it.
    const std::string deep = root.path() + "/home/firstname.lastname." + std::string(120, 'x') + "/.local/share/zyrpilot/tmp/accessories";
    ASSERT_GT(deep.size(), sizeof(sockaddr_un::sun_path));
    // Set in the publisher's callback and polled from the main loop; being atomic, it needs no
    // lock even if those are different threads.
    std::atomic<bool> opened{false};
    accessory::AccessoryPublisher::Callbacks cb;
    cb.sessionOpened = [&](const std::string&) { opened = true; };
    accessory::AccessoryPublisher publisher(deep, "RC", kProtocols, cb);
    ASSERT_TRUE(publisher.publish()) << publisher.lastError();
    EXPECT_TRUE(publisher.lastError().empty());
    auto manager = accessory::AccessoryManager::shared();
    manager->setRuntimeFolder(deep);
    auto list = manager->connectedAccessories();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->protocolStrings(), kProtocols);
    auto session = accessory::Session::open(list[0], "com.zyr.protocol");
    ASSERT_NE(session, nullptr);
    // The session's streams are never opened in this test: Session::open() alone must make the
    // connection that the publisher reports.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return opened.load(); }));
    // The hostile side's listener is made the same way.
    accessory::UnacceptingAccessory stuck(deep, "Stuck", kProtocols);
    // The helper has to bind and fill its own listener under the same long path, so a full queue
    // shows that both steps worked.
    EXPECT_TRUE(stuck.isFull());
}

// The publisher refuses what the application would refuse to look in, and says why.
TEST_F(AccessoryTest, APublisherRefusesAFolderOthersMayWriteAndSaysWhy) {
    fnd::testing::TempDir other;
    // Mode 0777 sets the write bit for others, the condition that the message below names.
    ASSERT_EQ(::chmod(other.path().c_str(), 0777), 0);
    accessory::AccessoryPublisher publisher(other.path(), "RC", kProtocols);
    EXPECT_FALSE(publisher.publish());
    EXPECT_EQ(publisher.lastError(), "the folder is refused: others may write to it");
    // The refusal must come before anything is made: no accessory folder is left behind in the
    // refused place.
    EXPECT_FALSE(std::filesystem::exists(publisher.folderPath()));
    ASSERT_EQ(::chmod(other.path().c_str(), 0700), 0);
    // The same publisher object succeeds once the mode is 0700, so a refusal is not remembered,
    // and the folder is checked again at each publish().
    EXPECT_TRUE(publisher.publish()) << publisher.lastError();
}

TEST_F(AccessoryTest, SessionCarriesBytesBothWaysWithStreamEvents) {
    // The mutex and the buffer are declared before the publisher and so outlive it, which matters
    // because its callback holds references to both.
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
    // A protocol the accessory does not offer gives no session at all, rather than one that fails
    // later.
    EXPECT_EQ(accessory::Session::open(list[0], "com.zyr.nothing"), nullptr);
    auto session = accessory::Session::open(list[0], "com.zyr.protocol");
    ASSERT_NE(session, nullptr);

    fnd::RunLoopThread thread("session");
    auto rec = std::make_shared<Recorder>();
    // Delegate and run loop are set before open(), so OpenCompleted has somewhere to go.
    // Scheduling from inside the block makes RunLoop::current() the session thread's loop and not
    // the main one.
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
    // The application's streams can be open before the publisher has taken the connection on its
    // side, so the test waits for both ends before it sends.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return publisher.isSessionOpen("com.zyr.protocol"); }));

    // 30,000 bytes from the accessory arrive whole, no read above 10,240.
    fnd::Data big(30000);
    // The multiplier 7 is odd, so the pattern passes through all 256 byte values before it
    // repeats, and lost or reordered data shows up in the comparison. For example, i = 37 gives
    // 259, stored as 3.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(publisher.send("com.zyr.protocol", big));
    // With a 10,240-byte buffer this takes at least three reads, for example 10,240 + 10,240 +
    // 9,520 = 30,000. The count is compared for equality, so surplus bytes would fail the test
    // too.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->byteCount() == big.size(); }));
    {
        std::lock_guard lock(rec->mutex);
        EXPECT_EQ(rec->bytes, big);
        for (long n : rec->reads) EXPECT_LE(n, 10240);
    }

    fnd::Data hello = fnd::Data::fromString("from the app");
    // The whole 12-byte message must be taken in one call; a partial write would return less and
    // fail here.
    EXPECT_EQ(session->outputStream()->write(hello.bytes(), hello.size()), static_cast<long>(hello.size()));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        std::lock_guard lock(m);
        return atAccessory == hello;
    }));

    // The accessory ends the session: the input stream reports the end.
    publisher.closeSession("com.zyr.protocol");
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(true, accessory::kStreamEventEndEncountered); }));
    // The streams are scheduled in this thread's run loop, so the session is closed there, before
    // the thread is stopped.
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
    // Both streams are opened on the main thread before a delegate or a run loop is set. The wait
    // for OpenCompleted below therefore requires that the event is still delivered once the stream
    // is scheduled.
    session->inputStream()->open();
    session->outputStream()->open();
    fnd::RunLoopThread thread("session");
    auto rec = std::make_shared<Recorder>();
    thread.perform([&] {
        session->outputStream()->setDelegate(rec);
        session->outputStream()->scheduleInRunLoop(fnd::RunLoop::current());
    });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(false, accessory::kStreamEventOpenCompleted); }));
    // Unpublishing before the publisher holds the session would test a refused connection instead
    // of one that breaks.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return publisher.isSessionOpen("com.zyr.video"); }));
    publisher.unpublish();

    fnd::Data chunk(4096);
    long result = 0;
    // The first writes may still succeed, so the loop goes on until one returns a negative value.
    // It is bounded at 1000 chunks of 4096 bytes, 4,096,000 in all. Writing to a closed socket
    // raises SIGPIPE by default, which would end the test process here.
    for (int i = 0; i < 1000 && result >= 0; ++i) result = session->outputStream()->write(chunk.bytes(), chunk.size());
    EXPECT_EQ(result, -1);
    // The write failed, or the stream had already seen the end.
    const auto status = session->outputStream()->streamStatus();
    EXPECT_TRUE(status == accessory::StreamStatus::Error || status == accessory::StreamStatus::AtEnd);
    // An error object is required only in the Error state; a stream that reached its end first
    // need not have one.
    if (status == accessory::StreamStatus::Error) {
        EXPECT_TRUE(session->outputStream()->streamError().has_value());
    }
    // Whichever way the break was noticed, the delegate must hear of it; the mask accepts either
    // event.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        return rec->saw(false, accessory::kStreamEventEndEncountered | accessory::kStreamEventErrorOccurred);
    }));
    thread.stop();
}

TEST_F(AccessoryTest, BackgroundClosesSessionsWhenAskedAndForegroundFindsTheAccessoryAgain) {
    auto manager = accessory::AccessoryManager::shared();
    // Closing in the background is asked for explicitly here, before any session exists.
    manager->setClosesSessionsInBackground(true);
    manager->registerForLocalNotifications();
    accessory::AccessoryPublisher publisher(folder, "RC", kProtocols);
    ASSERT_TRUE(publisher.publish());
    auto list = manager->connectedAccessories();
    ASSERT_EQ(list.size(), 1u);
    auto session = accessory::Session::open(list[0], "com.zyr.protocol");
    ASSERT_NE(session, nullptr);
    // Opened first, so that the Closed status checked below is a change made by the background
    // notification.
    session->inputStream()->open();

    // The checks follow without pumping, so the manager has to close the session and announce the
    // departure within post() itself.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(session->inputStream()->streamStatus(), accessory::StreamStatus::Closed);
    ASSERT_EQ(disconnected.size(), 1u);
    // The publisher is still running and its folder is still there, yet the manager lists nothing
    // while in the background.
    EXPECT_TRUE(manager->connectedAccessories().empty());

    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
    // Exactly one: the accessory was listed at the start without an announcement, so this one
    // comes from the return to the foreground.
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(manager->connectedAccessories().size(), 1u);
}

TEST(StreamPairToHost, RefusedConnectionReportsAnError) {
    // A port nobody listens on: bind one, learn it, close it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port is 0 and bind() lets the kernel pick a free one; getsockname()
    // then reads back which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    auto pair = accessory::streamPairToHost("127.0.0.1", ntohs(addr.sin_port));
    // The pair is returned even though the connection cannot succeed; the failure arrives later as
    // an event on the stream.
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

// The local peer cannot be authenticated: what it puts in the runtime
// folder, and how its listeners behave, must not hang, redirect or forge.

std::size_t openDescriptors() {
    // The descriptor that opendir() itself holds is counted in each call, so it cancels out when
    // two counts are compared. The entries "." and ".." are skipped.
    std::size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

TEST_F(AccessoryTest, HostilePeerListenerThatNeverAcceptsTimesOutWithoutBlockingAndLeaksNothing) {
    // Without room, the open fails after the time-out; room made in time
    // (the listener accepting late) completes it.
    for (const bool acceptLate : {false, true}) {
        SCOPED_TRACE(acceptLate ? "accepting late" : "never accepting");
        // The shared manager lives through both passes, so each pass uses its own name to find its
        // own listener in the list.
        const std::string name = acceptLate ? "Late" : "Stuck";
        auto listener = std::make_unique<accessory::UnacceptingAccessory>(folder, name, std::vector<std::string>{"com.zyr.protocol"});
        ASSERT_TRUE(listener->isFull());
        auto manager = accessory::AccessoryManager::shared();
        // On the second pass the manager has already looked at the folder, so a new look is needed
        // to pick up the new listener.
        manager->rescan();
        accessory::AccessoryPtr acc;
        for (const auto& a : manager->connectedAccessories())
            if (a->name() == name) acc = a;
        ASSERT_NE(acc, nullptr);
        // Taken once the listener exists, so that the difference later is due to the session
        // alone. Descriptors the listener accepts are in this same process and are subtracted:
        // with 20 before and 3 accepted, 23 passes and 24 means one was left open.
        const std::size_t fdsBefore = openDescriptors();
        {
            // Returns at once, where a blocking connect would wait for ever.
            auto session = accessory::Session::open(acc, "com.zyr.protocol", 0.3);
            // A full queue is no immediate failure: the session exists while its connection is
            // still pending, and the outcome comes through stream events.
            ASSERT_NE(session, nullptr);
            fnd::RunLoopThread thread("session");
            auto rec = std::make_shared<Recorder>();
            thread.perform([&] {
                session->inputStream()->setDelegate(rec);
                session->inputStream()->scheduleInRunLoop(fnd::RunLoop::current());
                session->inputStream()->open();
            });
            if (acceptLate) {
                listener->acceptAll();
                // Accepting is repeated on each poll, because the pending connection may enter the
                // queue only after the first call has made room.
                ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
                    listener->acceptAll();
                    return rec->saw(true, accessory::kStreamEventOpenCompleted);
                }));
            } else {
                ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return rec->saw(true, accessory::kStreamEventErrorOccurred); }));
                EXPECT_FALSE(rec->saw(true, accessory::kStreamEventOpenCompleted));
                ASSERT_TRUE(session->inputStream()->streamError().has_value());
                // The 0.3 seconds given to Session::open() ran out, and the stream's error must
                // say so by its code.
                EXPECT_EQ(session->inputStream()->streamError()->code, ETIMEDOUT);
            }
            thread.perform([&] { session->close(); });
            thread.stop();
        }
        // What the listener accepted is its own.
        EXPECT_EQ(openDescriptors() - listener->acceptedCount(), fdsBefore);
        listener.reset();
    }
}

TEST_F(AccessoryTest, HostilePeerLinksInTheFolderAreNotFollowed) {
    // A socket outside the container, and links to it from inside.
    fnd::testing::TempDir outside;
    accessory::AccessoryPublisher elsewhere(outside.path(), "Far", kProtocols);
    ASSERT_TRUE(elsewhere.publish());
    // The link carries the .accessory suffix, so that its name looks like that of a real accessory
    // folder. It must be passed over because it is a link.
    std::filesystem::create_directory_symlink(elsewhere.folderPath(), folder + "/Linked.accessory");
    accessory::AccessoryPublisher near(folder, "Near", {"com.zyr.protocol"});
    ASSERT_TRUE(near.publish());
    // The same trick one level down: a real accessory folder with a linked socket inside. The
    // accessory stays listed, but only with the protocol whose socket is its own.
    std::filesystem::create_symlink(elsewhere.folderPath() + "/com.zyr.video", near.folderPath() + "/com.zyr.video");

    auto list = accessory::AccessoryManager::shared()->connectedAccessories();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name(), "Near");
    EXPECT_EQ(list[0]->protocolStrings(), std::vector<std::string>{"com.zyr.protocol"});

    // A socket swapped for a link after the look is not reached either.
    std::filesystem::remove(near.folderPath() + "/com.zyr.protocol");
    // The accessory was listed while this was a real socket, so Session::open() cannot rely on
    // that earlier look and must check again.
    std::filesystem::create_symlink(elsewhere.folderPath() + "/com.zyr.protocol", near.folderPath() + "/com.zyr.protocol");
    EXPECT_EQ(accessory::Session::open(list[0], "com.zyr.protocol"), nullptr);
    // The condition is never true, so this simply runs the main loop for 0.1 seconds, giving a
    // wrongly made connection time to show at the far publisher.
    fnd::testing::pumpMainUntil([] { return false; }, 0.1);
    EXPECT_FALSE(elsewhere.isSessionOpen("com.zyr.protocol"));
}

TEST_F(AccessoryTest, HostilePeerNamesAreEscapedInDescriptions) {
    // Holds a newline and an escape character: printed raw, the name could start a log line of its
    // own or send a terminal command.
    const std::string forged = "x\nZYRServiceNotificationSuccess\x1b[2J";
    accessory::AccessoryPublisher publisher(folder, forged, {"com.zyr.protocol"});
    ASSERT_TRUE(publisher.publish());
    auto list = accessory::AccessoryManager::shared()->connectedAccessories();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name(), forged);  // kept as it is for use
    // The session is built directly and not through open(), so its description can be checked
    // without a connection.
    for (const std::string& text : {list[0]->description(), accessory::Session(list[0], "com.zyr.protocol", {}).description()}) {
        // Each control byte must appear as four visible characters: the newline, for example, as a
        // backslash followed by x0a.
        EXPECT_NE(text.find("x\\x0aZYRServiceNotificationSuccess\\x1b[2J"), std::string::npos) << text;
        // The loop variable is unsigned, so bytes from 0x80 up count as large values and not as
        // negative ones that would fail the check.
        for (unsigned char c : text) EXPECT_GE(c, 0x20u) << text;
    }
}

TEST_F(AccessoryTest, HostilePeerRuntimeFolderOthersMayWriteOrNotOursIsRefused) {
    fnd::testing::TempDir other;
    accessory::AccessoryPublisher publisher(other.path(), "RC", kProtocols);
    // Published while the folder still has its initial mode. The accessory then stays in place for
    // every case, so only the folder's mode and owner decide whether it is listed.
    ASSERT_TRUE(publisher.publish());
    auto manager = accessory::AccessoryManager::shared();
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        bool watched;
    };
    // The refused folder stands between two accepted ones, so a refusal must also be lifted again.
    // Mode 0755 lets others read but not write, which is enough to be accepted.
    std::vector<Case> cases = {
        {"ours, 0700", 0700, ::geteuid(), true},
        {"writable by others", 0777, ::geteuid(), false},
        {"ours, 0755", 0755, ::geteuid(), true},
    };
    // Only root can give the folder away.
    if (::geteuid() == 0) cases.push_back({"owned by another user", 0700, 4242, false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(other.path().c_str(), c.mode), 0);
        // A group of -1 leaves the group unchanged. Without root the owner is always the current
        // user, so the call changes nothing.
        ASSERT_EQ(::chown(other.path().c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        // By the setting, as a user (or another program) would redirect it.
        fnd::UserDefaults::standard().setString(accessory::kRuntimeFolderDefaultsKey, other.path());
        // The setting is written straight to the defaults, so rescan() has to read it and judge
        // the folder anew.
        manager->rescan();
        EXPECT_EQ(manager->connectedAccessories().size(), c.watched ? 1u : 0u);
    }
    // The last case run as root leaves the folder with another owner; it is handed back before the
    // temporary folder goes out of scope.
    ASSERT_EQ(::chown(other.path().c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
}

}  // namespace
