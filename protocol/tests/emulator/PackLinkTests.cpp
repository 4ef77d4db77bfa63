// The pack manager against the emulated devices over the real USB link on
// loopback (system-given ports): requests out through the service manager,
// replies and pushes back through the root path.
#include <gtest/gtest.h>

#include <atomic>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/ZYRPackCommandSink.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/Emulator.h"

namespace {

class PackLinkTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        packs = ZYRPackManager::sharedInstance();
        ASSERT_NE(packs->packWriter(), nullptr) << "frames go to the service manager";
        ZYRServiceManager::Configuration c;
        c.usbPort = 0;
        c.usbVideoPort = 0;
        ZYRServiceManager::setDefaultConfiguration(c);
        links = ZYRServiceManager::sharedInstance();
        links->setServiceType(0);
        delegate = std::make_shared<ZYRPackCommandSink>();
        links->setCommandsDelegate(delegate);
        links->startListen();

        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        emulator::EmulatorOptions o;
        o.commandPort = links->usbService()->usbServer()->boundPort();
        o.videoPort = links->usbVideoService()->usbServer()->boundPort();
        o.accessory = false;
        o.retrySeconds = 0.02;
        emu = std::make_unique<emulator::Emulator>(o, device);
        ASSERT_TRUE(emu->start());
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return links->hasStatus(ZYRServiceStatusBit::isConnected); }, 10));
    }
    void TearDown() override {
        if (emu) emu->stop();
        emu.reset();
        if (links) links->stopListen();
        links.reset();
        packs.reset();
        device.reset();
        ZYRServiceManager::setDefaultConfiguration({});
        RealTimeAppTest::TearDown();
    }

    std::shared_ptr<ZYRPackManager> packs;
    std::shared_ptr<ZYRServiceManager> links;
    std::shared_ptr<ZYRPackCommandSink> delegate;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::unique_ptr<emulator::Emulator> emu;
};

}  // namespace

TEST_F(PackLinkTest, RequestsAreAnsweredAndPushesArrive) {
    std::atomic<int> osd{0};
    auto target = std::make_shared<int>(0);
    packs->addListenPackClass(ZYRMCPushOsdPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++osd; });

    ZYRPackPtr reply;
    unsigned state = 0;
    auto req = ZYRCommonGetVersionPack::versionPackFor_Camera();
    ASSERT_TRUE(packs->sendPack(req, [&](const ZYRPackPtr& r, unsigned s) {
        reply = r;
        state = s;
    }));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return state != 0; }, 5));
    EXPECT_EQ(state, PackStateReplied);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->bodyLength(), 29);
    EXPECT_EQ(reply->extHeader()->senderType(), 1);

    device->setResult(2, 42, 0x01);
    unsigned refusedState = 0;
    std::uint8_t refusedResult = 0;
    packs->sendPack(ZYRCameraSetISOPack::packWithType(2), [&](const ZYRPackPtr& r, unsigned s) {
        refusedState = s;
        if (r) refusedResult = r->result();
    });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return refusedState != 0; }, 5));
    EXPECT_EQ(refusedResult, 0x01);

    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return osd >= 3; }, 5)) << "display pushes at 10 Hz";
}

TEST_F(PackLinkTest, BrokenLinkLetsRequestsTimeOut) {
    emu->dropLink();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !links->hasStatus(ZYRServiceStatusBit::isConnected); }, 5));
    unsigned state = 0;
    auto req = ZYRBasePack::createRequest<ZYRCameraGetISOPack>();
    req->setRetryInterval(0.2);
    packs->sendPack(req, [&](const ZYRPackPtr&, unsigned s) { state = s; });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return state != 0; }, 5));
    EXPECT_EQ(state, PackStateTimeout);
}
