/*
 * Exercises the product manager through connection calls, module pushes and version replies, then
 * reads back the current product, its devices and the notifications posted. The fixture records
 * four kinds of notification and supplies the transport type the manager sees. Work the manager
 * queues for the main thread waits until a test pumps it, so such effects are checked after a
 * pump. Time is moved with advance, which drives the timer that drops silent modules.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRHalvern3S.h"
#include "protocol/product/ZYRHalvern3X.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"

namespace {

using paramtest::Device;

struct Note {
    std::string name;
    std::string object;
    bool isConnected;
};

class ProductManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The lambda reads the member when it is called, so a test can change serviceType after
        // the manager exists.
        ZYRProductManager::setServiceTypeProvider([this] { return serviceType; });
        device = std::make_unique<Device>();
        for (const char* n : {kZYRDeviceConnectionNotification, kZYRDeviceStateChangeNotification,
                              kZYRDeviceVersionFetchNotification, kZYRProductChangeNotification}) {
            tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(n, [this](const fnd::Notification& note) {
                const std::string* o = note.objectAs<std::string>();
                notes.push_back({note.name, o ? *o : std::string(), note.userInfo["isConnected"].toBool()});
            }));
        }
    }
    void TearDown() override {
        // The provider captures the fixture, so it must be withdrawn before the fixture is
        // destroyed.
        ZYRProductManager::setServiceTypeProvider(nullptr);
        AppTest::TearDown();
    }
    std::size_t count(const std::string& name, const std::string& object = {}) const {
        std::size_t n = 0;
        // Each match adds 1 through the bool. An empty object matches every note, so the count is
        // then by notification name alone.
        for (const auto& note : notes) n += note.name == name && (object.empty() || note.object == object);
        return n;
    }
    void statusPush(std::uint8_t sender, std::uint32_t word) { device->push(sender, 0, 241, paramtest::u32le(word)); }
    void cameraStatus(std::uint32_t word) {
        fnd::Data body = paramtest::u32le(word);
        body.resize(34);
        device->push(1, 2, 128, body);
    }

    unsigned serviceType = 0;
    std::unique_ptr<Device> device;
    std::vector<fnd::Observation> tokens;
    std::vector<Note> notes;
};

TEST_F(ProductManagerTest, FirstRunRemembersProductOne) {
    auto pm = ZYRProductManager::sharedInstance();
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(kZYRLastProductKey), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYROrivane1>(pm->current()));
    EXPECT_EQ(pm->currentProductType(), 1u);
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName("MC"));
    ASSERT_TRUE(mc);
    EXPECT_EQ(mc->hideVersion(), -1);
    EXPECT_EQ(ZYRProductManager::deviceByDeviceType(14)->name(), "OFDM");
}

TEST_F(ProductManagerTest, RemembersTheLastProductOfAnEarlierRun) {
    // Must be written before the first use of the manager, which is when the remembered number is
    // read.
    fnd::UserDefaults::standard().setInteger(kZYRLastProductKey, 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRHalvern3S>(ZYRProductManager::currentProduct()));
}

TEST_F(ProductManagerTest, ModuleIsLostAfterThreeSilentTicks) {
    ZYRProductManager::sharedInstance();
    cameraStatus(7);
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("Camera"));
    EXPECT_EQ(count(kZYRDeviceConnectionNotification, "Camera"), 1u);
    EXPECT_EQ(count(kZYRDeviceStateChangeNotification, "Camera"), 1u);
    // The same word again refreshes the count without a notification.
    advance(1.0);
    cameraStatus(7);
    EXPECT_EQ(count(kZYRDeviceStateChangeNotification, "Camera"), 1u);
    // The push after tick 1 started the count afresh. Ticks 2 and 3 leave the camera connected and
    // tick 4, the third silent one, drops it; without the refresh it would have gone at tick 3.
    advance(1.0);
    advance(1.0);
    fnd::testing::pumpMain();
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("Camera"));
    advance(1.0);
    fnd::testing::pumpMain();
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("Camera"));
    ASSERT_EQ(count(kZYRDeviceConnectionNotification, "Camera"), 2u);
    EXPECT_FALSE(notes.back().isConnected && notes.back().name == kZYRDeviceConnectionNotification);
    EXPECT_EQ(count(kZYRDeviceStateChangeNotification, "Camera"), 2u);
}

TEST_F(ProductManagerTest, CableLinkKeepsTheGroundSideAndFetchesTheRadioVersion) {
    auto pm = ZYRProductManager::sharedInstance();
    serviceType = 1;  // USB
    pm->onCommConnectSuccessed();  // called on the main thread: the work runs at once
    for (const char* n : {"RC", "DM368", "OFDM"}) EXPECT_TRUE(ZYRProductManager::isConnectedDevice(n)) << n;
    // The flight controller is connected once and then left silent for five ticks, so its loss
    // shows that the timer ran while the ground side was spared.
    statusPush(3, 1);
    advance(5.0);
    fnd::testing::pumpMain();
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("RC"));
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("OFDM"));
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("MC"));
    // The version request went to the ground radio, with its resends.
    auto req = device->sent(0, 1);
    ASSERT_EQ(req.size(), 4u);
    EXPECT_EQ(req[0].ext.receiverType(), 14);
}

TEST_F(ProductManagerTest, GroundRadioVersionChoosesTheProduct) {
    auto pm = ZYRProductManager::sharedInstance();
    serviceType = 16;  // accessory
    cameraStatus(5);
    pm->onCommConnectSuccessed();
    fnd::testing::pumpMain();
    auto req = device->sent(0, 1);
    ASSERT_EQ(req.size(), 1u);
    notes.clear();
    fnd::Data version(29);
    // The product code is read from byte 24 of the reply, so the body must reach past it.
    version[24] = 2;
    device->reply(req[0], 0, version);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRHalvern3X>(pm->current()));
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(kZYRLastProductKey), 2);
    EXPECT_EQ(count(kZYRProductChangeNotification), 1u);
    // The modules both aircraft share kept their state.
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("Camera"));
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("OFDM"));
    // 2 again while the X is current: no change; 3 chooses the C; 1 the first.
    pm->handleVersionByte(2);
    fnd::testing::pumpMain();
    EXPECT_EQ(count(kZYRProductChangeNotification), 1u);
    // Code 2 does not tell products 2 and 3 apart: it chose 2 from product 1 above but leaves
    // product 3 standing.
    pm->changeToProduct(3);
    pm->handleVersionByte(2);
    EXPECT_EQ(pm->currentProductType(), 3u);
    pm->handleVersionByte(3);
    EXPECT_EQ(pm->currentProductType(), 4u);
    pm->handleVersionByte(1);
    EXPECT_EQ(pm->currentProductType(), 1u);
    pm->handleVersionByte(9);
    EXPECT_EQ(pm->currentProductType(), 1u);
}

// The version check empties the waiting requests when the flight controller
// connects; the product's question, cancelled that way, is asked again.
TEST_F(ProductManagerTest, AGroundRadioVersionRequestClearedByTheVersionCheckIsAskedAgain) {
    auto pm = ZYRProductManager::sharedInstance();
    serviceType = 1;  // USB
    pm->onCommConnectSuccessed();
    fnd::testing::pumpMain();
    ASSERT_EQ(device->sent(0, 1).size(), 1u);
    ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    fnd::testing::pumpMain();
    auto req = device->sent(0, 1);
    ASSERT_EQ(req.size(), 2u);
    fnd::Data version(29);
    version[24] = 2;
    device->reply(req[1], 0, version);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRHalvern3X>(pm->current()));
    // A bounded number of times; and not once the link is down.
    for (int i = 0; i < ZYRProductManager::kRCTypeAttempts + 2; ++i) {
        pm->onCommConnectSuccessed();
        fnd::testing::pumpMain();
    }
    // The total is taken while the link is still up, so a repeat sent after the break would show
    // as a difference.
    const std::size_t asked = device->sent(0, 1).size();
    pm->onCommConnectBroken();
    ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    fnd::testing::pumpMain();
    EXPECT_EQ(device->sent(0, 1).size(), asked);
}

TEST_F(ProductManagerTest, ChangingProductsKeepsSharedModulesAndResetsTheOld) {
    auto pm = ZYRProductManager::sharedInstance();
    pm->changeToProduct(2);
    cameraStatus(9);
    // Kept to look at the old product's camera later; deviceByName answers for the current
    // product.
    auto oldCamera = ZYRProductManager::deviceByName("Camera");
    notes.clear();
    pm->changeToProduct(3);
    fnd::testing::pumpMain();
    EXPECT_EQ(count(kZYRProductChangeNotification), 1u);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(kZYRLastProductKey), 3);
    auto camera = ZYRProductManager::deviceByName("Camera");
    // Products 2 and 3 have separate camera objects: the connection and state 9 pass to the new
    // one and the old one is reset, so a pointer held across the change no longer shows the live
    // module.
    EXPECT_NE(camera, oldCamera);
    EXPECT_TRUE(camera->isConnected());
    EXPECT_EQ(camera->state(), 9u);
    EXPECT_FALSE(oldCamera->isConnected());
}

TEST_F(ProductManagerTest, LinkDownTellsOfEveryDevice) {
    auto pm = ZYRProductManager::sharedInstance();
    cameraStatus(1);
    notes.clear();
    pm->onCommConnectBroken();
    fnd::testing::pumpMain();
    // All seven devices are told, though only the camera was connected.
    EXPECT_EQ(count(kZYRDeviceConnectionNotification), 7u);
    EXPECT_EQ(count(kZYRDeviceStateChangeNotification), 7u);
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("Camera"));
}

TEST_F(ProductManagerTest, FlightControllerVersionIsTakenOncePerConnection) {
    ZYRProductManager::sharedInstance();
    fnd::Data osd(49);
    osd[47] = 3;
    device->push(14, 9, 1, osd);
    // A different value shows which push won: the 3 of the first is kept and this 5 is ignored on
    // the same connection.
    osd[47] = 5;
    device->push(3, 3, 67, osd);  // the controller's own copy reaches the same listener
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName("MC"));
    EXPECT_EQ(mc->hideVersion(), 3);
    EXPECT_EQ(count(kZYRDeviceVersionFetchNotification, "MC"), 1u);
    EXPECT_EQ(count(kZYRDeviceConnectionNotification, "MC"), 1u);
}

TEST_F(ProductManagerTest, FlightControllerVersionFromItsOwnPushAlone) {
    // A link that carries only the flight controller's OSD push (no radio copy).
    ZYRProductManager::sharedInstance();
    fnd::Data osd(49);
    osd[47] = 4;
    device->push(3, 3, 67, osd);
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName("MC"));
    EXPECT_EQ(mc->hideVersion(), 4);
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("MC"));
}

TEST_F(ProductManagerTest, ConnectionCallsFromALinkThreadChangeStateOnTheMainThread) {
    auto pm = ZYRProductManager::sharedInstance();
    serviceType = 1;
    cameraStatus(1);
    // Joined at once, so both calls have returned before the checks and a change made on the link
    // thread would already be visible.
    std::thread([pm] {
        pm->onCommConnectSuccessed();
        pm->onCommConnectBroken();
    }).join();
    // The link thread changed nothing: the work waits for the main thread.
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("Camera"));
    // With transport 1 the link-up connects the RC, so a true here would mean that it had run
    // early.
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("RC"));
    EXPECT_TRUE(device->sent(0, 1).empty());
    fnd::testing::pumpMain();
    // There, in order: the link-up asked the ground radio, the break lost everything.
    EXPECT_EQ(device->sent(0, 1).size(), 1u);
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("Camera"));
    // In the reverse order the link-up would have run last and left the RC connected.
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("RC"));

    // Interleaved with the main thread's own changes (for the thread checker).
    std::thread link([pm] {
        for (int i = 0; i < 50; ++i) {
            pm->onCommConnectSuccessed();
            pm->onCommConnectBroken();
        }
    });
    for (int i = 0; i < 50; ++i) {
        // A new word each round makes the push change the state instead of only refreshing the
        // count.
        cameraStatus(static_cast<std::uint32_t>(i));
        pm->brokenTimerAction();
    }
    link.join();
    fnd::testing::pumpMain();
    // However the threads interleaved, the last work queued is a break, so the RC must end
    // disconnected.
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("RC"));
}

}  // namespace
