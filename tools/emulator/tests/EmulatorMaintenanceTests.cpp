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
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/protocol/EmulatorSignals.h"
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
    // Frames from `sender` since frame number `from`, of one command or all (-1).
    std::size_t sentSince(std::size_t from, int sender, int cmdSet = -1, int cmdID = -1) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < frames.size(); ++i)
            n += frames[i].sender == sender && (cmdSet < 0 || (frames[i].cmdSet == cmdSet && frames[i].cmdID == cmdID));
        return n;
    }
    std::size_t repliesTo(int cmdSet, int cmdID) const {
        std::size_t n = 0;
        for (const auto& f : frames) n += f.reply && f.cmdSet == cmdSet && f.cmdID == cmdID;
        return n;
    }
    // Single photos through the ground radio's control record.
    void takePhotos(int count) {
        for (int i = 0; i < 2 * count; ++i) {
            sendControlRecord(ControllStatusData{i % 2 ? 0u : controllPhotoWord(1), 0, 1, 0, 0, 0});
            clock().advanceSeconds(1);  // each shot and its storing over before the next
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
    const std::uint32_t photos = cameraStatus().remainPhotoNum;  // a packed field, copied
    EXPECT_EQ(photos, emulator::EmulatorControlRecord::kInitialPhotos);
    // The pack's own resend was answered too, and joined the format.
    EXPECT_EQ(maintenance->formatCount(), 1u);
    EXPECT_EQ(stateValue()["format"]["formats"].toInt(), 1);
}

// Refused and dropped answers (the `reply` rules, or no card) start nothing;
// a dropped request's resends are dropped with it, and the next format works.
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
        {"reply 2 114 drop 1", -1, PackStateTimeout, -1, 0},  // the resends share the dropped request's fate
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
    run("reply 2 114 drop 1");
    auto lost = post(formatPack());
    runSeconds(4);
    EXPECT_EQ(*lost, PackStateTimeout);
    auto next = post(formatPack());
    runSeconds(4);
    EXPECT_EQ(*next, PackStateReplied) << "a new request after the dropped one";
    EXPECT_EQ(stateValue()["format"]["requests"].toInt(), static_cast<long long>(device->requestCount(2, 114)));
}

// The camera's defaults come back on type 0 (another type is refused); the
// flight controller resets the parameters named, as the application hashes
// them, and leaves the rest. The GPS switched off reports no satellites.
TEST_F(EmulatorMaintenanceTest, ResetsPutTheNamedParametersBackToTheirDefaults) {
    const auto byte = [this](const char* name) { return static_cast<int>((*table->value(name))[0]); };
    run("param Camera_ISO 7");
    run("camera-mode 2");
    ZYRPackPtr reply;
    EXPECT_EQ(send(ZYRCameraLoadCameraParamPack::packWithType(1), &reply), PackStateReplied);
    EXPECT_EQ(reply->result(), 1);
    EXPECT_EQ(byte(kParam_Camera_ISO), 7) << "a refused load changes nothing";
    EXPECT_EQ(send(ZYRCameraLoadCameraParamPack::packWithType(0), &reply), PackStateReplied);
    EXPECT_EQ(reply->result(), 0);
    EXPECT_EQ(byte(kParam_Camera_ISO), 3);
    EXPECT_EQ(byte(kParam_Camera_Mode), 0);
    EXPECT_EQ(camera->workMode(), 0) << "the work mode follows its parameter";
    EXPECT_EQ(maintenance->cameraResetCount(), 1u);

    run("param MC_g_config.gps_cfg.gps_enable_0 0");
    run("param MC_g_config.flying_limit.max_height_0 300");
    run("param MC_g_config.control.basic_pitch_0 120");
    runSeconds(0.2);
    EXPECT_EQ(osd().gpsNum, 0) << "no satellites with the GPS off";
    EXPECT_EQ(stateAt("telemetry.gps.enabled"), "false");
    const fnd::Array names{fnd::Value(kParam_MC_g_config_gps_cfg_gps_enable_0),
                           fnd::Value(kParam_MC_g_config_flying_limit_max_height_0), fnd::Value("MC_not_a_parameter")};
    ASSERT_TRUE(ZYRDataManager::hashByName(kParam_MC_g_config_gps_cfg_gps_enable_0));
    EXPECT_EQ(send(ZYRMCResetHashParamsPack::packWithParams(names, &ZYRDataManager::hashByName), &reply),
              PackStateReplied);
    EXPECT_EQ(reply->result(), 0);
    EXPECT_EQ(byte(kParam_MC_g_config_gps_cfg_gps_enable_0), 1);
    EXPECT_EQ(byte(kParam_MC_g_config_flying_limit_max_height_0), 120);
    EXPECT_EQ(byte(kParam_MC_g_config_control_basic_pitch_0), 120) << "not named, not reset";
    runSeconds(0.2);
    EXPECT_EQ(osd().gpsNum, 12);
    EXPECT_EQ(table->lastHashReset(), (std::vector<std::string>{kParam_MC_g_config_gps_cfg_gps_enable_0,
                                                                kParam_MC_g_config_flying_limit_max_height_0}));
    EXPECT_EQ(stateAt("resets"), "{\"camera\":1,\"mc\":1,\"mcLast\":2}");
}

// The calibration the application starts shows for 5 s, then ends in
// success, or in failure after `gimbal-cal fail`, typed before or while it runs.
TEST_F(EmulatorMaintenanceTest, TheGimbalsCalibrationEndsAsTyped) {
    struct Case {
        const char* before;
        const char* during;
        bool succeeds;
    };
    const Case cases[] = {{"gimbal-cal ok", "", true}, {"gimbal-cal fail", "", false}, {"gimbal-cal ok", "gimbal-cal fail", false},
                          {"gimbal-cal fail", "gimbal-cal ok", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.during);
        run(c.before);
        EXPECT_EQ(send(ZYRBasePack::createRequest<ZYRGimbalAutoCalibrationPack>()), PackStateReplied);
        runSeconds(1);
        if (*c.during) {
            EXPECT_NE(run(c.during).find("running"), std::string::npos);
        }
        runSeconds(3.5);
        EXPECT_TRUE(last<GimbalData>(4, 5).isAutoCalibration());
        runSeconds(0.6);
        const GimbalData g = last<GimbalData>(4, 5);
        EXPECT_FALSE(g.isAutoCalibration());
        EXPECT_EQ(g.calibrationState(), c.succeeds);
        EXPECT_EQ(stateAt("telemetry.gimbal.calibration"), c.succeeds ? "\"ok\"" : "\"failed\"");
    }
    EXPECT_EQ(stateAt("telemetry.gimbal.calibrations"), "4");
}

// A rebooted module answers its reboot, then neither answers nor pushes for
// 5 s; the others go on.
TEST_F(EmulatorMaintenanceTest, ARebootedModuleIsSilentForFiveSeconds) {
    runSeconds(0.2);
    EXPECT_EQ(send(ZYRCommonRebootDevicePack::packWithType(4)), PackStateReplied);
    const std::size_t from = frames.size();
    auto calibration = post(ZYRBasePack::createRequest<ZYRGimbalAutoCalibrationPack>());
    runSeconds(4.8);
    EXPECT_EQ(sentSince(from, 4), 0u);
    EXPECT_GT(sentSince(from, 3), 40u);
    EXPECT_EQ(*calibration, PackStateTimeout) << "requests to it go unanswered";
    EXPECT_EQ(stateAt("modulesOff"), "[\"gimbal\"]");
    runSeconds(0.4);
    EXPECT_EQ(stateAt("modulesOff"), "[]");
    const std::size_t back = frames.size();
    runSeconds(1.1);
    EXPECT_EQ(sentSince(back, 4, 4, 5), 11u) << "its pushes again";
    EXPECT_FALSE(last<GimbalData>(4, 5).isAutoCalibration()) << "the request heard while off started nothing";

    // A reboot meanwhile counts from its own start; a typed `module` ends it.
    EXPECT_EQ(send(ZYRCommonRebootDevicePack::packWithType(1)), PackStateReplied);
    runSeconds(3);
    auto unheard = ZYRCommonRebootDevicePack::packWithType(1);
    unheard->setRetryInterval(0.5);
    unheard->setRetryTime(0);
    auto unheardState = post(unheard);
    runSeconds(0.7);
    EXPECT_EQ(*unheardState, PackStateTimeout) << "off: not heard";
    run("module camera on");
    EXPECT_EQ(send(ZYRCommonRebootDevicePack::packWithType(1)), PackStateReplied);
    runSeconds(4.5);
    EXPECT_TRUE(device->isRebooting(1));
    runSeconds(0.6);
    EXPECT_FALSE(device->isRebooting(1));
    EXPECT_EQ(stateAt("reboots"), "{\"1\":2,\"4\":1}");
}

namespace {

// The lit channels of a 32-byte half, each checked to lie in 20..50.
int litChannels(const std::uint8_t* channels) {
    int n = 0;
    for (int i = 0; i < emulator::kSignalChannels; ++i) {
        if (channels[i] == 0) continue;
        ++n;
        EXPECT_GE(channels[i], emulator::kSatelliteSignalLow) << i;
        EXPECT_LE(channels[i], emulator::kSatelliteSignalHigh) << i;
    }
    return n;
}

}  // namespace

// One channel a satellite, two thirds GPS, at most 32 a system.
TEST(EmulatorSignals, OneChannelForEachSatelliteInView) {
    struct Case {
        int satellites, gps, glonass;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{12, 8, 4}, Case{40, 27, 13}, Case{200, 32, 32}, Case{-3, 0, 0}}) {
        SCOPED_TRACE(c.satellites);
        for (unsigned round : {0u, 1u, 977u}) {
            const fnd::Data r = emulator::satelliteSignalRecord(c.satellites, round);
            ASSERT_EQ(r.size(), 64u);
            EXPECT_EQ(litChannels(r.bytes()), c.gps);
            EXPECT_EQ(litChannels(r.bytes() + 32), c.glonass);
        }
    }
    EXPECT_NE(emulator::satelliteSignalRecord(12, 1), emulator::satelliteSignalRecord(12, 2)) << "the values move";
}

// Pushed twice a second from the flight controller while switched on, with a
// channel for each satellite in view; a switch byte other than 0 or 1 is refused.
TEST_F(EmulatorMaintenanceTest, TheSatelliteSignalsArePushedTwiceASecondWhileOn) {
    runSeconds(2);
    EXPECT_TRUE(pushes<MCSNRData>(3, 69).empty()) << "off until asked";
    ZYRPackPtr reply;
    EXPECT_EQ(send(ZYRMCSetSNREnablePack::packWithEnable(true), &reply), PackStateReplied);
    EXPECT_EQ(reply->result(), 0);
    const std::size_t from = frames.size();
    runSeconds(3);
    EXPECT_EQ(sentSince(from, 3, 3, 69), 6u);
    const MCSNRData on = last<MCSNRData>(3, 69, 3);
    EXPECT_EQ(litChannels(on.gps), 8);
    EXPECT_EQ(litChannels(on.glonass), 4);
    EXPECT_EQ(run("snr"), "emulator: snr on (12 satellites in view), 0 remote-controller requests");

    run("param MC_g_config.gps_cfg.gps_enable_0 0");
    runSeconds(1);
    const MCSNRData dark = last<MCSNRData>(3, 69, 3);
    EXPECT_EQ(litChannels(dark.gps) + litChannels(dark.glonass), 0) << "none in view with the GPS off";

    auto bad = ZYRMCSetSNREnablePack::packWithEnable(false);
    bad->setU8At(0, 2);
    EXPECT_EQ(send(bad, &reply), PackStateReplied);
    EXPECT_EQ(reply->result(), 1);
    EXPECT_EQ(stateAt("snr.enabled"), "true");
    EXPECT_EQ(send(ZYRMCSetSNREnablePack::packWithEnable(false), &reply), PackStateReplied);
    const std::size_t off = frames.size();
    runSeconds(2);
    EXPECT_EQ(sentSince(off, 3, 3, 69), 0u);
    EXPECT_EQ(stateAt("snr.enabled"), "false");
}

// The remote controller answers each request with 32 channel values that
// follow its control link; `snr` and `state` count the requests.
TEST_F(EmulatorMaintenanceTest, TheRemoteControllerAnswersItsChannelSignals) {
    auto mean = [this] {
        ZYRPackPtr reply;
        EXPECT_EQ(send(ZYRBasePack::createRequest<ZYRRCRequestSNRPack>(), &reply), PackStateReplied);
        const auto* body = reply ? std::static_pointer_cast<ZYRRCRequestSNRPack>(reply)->responseBody() : nullptr;
        if (!body) return -1;
        int sum = 0;
        for (std::uint8_t v : body->values) sum += v;
        return sum / emulator::kSignalChannels;
    };
    const int full = mean();
    EXPECT_GE(full, 35);
    EXPECT_LE(full, 45);
    run("signal rc 20");
    const int weak = mean();
    EXPECT_LT(weak, full - 15);
    EXPECT_GT(weak, 0);
    EXPECT_EQ(run("snr"), "emulator: snr off (12 satellites in view), 2 remote-controller requests");
    EXPECT_EQ(stateAt("snr"), "{\"enabled\":false,\"rcRequests\":2}");
}

// The ripple configuration's three camera requests, read back as a script
// reads them: answered, and listed with their bodies, of one command or all.
TEST_F(EmulatorMaintenanceTest, RequestsListTheLastOnesReceivedWithTheirBodies) {
    EXPECT_EQ(send(ZYRCameraSetModePack::packWithType(1)), PackStateReplied);
    EXPECT_EQ(send(ZYRCameraSetExposureModePack::packWithExposureMode(2, 0)), PackStateReplied);
    EXPECT_EQ(send(ZYRCameraSetShutterSpeedPack::packWithShutterSpeed(ShutterSpeedValue::make(2000, true, 0))),
              PackStateReplied);
    EXPECT_EQ(run("requests 3"),
              "emulator: requests [{\"command\":\"2,16\",\"to\":\"1:0\",\"body\":\"01\"},"
              "{\"command\":\"2,30\",\"to\":\"1:0\",\"body\":\"02 00\"},"
              "{\"command\":\"2,40\",\"to\":\"1:0\",\"body\":\"01 d0 87 00\"}]");
    EXPECT_EQ(static_cast<int>((*table->value(kParam_Camera_Mode))[0]), 1);

    // Many later ones: a command's own still found, the list bounded, long bodies cut.
    for (int i = 0; i < 100; ++i) send(ZYRBasePack::createRequest<ZYRRCRequestSNRPack>());
    device->commandBytesFromApp(
        ZYRMCResetHashParamsPack::packWithParams(fnd::Array(40, fnd::Value(kParam_MC_g_config_gps_cfg_gps_enable_0)),
                                                 &ZYRDataManager::hashByName)
            ->encode()
            ->view());
    EXPECT_NE(run("requests 2 16 1").find("\"body\":\"01\""), std::string::npos);
    const auto listed = [this](std::string_view command) {
        const std::string line = run(command);
        const auto list = fnd::json::parse(std::string_view(line).substr(line.find('[')));
        return list ? list->array() : fnd::Array{};
    };
    EXPECT_EQ(listed("requests").size(), emulator::EmulatorControl::kListedRequests);
    EXPECT_EQ(listed("requests 64").size(), 64u);
    EXPECT_EQ(listed("requests 6 48 64").size(), 64u);
    const auto newest = listed("requests 1");
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0]["command"].string(), "3,250");
    EXPECT_NE(newest[0]["body"].string().find("... (160 bytes)"), std::string::npos);
    for (const char* bad : {"requests 0", "requests 65", "requests x", "requests 2 x", "requests 2 16 0", "requests 1 2 3 4"})
        EXPECT_EQ(run(bad), "emulator: requests needs [SET ID] [N] (N 1-64)") << bad;
}

// Each new command's line in `help`.
TEST_F(EmulatorMaintenanceTest, HelpNamesTheNewCommands) {
    const std::string help = run("help");
    for (const char* word : {"requests [SET ID] [N]", "snr ", "gimbal-cal start|ok|fail"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}
