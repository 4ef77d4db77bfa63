// The service manager's transport choice, routing, notifications and
// replay parser, driven through its service-delegate entry points.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "support/Fakes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Plays the part of the services: event and bytes call the manager's delegate methods directly and
// replay feeds its record parser, so most tests need no real link. Listener calls and posted
// notifications land in one shared log, which lets a test compare their order as well as their
// content. take() on the log or the sink is used between steps to discard what earlier steps
// recorded.
class ServiceManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Set before sharedInstance() is asked for, so that the manager comes up with these ports.
        ZYRServiceManager::Configuration c;
        c.usbPort = 0;  // system-given ports
        c.usbVideoPort = 0;
        ZYRServiceManager::setDefaultConfiguration(c);
        m = ZYRServiceManager::sharedInstance();
        // Type 0 leaves the transport open: the first command link to connect chooses it.
        m->setServiceType(0);
        log = std::make_shared<fakes::CallLog>();
        // Held weakly by their observations: kept here.
        for (const char* name : {"root", "product", "params"}) {
            listeners.push_back(std::make_shared<fakes::Listener>(log, name));
            // The token keeps the observation going and the listeners vector keeps the listener
            // alive; both are needed for the calls to arrive. The order of registration is the
            // order in the log.
            tokens.push_back(m->observeCommStatus(listeners.back()));
        }
        delegate = std::make_shared<fakes::CommandDelegate>();
        m->setCommandsDelegate(delegate);
        sink = std::make_shared<fakes::VideoSink>();
        m->setVideoSink(sink);
        // Logged beside the listener calls, so the tests can see that the notification comes after
        // them.
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const char* name : {ZYRServiceNotificationSuccess, ZYRServiceNotificationFailed, ZYRServiceNotificationBroken})
            tokens.push_back(center.addObserver(name, [this](const fnd::Notification& n) { log->add(n.name); }));
    }
    // The tokens go first: the observers capture this and write to the log, and stopListen()
    // announces a loss even when nothing is connected. The default configuration is put back last
    // so that later tests do not inherit the ports.
    void TearDown() override {
        tokens.clear();
        m->stopListen();
        m.reset();
        ZYRServiceManager::setDefaultConfiguration({});
        AppTest::TearDown();
    }
    // Tells the manager of an event that the service itself did not go through. The manager then
    // counts the link as connected while the service still has no peer, so sends through it fail.
    void event(const std::shared_ptr<ZYRBaseService>& s, unsigned e) { m->serviceDidReceiveEvent(*s, e); }
    void bytes(const std::shared_ptr<ZYRBaseService>& s, const Bytes& b) {
        m->serviceDidReadBuffer(*s, b.data(), static_cast<int>(b.size()), nullptr);
    }
    // Hands over one chunk of the replay stream. The parser keeps an unfinished record between
    // calls, so a chunk may end anywhere.
    void replay(const Bytes& b) { m->receiveFileData(b.data(), static_cast<int>(b.size())); }

    std::shared_ptr<ZYRServiceManager> m;
    std::shared_ptr<fakes::CallLog> log;
    std::shared_ptr<fakes::CommandDelegate> delegate;
    std::shared_ptr<fakes::VideoSink> sink;
    std::vector<std::shared_ptr<fakes::Listener>> listeners;
    std::vector<fnd::Observation> tokens;
};

// The listeners in the order SetUp registered them, then the notification.
const std::vector<std::string> kSuccess = {"root.success", "product.success", "params.success",
                                           ZYRServiceNotificationSuccess};
const std::vector<std::string> kBroken = {"root.broken", "product.broken", "params.broken",
                                          ZYRServiceNotificationBroken};

TEST_F(ServiceManagerTest, CreatedIdleWithSevenServices) {
    EXPECT_EQ(m->serviceType(), 0u);
    EXPECT_EQ(m->status(), 0);
    EXPECT_FALSE(m->isDownload());
    EXPECT_EQ(m->usbService()->port(), 0);
    EXPECT_EQ(m->tcpService()->port(), 2001);
    EXPECT_FLOAT_EQ(m->tcpService()->timeout(), 2.0f);
    EXPECT_EQ(m->tcpService()->ip(), ZYRAircraftWiFiAddressDefault);
    EXPECT_EQ(m->udtLiveVideoService()->port(), 9000);
    EXPECT_EQ(m->udtCameraCommandService()->port(), 9001);
    EXPECT_EQ(m->mfiVideoService()->protocolString(), "com.zyr.video");
    EXPECT_TRUE(m->mfiVideoService()->isVideoChannel());
    EXPECT_EQ(m->mfiControlService()->protocolString(), "com.zyr.protocol");
    EXPECT_FALSE(m->mfiControlService()->isVideoChannel());
    // Before startListen() the services have no delegate, so nothing they do by themselves reaches
    // the manager.
    for (ZYRBaseService* s : {static_cast<ZYRBaseService*>(m->usbService().get()),
                              static_cast<ZYRBaseService*>(m->tcpService().get()),
                              static_cast<ZYRBaseService*>(m->mfiControlService().get()),
                              static_cast<ZYRBaseService*>(m->udtLiveVideoService().get())})
        EXPECT_EQ(s->delegate(), nullptr);
}

// With type 0 the USB connection sets the type to 1. From then on events of another command link
// neither switch the transport nor reach the listeners.
TEST_F(ServiceManagerTest, FirstCommandLinkWinsAndListenersHearInOrder) {
    event(m->usbService(), ZYRServiceEventConnected);
    EXPECT_EQ(m->serviceType(), 1u);
    EXPECT_TRUE(m->hasStatus(ZYRServiceStatusBit::isConnected));
    EXPECT_EQ(log->take(), kSuccess);
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"encoder 1"}));

    // The accessory command session connecting later changes nothing.
    event(m->mfiControlService(), ZYRServiceEventConnected);
    EXPECT_EQ(m->serviceType(), 1u);
    EXPECT_TRUE(log->take().empty());
    // Nor does its break.
    event(m->mfiControlService(), ZYRServiceEventBroken);
    EXPECT_TRUE(m->hasStatus(ZYRServiceStatusBit::isConnected));
    EXPECT_TRUE(log->take().empty());
}

// A connect and a break of a video link have the same effect: each asks the sink to verify the
// stream, since its continuity can no longer be assumed. Transport and listeners are left alone,
// as those follow the command links.
TEST_F(ServiceManagerTest, VideoLinkEventsOnlyAskForAStreamCheck) {
    event(m->usbVideoService(), ZYRServiceEventConnected);
    event(m->mfiVideoService(), ZYRServiceEventBroken);
    EXPECT_EQ(m->serviceType(), 0u);
    EXPECT_TRUE(log->take().empty());
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"verify", "verify"}));
}

TEST_F(ServiceManagerTest, BreakAndCloseOfTheActiveLinkAreAnnounced) {
    // The second round also shows that the first loss set the type back to 0, as USB has to be
    // chosen anew. A closed link is announced in the same way as a broken one.
    for (unsigned e : {ZYRServiceEventBroken, ZYRServiceEventClosed}) {
        event(m->usbService(), ZYRServiceEventConnected);
        log->take();
        sink->take();
        event(m->usbService(), e);
        EXPECT_EQ(m->serviceType(), 0u);
        EXPECT_FALSE(m->hasStatus(ZYRServiceStatusBit::isConnected));
        EXPECT_EQ(log->take(), kBroken);
        EXPECT_EQ(sink->take(), (std::vector<std::string>{"clear"}));
    }
    // With the link lost, video bytes are dropped until a command link connects.
    bytes(m->usbVideoService(), {1, 2, 3});
    EXPECT_TRUE(sink->pushed.empty());
    // Another command link may now be chosen.
    event(m->mfiControlService(), ZYRServiceEventConnected);
    EXPECT_EQ(m->serviceType(), 16u);
    EXPECT_EQ(log->take(), kSuccess);
}

// Unlike a break, a failure keeps type 1 and makes no listener call; the notification alone tells
// of it. The same link can then connect again and is announced as usual.
TEST_F(ServiceManagerTest, FailureOfTheActiveLinkPostsFailedOnlyAndKeepsTheTransport) {
    event(m->usbService(), ZYRServiceEventConnected);
    log->take();
    sink->take();
    event(m->usbService(), ZYRServiceEventFailed);
    EXPECT_EQ(m->serviceType(), 1u);
    EXPECT_FALSE(m->hasStatus(ZYRServiceStatusBit::isConnected));
    EXPECT_EQ(log->take(), (std::vector<std::string>{ZYRServiceNotificationFailed}));
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"clear"}));
    event(m->usbService(), ZYRServiceEventConnected);
    EXPECT_EQ(log->take(), kSuccess);
}

// Type 10 comes with encoder type 2, where USB gives 1. Camera command bytes have a delegate
// method of their own, so {5, 6} does not mix with the {7} from the TCP link.
TEST_F(ServiceManagerTest, TcpConnectionChoosesTcpWithCameraCommands) {
    event(m->tcpService(), ZYRServiceEventConnected);
    EXPECT_EQ(m->serviceType(), 10u);
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"encoder 2"}));
    bytes(m->udtCameraCommandService(), {5, 6});
    bytes(m->tcpService(), {7});
    EXPECT_EQ(delegate->udtCamera, fnd::Data({5, 6}));
    EXPECT_EQ(delegate->command, fnd::Data({7}));
}

// A type set by hand stays through the break, where a type chosen by a connection goes back to 0.
// The accessory link connecting first is therefore ignored, and USB is still announced when it
// comes.
TEST_F(ServiceManagerTest, ForcedTypeIgnoresOtherLinksAndSurvivesABreak) {
    m->setServiceType(1);
    event(m->mfiControlService(), ZYRServiceEventConnected);
    EXPECT_EQ(m->serviceType(), 1u);
    EXPECT_TRUE(log->take().empty());
    event(m->usbService(), ZYRServiceEventConnected);
    EXPECT_EQ(log->take(), kSuccess);
    event(m->usbService(), ZYRServiceEventBroken);
    EXPECT_EQ(m->serviceType(), 1u);
    EXPECT_EQ(log->take(), kBroken);
}

// Listeners must accept a loss that no success came before.
TEST_F(ServiceManagerTest, StopListenWithNothingConnectedStillAnnouncesTheLoss) {
    m->stopListen();
    EXPECT_EQ(log->take(), kBroken);
}

// Early bytes are dropped and not held back: {1} does not turn up after USB is chosen. An empty
// read from the active link adds nothing.
TEST_F(ServiceManagerTest, CommandBytesGoOnlyFromTheActiveLinkAndNothingEarlier) {
    bytes(m->usbService(), {1});  // before the transport is chosen
    bytes(m->mfiControlService(), {2});
    EXPECT_TRUE(delegate->command.empty());
    event(m->usbService(), ZYRServiceEventConnected);
    bytes(m->usbService(), {3, 4});
    bytes(m->mfiControlService(), {5});
    bytes(m->tcpService(), {6});
    bytes(m->usbService(), {});
    EXPECT_EQ(delegate->command, fnd::Data({3, 4}));
}

// A caller that needs to know whether the bytes went out must use sendCommandData(), as
// writeData() answers true in both cases here.
TEST_F(ServiceManagerTest, SendingWithoutTransportFailsButWriteDataSaysYes) {
    const fnd::Data d{1, 2, 3};
    EXPECT_FALSE(m->sendCommandData(d));
    EXPECT_TRUE(m->writeData(d));
    // USB chosen but no client connected: the failure is told by sendCommandData.
    event(m->usbService(), ZYRServiceEventConnected);
    EXPECT_FALSE(m->sendCommandData(d));
    EXPECT_TRUE(m->writeData(d));
}

TEST_F(ServiceManagerTest, VideoBytesFollowTheTransportAndDownloadMode) {
    bytes(m->udtLiveVideoService(), {9});  // the Wi-Fi video link always feeds the previewer
    EXPECT_EQ(sink->pushed, fnd::Data({9}));
    event(m->usbService(), ZYRServiceEventConnected);
    bytes(m->usbVideoService(), {1, 2});
    bytes(m->mfiVideoService(), {3});  // not the active transport
    EXPECT_EQ(sink->pushed, fnd::Data({9, 1, 2}));
    sink->take();

    // Setting the same value twice pauses the sink once: a change of the mode is what acts, not
    // the call.
    m->setIsDownload(true);
    m->setIsDownload(true);
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"pause"}));
    // Same link, other destination: in download mode its bytes go to the delegate and the sink
    // gets none, so pushed stays at {9, 1, 2} until the mode ends.
    bytes(m->usbVideoService(), {4, 5});
    EXPECT_EQ(delegate->download, fnd::Data({4, 5}));
    EXPECT_EQ(sink->pushed, fnd::Data({9, 1, 2}));
    m->setIsDownload(false);
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"safeResume"}));
    EXPECT_FALSE(m->isDownload());
    bytes(m->usbVideoService(), {6});
    EXPECT_EQ(sink->pushed, fnd::Data({9, 1, 2, 6}));
}

// With the accessory link active, its video session takes the place that USB video has in the test
// above, in both modes.
TEST_F(ServiceManagerTest, AccessoryTransportRoutesItsVideoAndDownloadsToo) {
    event(m->mfiControlService(), ZYRServiceEventConnected);
    bytes(m->mfiControlService(), {1});
    EXPECT_EQ(delegate->command, fnd::Data({1}));
    bytes(m->mfiVideoService(), {2});
    EXPECT_EQ(sink->pushed, fnd::Data({2}));
    m->setIsDownload(true);
    bytes(m->mfiVideoService(), {3});
    EXPECT_EQ(delegate->download, fnd::Data({3}));
}

TEST_F(ServiceManagerTest, ListenersHearWhileTheirObservationsLast) {
    auto extra = std::make_shared<fakes::Listener>(log, "extra");
    fnd::Observation extraToken = m->observeCommStatus(extra);
    // A null listener is not registered; the observation that comes back tests false.
    EXPECT_FALSE(m->observeCommStatus(std::shared_ptr<ZYRCommStatusListener>()));
    m->postConnectionSuccessedNotification();
    EXPECT_EQ(log->take(), (std::vector<std::string>{"root.success", "product.success", "params.success",
                                                     "extra.success", ZYRServiceNotificationSuccess}));
    extraToken.reset();
    m->postConnectionSuccessedNotification();
    EXPECT_EQ(log->take(), kSuccess);
    // Ends the listeners although their tokens are still held. The notification centre's observers
    // are separate, so the notification is still logged.
    m->removeAllListener();
    m->postConnectionBrokenNotification();
    EXPECT_EQ(log->take(), (std::vector<std::string>{ZYRServiceNotificationBroken}));
}

TEST_F(ServiceManagerTest, ListenersAreHeldWeaklyAndCalledOnTheMainThread) {
    // Clears the fixture's registrations so that this test can set its own order and hold the
    // tokens itself.
    m->removeAllListener();
    std::vector<fnd::Observation> listening;
    std::vector<bool> reports;
    bool onMain = false;
    // Registered first and so called first, which lets it end a listener that the same
    // announcement has yet to reach.
    fnd::Observation token = m->observeCommStatus([&](bool connected) {
        reports.push_back(connected);
        onMain = fnd::RunLoop::isMainThread();
        // Listener calls run outside the manager's locks: it may be used again.
        listening[1].reset();  // "product"
    });
    // Gives listening[0] to "root", [1] to "product" and [2] to "params".
    for (const auto& l : listeners) listening.push_back(m->observeCommStatus(l));
    // The vector held the last strong reference. Its observation in listening[0] lives on but does
    // not keep the listener alive.
    listeners.erase(listeners.begin());  // "root" is gone: no longer told
    // Joined before the checks, so the announcement has been made and the empty log means it is
    // waiting, not that the thread is late.
    std::thread([&] { m->postConnectionBrokenNotification(); }).join();
    // The reports and the notification wait for the main thread, in that order.
    EXPECT_TRUE(log->take().empty());
    EXPECT_TRUE(reports.empty());
    // Lets the main thread run what was queued, with no time passing.
    advance(0);
    // "product" was ended by the call before it, so it is skipped.
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(onMain);
    EXPECT_EQ(log->take(), (std::vector<std::string>{"params.broken", ZYRServiceNotificationBroken}));
    // Without its token the callback misses the next announcement, so the count stays at 1.
    token.reset();
    m->postConnectionSuccessedNotification();
    EXPECT_EQ(reports.size(), 1u);
}

// Starting with type 0 brings up the command links and USB video, but not the Wi-Fi video link,
// which has neither delegate nor thread yet.
TEST_F(ServiceManagerTest, BackgroundStopsTheLinksAndForegroundStartsThem) {
    m->startListen();
    EXPECT_TRUE(m->hasStatus(ZYRServiceStatusBit::isConnecting));
    EXPECT_TRUE(m->usbService()->usbServer()->isServerRunning());
    EXPECT_TRUE(m->usbVideoService()->usbServer()->isServerRunning());
    EXPECT_NE(m->usbService()->delegate(), nullptr);
    EXPECT_NE(m->tcpService()->delegate(), nullptr);
    EXPECT_EQ(m->udtLiveVideoService()->delegate(), nullptr);
    EXPECT_FALSE(m->udtLiveVideoService()->hasWorkThread());
    log->take();

    // The manager reacts to the application's notification by itself; the test makes no call to
    // stop it.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(m->usbService()->usbServer()->isServerRunning());
    EXPECT_FALSE(m->usbVideoService()->usbServer()->isServerRunning());
    EXPECT_EQ(m->usbService()->delegate(), nullptr);
    EXPECT_EQ(m->mfiControlService()->delegate(), nullptr);
    // Closing the TCP link reported closed (3) while it was still attached; it is not active.
    auto calls = log->take();
    // Several links are closed, yet the loss is announced once.
    EXPECT_EQ(calls, kBroken);

    // Listening starts again with no new call of startListen().
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(m->usbService()->usbServer()->isServerRunning());
    EXPECT_TRUE(m->usbVideoService()->usbServer()->isServerRunning());
    EXPECT_NE(m->usbService()->delegate(), nullptr);
}

// --- replay stream ---

TEST_F(ServiceManagerTest, ReplayVideoRecordWaitsForItsPayload) {
    // A record is 55 CC, a kind byte, one more byte, then the payload length from the fifth byte
    // on, low byte first, and the payload. Here the header announces 4 bytes and the chunk ends,
    // so nothing is queued until the next chunk brings them.
    event(m->usbService(), ZYRServiceEventConnected);
    replay({0x55, 0xCC, 0x11, 0x00, 0x04, 0x00, 0x00, 0x00});
    EXPECT_TRUE(sink->queued.empty());
    replay({0xA1, 0xA2, 0xA3, 0xA4});
    ASSERT_EQ(sink->queued.size(), 1u);
    EXPECT_EQ(sink->queued[0], fnd::Data({0xA1, 0xA2, 0xA3, 0xA4}));
}

// A full queue is emptied to make room for the new record, so the older blocks are lost and the
// newest is kept.
TEST_F(ServiceManagerTest, ReplayFullQueueIsClearedBeforeThePush) {
    event(m->usbService(), ZYRServiceEventConnected);
    sink->take();
    sink->full = true;
    replay({0x55, 0xCC, 0x11, 0x00, 0x01, 0x00, 0x00, 0x00, 0x42});
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"clearQueue"}));
    EXPECT_EQ(sink->queued.size(), 1u);
}

TEST_F(ServiceManagerTest, ReplayOversizedHeaderIsSkippedAndTheSearchGoesOn) {
    event(m->usbService(), ZYRServiceEventConnected);
    // The length is 0x88 + 0x13 * 256 = 5,000, but 100 bytes follow before the next marker.
    // Waiting for the full payload would swallow the command record behind it.
    Bytes chunk = {0x55, 0xCC, 0x01, 0x00, 0x88, 0x13, 0x00, 0x00};  // 5,000 announced
    chunk.resize(chunk.size() + 100, 0x00);
    Bytes command = {0x55, 0xCC, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x10, 0x20, 0x00};
    chunk.insert(chunk.end(), command.begin(), command.end());
    replay(chunk);
    EXPECT_EQ(delegate->command, fnd::Data({0x10, 0x20}));
}

// A record that arrives while USB is not the transport is consumed, not kept: 0x77 does not appear
// once USB connects.
TEST_F(ServiceManagerTest, ReplaySkipsRecordsWithoutUsbTransportAndDropsMarkerlessBytes) {
    replay({0x55, 0xCC, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x77, 0x00});
    EXPECT_TRUE(delegate->command.empty());
    event(m->usbService(), ZYRServiceEventConnected);
    replay({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});  // no marker: dropped whole
    // Two records in one chunk: kind 0x05 goes to the command delegate, as 0x02 does, and kind
    // 0x11 to the sink's queue.
    replay({0x55, 0xCC, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD, 0x55, 0xCC, 0x11, 0x00, 0x01, 0x00, 0x00, 0x00,
            0xEE, 0x00});
    EXPECT_EQ(delegate->command, fnd::Data({0xAB, 0xCD}));
    ASSERT_EQ(sink->queued.size(), 1u);
    EXPECT_EQ(sink->queued[0], fnd::Data({0xEE}));
}

TEST_F(ServiceManagerTest, ReplayRecordsSplitAnywhereArriveWhole) {
    event(m->usbService(), ZYRServiceEventConnected);
    Bytes stream;
    // The payload values stop at 49 (0x31), so no payload can look like the marker 55 CC.
    for (std::uint8_t i = 0; i < 50; ++i) {
        Bytes rec = {0x55, 0xCC, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, i, i, i};
        stream.insert(stream.end(), rec.begin(), rec.end());
    }
    stream.push_back(0x00);
    // 50 records of 11 bytes and the closing byte make 551, cut into 78 chunks of 7 and one of 5.
    // As 7 and 11 share no factor, the cuts fall at every position within a record. The min keeps
    // the last chunk inside the stream.
    for (std::size_t at = 0; at < stream.size(); at += 7)
        replay(Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + 7)));
    // One delegate call for each record, with 3 bytes in each, hence 150 in all.
    EXPECT_EQ(delegate->commandBlocks.size(), 50u);
    EXPECT_EQ(delegate->command.size(), 150u);
}

}  // namespace

namespace {

// A decoder whose listener calls the manager back (here: the replay input,
// which takes the manager's lock) while it handles the bytes.
class ReenteringDelegate : public ZYRCommandDelegate {
public:
    // Keeps a plain reference, so the manager must outlive this delegate.
    explicit ReenteringDelegate(ZYRServiceManager& manager) : manager_(manager) {}
    void receiveCommandData(const fnd::Data& d) override {
        got.push_back(d);
        // The value is stored before the call back, so an answer comes after the byte that caused
        // it. Answers are even and get none themselves, which ends the recursion after one step.
        if (d.size() == 1 && d[0] % 2 == 1) {  // odd: answered by a replay record with the next value
            const std::vector<std::uint8_t> record = {0x55, 0xCC, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                      std::uint8_t(d[0] + 1)};
            manager_.receiveFileData(record.data(), static_cast<int>(record.size()));
        }
    }
    void receiveDownloadData(const fnd::Data&) override {}
    void receiveUdtCameraCommandData(const fnd::Data&) override {}
    std::vector<fnd::Data> got;

private:
    ZYRServiceManager& manager_;
};

// Enters the decoder both ways: 0x01 comes in as link bytes and 0x03 as a replay record, so for
// 0x03 the replay input is called again from within itself.
TEST_F(ServiceManagerTest, TheDecodeRunsWithTheServiceLockFree) {
    auto reentering = std::make_shared<ReenteringDelegate>(*m);
    m->setCommandsDelegate(reentering);
    event(m->usbService(), ZYRServiceEventConnected);
    // On a thread of its own: were the lock held, the call back would never return.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // Detached because joining a stuck thread would hang the whole run. It shares ownership of the
    // promise, which therefore lasts as long as the thread may need it.
    std::thread([this, done] {
        bytes(m->usbService(), {0x01});
        replay({0x55, 0xCC, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03});
        done->set_value();
    }).detach();
    // The 30 seconds are a hang guard. FAIL leaves the test here, so got is not read while the
    // other thread might still write to it.
    if (finished.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        FAIL() << "the manager's lock was held while the bytes were decoded";  // the thread stays stuck
    // 0x01 is answered by 0x02 and 0x03 by 0x04, each before the next input is handed in.
    EXPECT_EQ(reentering->got, (std::vector<fnd::Data>{fnd::Data{0x01}, fnd::Data{0x02}, fnd::Data{0x03},
                                                       fnd::Data{0x04}}));
}

}  // namespace
