// What the general settings and debug panels ask of the emulated modules,
// through the application's own pack manager on the manual clock: the card
// format with its answer rules, the parameter resets, the gimbal's
// calibration, the reboots, the satellite and radio signals, and what
// `snr`, `state` and `requests` show of them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

using emulator::EmulatorMaintenance;
using emulator::EmulatorProtocolDevice;

class EmulatorMaintenanceTest : public emulator::testing::AircraftTest {
public:
    fnd::Value stateValue() { return *fnd::json::parse(run("state")); }
    // Sends through the application's pack manager without waiting; `*state`
    // is the completion's state once it came (0 until then).
    std::shared_ptr<unsigned> post(const ZYRPackPtr& pack, ZYRPackPtr* reply = nullptr) {
        auto state = std::make_shared<unsigned>(0);
        manager->sendPack(pack, [state, reply](const ZYRPackPtr& r, unsigned s) {
            *state = s;
            if (reply) *reply = r;
        });
        fnd::testing::pumpMain();
        return state;
    }
    std::size_t repliesTo(int cmdSet, int cmdID) const {
        std::size_t n = 0;
        for (const auto& f : frames) n += f.reply && f.cmdSet == cmdSet && f.cmdID == cmdID;
        return n;
    }
    // Single photos through the ground radio's control record.
    void takePhotos(int count) {
        for (int i = 0; i < 2 * count; ++i) {
            ControllStatusData r{i % 2 ? 0u : controllPhotoWord(1), 0, 1, 0, 0, 0};
            r.updateChecksum();
            PackExtHeader ext;
            ext.sender = PackDevice::make(2, 0);
            ext.receiver = PackDevice::make(emulator::EmulatorControlRecord::kGroundRadio, 0);
            ext.setIsNeedRes(2);
            ext.cmdSet = 1;
            ext.cmdID = 1;
            device->commandBytesFromApp(
                EmulatorProtocolDevice::encodeFrame(ext, nullptr, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&r), sizeof r))
                    .view());
        }
    }
    ZYRCameraPushStatusInfoStruct cameraStatus() const { return last<ZYRCameraPushStatusInfoStruct>(2, 128); }
};

std::shared_ptr<ZYRCameraFormatSDCardPack> formatPack() { return ZYRBasePack::createRequest<ZYRCameraFormatSDCardPack>(); }

}  // namespace

// The format answers after 1 s, through the retry the pack waits with; the
// card then shows formatting for 2 s and comes back full.
TEST_F(EmulatorMaintenanceTest, TheCardFormatsAfterItsAnswerAndComesBackFull) {
    takePhotos(3);
    ASSERT_EQ(camera->remainingPhotos(), emulator::EmulatorControlRecord::kInitialPhotos - 3);
    ZYRPackPtr reply;
    auto state = post(formatPack(), &reply);
    runSeconds(0.9);
    EXPECT_EQ(*state, 0u) << "no answer before a second";
    EXPECT_EQ(repliesTo(2, 114), 0u);
    runSeconds(0.2);
    ASSERT_EQ(*state, PackStateReplied);
    EXPECT_EQ(reply->result(), 0);
    runSeconds(1.0);
    EXPECT_EQ(cameraStatus().SDCardState(), EmulatorMaintenance::kCardFormatting);
    EXPECT_TRUE(maintenance->isFormatting());
    runSeconds(1.5);
    EXPECT_FALSE(maintenance->isFormatting());
    EXPECT_EQ(cameraStatus().SDCardState(), 0);
    EXPECT_EQ(cameraStatus().remainPhotoNum, emulator::EmulatorControlRecord::kInitialPhotos);
    // The pack's own resend was answered too, and joined the format.
    EXPECT_EQ(maintenance->formatCount(), 1u);
    EXPECT_EQ(stateValue()["format"]["formats"].toInt(), 1);
}

// Refused and dropped answers (the `reply` rules, or no card) start nothing;
// a lost answer is covered by the pack's own resend.
TEST_F(EmulatorMaintenanceTest, RefusedOrDroppedFormatAnswersStartNoFormat) {
    struct Case {
        const char* command;
        int retries;  // -1: the pack's own
        unsigned state;
        int result;  // of the reply, when replied
        std::size_t formats;
    };
    const Case cases[] = {
        {"reply 2 114 result 1", -1, PackStateReplied, 1, 0},
        {"card none", -1, PackStateReplied, 1, 0},
        {"reply 2 114 drop 1", 0, PackStateTimeout, -1, 0},
        {"reply 2 114 drop 1", -1, PackStateReplied, 0, 1},
        {"reply 2 114 drop all", -1, PackStateTimeout, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " retries " + std::to_string(c.retries));
        const std::size_t formatsBefore = maintenance->formatCount();
        run("reply 2 114 normal");
        run("card ok");
        run(c.command);
        auto pack = formatPack();
        if (c.retries >= 0) pack->setRetryTime(c.retries);
        ZYRPackPtr reply;
        auto state = post(pack, &reply);
        runSeconds(4);
        EXPECT_EQ(*state, c.state);
        if (c.state == PackStateReplied) {
            EXPECT_EQ(reply->result(), c.result);
        }
        EXPECT_EQ(maintenance->formatCount() - formatsBefore, c.formats);
        EXPECT_FALSE(maintenance->isFormatting());
    }
    EXPECT_EQ(stateValue()["format"]["requests"].toInt(), static_cast<long long>(device->requestCount(2, 114)));
}
