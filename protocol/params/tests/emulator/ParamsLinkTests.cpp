// The store and the product registry against the emulator over the real USB
// link on loopback (ports the system gives): the service manager carries the
// frames, the registry and the store are its connection listeners, the
// emulated modules answer from their parameter table.

#include <gtest/gtest.h>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRProductManager.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "protocol/ZYRPackCommandSink.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/Emulator.h"

namespace {

// The same store and registry as in the in-process tests, but over sockets and in real time.
// Nothing is exact to the millisecond here, so the tests wait for a condition with pumpMainUntil
// and a limit of 10 seconds.
class ParamsLinkTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        ZYRPackManager::sharedInstance();
        products = ZYRProductManager::sharedInstance();
        store = ZYRDataManager::sharedInstance();
        ZYRServiceManager::Configuration c;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The
        // configuration must be set before the service manager is fetched, and the ports really
        // bound are asked for in start().
        c.usbPort = 0;
        c.usbVideoPort = 0;
        ZYRServiceManager::setDefaultConfiguration(c);
        links = ZYRServiceManager::sharedInstance();
        links->setServiceType(0);
        delegate = std::make_shared<ZYRPackCommandSink>();
        // The returned observations keep the listeners registered, so they are stored until
        // TearDown clears them.
        listening.push_back(links->observeCommStatus(products));
        listening.push_back(links->observeCommStatus(store));
        links->setCommandsDelegate(delegate);

        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        table->setGroundRadioProductCode(2);
        emulator::installParameterTable(*device, table);
        // The first version request's transmission is lost; a resend is answered.
        auto lost = std::make_shared<int>(1);
        device->addRequestHandler([lost](const emulator::EmulatorProtocolDevice::Request& request,
                                         emulator::EmulatorProtocolDevice&) {
            if (request.ext.cmdSet != 0 || request.ext.cmdID != 1 || *lost == 0) return false;
            --*lost;
            return true;
        });
    }
    // Kept apart from SetUp so that a test can look at the state before the link exists. Listening
    // has to begin first, because boundPort() is needed for the emulator's options.
    void start() {
        links->startListen();
        emulator::EmulatorOptions o;
        o.commandPort = links->usbService()->usbServer()->boundPort();
        o.videoPort = links->usbVideoService()->usbServer()->boundPort();
        o.accessory = false;
        o.retrySeconds = 0.02;
        emu = std::make_unique<emulator::Emulator>(o, device);
        ASSERT_TRUE(emu->start());
        // Returns only when the link is up, so tests may send requests right after start().
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return links->hasStatus(ZYRServiceStatusBit::isConnected); }, 10));
    }
    // The emulator goes first so that no more frames arrive, then the listeners. The pump after
    // that delivers what is still queued while the objects it may touch are alive; only then are
    // the references dropped. A test may end without an emulator, hence the check.
    void TearDown() override {
        if (emu) emu->stop();
        emu.reset();
        if (links) {
            links->stopListen();
            listening.clear();
        }
        fnd::testing::pumpMain();
        table->stopSubscriptions();
        table->setPushSink(nullptr);
        links.reset();
        device.reset();
        store.reset();
        products.reset();
        // The default configuration is static and would otherwise carry the zero ports into later
        // tests.
        ZYRServiceManager::setDefaultConfiguration({});
        RealTimeAppTest::TearDown();
    }

    std::shared_ptr<ZYRProductManager> products;
    std::shared_ptr<ZYRDataManager> store;
    std::shared_ptr<ZYRServiceManager> links;
    std::shared_ptr<ZYRPackCommandSink> delegate;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::unique_ptr<emulator::Emulator> emu;
    std::shared_ptr<int> screen = std::make_shared<int>(0);
    std::vector<fnd::Observation> listening;
    // A member, so a read started in a test stays registered until the fixture is destroyed or
    // another is assigned.
    fnd::Observation reading;
};

TEST_F(ParamsLinkTest, LinkUpAsksTheRadioAndItsVersionChoosesTheProduct) {
    // Before the link is up, the product is the first one, type 1.
    ASSERT_EQ(products->currentProductType(), 1u);
    start();
    // Asked again after the lost first transmission; the reply's code 2
    // turns the first product into the X.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return products->currentProductType() == 2u; }, 10));
    // At least two: the lost one and the answered one. In real time a further resend may slip in,
    // so the count is not exact.
    EXPECT_GE(device->requestCount(0, 1), 2u);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(kZYRLastProductKey), 2);
    // Checked without another wait: the modules must already count as connected when the product
    // changes.
    for (const char* n : {"RC", "DM368", "OFDM"}) EXPECT_TRUE(ZYRProductManager::isConnectedDevice(n)) << n;
}

TEST_F(ParamsLinkTest, StartupListIsReadAndWritesReachTheModules) {
    start();
    store->runCmdToLoadControlStateData();
    // Looks through the whole list on each round and gives up at the first value not yet read.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        for (const auto& n : store->controlStateCommands()) {
            if (!ZYRDataManager::paramValueByName(n)->isInit()) return false;
        }
        return true;
    }, 10));
    // Exactly one request, so connecting and the explicit load together must not ask twice.
    EXPECT_EQ(device->requestCount(2, 17), 1u);  // Camera_Mode

    // Zero means not called yet, which works because the awaited success state is not zero.
    int state = 0;
    ZYRDataManager::writeByName(kParam_Camera_ISO, fnd::Value(7), screen,
                                [&](const std::shared_ptr<ZYRParamValue>&, ParamState s) { state = s; });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return state != 0; }, 10));
    EXPECT_EQ(state, ParamStateSuccess);
    EXPECT_EQ(table->value(kParam_Camera_ISO), fnd::Data{7});
    state = 0;
    ZYRDataManager::writeByName(kParam_MC_g_config_go_home_fixed_go_home_altitude_0, fnd::Value(60), screen,
                                [&](const std::shared_ptr<ZYRParamValue>&, ParamState s) { state = s; });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return state != 0; }, 10));
    EXPECT_EQ(state, ParamStateSuccess);
    // The altitude is two bytes wide, low byte first.
    EXPECT_EQ(table->value(kParam_MC_g_config_go_home_fixed_go_home_altitude_0), (fnd::Data{60, 0}));
    // Read back from the device after forgetting.
    ZYRDataManager::paramValueByName(kParam_Camera_ISO)->reset();
    fnd::Data read;
    reading = ZYRDataManager::readByName(kParam_Camera_ISO,
                                         [&](const std::shared_ptr<ZYRParamValue>& v, ParamState) { read = v->dataValue(); });
    // The callback fills read, so non-empty bytes mean it has run. The reset cleared the value, so
    // the 7 can only have come from the device.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !read.empty(); }, 10));
    EXPECT_EQ(read, fnd::Data{7});
}

TEST_F(ParamsLinkTest, LinkLossForgetsValuesAndModules) {
    start();
    reading = ZYRDataManager::readByName(kParam_Camera_ISO, nullptr);
    // Value and module must both be present before the link is dropped, otherwise the last wait
    // could succeed without anything being forgotten.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ZYRDataManager::paramValueByName(kParam_Camera_ISO)->isInit(); }, 10));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ZYRProductManager::isConnectedDevice("OFDM"); }, 10));
    emu->dropLink();
    // The store and the registry each react to the loss on their own, so the condition waits until
    // both have.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        return !ZYRDataManager::paramValueByName(kParam_Camera_ISO)->isInit() && !ZYRProductManager::isConnectedDevice("OFDM");
    }, 10));
}

}  // namespace
