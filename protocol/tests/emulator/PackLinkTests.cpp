// The pack manager against the emulated devices over the real USB link on
// loopback (system-given ports): requests out through the service manager,
// replies and pushes back through the root path.
#include <gtest/gtest.h>

#include <atomic>

#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/tests/emulator/LinkStack.h"

namespace {

class PackLinkTest : public LinkStack<fnd::testing::RealTimeAppTest> {
protected:
    void SetUp() override {
        LinkStack::SetUp();
        ASSERT_NE(packs->packWriter(), nullptr) << "frames go to the service manager";
        ASSERT_TRUE(emu->start());
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected(); }, 10));
    }
};

}  // namespace

TEST_F(PackLinkTest, RequestsAreAnsweredAndPushesArrive) {
    std::atomic<int> osd{0};
    auto target = std::make_shared<int>(0);
    packs->addListenPackClass(ZYRMCPushOsdPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++osd; });

    const auto [reply, state] = ask(ZYRCommonGetVersionPack::versionPackFor_Camera());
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
