// The camera logic through the real pack manager: the caption and quick-view
// packets as written, the quick-view read, the status edges from pushes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/logic/ZYRCameraLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"

namespace {

using paramtest::Device;

constexpr std::uint8_t kCameraSet = 2;

class CameraLogicTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<Device>();
        logic = ZYRCameraLogic::sharedInstance();
        for (const char* name : {kPhotoShootNotification, kVideoStartNotification, kVideoStopNotification}) {
            observers.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
                name, [this](const fnd::Notification& note) { posted.push_back(note.name); }));
        }
        fnd::testing::pumpMain();
        device->clear();
    }
    void pushStatus(std::uint8_t capture, std::uint8_t recording) {
        ZYRCameraPushStatusInfoStruct status{};
        status.setStateBits(3, 3, capture);
        status.setStateBits(6, 2, recording);
        device->push(1, kCameraSet, 128, fnd::Data(&status, sizeof status));
    }
    std::vector<std::uint8_t> bodies(std::uint8_t cmdID) const {
        std::vector<std::uint8_t> out;
        for (const auto& f : device->sent(kCameraSet, cmdID)) out.push_back(f.body.size() == 1 ? f.body.bytes()[0] : 0xEE);
        return out;
    }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRCameraLogic> logic;
    std::vector<fnd::Observation> observers;
    std::vector<std::string> posted;
};

TEST_F(CameraLogicTest, CaptionSendsOneByteAndHandsTheReplyOn) {
    unsigned state = 0;
    logic->setCameraVideoCaption(true, [&](const ZYRPackPtr&, unsigned s) { state = s; });
    logic->setCameraVideoCaption(false, nullptr);
    fnd::testing::pumpMain();
    EXPECT_EQ(bodies(98), (std::vector<std::uint8_t>{128, 0}));
    device->reply(device->sent(kCameraSet, 98).front(), 0, {});
    EXPECT_EQ(state, static_cast<unsigned>(PackStateReplied));
}

TEST_F(CameraLogicTest, QuickViewWritesWrapModulo128AndOffIsZero) {
    for (int seconds : {0, 3, 200}) {
        logic->setQuickViewTime(seconds);
        fnd::testing::pumpMain();
        auto sets = device->sent(kCameraSet, 78);
        ASSERT_FALSE(sets.empty());
        device->reply(sets.back(), 0, {});
    }
    EXPECT_EQ(bodies(78), (std::vector<std::uint8_t>{0x00, 0x83, 0xC8}));
}

TEST_F(CameraLogicTest, QuickViewReadNeedsTheEnableBit) {
    struct Case {
        std::uint8_t reply;
        std::int64_t seconds;
    };
    for (const Case c : {Case{0x85, 5}, Case{0x05, 0}, Case{0x80, 0}}) {
        fnd::Value read;
        unsigned error = 99;
        auto reader = std::make_shared<int>(0);
        logic->quickViewTime()->resetData();
        logic->quickViewTime()->readDataByTarget(reader, [&](const std::shared_ptr<ZYRData>& d, unsigned e, const fnd::Value&) {
            read = d->currentData();
            error = e;
        });
        fnd::testing::pumpMain();
        auto gets = device->sent(kCameraSet, 79);
        ASSERT_FALSE(gets.empty());
        device->reply(gets.back(), 0, fnd::Data{c.reply});
        device->clear();
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(read.toInt(), c.seconds) << int(c.reply);
    }
}

TEST_F(CameraLogicTest, StatusEdgesAgainstThePreviousPush) {
    // The first push after creation posts nothing, whatever it holds.
    pushStatus(2, 2);
    EXPECT_TRUE(posted.empty());
    pushStatus(0, 0);
    EXPECT_EQ(posted, (std::vector<std::string>{kVideoStopNotification}));
    posted.clear();
    // Both edges in one push: the photo first.
    pushStatus(2, 2);
    EXPECT_EQ(posted, (std::vector<std::string>{kPhotoShootNotification, kVideoStartNotification}));
    posted.clear();
    // Capture 2 -> 1 and recording 2 -> 3 are no edges; 3 -> 0 stops once.
    pushStatus(1, 3);
    pushStatus(1, 0);
    pushStatus(1, 0);
    EXPECT_EQ(posted, (std::vector<std::string>{kVideoStopNotification}));
    posted.clear();
    // The link's loss: the next push counts as the first.
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
    fnd::testing::pumpMain();
    pushStatus(2, 2);
    EXPECT_TRUE(posted.empty());
}

TEST_F(CameraLogicTest, MeteringTypeIsPlainStorage) {
    EXPECT_EQ(logic->currentMeteringType(), 0);
    logic->setCurrentMeteringType(2);
    EXPECT_EQ(ZYRCameraLogic::sharedInstance()->currentMeteringType(), 2);
    logic->setCameraCenterMeteringType();
    fnd::testing::pumpMain();
    EXPECT_EQ(bodies(34), (std::vector<std::uint8_t>{0}));
}

}  // namespace
