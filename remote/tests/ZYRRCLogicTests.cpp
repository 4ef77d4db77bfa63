// The remote-controller logic: the role and function flag read back at
// link-up and reset at link loss, the top bar's report blocks (once at
// registration, then on real changes only, on the main queue), and the
// master's side of the gimbal-control right, against real frames.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "remote/ZYRLinkState.h"
#include "remote/ZYRRCLogic.h"

namespace {

using paramtest::Device;

constexpr std::uint8_t kSetRC = 6, kGetSlaverFuncOpen = 18, kGetHostSlave = 7, kGimbalControlRight = 35;

class RCLogicTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<Device>();
        logic = ZYRRCLogic::sharedInstance();
        fnd::testing::pumpMain();
        device->clear();
    }
    void TearDown() override {
        ZYRLinkState::setConnectedOverride(std::nullopt);
        logic.reset();
        device.reset();
        AppTest::TearDown();
    }
    void registerBlocks() {
        logic->syncTopBarRcType([this](std::uint32_t t) { types.push_back(t); });
        logic->syncTopBarIsSlaverFuncOpenBlock([this](bool open) { opens.push_back(open); });
    }
    // The link's notification, as the service manager posts it (then the main queue runs).
    void link(bool up) {
        ZYRLinkState::setConnectedOverride(up);
        fnd::NotificationCenter::defaultCenter().post(up ? ZYRServiceNotificationSuccess : ZYRServiceNotificationBroken);
        fnd::testing::pumpMain();
    }
    // The controller answers the two reads: the function flag, then the role in bits 6-7.
    void answerReads(std::uint8_t open, std::uint8_t role) {
        auto flag = device->sent(kSetRC, kGetSlaverFuncOpen);
        auto type = device->sent(kSetRC, kGetHostSlave);
        ASSERT_EQ(flag.size(), 1u);
        ASSERT_EQ(type.size(), 1u);
        device->reply(flag[0], std::nullopt, paramtest::bytesOf({open}));
        device->reply(type[0], std::nullopt, paramtest::bytesOf({static_cast<std::uint8_t>(role << 6)}));
        device->clear();
    }
    void pushGimbalRequest(std::uint32_t id, const char* name) {
        RCIdentity who{};
        who.rcID = id;
        std::memcpy(who.rcName, name, std::min<std::size_t>(std::strlen(name), sizeof who.rcName));
        device->push(6, kSetRC, kGimbalControlRight, fnd::Data(&who, sizeof who));
    }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRRCLogic> logic;
    std::vector<std::uint32_t> types;
    std::vector<bool> opens;
};

TEST_F(RCLogicTest, BlocksAreCalledOnceOnTheMainQueueAtRegistrationThenOnRealChangesOnly) {
    registerBlocks();
    EXPECT_TRUE(types.empty());  // queued, not called inside the registration
    fnd::testing::pumpMain();
    EXPECT_EQ(types, std::vector<std::uint32_t>{0});
    EXPECT_EQ(opens, std::vector<bool>{false});

    logic->setRcType(0);
    logic->setIsSlaverFuncOpen(false);
    fnd::testing::pumpMain();
    EXPECT_EQ(types.size(), 1u);
    EXPECT_EQ(opens.size(), 1u);

    // Two changes before the queue runs: each call passes the value of its run.
    logic->setRcType(1);
    logic->setRcType(0);
    logic->setRcType(1);
    fnd::testing::pumpMain();
    EXPECT_EQ(types, (std::vector<std::uint32_t>{0, 1, 1, 1}));

    // A new block replaces the old one and hears the current value at once.
    std::vector<std::uint32_t> second;
    logic->syncTopBarRcType([&](std::uint32_t t) { second.push_back(t); });
    logic->syncTopBarRcType(nullptr);  // ignored
    logic->setRcType(0);
    fnd::testing::pumpMain();
    EXPECT_EQ(second, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(types.size(), 4u);
}

TEST_F(RCLogicTest, LinkUpReadsTheFlagAndTheRoleAndLinkLossResetsThem) {
    registerBlocks();
    fnd::testing::pumpMain();
    link(true);
    answerReads(1, 1);
    EXPECT_EQ(logic->rcType(), 1u);
    EXPECT_TRUE(logic->isSlaverFuncOpen());
    fnd::testing::pumpMain();
    EXPECT_EQ(types, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(opens, (std::vector<bool>{false, true}));

    // Reads that time out leave the values.
    link(true);
    advance(5.0);
    fnd::testing::pumpMain();
    EXPECT_EQ(logic->rcType(), 1u);

    device->clear();
    link(false);
    EXPECT_EQ(logic->rcType(), 0u);
    EXPECT_FALSE(logic->isSlaverFuncOpen());
    EXPECT_TRUE(device->sent(kSetRC, kGetHostSlave).empty());
    fnd::testing::pumpMain();
    EXPECT_EQ(types, (std::vector<std::uint32_t>{0, 1, 0}));
}

TEST_F(RCLogicTest, AGimbalControlRequestReachesTheHandlerAndTheAnswerNamesTheAskingController) {
    // No request yet: nothing to answer.
    logic->responseGimbalControlRight(true);
    EXPECT_EQ(device->count(), 0u);

    std::vector<std::string> names;
    logic->needResponseGimbalControlRight([&](const std::string& n) { names.push_back(n); });
    logic->needResponseGimbalControlRight(nullptr);  // ignored
    pushGimbalRequest(0x00ABCDEF, "SLAVE1");
    pushGimbalRequest(0x00012345, "B");
    EXPECT_EQ(names, (std::vector<std::string>{"SLAVE1", "B"}));
    ASSERT_TRUE(logic->requestControlRC());
    EXPECT_EQ(logic->requestControlRC()->ID, 0x00012345u);

    for (bool agree : {true, false}) {
        device->clear();
        logic->responseGimbalControlRight(agree);
        auto sent = device->sent(kSetRC, kGimbalControlRight);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sent[0].ext.isResponse());
        // Result byte, then the low 16 bits of the id.
        EXPECT_EQ(sent[0].body, paramtest::bytesOf({static_cast<std::uint8_t>(agree ? 0 : 1), 0x45, 0x23}));
    }
    EXPECT_TRUE(logic->requestControlRC());  // kept after the answer
}

TEST_F(RCLogicTest, NoBlockRunsAfterTheLogicIsGone) {
    int calls = 0;
    logic->syncTopBarRcType([&](std::uint32_t) { ++calls; });
    logic.reset();
    fnd::SingletonRegistry::instance().resetAll();
    fnd::testing::pumpMain();
    EXPECT_EQ(calls, 0);
}

}  // namespace
