// The camera logic through the real pack manager: the caption and quick-view
// packets as written, the quick-view read and write completions, the status
// edges from pushes, the image-size loop by screen class and role.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/logic/ZYRCameraLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "remote/ZYRRCLogic.h"
#include "ui/Screen.h"

namespace {

using paramtest::Device;

// Command set of all the traffic here; the command number tells the rest apart: pushes 128
// (status) and 129 (capture), requests 18 (image size), 34 (metering), 50 and 51 (spot area), 78
// and 79 (quick view) and 98 (caption), where the pairs are write, then read.
constexpr std::uint8_t kCameraSet = 2;

// Drives the shared logic from both ends: tests call it or push camera records through the device,
// then look at the frames the device recorded, the completion's error and the notification names
// in `posted`. Requests go out when the main queue is pumped, so a test pumps before it looks for
// them, and time moves by the test clock alone.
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
        // Drops whatever the set-up itself sent, so request counts in the tests start from zero.
        device->clear();
    }
    // The screen is shared between tests: one that chose the iPad must not leave its screen class
    // to the next. The caches go too, since they would still answer for the old screen.
    void TearDown() override {
        ui::Screen::main().configure(ui::ScreenType::IPhone6);
        UIDeviceZYRUIKit::resetCaches();
        AppTest::TearDown();
    }
    // The cache reset must follow the configure call, or the logic could go on using the class
    // worked out for the earlier screen.
    void setScreen(ui::ScreenType type) {
        ui::Screen::main().configure(type);
        UIDeviceZYRUIKit::resetCaches();
    }
    // Everything but the image size is zero in this record. Its first byte, 4, is the same one
    // that the logic's own set requests are checked for, so the proportion is what differs between
    // a right and a wrong push.
    void pushCapture(std::uint8_t proportion) {
        CaptureParamInfo param{};
        param.imageSize = CameraImageSize{4, proportion};
        device->push(1, kCameraSet, 129, fnd::Data(&param, sizeof param));
    }
    // The proportions of the set-image-size requests written so far.
    std::vector<std::uint8_t> imageSizeRequests() const {
        std::vector<std::uint8_t> out;
        for (const auto& f : device->sent(kCameraSet, 18)) {
            EXPECT_EQ(f.body.size(), 2u);
            // The size check above does not end the test, so this guard keeps a short body from
            // being read past its end; such a request is reported and left out of the list.
            if (f.body.size() == 2) {
                EXPECT_EQ(f.body.bytes()[0], 4);
                out.push_back(f.body.bytes()[1]);
            }
        }
        return out;
    }
    // Capture and recording are the two values the edges are judged by; the rest of the record
    // stays zero. The push has been handled when this returns, so tests check `posted` without
    // pumping.
    void pushStatus(std::uint8_t capture, std::uint8_t recording) {
        ZYRCameraPushStatusInfoStruct status{};
        status.setStateBits(3, 3, capture);
        status.setStateBits(6, 2, recording);
        device->push(1, kCameraSet, 128, fnd::Data(&status, sizeof status));
    }
    std::vector<std::uint8_t> bodies(std::uint8_t cmdID) const {
        std::vector<std::uint8_t> out;
        // A body that is not one byte long shows up as 0xEE, a value no test expects, so it fails
        // the comparison instead of vanishing from it.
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
    // On is 128 and off is 0. Both were sent before the pump and both arrive: a later caption does
    // not drop a queued one.
    EXPECT_EQ(bodies(98), (std::vector<std::uint8_t>{128, 0}));
    device->reply(device->sent(kCameraSet, 98).front(), 0, {});
    EXPECT_EQ(state, static_cast<unsigned>(PackStateReplied));
}

// Durations past the 7 bits are limited, not wrapped (200 s once went out as 72 s, 128 s as "on, 0 s").
TEST_F(CameraLogicTest, QuickViewWritesAreLimitedTo127SecondsAndOffIsZero) {
    for (int seconds : {0, 3, 127, 128, 200, -5}) {
        logic->setQuickViewTime(seconds);
        fnd::testing::pumpMain();
        auto sets = device->sent(kCameraSet, 78);
        ASSERT_FALSE(sets.empty());
        // Each write is answered before the next is made, so none is left waiting; the newest
        // request is the last in the list.
        device->reply(sets.back(), 0, {});
    }
    // The top bit says on and the low 7 bits hold the seconds: 3 gives 0x80 + 3 = 0x83 and 127
    // gives 0xFF, as do 128 and 200 after limiting. 0 and -5 go out as 0x00, without the top bit.
    EXPECT_EQ(bodies(78), (std::vector<std::uint8_t>{0x00, 0x83, 0xFF, 0xFF, 0xFF, 0x00}));
}

// Only the camera's own answer completes with error 0: a refusal, a time-out or a
// cancel (once taken for the camera's value) is a failed exchange.
TEST_F(CameraLogicTest, QuickViewCompletionsBothWays) {
    enum class End { Reply, Refuse, Cancel, Timeout };
    struct Case {
        End end;
        unsigned error;
    };
    // Ends the newest request of the given command in one of the four ways, then pumps so that its
    // completion has run before the caller checks the error. An assertion failing in here leaves
    // the lambda, not the whole test.
    const auto finish = [&](End end, std::uint8_t cmdID, const fnd::Data& body) {
        auto sent = device->sent(kCameraSet, cmdID);
        ASSERT_FALSE(sent.empty());
        switch (end) {
            case End::Reply: device->reply(sent.back(), 0, body); break;
            // The refusal carries the same body as the good reply, so the error must come from the
            // return code and not from missing data.
            case End::Refuse: device->reply(sent.back(), 1, body); break;
            case End::Cancel:
                ZYRPackManager::sharedInstance()->cancelPackWithFliter([](const ZYRPackPtr&) { return true; });
                break;
            // Nothing is answered; 30 s on the test clock must outlast the request's waiting time.
            case End::Timeout: clock().advanceSeconds(30); break;
        }
        fnd::testing::pumpMain();
    };
    for (const Case c : {Case{End::Reply, 0}, Case{End::Refuse, 3}, Case{End::Cancel, 3}, Case{End::Timeout, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.end));
        auto target = std::make_shared<int>(0);
        // 99 is neither expected result, so a completion that never runs fails the check.
        unsigned readError = 99;
        fnd::Value read;
        // Forgets the value left by the round before, since this read has to put a new request on
        // the link.
        logic->quickViewTime()->resetData();
        logic->quickViewTime()->readDataByTarget(target, [&](const std::shared_ptr<ZYRData>& d, unsigned e, const fnd::Value&) {
            readError = e;
            read = d->currentData();
        });
        fnd::testing::pumpMain();
        // 0x86 is the on bit plus 6 seconds.
        finish(c.end, 79, fnd::Data{0x86});
        EXPECT_EQ(readError, c.error);
        if (c.error == 0) {
            EXPECT_EQ(read.toInt(), 6);
        }
        // Without this the next round would find this round's frames, and the exact comparison of
        // the written bytes below would fail.
        device->clear();

        unsigned writeError = 99;
        logic->quickViewTime()->writeData(fnd::Value(std::int64_t{4}), target,
                                          [&](const std::shared_ptr<ZYRData>&, unsigned e, const fnd::Value&) { writeError = e; });
        fnd::testing::pumpMain();
        EXPECT_EQ(bodies(78), (std::vector<std::uint8_t>{0x84}));
        finish(c.end, 78, {});
        EXPECT_EQ(writeError, c.error);
        device->clear();
    }
}

TEST_F(CameraLogicTest, TheValuesAreNamedMembersOfTheLogic) {
    // The identifier is made of the class name, a dash and the member's name with its underscore,
    // so renaming either changes it.
    EXPECT_EQ(logic->quickViewTime()->identifier(), "ZYRCameraLogic-_quickViewTime");
    EXPECT_EQ(logic->areaNumber()->identifier(), "ZYRCameraLogic-_areaNumber");
}

// A newer area drops one still queued (cancel option 1); only a reply counts as written.
TEST_F(CameraLogicTest, SpotAreaWriteDropsTheQueuedOneAndReadsThreeBytes) {
    auto target = std::make_shared<int>(0);
    std::vector<unsigned> states;
    // Not pumped yet, so this area is still in the queue when the write of 9 below arrives and
    // cancels it.
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetSpotMeteringAreaPack::packWithType(7),
                                               [&](const ZYRPackPtr&, unsigned state) { states.push_back(state); });
    std::vector<unsigned> errors;
    logic->areaNumber()->writeData(fnd::Value(fnd::Data{9}), target,
                                   [&](const std::shared_ptr<ZYRData>&, unsigned e, const fnd::Value&) { errors.push_back(e); });
    fnd::testing::pumpMain();
    EXPECT_EQ(states, (std::vector<unsigned>{PackStateCancelled}));
    auto sets = device->sent(kCameraSet, 50);
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().body, (fnd::Data{9}));
    device->reply(sets.back(), 0, {});
    fnd::testing::pumpMain();
    // A list rather than a single value, so that a completion running twice would show.
    EXPECT_EQ(errors, (std::vector<unsigned>{0}));

    unsigned readError = 99;
    fnd::Value read;
    logic->areaNumber()->resetData();
    logic->areaNumber()->readDataByTarget(target, [&](const std::shared_ptr<ZYRData>& d, unsigned e, const fnd::Value&) {
        readError = e;
        read = d->currentData();
    });
    fnd::testing::pumpMain();
    auto gets = device->sent(kCameraSet, 51);
    ASSERT_FALSE(gets.empty());
    device->reply(gets.back(), 0, fnd::Data{9, 1, 2});
    fnd::testing::pumpMain();
    EXPECT_EQ(readError, 0u);
    ASSERT_TRUE(read.isData());
    // The whole 3-byte reply is the value, not just the area number in its first byte.
    EXPECT_EQ(read.data(), (fnd::Data{9, 1, 2}));

    // A reply short of its 3 bytes is no value.
    device->clear();
    logic->areaNumber()->resetData();
    logic->areaNumber()->readDataByTarget(target, [&](const std::shared_ptr<ZYRData>&, unsigned e, const fnd::Value&) { readError = e; });
    fnd::testing::pumpMain();
    gets = device->sent(kCameraSet, 51);
    ASSERT_FALSE(gets.empty());
    device->reply(gets.back(), 0, fnd::Data{9, 1});
    fnd::testing::pumpMain();
    // The variable still held 0 from the good read, so 3 can only come from this completion.
    EXPECT_EQ(readError, 3u);
}

TEST_F(CameraLogicTest, QuickViewReadNeedsTheEnableBit) {
    struct Case {
        std::uint8_t reply;
        std::int64_t seconds;
    };
    // 0x85 is on with 5 seconds; 0x05 has the seconds but not the on bit and reads as 0; 0x80 is
    // on with 0 seconds. All three are good answers with error 0: off is a value, not a failure.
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
    // The first push posted nothing but was kept: recording going from 2 to 0 against it gives the
    // stop. Capture going from 2 to 0 posts nothing.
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
    // Recording is already 0 here, so the repeated push must not post a second stop.
    pushStatus(1, 0);
    EXPECT_EQ(posted, (std::vector<std::string>{kVideoStopNotification}));
    posted.clear();
    // The link's loss: the next push counts as the first.
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
    fnd::testing::pumpMain();
    // Against the last push before the loss (1, 0) this would have started a recording; silence
    // shows that the old status is gone.
    pushStatus(2, 2);
    EXPECT_TRUE(posted.empty());
}

// Capture pushes between status pushes: with the right proportion and no loop running they
// leave the kept status alone (each once emptied it, so no edge was ever posted); stopping a
// running loop and losing the link empty it.
TEST_F(CameraLogicTest, StatusEdgesOverSequencesWithCapturePushesBetween) {
    // Events: 's' + capture + recording digits a status push, 'c' + proportion a capture
    // push, 'b' the link's loss.
    struct Case {
        const char* name;
        std::vector<std::string> events;
        std::vector<std::string> posted;
    };
    // In the second case recording going from 1 to 2 is no start, and in the third capture going
    // from 1 to 2 is no photo; both need to come from 0. In the fourth, c0 starts the loop and c1
    // stops it, which empties the kept status, so s22 counts as a first push. In the fifth the
    // loop still runs, s00 is still kept and s22 posts both.
    const std::vector<Case> cases = {
        {"right proportion between", {"s00", "c1", "s20", "c1", "s00", "c1", "s02"}, {kPhotoShootNotification, kVideoStartNotification}},
        {"recording 1-2-3-0", {"s01", "c1", "s02", "c1", "s03", "c1", "s00"}, {kVideoStopNotification}},
        {"capture 1 to 2", {"s10", "c1", "s20"}, {}},
        {"loop started and stopped", {"s00", "c0", "c1", "s22"}, {}},
        {"loop started, still running", {"s00", "c0", "s22"}, {kPhotoShootNotification, kVideoStartNotification}},
        {"link lost", {"s00", "b", "s22", "s00"}, {kVideoStopNotification}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One case may end with the loop running and all leave a last status behind; both are
        // undone here so that each case begins with a first push.
        logic->stopSetCaptureFormat();
        logic->forgetLastStatus();
        posted.clear();
        for (const auto& e : c.events) {
            if (e[0] == 's') pushStatus(static_cast<std::uint8_t>(e[1] - '0'), static_cast<std::uint8_t>(e[2] - '0'));
            else if (e[0] == 'c') pushCapture(static_cast<std::uint8_t>(e[1] - '0'));
            else fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
            fnd::testing::pumpMain();
        }
        EXPECT_EQ(posted, c.posted);
    }
}

TEST_F(CameraLogicTest, TheImageSizeLoopFollowsTheScreenClass) {
    struct Case {
        ui::ScreenType screen;
        std::uint8_t wrong, right;
    };
    // The phone wants proportion 1 and the iPad 0, so what is wrong for one is right for the
    // other.
    for (const Case c : {Case{ui::ScreenType::IPhone6, 0, 1}, Case{ui::ScreenType::IPad, 1, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.screen));
        setScreen(c.screen);
        device->clear();
        // Sent at once, then every 0.7 s; more wrong pushes make no second timer.
        pushCapture(c.wrong);
        EXPECT_TRUE(logic->isSettingCaptureFormat());
        // Checked before any pump: the first request goes out while the push is being handled.
        EXPECT_EQ(imageSizeRequests(), (std::vector<std::uint8_t>{c.right}));
        pushCapture(c.wrong);
        logic->needSetCaptureFormat();
        // Just short of the period. The 0.01 s after it completes 0.7 s and brings the second
        // request, the next 0.7 s the third; a second timer would have made more than three.
        clock().advanceSeconds(0.69);
        fnd::testing::pumpMain();
        EXPECT_EQ(imageSizeRequests().size(), 1u);
        clock().advanceSeconds(0.01);
        fnd::testing::pumpMain();
        clock().advanceSeconds(0.7);
        fnd::testing::pumpMain();
        EXPECT_EQ(imageSizeRequests(), (std::vector<std::uint8_t>(3, c.right)));
        // The right proportion stops it.
        pushCapture(c.right);
        EXPECT_FALSE(logic->isSettingCaptureFormat());
        // More than four periods, so a timer left running would have sent again.
        clock().advanceSeconds(3);
        fnd::testing::pumpMain();
        EXPECT_EQ(imageSizeRequests().size(), 3u);
    }
}

TEST_F(CameraLogicTest, ASlaveControllerNeverStartsTheLoopAndStopsARunningOne) {
    auto rc = ZYRRCLogic::sharedInstance();
    rc->setRcType(1);
    pushCapture(0);
    EXPECT_FALSE(logic->isSettingCaptureFormat());
    rc->setRcType(0);
    pushCapture(0);
    ASSERT_TRUE(logic->isSettingCaptureFormat());
    // The one request sent at the start; the count must stay at 1 from here on.
    EXPECT_EQ(imageSizeRequests().size(), 1u);
    // Turned slave while running: the next tick stops without sending.
    rc->setRcType(1);
    // The role is looked at again on each tick, before sending, so a change needs no push to take
    // effect.
    clock().advanceSeconds(0.7);
    fnd::testing::pumpMain();
    EXPECT_FALSE(logic->isSettingCaptureFormat());
    EXPECT_EQ(imageSizeRequests().size(), 1u);
    // The role is kept in a shared object, so it is put back for whatever runs next.
    rc->setRcType(0);
}

TEST_F(CameraLogicTest, ALinkLossStopsTheLoop) {
    pushCapture(0);
    ASSERT_TRUE(logic->isSettingCaptureFormat());
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
    fnd::testing::pumpMain();
    EXPECT_FALSE(logic->isSettingCaptureFormat());
    // Two full periods pass, and the count stays at the single request sent when the loop started.
    clock().advanceSeconds(2);
    fnd::testing::pumpMain();
    EXPECT_EQ(imageSizeRequests().size(), 1u);
}

TEST_F(CameraLogicTest, MeteringTypeIsPlainStorage) {
    EXPECT_EQ(logic->currentMeteringType(), 0);
    logic->setCurrentMeteringType(2);
    EXPECT_EQ(ZYRCameraLogic::sharedInstance()->currentMeteringType(), 2);
    logic->setCameraCenterMeteringType();
    fnd::testing::pumpMain();
    // A single request with 0: storing type 2 above sent nothing, and the centre request does not
    // take its value from the stored type.
    EXPECT_EQ(bodies(34), (std::vector<std::uint8_t>{0}));
}

}  // namespace
