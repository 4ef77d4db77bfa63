// The modules' version answers and the generic commands (version, reply,
// trace, param), through the application's own pack manager, decoder and
// version getters, on the manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorVersions.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/src/EmulatorControl.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using Version = ZYRCommonGetVersionPack;

// Joins the application's pack manager and the emulated device into a closed loop: a request goes
// from the manager through the writer into the device, and the device's output goes straight back
// into the manager, which matches replies to requests. The tests change the device's behaviour
// with text command lines, then send real requests and look at the decoded reply, the state line
// or the trace. Time moves only when a test advances the manual clock, so resends, delays and
// timeouts happen at known moments. Rules and versions set by one line stay in force for the rest
// of the test.
class ControlWriter final : public ZYRPackWriter {
public:
    explicit ControlWriter(emulator::EmulatorProtocolDevice& d) : device(d) {}
    bool writePackData(const fnd::Data& frame) override {
        device.commandBytesFromApp(frame.view());
        // The write is reported as done whatever the device makes of the frame, so a silent module
        // shows up in the manager as a timeout and not as a failed write.
        return true;
    }
    emulator::EmulatorProtocolDevice& device;
};

class EmulatorControlTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        versions = std::make_shared<emulator::EmulatorVersions>();
        // The versions are given the table too, because the ground radio's product byte is taken
        // from it until a firmware is set.
        emulator::installVersions(*device, versions, table);
        manager = std::make_shared<ZYRPackManager>();
        writer = std::make_shared<ControlWriter>(*device);
        manager->setPackWriter(writer);
        // This closes the loop: replies and pushes alike go into the manager as if they had come
        // over the link.
        device->setOutput([this](const fnd::Data& f) { manager->receiveCommandData(f); });
        control = std::make_shared<emulator::EmulatorControl>(*device, versions, table);
        control->setTraceOutput([this](const std::string& line) { traced.push_back(line); });
        commands = std::make_unique<emulator::EmulatorCommands>(link, video, device.get());
        commands->addExtension(control);
    }
    void TearDown() override {
        // The commands hold a bare pointer to the device and the writer a bare reference, so what
        // calls through them is let go before the device. The table is not released here and
        // outlives the device, which is why its push sink is cleared first.
        commands.reset();
        control.reset();
        table->setPushSink(nullptr);
        manager.reset();
        device.reset();
        AppTest::TearDown();
    }
    std::string run(std::string_view line) { return commands->perform(line).line; }

    struct Outcome {
        ZYRPackPtr reply;
        // Stays 0 until the manager calls back, so 0 means neither answered nor timed out yet.
        unsigned state = 0;
    };
    Outcome ask(const ZYRPackPtr& pack, double wait = 0) {
        // Shared with the callback because a reply may come after this method has returned, as
        // with a delay of 0.5 s and a wait of 0.4 s. The caller gets a copy of what was known at
        // the end of the wait.
        auto o = std::make_shared<Outcome>();
        manager->sendPack(pack, [o](const ZYRPackPtr& r, unsigned s) {
            o->reply = r;
            o->state = s;
        });
        fnd::testing::pumpMain();
        // Steps of 0.1 s with the main queue run after each, so that timers and their callbacks
        // take turns as they would live. The small margin keeps rounding in the repeated sum from
        // adding a step: a wait of 0.4 makes four. With no wait the clock does not move.
        for (double t = 0; t < wait - 1e-9; t += 0.1) {
            advance(0.1);
            fnd::testing::pumpMain();
        }
        return *o;
    }
    // The cast checks nothing, so it is only for answers to version requests. Without an answer
    // the pointer is null, hence the asserts on the state before its use.
    std::shared_ptr<Version> versionReply(const Outcome& o) { return std::static_pointer_cast<Version>(o.reply); }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorVersions> versions;
    std::shared_ptr<ZYRPackManager> manager;
    std::shared_ptr<ControlWriter> writer;
    std::shared_ptr<emulator::EmulatorControl> control;
    emulator::Emulator link;  // not started
    EmulatorVideoSource video;
    std::unique_ptr<emulator::EmulatorCommands> commands;
    std::vector<std::string> traced;
};

// The version check's 19 requests, as the application builds them.
std::vector<std::shared_ptr<Version>> versionCheckRequests() {
    return {Version::versionPackFor_Camera(),          Version::versionPackFor_MC(),
            Version::versionPackFor_Gimbal(),          Version::versionPackFor_Center(),
            Version::versionPackFor_Air368(),          Version::versionPackFor_AIROFDM(),
            Version::versionPackFor_BATTERY(),         Version::versionPackFor_ElectricallyControll0(),
            Version::versionPackFor_ElectricallyControll1(), Version::versionPackFor_ElectricallyControll2(),
            Version::versionPackFor_ElectricallyControll3(), Version::versionPackFor_Ground368(),
            Version::versionPackFor_GroundOFDM(),      Version::versionPackFor_AirConvert(),
            Version::versionPackFor_GroundConvert(),   Version::versionPackFor_SingleVision0(),
            Version::versionPackFor_SingleVision1(),   Version::versionPackFor_AirFPGA(),
            Version::versionPackFor_GroundFPGA()};
}

}  // namespace

TEST_F(EmulatorControlTest, AllNineteenModulesAnswerFromTheirOwnTypeAndIndex) {
    for (const auto& request : versionCheckRequests()) {
        // The address a request is sent to must come back as the sender of its reply.
        const int type = request->extHeader()->receiverType(), index = request->extHeader()->receiverSeq();
        const auto o = ask(request);
        ASSERT_EQ(o.state, PackStateReplied) << type << ":" << index;
        EXPECT_EQ(o.reply->bodyLength(), 29);
        EXPECT_EQ(o.reply->extHeader()->senderType(), type);
        EXPECT_EQ(o.reply->extHeader()->senderSeq(), index);
        EXPECT_EQ(versionReply(o)->getFirmwareVersion(), "01.01");
    }
    const auto state = fnd::json::parse(run("state"));
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["versionRequests"].toInt(), 19);
    const auto& rows = (*state)["versions"].array();
    // The list has one row more than the version check has modules; the loop below stops before
    // it.
    ASSERT_EQ(rows.size(), emulator::kVersionCheckModuleCount + 1);
    for (std::size_t i = 0; i < emulator::kVersionCheckModuleCount; ++i)
        EXPECT_EQ(rows[i].dictionary()["requests"].toInt(), 1) << rows[i].dictionary()["module"].toString();
    // Rows count from 0, so the first ESC, eighth in the list, is row 7.
    EXPECT_EQ(rows[7].dictionary()["module"].toString(), "esc:0");
}

TEST_F(EmulatorControlTest, SetVersionsReadBackThroughTheGetters) {
    struct Case {
        const char* command;
        std::shared_ptr<Version> request;
        const char *firmware, *build;
        std::optional<std::string> loader, loaderBuild;
    };
    // The first two parts make the firmware and the next two the build. The camera's build is one
    // 16-bit number, hundreds first: 655.35 is 655 * 100 + 35 = 65535, the largest that fits.
    // Other modules keep a byte for each part, so 255.1 reads back as 255.01. Two parts alone
    // leave the build at 00.00, and a loader not named stays at 01.00 and 00.01, while the
    // camera's answer has none.
    const Case cases[] = {
        {"version camera 02.03.07.42", Version::versionPackFor_Camera(), "02.03", "07.42", std::nullopt, std::nullopt},
        {"version camera 1.0.655.35", Version::versionPackFor_Camera(), "01.00", "655.35", std::nullopt, std::nullopt},
        {"version mc 1.2.3.4 5.6.7.8", Version::versionPackFor_MC(), "01.02", "03.04", "05.06", "07.08"},
        {"version esc:2 0.9.255.1", Version::versionPackFor_ElectricallyControll2(), "00.09", "255.01", "01.00", "00.01"},
        {"version 17:1 3.4", Version::versionPackFor_SingleVision1(), "03.04", "00.00", "01.00", "00.01"},
    };
    for (const auto& c : cases) {
        // rfind with position 0 looks only at the start of the text, so a result of 0 means that
        // it begins with these words.
        EXPECT_EQ(run(c.command).rfind("emulator: version ", 0), 0u) << c.command;
        const auto o = ask(c.request);
        ASSERT_EQ(o.state, PackStateReplied) << c.command;
        const auto v = versionReply(o);
        EXPECT_EQ(v->getFirmwareVersion(), c.firmware) << c.command;
        EXPECT_EQ(v->getFirmwareBuildVersion(), c.build) << c.command;
        EXPECT_EQ(v->getLoaderVersion(), c.loader) << c.command;
        EXPECT_EQ(v->getLoaderBuildVersion(), c.loaderBuild) << c.command;
    }
    // Setting one ESC leaves its siblings as they were.
    EXPECT_EQ(versionReply(ask(Version::versionPackFor_ElectricallyControll1()))->getFirmwareVersion(), "01.01");

    // The limits from the other side: ESC indexes end at 3, a byte part at 255, the camera's last
    // part at 99, and 656.0 would be 65600, too large for 16 bits. An accepted line has the word
    // firmware in its answer, so its absence shows the refusal.
    for (const char* bad : {"version esc:4 1.2.3.4", "version 12:9 1.2.3.4", "version mc 1.2.3", "version mc 1.2.3.256",
                            "version camera 1.2.3.100", "version camera 1.2.656.0", "version mc x.2.3.4",
                            "version mc", "version mc 1.2.3.4 1.2.3", "version mc 1.2.3.4 1.2.3.4 9"})
        EXPECT_EQ(run(bad).find(" firmware "), std::string::npos) << bad << " → " << run(bad);
    EXPECT_EQ(versionReply(ask(Version::versionPackFor_MC()))->getFirmwareVersion(), "01.02") << "bad lines change nothing";
}

TEST_F(EmulatorControlTest, TheGroundRadiosProductByteFollowsTheTableUntilItsFirmwareIsSet) {
    table->setGroundRadioProductCode(2);
    auto o = ask(Version::versionPackFor_GroundOFDM());
    EXPECT_EQ(o.reply->u8At(24), 2);
    EXPECT_EQ(run("version ground-radio 3.1.0.0"), "emulator: version ground-radio:0 firmware 03.01.00.00 (product byte 3)");
    // From here the product byte is the first part of the firmware, 3, and no longer the table's
    // 2.
    o = ask(Version::versionPackFor_GroundOFDM());
    EXPECT_EQ(o.reply->u8At(24), 3);
}

TEST_F(EmulatorControlTest, AMutedModuleIsAskedButSilentUntilUnmuted) {
    EXPECT_EQ(run("version esc:1 mute"), "emulator: version esc:1 muted");
    // The request's five resends at 0.7 s go unanswered.
    const auto silent = ask(Version::versionPackFor_ElectricallyControll1(), 5);
    EXPECT_EQ(silent.state, PackStateTimeout);
    EXPECT_EQ(ask(Version::versionPackFor_ElectricallyControll0()).state, PackStateReplied);
    auto state = fnd::json::parse(run("state"));
    ASSERT_TRUE(state);
    const auto& esc1 = (*state)["versions"].array()[8].dictionary();
    EXPECT_EQ(esc1["module"].toString(), "esc:1");
    EXPECT_TRUE(esc1["muted"].toBool());
    // One request and five resends. Muting stops the answer, not the counting.
    EXPECT_EQ(esc1["requests"].toInt(), 6) << "the request and its resends are recorded";

    EXPECT_EQ(run("version esc:1 unmute"), "emulator: version esc:1 answering");
    EXPECT_EQ(ask(Version::versionPackFor_ElectricallyControll1()).state, PackStateReplied);
}

TEST_F(EmulatorControlTest, ReplyRulesHoldAlsoForWhatTheTableAnswers) {
    EXPECT_EQ(run("reply 0 1 result 7"), "emulator: reply (0,1): result 7");
    // The rule belongs to the command pair (0,1) and not to a module, so it holds for the version
    // request of each module asked below.
    auto o = ask(Version::versionPackFor_MC());
    ASSERT_EQ(o.state, PackStateReplied);
    EXPECT_EQ(o.reply->result(), 7);
    EXPECT_EQ(o.reply->bodyLength(), 29) << "the record still comes";

    // A camera get the parameter table answers: the set result wins over the table's 0.
    EXPECT_EQ(run("reply 2 43 result 3"), "emulator: reply (2,43): result 3");
    o = ask(ZYRBasePack::createRequest<ZYRCameraGetISOPack>());
    ASSERT_EQ(o.state, PackStateReplied);
    EXPECT_EQ(o.reply->result(), 3);

    EXPECT_EQ(run("reply 0 1 normal"), "emulator: reply (0,1): normal");
    // Drop counts requests: the resends of a dropped request (same sequence
    // number) go unanswered with it, the next request is answered.
    EXPECT_EQ(run("reply 0 1 drop 1"), "emulator: reply (0,1): drop 1");
    // Earlier requests are in this count already, so only the difference is compared.
    const std::size_t before = device->requestCount(0, 1);
    o = ask(Version::versionPackFor_Gimbal(), 5);
    EXPECT_EQ(o.state, PackStateTimeout) << "the resends at 0.7 s are dropped too";
    EXPECT_EQ(device->requestCount(0, 1) - before, 6u) << "the request and its five resends";
    EXPECT_EQ(device->ruleText(0, 1), "") << "one request used the count up";
    o = ask(Version::versionPackFor_Gimbal());
    ASSERT_EQ(o.state, PackStateReplied);
    EXPECT_EQ(o.reply->result(), 0);
    EXPECT_EQ(run("reply 0 1 drop 2"), "emulator: reply (0,1): drop 2");
    // The first request brings the count from 2 to 1 however often it is resent. The camera's
    // request uses up the rest, and the one after it is answered.
    EXPECT_EQ(ask(Version::versionPackFor_Gimbal(), 5).state, PackStateTimeout);
    EXPECT_EQ(device->ruleText(0, 1), "drop 1") << "its resends used nothing";
    EXPECT_EQ(ask(Version::versionPackFor_Camera(), 5).state, PackStateTimeout);
    EXPECT_EQ(ask(Version::versionPackFor_Camera()).state, PackStateReplied);

    EXPECT_EQ(run("reply 0 1 delay 0.5"), "emulator: reply (0,1): delay 0.5 s");
    // The wait ends 0.1 s before the delayed reply is due, so the state is still 0.
    o = ask(Version::versionPackFor_Gimbal(), 0.4);
    EXPECT_EQ(o.state, 0u) << "not yet";
    // A new rule is added to those in force, so the delay stays listed beside the drop; normal
    // clears both.
    EXPECT_EQ(run("reply 0 1 drop all"), "emulator: reply (0,1): delay 0.5 s, drop all");
    EXPECT_EQ(ask(Version::versionPackFor_Camera(), 5).state, PackStateTimeout);
    run("reply 0 1 normal");
    EXPECT_EQ(ask(Version::versionPackFor_Camera()).state, PackStateReplied);

    // An accepted rule begins its answer in the same way, so this loop shows only that the lines
    // reach the reply command. The empty rule text after it shows that they set nothing.
    for (const char* bad : {"reply", "reply 0 1", "reply 0 1 result 256", "reply 0 1 result -1", "reply 256 1 normal",
                            "reply x 1 normal", "reply 0 1 delay -1", "reply 0 1 delay 1e9", "reply 0 1 delay nan",
                            "reply 0 1 drop x", "reply 0 1 bounce 1", "reply 0 1 normal 2"})
        EXPECT_EQ(run(bad).rfind("emulator: reply ", 0), 0u) << bad;
    EXPECT_EQ(device->ruleText(0, 1), "") << "bad lines set no rule";
}

TEST_F(EmulatorControlTest, TraceShowsEachRequestOfTheCommandWithItsBodyUntilOff) {
    EXPECT_EQ(run("trace 2 42"), "emulator: tracing (2,42)");
    EXPECT_EQ(run("trace 0 1"), "emulator: tracing (0,1)");
    ask(ZYRCameraSetISOPack::packWithType(0x1F));
    ask(Version::versionPackFor_ElectricallyControll3());
    ask(ZYRBasePack::createRequest<ZYRCameraGetISOPack>());  // not traced
    ASSERT_EQ(traced.size(), 2u) << (traced.empty() ? "" : traced[0]);
    EXPECT_NE(traced[0].find("(2,42)"), std::string::npos) << traced[0];
    EXPECT_NE(traced[0].find("body [1f]"), std::string::npos) << traced[0];
    EXPECT_NE(traced[1].find("(0,1)"), std::string::npos) << traced[1];
    EXPECT_NE(traced[1].find("to 12:3 body []"), std::string::npos) << traced[1];
    // The time of day of the (manual) clock, to the millisecond.
    EXPECT_NE(traced[0].find(" 02:05:09.120 "), std::string::npos) << traced[0];
    const auto state = fnd::json::parse(run("state"));
    ASSERT_TRUE(state);
    // Listed in order of number, not in the order the traces were asked for.
    EXPECT_EQ(fnd::json::serialize((*state)["traced"]), "[\"0,1\",\"2,42\"]");

    EXPECT_EQ(run("trace off"), "emulator: trace off");
    ask(ZYRCameraSetISOPack::packWithType(2));
    EXPECT_EQ(traced.size(), 2u);
    // A refused trace line gets one and the same answer, whether a number is absent, out of range
    // or not a number.
    for (const char* bad : {"trace", "trace 1", "trace 0 256", "trace on"})
        EXPECT_EQ(run(bad), "emulator: trace needs SET ID or off") << bad;
}

TEST_F(EmulatorControlTest, ParamReadsAndSetsTableValuesByFullName) {
    const std::string lock = "param MC_g_config.device.is_locked_0";
    EXPECT_EQ(run(lock), "emulator: param MC_g_config.device.is_locked_0 = 0 (bytes 00)");
    EXPECT_EQ(run(lock + " 1"), "emulator: param MC_g_config.device.is_locked_0 = 1 (bytes 01)");
    EXPECT_EQ(table->value(kParam_MC_g_config_device_is_locked_0), fnd::Data{1});
    EXPECT_EQ(run("param MC_VoltageWarning 0X2A"), "emulator: param MC_VoltageWarning = 42 (bytes 2a)");
    // A negative value is stored as its 32-bit two's complement and read back unsigned: 4294967296
    // - 2 = 4294967294, low byte first.
    EXPECT_EQ(run("param Camera_ShutterSpeed -2"), "emulator: param Camera_ShutterSpeed = 4294967294 (bytes fe ff ff ff)");
    // As a 32-bit float 1.5 is 0x3FC00000, here with the low byte first.
    EXPECT_NE(run("param MC_g_real.imu.az_0 1.5").find("(bytes 00 00 c0 3f)"), std::string::npos) << "a float";

    EXPECT_EQ(run("param MC_no_such_0"), "emulator: unknown parameter \"MC_no_such_0\"");
    // The whole word must be a number: trailing letters and a hex prefix without digits are
    // refused, and the 42 set above stays.
    for (const char* bad : {"param MC_VoltageWarning x", "param MC_VoltageWarning 1.5x", "param MC_VoltageWarning 0x"})
        EXPECT_EQ(run(bad).rfind("emulator: bad value", 0), 0u) << bad;
    EXPECT_EQ(run("param"), "emulator: param needs NAME [VALUE]");
    EXPECT_EQ(table->value(kParam_MC_VoltageWarning), fnd::Data{42}) << "bad values change nothing";
}

TEST_F(EmulatorControlTest, HelpListsTheCommands) {
    const std::string help = run("help");
    for (const char* word : {"module NAME", "version MODULE[:INDEX] FIRMWARE", "reply SET ID", "trace SET ID", "param NAME"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    EXPECT_EQ(run("versions").rfind("emulator: unknown command", 0), 0u) << "a longer word is not the command";
}
