/*
 * These tests run the app's pack manager against an emulated device in one process, with no link
 * in between. A request leaves through the writer straight into the device, and the device's
 * output callback hands its frames back to the manager. Completions write into a local Outcome,
 * which a test reads only after pumping the main queue or advancing the clock. The last test
 * bypasses the manager, feeding raw bytes to the device and collecting what it sends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace {

// The app's writes go straight into the device; its frames straight back.
class DeviceWriter final : public ZYRPackWriter {
public:
    explicit DeviceWriter(emulator::EmulatorProtocolDevice& d) : device(d) {}
    bool writePackData(const fnd::Data& frame) override {
        ++writes;
        device.commandBytesFromApp(frame.view());
        // The write always counts as accepted; a lost answer is simulated inside the device, with
        // dropReplies.
        return true;
    }
    // Borrowed, not owned: the device must stay alive for as long as anything can still write.
    emulator::EmulatorProtocolDevice& device;
    int writes = 0;
};

class EmulatorDeviceTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        manager = std::make_shared<ZYRPackManager>();
        // No factory is installed here, so the tests rely on the one the manager starts with. The
        // typed listeners and the casts of replies depend on it.
        ASSERT_NE(manager->packFactory(), nullptr) << "the command table types the frames";
        writer = std::make_shared<DeviceWriter>(*device);
        manager->setPackWriter(writer);
        // The callback looks up the manager member at each call, so the device must not emit once
        // that member is empty.
        device->setOutput([this](const fnd::Data& f) { manager->receiveCommandData(f); });
    }
    void TearDown() override {
        // Pushing stops first because the output callback dereferences the manager, which the next
        // line resets.
        device->stopPushing();
        manager.reset();
        device.reset();
        AppTest::TearDown();
    }
    // The defaults mean "not completed yet"; calls shows whether a completion has run at all.
    struct Outcome {
        ZYRPackPtr reply;
        unsigned state = 0;
        int calls = 0;
    };
    // The completion holds the Outcome by reference, so the Outcome must outlive the request.
    ZYRPackCompletion into(Outcome& o) {
        return [&o](const ZYRPackPtr& r, unsigned s) {
            o.reply = r;
            o.state = s;
            ++o.calls;
        };
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<ZYRPackManager> manager;
    std::shared_ptr<DeviceWriter> writer;
};

}  // namespace

TEST_F(EmulatorDeviceTest, VersionRequestGetsTheModulesVersionRecord) {
    Outcome o;
    auto req = ZYRCommonGetVersionPack::versionPackFor_MC();
    manager->sendPack(req, into(o));
    fnd::testing::pumpMain();
    ASSERT_EQ(o.state, PackStateReplied);
    ASSERT_NE(o.reply, nullptr);
    EXPECT_TRUE(o.reply->isKindOf<ZYRCommonGetVersionPack>());
    EXPECT_EQ(o.reply->result(), 0);
    EXPECT_EQ(o.reply->bodyLength(), 29);
    EXPECT_EQ(o.reply->extHeader()->senderType(), 3);
    EXPECT_EQ(o.reply->seqNum(), req->seqNum());
    const auto v = std::static_pointer_cast<ZYRCommonGetVersionPack>(o.reply)->responseRecord();
    EXPECT_EQ(std::string(v.hardwareVersion), "EMU-3");
    ASSERT_EQ(device->requests().size(), 1u);
    EXPECT_EQ(device->requests()[0].ext.cmdID, 1);

    // The number 14 is also what packWithType gets below, so the reply must carry this text and
    // not the "EMU-3" checked above.
    device->setVersionHardware(14, "GR-2");
    Outcome radio;
    manager->sendPack(ZYRCommonGetVersionPack::packWithType(14), into(radio));
    fnd::testing::pumpMain();
    ASSERT_EQ(radio.state, PackStateReplied);
    EXPECT_EQ(std::string(std::static_pointer_cast<ZYRCommonGetVersionPack>(radio.reply)->responseRecord().hardwareVersion),
              "GR-2");
}

TEST_F(EmulatorDeviceTest, RefusedDelayedAndDroppedReplies) {
    device->setResult(2, 42, 0xE1);
    Outcome refused;
    manager->sendPack(ZYRCameraSetISOPack::packWithType(3), into(refused));
    fnd::testing::pumpMain();
    // A refusal still ends as replied: the state says that an answer came, the result code says
    // which.
    ASSERT_EQ(refused.state, PackStateReplied);
    EXPECT_EQ(refused.reply->result(), 0xE1);

    device->setReplyDelay(2, 43, 0.5);
    Outcome delayed;
    manager->sendPack(ZYRBasePack::createRequest<ZYRCameraGetISOPack>(), into(delayed));
    // The delay is 0.5 s, so it is checked from both sides: nothing at 0.4 s, the reply by 0.6 s.
    advance(0.4);
    EXPECT_EQ(delayed.calls, 0);
    advance(0.2);
    EXPECT_EQ(delayed.state, PackStateReplied);

    // The first request is dropped, and its resend (the same sequence
    // number) with it; the next request is answered.
    device->dropReplies(2, 17, 1);
    // Each call builds a fresh request, so the second one isn't taken for a resend of the first.
    // With one retry at 0.5 s, the writes fall at 0 and 0.5 s and the timeout at about 1 s,
    // between the checks at 0.4 and 1.1 s.
    auto makeGet = [] {
        auto get = ZYRBasePack::createRequest<ZYRCameraGetModePack>();
        get->setRetryTime(1);
        get->setRetryInterval(0.5);
        return get;
    };
    Outcome dropped;
    manager->sendPack(makeGet(), into(dropped));
    advance(0.4);
    EXPECT_EQ(dropped.calls, 0);
    advance(0.7);
    EXPECT_EQ(dropped.state, PackStateTimeout);
    // Dropped requests are counted too: the first write and its one resend.
    EXPECT_EQ(device->requestCount(2, 17), 2u);
    Outcome next;
    manager->sendPack(makeGet(), into(next));
    advance(0.1);
    EXPECT_EQ(next.state, PackStateReplied);
}

TEST_F(EmulatorDeviceTest, StreamedCommandsGetNoReply) {
    auto p = ZYRCameraSetISOPack::packWithType(1);
    p->extHeader()->setIsNeedRes(0);
    Outcome o;
    manager->sendPack(p, into(o));
    fnd::testing::pumpMain();
    // With no reply wanted, the manager completes the request as replied but passes a null pack,
    // so this state alone doesn't promise a reply to read.
    EXPECT_EQ(o.state, PackStateReplied);
    EXPECT_EQ(o.reply, nullptr);
    EXPECT_EQ(device->requestCount(2, 42), 1u);
    EXPECT_EQ(manager->asyncWaitingCount(), 0u);
}

TEST_F(EmulatorDeviceTest, PushesFollowTheModelAtTheirRates) {
    auto target = std::make_shared<int>(0);
    std::vector<std::shared_ptr<ZYRMCPushOsdPack>> osd;
    int radioListener = 0, battery = 0, gimbal = 0;
    manager->addListenPackClass<ZYRMCPushOsdPack>(target, [&](const std::shared_ptr<ZYRMCPushOsdPack>& p) { osd.push_back(p); });
    int typedRadioListener = 0;
    // The pack heard here is of another class than the one registered, so its body is read as a
    // record through the base pointer instead of a cast.
    manager->addListenPackClass(ZYROFDMPushOsdPack::staticPackClass(), target, [&](const ZYRPackPtr& p) {
        ++radioListener;
        EXPECT_EQ(p->bodyRecord<ZYROsdStruct>().barometerHeight, 123);
    });
    manager->addListenPackClass<ZYROFDMPushOsdPack>(target, [&](const std::shared_ptr<ZYROFDMPushOsdPack>&) { ++typedRadioListener; });
    manager->addListenPackClass(ZYRCenterPushBatteryCommonInfoPack::staticPackClass(), target,
                                [&](const ZYRPackPtr&) { ++battery; });
    manager->addListenPackClass(ZYRGimbalPushGimbalAttiPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++gimbal; });

    device->updateModel([](emulator::AircraftModel& m) {
        m.height = 12.3;
        m.pitch = -4.5;
        m.speedNorth = 10;
    });
    device->startPushing();
    for (int i = 0; i < 10; ++i) advance(0.1);
    device->stopPushing();
    // Another second with pushing stopped: any push that still came would raise the counts above
    // ten.
    for (int i = 0; i < 10; ++i) advance(0.1);

    ASSERT_EQ(osd.size(), 10u);
    EXPECT_EQ(radioListener, 10) << "the ground radio's listeners hear the flight controller";
    EXPECT_EQ(typedRadioListener, 0) << "a typed listener never gets another class";
    EXPECT_EQ(gimbal, 10);
    // One battery push in the same second that brings ten of the others.
    EXPECT_EQ(battery, 1);
    const ZYROsdStruct rec = osd.back()->requestRecord();
    // The record holds tenths in whole numbers: 12.3 becomes 123, -4.5 becomes -45 and 10 becomes
    // 100.
    EXPECT_EQ(rec.barometerHeight, 123);
    EXPECT_EQ(rec.pitch, -45);
    EXPECT_EQ(rec.speedX, 100);
    // Ten steps of 0.1 s at 10 m/s north: 10 m further north, in radians.
    const double startRad = 22.5431 * 3.14159265358979323846 / 180.0;
    // The expected change is about 1.57e-6 rad; the tolerance of 1e-12 rad is a few micrometres on
    // the ground.
    EXPECT_NEAR(rec.latitude - startRad, 10.0 / 6378137.0, 1e-12);
}

TEST_F(EmulatorDeviceTest, DamagedBytesFromTheAppAreSkipped) {
    auto req = ZYRBasePack::createRequest<ZYRCameraGetISOPack>();
    // This request never goes through sendPack, so the number is set by hand for the reply to be
    // matched below.
    req->extHeader()->setSeqNum(9);
    const fnd::Data good = *req->encode();
    fnd::Data bad = good;
    bad[5] ^= 0x01;  // breaks the CRC-16
    fnd::Data all{0x00, 0x55};
    all.append(bad.view());
    all.append(good.view());
    std::vector<fnd::Data> out;
    // Replaces the fixture's callback, so replies are collected here and don't reach the manager.
    device->setOutput([&](const fnd::Data& f) { out.push_back(f); });
    device->commandBytesFromApp(all.view());
    // One answer for the two frames: the damaged one gets none, and the good one behind it is
    // still found.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][6], 9);           // same sequence number
    EXPECT_EQ(out[0][8] & 0x80, 0x80);  // the reply flag
    EXPECT_GE(device->badFrameCount(), 1u);
}
