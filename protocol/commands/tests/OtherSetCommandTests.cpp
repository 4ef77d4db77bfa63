// Gimbal, center board, ground radio, simulator, ground encoder and the
// special control command.

#include <gtest/gtest.h>

#include <cstring>

#include "CommandTestSupport.h"
#include "fnd/Clock.h"
#include "protocol/commands/NSData+ZYRDM368Pack.h"
#include "protocol/commands/NSString+ZYRCenterPack.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRCommandsText.h"
#include "protocol/commands/ZYRDM368Commands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRSimulatorCommands.h"
#include "protocol/commands/ZYRControlSetCommands.h"

// Builds command packs and compares their body bytes, header fields and retry settings with fixed
// values. In the other direction, receivedReply and receivedPush turn raw payload bytes into a
// pack of the named type, whose readers are checked against hand-worked results. Multi-byte
// numbers stand low byte first in these payloads. The battery text test swaps in a provider that
// it must reset itself, while the device status test holds the clock through a scoped object.
TEST(GimbalCommands, BodiesAndNoReplyCommands) {
    struct Case { const char* what; ZYRPackPtr pack; const char* body; };
    // The body is two 32-bit words: 0x0000FF9C gives 9c ff 00 00 and 0x0000000A gives 0a 00 00 00.
    // The named modes leave the first word zero and differ only in byte 6, so fpv is 0x00030000 in
    // the second word.
    const Case cases[] = {
        {"fpv", ZYRGimbalSetGimbalAttiPack::packFPVMode(), "00 00 00 00 00 00 03 00"},
        {"free", ZYRGimbalSetGimbalAttiPack::packNoFollowHead(), "00 00 00 00 00 00 00 00"},
        {"pitch down", ZYRGimbalSetGimbalAttiPack::packPictchDown(), "00 00 00 00 00 00 02 00"},
        {"two words", ZYRGimbalSetGimbalAttiPack::packWithType(0x0000FF9C, 0x0000000A), "9c ff 00 00 0a 00 00 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyHex(*c.pack), c.body) << c.what;

    auto speed = ZYRBasePack::createRequest<ZYRGimbalControlGimbalSpeedPack>();
    // The expected numbers fit a full scale of 540: 0.5 gives 270, and -0.25 gives 135 because the
    // second drag value changes sign. In the body, 270 is 0e 01, 135 is 87 00, and the last byte
    // 80 carries control enable.
    speed->setRequestRecord(GimbalSpeedCommand::forDrag(0.5f, -0.25f, true));
    ASSERT_NE(speed->requestBody(), nullptr);
    EXPECT_EQ(speed->requestBody()->speed0, 270);
    EXPECT_EQ(speed->requestBody()->speed1, 0);
    EXPECT_EQ(speed->requestBody()->speed2, 135);
    EXPECT_TRUE(speed->requestBody()->controlEnable());
    EXPECT_EQ(bodyHex(*speed), "0e 01 00 00 87 00 80");

    // Streamed commands ask for no reply and are completed when written.
    const ZYRPackPtr streamed[] = {ZYRGimbalSetGimbalAttiPack::packFPVMode(), speed,
                                   ZYRBasePack::createRequest<ZYRGimbalControlGimbalAnglePack>()};
    for (const ZYRPackPtr& p : streamed) {
        EXPECT_EQ(p->extHeader()->isNeedRes(), 0) << p->className();
        EXPECT_EQ(p->retryType(), 2u) << p->className();
        EXPECT_EQ(p->extHeader()->receiverType(), 4);
    }
    auto roll = ZYRBasePack::createRequest<ZYRGimbalRollAdjustPack>();
    roll->setU8At(0, static_cast<std::uint8_t>(-2));
    EXPECT_EQ(bodyHex(*roll), "fe");
    EXPECT_EQ(roll->extHeader()->isNeedRes(), 2);
    EXPECT_EQ(roll->retryType(), 0u);

    fnd::Data atti(11);
    // 0xFB is -5 as a signed byte, and the record counts tenths of a degree, hence -0.5.
    atti[7] = 0xFB;
    EXPECT_FLOAT_EQ(receivedPush<ZYRGimbalPushGimbalAttiPack>(atti)->requestRecord().rollAdjustDegrees(), -0.5f);
}

TEST(CenterCommands, BodiesAndTexts) {
    EXPECT_EQ(bodyHex(*ZYRCenterBatterySelfDischargePack::packOfRequestData()), "00 00");
    EXPECT_EQ(bodyHex(*ZYRCenterBatterySelfDischargePack::packOfSettingData(3)), "01 03");
    EXPECT_EQ(receivedReply<ZYRCenterBatterySelfDischargePack>(fnd::Data::fromHex("05"))->dischargeDays(), 5);
    EXPECT_EQ(ZYRCenterBatterySelfDischargePack::packOfRequestData()->extHeader()->receiverType(), 5);

    // The day is in the low 5 bits, the month in the next 4, and the years since 1980 above them:
    // 0x4A2F splits into 15, 1 and 37.
    EXPECT_EQ(stringWithBatteryProductDate(0x4A2F), "2017-01-15");
    EXPECT_EQ(stringWithBatteryInfo(0x01020304), "04030201");

    // The stub returns the part of a key after its first underscore, so the expected texts do not
    // depend on a translation. A key without an underscore comes back whole, because npos + 1
    // wraps to 0.
    ZYRCommandsText::setLocalizedStringProvider([](const std::string& key) { return key.substr(key.find('_') + 1); });
    struct Case { std::uint32_t state; std::uint8_t connect; const char* text; };
    // The connection line comes before the state lines. Bits 0 and 1 together still give one
    // Overcurrent line, and bits 13 to 15 alone add none, so that word reads Normal just as zero
    // does.
    const Case cases[] = {
        {0x3, 2, "connectException\nOvercurrent\n"},
        {0, 0, "Normal"},
        {0, 1, "invalidBattery\n"},
        {(1u << 2) | (1u << 5) | (1u << 6), 0, "Overtemperature\nLowtemperature\nShortcut\n"},
        {(1u << 8) | (1u << 11) | (1u << 17), 0, "Undervoltage\nbrokenCell\nSelfDischarge\n"},
        {7u << 13, 0, "Normal"},
    };
    for (const Case& c : cases) EXPECT_EQ(stringWithBatteryDetailInfo(c.state, c.connect), c.text) << std::hex << c.state;
    EXPECT_EQ(stringWithBatteryDetailInfo(1u << 1), "Overcurrent\n");
    // Without the reset, the stub would stay in force for tests that run later in the same
    // process. A failed EXPECT does not leave the test, so this line is still reached after a
    // mismatch.
    ZYRCommandsText::resetProviders();

    fnd::Data push(35);
    push[30] = 0x2F;
    push[31] = 0x4A;
    push[32] = 0xD5;  // 2773 = 0.1 K
    push[33] = 0x0A;
    push[34] = 2;
    const auto info = receivedPush<ZYRCenterPushBatteryCommonInfoPack>(push)->requestRecord();
    // The record gives the raw year count; only the date string adds 1980.
    EXPECT_EQ(info.productYear(), 37);
    EXPECT_EQ(info.productMonth(), 1);
    EXPECT_EQ(info.productDay(), 15);
    // 277.3 K - 273.15 = 4.15. The tolerance absorbs binary rounding in that subtraction.
    EXPECT_NEAR(info.temperatureCelsius(), 4.15, 1e-9);
    EXPECT_EQ(info.connectState, 2);

    // 124 bytes make 31 state words of 4 bytes. Offset 120 is the last word, and 0x40 is bit 6,
    // the one that prints Shortcut above.
    fnd::Data history(124);
    history[4 * 30] = 0x40;
    const auto records = receivedReply<ZYRCenterRequestBatteryHistoryStatePack>(history)->responseRecord();
    EXPECT_TRUE(records.states[30].shortCut());
}

TEST(OFDMCommands, SignalAndPower) {
    // Bit 7 is ignored: 0x80 reads like 0, and 0x80 | 53 like 53. Zero means no level, but among
    // the other bytes a smaller number is a stronger signal: 20 and 53 both give 100, 73 gives 91
    // and 127 gives 5.
    const std::pair<int, int> levels[] = {{0x80, 0}, {0, 0}, {53, 100}, {73, 91}, {127, 5}, {0x80 | 53, 100}, {20, 100}};
    for (const auto& [byte, level] : levels) {
        auto push = receivedPush<ZYROFDMPushRadioSignalPack>(fnd::Data{static_cast<std::uint8_t>(byte)});
        EXPECT_EQ(push->rssi(), level) << byte;
    }
    // Input is clamped to the range -100 to -60, and both ends map to themselves.
    const std::pair<int, int> powers[] = {{-40, -60}, {-75, -75}, {-120, -100}, {-60, -60}, {-100, -100}};
    for (const auto& [in, out] : powers) EXPECT_EQ(ZYROFDMPushFrequencyPowerPack::powerTransFromRSSI(in), out) << in;
    // The flag is inverted in the body: true is sent as 0 and false as 1.
    EXPECT_EQ(bodyHex(*ZYROFDMRequestFrequencyPowerPack::packForRequest(true)), "00");
    EXPECT_EQ(bodyHex(*ZYROFDMRequestFrequencyPowerPack::packForRequest(false)), "01");
}

TEST(OFDMCommands, DeviceStatusPush) {
    fnd::ScopedManualClock clock;
    // An entry is a type byte and a 32-bit indicator, 5 bytes in all. These 12 bytes hold two
    // entries, and the two ee bytes left over are dropped. Indicator 0 prints Ok! and 5 prints
    // Failed!.
    auto push = receivedPush<ZYROFDMPushDevsStatusPack>(fnd::Data::fromHex("01 00000000 03 05000000 ee ee"));
    ASSERT_EQ(push->DevsStatus().size(), 2u);
    EXPECT_EQ(push->DevsStatus()[0].type, 1);
    EXPECT_EQ(push->DevsStatus()[1].indicatorType, 5u);
    const std::string text = push->stringForStatus();
    EXPECT_EQ(text.rfind("log ", 0), 0u);
    EXPECT_NE(text.find(":\ndeviceID:1 Ok!\ndeviceID:3 Failed!\n\n"), std::string::npos) << text;
    EXPECT_TRUE(receivedPush<ZYROFDMPushDevsStatusPack>(fnd::Data::fromHex("01 00 00 00"))->DevsStatus().empty());
    const std::string none = ZYROFDMPushDevsStatusPack::stringTransFromStatus({});
    EXPECT_EQ(none.substr(none.size() - 13), ":No device.\n\n");
}

TEST(OFDMCommands, ConfigurationBodiesAndFilters) {
    struct Case { ZYRPackPtr pack; const char* body; bool mcs, autoChannel, autoOnly; };
    // Bodies are pairs of item and value. MCS and radio mode both start with item 0a, yet
    // mcsFilter may accept only the first, so the leading item alone cannot decide. In the same
    // way, item 03 by itself matches autoFilter, but after item 01 it matches autoChannelFilter
    // instead.
    const Case cases[] = {
        {ZYROFDMSetConfPack::packWithRadioChannel(5, 0), "01 05 03 00", false, true, false},
        {ZYROFDMSetConfPack::packWithMCS(4), "0a 04", true, false, false},
        {ZYROFDMSetConfPack::packWithRadioMode(2), "0a 02 06 01", false, false, false},
        {ZYROFDMSetConfPack::packWithDualOutput(true), "0b 02", false, false, false},
        {ZYROFDMSetConfPack::packWithDualOutput(false), "0b 01", false, false, false},
        {zyrPackWithBytes<ZYROFDMSetConfPack>("\x03\x01", 2), "03 01", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(bodyHex(*c.pack), c.body);
        EXPECT_EQ(c.pack->extHeader()->receiverType(), 14);
        EXPECT_EQ(ZYROFDMSetConfPack::mcsFilter()(c.pack), c.mcs);
        EXPECT_EQ(ZYROFDMSetConfPack::autoChannelFilter()(c.pack), c.autoChannel);
        EXPECT_EQ(ZYROFDMSetConfPack::autoFilter()(c.pack), c.autoOnly);
    }
    // The filters are handed packs of other classes too and must turn them down.
    EXPECT_FALSE(ZYROFDMSetConfPack::mcsFilter()(ZYRMCFunctionControlPack::packWithType(10)));

    fnd::Data conf(13);
    conf[0] = 7;
    conf[2] = 1;
    conf[9] = 3;
    const RadioConf rc = receivedReply<ZYROFDMGetConfPack>(conf)->responseRecord();
    EXPECT_EQ(rc.frequencyPoint, 7);
    EXPECT_EQ(rc.ifFrequencyHopping, 1);
    EXPECT_EQ(rc.mcs, 3);
}

TEST(SimulatorCommands, RequestsAndStatusPush) {
    auto ping = ZYRBasePack::createRequest<ZYRSimulatorPingPack>();
    EXPECT_EQ(ping->retryTime(), 0u);
    EXPECT_DOUBLE_EQ(ping->retryInterval(), 1.0);
    EXPECT_EQ(bodyHex(*ping), "00 00 00 00");
    ping->setFirstPing(true);
    EXPECT_EQ(bodyHex(*ping), "00 01 00 00");
    EXPECT_EQ(ping->extHeader()->receiverType(), 3);
    EXPECT_EQ(ping->cmdSet(), 11);

    EXPECT_EQ(bodyHex(*ZYRBasePack::createRequest<ZYRSimulatorRequestMCParamsPack>()), "01");

    auto start = ZYRBasePack::createRequest<ZYRSimulatorFlightParamsPack>();
    start->request_receiveAllStatusData();
    // The second selection call has to replace the first rather than add to it.
    start->request_receiveLeastStatusData();
    EXPECT_EQ(start->requestBody()->statusSelection, 0x3Fu);
    start->request_startSimlulatorFlight();
    start->request_realRC();
    start->request_modeSourceFromMobilePC();
    start->request_setFreq(20);
    start->request_setGPSNum(10);
    start->request_setStartLocation(0.0, 1.5, 0.5);
    const fnd::Data before = bodyOf(*start);
    // Pausing must leave the body as the earlier calls built it, command byte included, so it is
    // compared with the copy taken just before.
    start->request_pauseSimlulatorFlight();
    EXPECT_EQ(bodyOf(*start), before);
    const SimulatorFlightParams& params = *start->requestBody();
    EXPECT_EQ(params.simCommand, 0);
    EXPECT_TRUE(params.useRealRC());
    EXPECT_TRUE(params.modeFromMobile());
    EXPECT_EQ(params.pushFrequency, 20);
    EXPECT_EQ(params.simGpsNum, 10);
    EXPECT_DOUBLE_EQ(params.startLongitude, 1.5);
    EXPECT_DOUBLE_EQ(params.startLatitude, 0.5);
    // Both switches share byte 1: real RC and mode from the phone together give 0x03, and the two
    // opposite calls below bring it back to 0.
    EXPECT_EQ(before[1], 0x03);
    start->request_virtualRC();
    start->request_modeSourceFromMC();
    start->request_endSimlulatorFlight();
    EXPECT_EQ(start->u8At(0), 2);
    EXPECT_EQ(start->u8At(1), 0);

    // Short status push: status byte, motors on, roll, pitch, yaw, x 1.5, y 2, z -3.
    fnd::Data status{0x00, 0x01};
    for (float v : {0.1f, 0.2f, 0.3f, 1.5f, 2.0f, -3.0f}) status.append(&v, 4);
    ASSERT_EQ(status.size(), 26u);
    // The selection tells the reader which floats the push holds. A field outside it, such as
    // speed x, has no value instead of reading as 0. Height is z with its sign changed, so -3
    // gives 3.
    const SimulatorFlightStatus s = receivedPush<ZYRSimulatorFlightStatusPushParamsPack>(status)->status(kSimulatorLeastStatusSelection);
    EXPECT_TRUE(s.motorsOn);
    EXPECT_FLOAT_EQ(s.value(SimulatorStatusX), 1.5f);
    EXPECT_FLOAT_EQ(s.value(SimulatorStatusY), 2.0f);
    EXPECT_FLOAT_EQ(s.height(), 3.0f);
    EXPECT_FALSE(s.values[SimulatorStatusSpeedX].has_value());

    EXPECT_EQ(receivedReply<ZYRSimulatorFlightParamsPack>(fnd::Data{5})->simulatorState(), 5);
    EXPECT_EQ(receivedPush<ZYRSimulatorResponseMCParamsPack>(fnd::Data{9})->aircraftType(), 9);
    EXPECT_EQ(receivedReply<ZYRSimulatorResponseMCParamsPack>(fnd::Data{9})->aircraftType(), 9);
}

TEST(DM368Commands, ParameterLists) {
    auto get = ZYRDM368GetGroundSideParamPack::packWithParamIDArray({5, 9});
    EXPECT_EQ(bodyHex(*get), "05 09");
    EXPECT_EQ(get->bodyLength(), 2);
    EXPECT_EQ(get->extHeader()->receiverType(), 13);
    EXPECT_EQ(get->extHeader()->isNeedRes(), 2);
    const fnd::Data* frame = get->encode();
    ASSERT_NE(frame, nullptr);
    // Framing adds 13 bytes to the 2-byte body.
    EXPECT_EQ(frame->size(), 15u);

    EXPECT_EQ(bodyHex(*ZYRDM368SetGroundSideParamPack::packWithParamValueDict({{7, fnd::Value(3)}})), "07 01 03");
    // Each parameter takes three bytes: the id's low byte, length 1 and one value byte. So 0x107
    // becomes 07, 0x1FF becomes ff, data keeps its first byte ab, and text becomes 00. The given
    // order is kept, not sorted by id.
    EXPECT_EQ(bodyHex(*ZYRDM368SetGroundSideParamPack::packWithParamValueDict(
                  {{0x107, fnd::Value(0x1FF)}, {2, fnd::Value(fnd::Data{0xAB, 0xCD})}, {3, fnd::Value("text")}})),
              "07 01 ff 02 01 ab 03 01 00");
    EXPECT_EQ(ZYRDM368SetGroundSideParamPack::maskData().toHex(), "ff00");

    struct Case { const char* reply; std::vector<std::string> values; };
    // Each result joins id and value and leaves out the length byte between them. An incomplete
    // triple at the end is dropped, so 07 01 alone yields an empty list.
    const Case cases[] = {
        {"07 01 03 09 01 00", {"0703", "0900"}},
        {"07 01 03 09 01 00 05", {"0703", "0900"}},
        {"07 01", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto values = receivedReply<ZYRDM368GetGroundSideParamPack>(fnd::Data::fromHex(c.reply))->paramValues();
        std::vector<std::string> hex;
        for (const fnd::Data& v : values) hex.push_back(v.toHex());
        EXPECT_EQ(hex, c.values) << c.reply;
    }
    const DM368Param param = DM368ParamFromData(fnd::Data{7, 3});
    EXPECT_EQ(param.paramID, 7);
    EXPECT_EQ(param.value, 3);
}

TEST(SpecialCommands, ControlRequest) {
    auto control = ZYRBasePack::createRequest<ZYRSpecialControllPack>();
    EXPECT_EQ(control->cmdSet(), 1);
    EXPECT_EQ(control->extHeader()->cmdID, 1);
    EXPECT_EQ(control->extHeader()->receiverType(), 14);
    EXPECT_EQ(control->extHeader()->isNeedRes(), 2);
    EXPECT_EQ(control->retryType(), 2u);
    EXPECT_EQ(control->bodyLength(), 10);
    ControllStatusData record = ControllStatusData::idle();
    record.gimbalCommand = 6;
    // The record's gimbal command was changed after idle() built it, so the checksum has to be
    // refreshed here: 06 ^ 01 = 07.
    control->setControlRecord(record);
    EXPECT_EQ(bodyHex(*control), "00 00 00 00 06 01 00 00 00 07");
}
