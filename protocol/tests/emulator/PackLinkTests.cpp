// The pack manager against the emulated devices over the real USB link on
// loopback (system-given ports): requests out through the service manager,
// replies and pushes back through the root path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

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

// Raw peers on the command port in place of the emulator.
class PackRawPeerTest : public LinkStack<fnd::testing::RealTimeAppTest> {
protected:
    // A flight-controller display push with a body of `bodyLength` bytes.
    static fnd::Data osdFrame(std::size_t bodyLength) {
        PackExtHeader ext;
        ext.setSenderType(3);
        ext.cmdSet = 3;
        ext.cmdID = 67;
        return emulator::EmulatorProtocolDevice::encodeFrame(ext, nullptr, fnd::Data(bodyLength));
    }
};

// Waits without running the main queue (what waits for it stays queued).
bool waitOffMain(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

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

// What a link delivered that still waits for the main queue when it breaks
// is not heard after its loss: its pushes would count the modules as
// connected on the next link, its replies would answer for it.
TEST_F(PackRawPeerTest, DeliveriesOfABrokenLinkAreNotHeardAfterItsLoss) {
    std::atomic<int> osd{0};
    auto target = std::make_shared<int>(0);
    packs->addListenPackClass(ZYRMCPushOsdPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++osd; });
    const int first = peer(commandPort);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected(); }, 5));
    auto answer = std::make_shared<Answer>();
    packs->sendPack(ZYRCommonGetVersionPack::versionPackFor_Camera(), [answer](const ZYRPackPtr& r, unsigned s) {
        answer->reply = r;
        answer->state = s;
    });
    // Pushes and the reply decoded, all waiting for the main queue.
    const fnd::Data request = loopback::readFor(first, zyr::pack::kPackMinLengthV1, 5);
    ASSERT_EQ(request.size(), static_cast<std::size_t>(zyr::pack::kPackMinLengthV1));
    PackExtHeader ext;
    std::memcpy(&ext, request.bytes() + zyr::pack::kPackHeaderSize, sizeof ext);
    std::swap(ext.sender, ext.receiver);
    ext.setIsResponse(1);
    const std::uint8_t result = 0;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(loopback::sendAll(first, osdFrame(49).view()));
    ASSERT_TRUE(loopback::sendAll(first, emulator::EmulatorProtocolDevice::encodeFrame(ext, &result, fnd::Data(29)).view()));
    ASSERT_TRUE(waitOffMain([&] { return packs->asyncWaitingCount() == 0 && packs->pendingPushCount() == 3; }, 5));
    const std::uint64_t generation = packs->linkGeneration();
    closePeer(first);
    ASSERT_TRUE(waitOffMain([&] { return !connected(); }, 5));
    EXPECT_TRUE(waitOffMain([&] { return packs->linkGeneration() != generation; }, 5));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return answer->state != 0; }, 5));
    fnd::testing::pumpMain();
    EXPECT_EQ(answer->state, PackStateTimeout);
    EXPECT_EQ(answer->reply, nullptr);
    EXPECT_EQ(osd, 0);
    // The next link's are heard.
    const int next = peer(commandPort);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected(); }, 5));
    ASSERT_TRUE(loopback::sendAll(next, osdFrame(49).view()));
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return osd == 1; }, 5));
}

// A frame never spans two connections: the partial frame a connection
// leaves does not swallow the first bytes of the next.
TEST_F(PackRawPeerTest, ANewConnectionStartsWithoutThePartialFrameOfTheLast) {
    std::atomic<int> osd{0};
    auto target = std::make_shared<int>(0);
    packs->addListenPackClass(ZYRMCPushOsdPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++osd; });
    const fnd::Data longFrame = osdFrame(960);
    const int first = peer(commandPort);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected(); }, 5));
    ASSERT_TRUE(loopback::sendAll(first, longFrame.view().first(104)));
    closePeer(first);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !connected(); }, 5));
    for (int connection = 0; connection < 2; ++connection) {
        const int next = peer(commandPort);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected(); }, 5));
        ASSERT_TRUE(loopback::sendAll(next, osdFrame(49).view()));
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return osd == connection + 1; }, 5)) << "connection " << connection;
        // This one too ends on a partial frame.
        ASSERT_TRUE(loopback::sendAll(next, longFrame.view().first(104)));
        closePeer(next);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !connected(); }, 5));
    }
}
