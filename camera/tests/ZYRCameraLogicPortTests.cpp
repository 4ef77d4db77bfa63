// The camera logic against the emulated camera in-process over the real
// loopback link: the image-size loop runs until the camera shows the wanted
// proportion and starts again when it loses it, and photo and recording words
// of the control record come back as the three notifications, in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/logic/ZYRCameraLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRControlSetCommands.h"
#include "protocol/tests/emulator/LinkStack.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"

namespace {

constexpr std::uint8_t kCameraSet = 2;
constexpr std::uint8_t kSetImageSize = 18;

class CameraLogicLinkTest : public LinkStack<fnd::testing::RealTimeAppTest> {
protected:
    void SetUp() override {
        LinkStack::SetUp();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        control = emulator::EmulatorControlRecord::install(*device, table);
        logic = ZYRCameraLogic::sharedInstance();
        for (const char* name : {kPhotoShootNotification, kVideoStartNotification, kVideoStopNotification}) {
            observers.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
                name, [this](const fnd::Notification& note) { posted.push_back(note.name); }));
        }
        letGoodPeerIn();
        goodPeerIsServed(1);
    }
    void TearDown() override {
        observers.clear();
        logic.reset();
        control.reset();
        if (table) table->setPushSink(nullptr);
        LinkStack::TearDown();
    }
    std::string camera(const std::string& line) { return control->perform(line).value_or("(not taken)"); }
    std::size_t imageSizeRequests() const { return device->requestCount(kCameraSet, kSetImageSize); }
    void sendWord(std::uint32_t word) {
        auto pack = ZYRBasePack::createRequest<ZYRSpecialControllPack>();
        pack->setControlRecord(ControllStatusData{word, 0, 1, 0, 0, 0});
        ASSERT_TRUE(packs->sendPack(pack));
    }
    // Pumps for `seconds` of real time.
    static void pumpFor(double seconds) { fnd::testing::pumpMainUntil([] { return false; }, seconds); }

    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorControlRecord> control;
    std::shared_ptr<ZYRCameraLogic> logic;
    std::vector<fnd::Observation> observers;
    std::vector<std::string> posted;
};

TEST_F(CameraLogicLinkTest, TheImageSizeLoopRunsUntilTheCameraShowsTheWantedProportion) {
    // The camera starts at proportion 0; a phone's screen wants 1.
    ASSERT_EQ(ZYRCameraLogic::wantedProportion(), 1);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return imageSizeRequests() >= 3; }, 5)) << imageSizeRequests();
    EXPECT_TRUE(logic->isSettingCaptureFormat());

    EXPECT_EQ(camera("camera proportion 1"), "emulator: camera proportion 1");
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !logic->isSettingCaptureFormat(); }, 3));
    const auto stopped = imageSizeRequests();
    pumpFor(1.5);
    EXPECT_EQ(imageSizeRequests(), stopped) << "nothing once the proportion is right";

    EXPECT_EQ(camera("camera proportion 0"), "emulator: camera proportion 0");
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return imageSizeRequests() > stopped; }, 3));
    EXPECT_TRUE(logic->isSettingCaptureFormat());
}

TEST_F(CameraLogicLinkTest, PhotoAndRecordWordsComeBackAsTheThreeNotificationsInOrder) {
    // The proportion right first, so that capture pushes keep the status memory as it is.
    camera("camera proportion 1");
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !logic->isSettingCaptureFormat(); }, 3));
    pumpFor(0.5);
    EXPECT_TRUE(posted.empty());

    sendWord(controllPhotoWord(1));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return posted.size() >= 1; }, 3));
    pumpFor(1.2);  // the shot and its storing are over
    sendWord(kControllWordStartVideo);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return posted.size() >= 2; }, 3));
    pumpFor(1);
    sendWord(kControllWordStopVideo);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return posted.size() >= 3; }, 4));
    pumpFor(0.5);
    EXPECT_EQ(posted, (std::vector<std::string>{kPhotoShootNotification, kVideoStartNotification, kVideoStopNotification}));
}

}  // namespace
