// Flight-controller commands: builders, replies without result byte, the
// class tests, the parameter packets and the flight-mode texts.

#include <gtest/gtest.h>

#include <map>

#include "CommandTestSupport.h"
#include "protocol/commands/NSString+ZYRMCPack.h"
#include "protocol/commands/ZYRCommandsText.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"

namespace {

// Starts from an all-zero record, so fields other than these three cannot influence the checks
// under test.
ZYROsdStruct osdWith(int mode, int groundOrSky, bool motorUp) {
    ZYROsdStruct osd{};
    osd.setMode(static_cast<std::uint8_t>(mode));
    osd.setGroundOrSky(static_cast<std::uint8_t>(groundOrSky));
    osd.setIsMotorUp(motorUp);
    return osd;
}

}  // namespace

// Compares the exact bytes sent to the flight controller. Numbers are little-endian, and the scale
// depends on the limit type: heights go out in tenths, the radius in whole units.
TEST(MCCommands, BuilderBodies) {
    struct Case { const char* what; ZYRPackPtr pack; const char* body; };
    // Max height 120 becomes 1200, 0x04B0, sent as b0 04, while radius 500 stays 500, f4 01. The
    // limit word 0x12345601 gives type 01 from its low byte and 0x3456 from the next two; the top
    // byte is dropped. Confirm and cancel are 01 and 02, so zero is not used for "no". The mobile
    // home point holds both doubles as given, followed by one more byte, 18 bytes in all.
    const Case cases[] = {
        {"first warning 30", ZYRMCSetVoltageWarningPack::packSetVoltageWarning(30), "01 1e 01"},
        {"second warning 15", ZYRMCSetVoltageWarningPack::packSetSeriousVoltageWarning(15), "02 0f 02"},
        {"first warning, function 3", ZYRMCSetVoltageWarningPack::packSetFirstWarning(25, 3), "01 19 03"},
        {"get second warning", ZYRMCGetVoltageWarningPack::packGetSecondWarning(), "02"},
        {"max height 120", ZYRMCSetLimitationPack::packForMaxHeight(120.0f), "01 b0 04"},
        {"min height 0.15", ZYRMCSetLimitationPack::packForMinHeight(0.15f), "03 01 00"},
        {"max radius 500", ZYRMCSetLimitationPack::packForMaxRadius(500), "02 f4 01"},
        {"limit word", ZYRMCSetLimitationPack::packWithType(0x12345601u), "01 56 34"},
        {"get max radius", ZYRMCGetLimitationPack::packForMaxRadius(), "02 00 00"},
        {"take off", ZYRMCFunctionControlPack::packToTakeOff(), "01"},
        {"landing", ZYRMCFunctionControlPack::packToLanding(), "02"},
        {"home point", ZYRMCFunctionControlPack::packSetHomePoint(), "03"},
        {"transformation off", ZYRMCFunctionControlPack::packEnableTransformation(false), "0a"},
        {"transformation on", ZYRMCFunctionControlPack::packEnableTransformation(true), "0b"},
        {"hot point", ZYRMCSetIOCModePack::packHotPointSurround(), "03"},
        {"confirm", ZYRMCConfirmElectricityGohomePack::packForConfirm(true), "01"},
        {"cancel", ZYRMCConfirmElectricityGohomePack::packForConfirm(false), "02"},
        {"aircraft home", ZYRMCSetHomepointPack::packForAircraftLoc(), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"rc home", ZYRMCSetHomepointPack::packForRCLoc(), "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"mobile home", ZYRMCSetHomepointPack::packForMobileLoc(1.0, -2.0),
         "02 00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 00 c0 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bodyHex(*c.pack), c.body);
        EXPECT_EQ(c.pack->cmdSet(), 3);
        EXPECT_EQ(c.pack->extHeader()->receiverType(), 3);
    }
    // The conversion multiplies by ten and cuts off the fraction: 0.15 becomes 1.5 and then 1, not
    // 2.
    EXPECT_EQ(ZYRMCSetLimitationPack::convertToUint(0.15f), 1u);
    EXPECT_EQ(ZYRMCSetLimitationPack::convertToUint(120.0f), 1200u);
    // Covers the warning type only; the value and function bytes are masked out.
    EXPECT_EQ(ZYRMCSetVoltageWarningPack::maskData().toHex(), "ff0000");
    auto fc = ZYRMCFunctionControlPack::packWithType(FunctionControlCancelGoHome);
    // These two commands set their own retry values, an interval of 0.5 and a count of 2, so a
    // change to the shared defaults should not alter them.
    EXPECT_DOUBLE_EQ(fc->retryInterval(), 0.5);
    EXPECT_EQ(fc->retryTime(), 2u);
    auto confirm = ZYRMCConfirmElectricityGohomePack::packForConfirm(true);
    EXPECT_DOUBLE_EQ(confirm->retryInterval(), 0.5);
    EXPECT_EQ(confirm->retryTime(), 2u);
}

// In these replies the body starts right after the header. Taking the first byte for a result
// would swallow the type and shift the value by one byte.
TEST(MCCommands, LimitationRepliesHaveNoResultByte) {
    struct Case { const char* reply; float value; std::uint8_t type; };
    // Types 1 and 3 are read in tenths and type 2 in whole units: b5 04 is 1205 and gives 120.5,
    // while f4 01 gives 500. An empty reply reads as value 0 and type 0.
    const Case cases[] = {{"01 b5 04", 120.5f, 1}, {"02 f4 01", 500.0f, 2}, {"03 0f 00", 1.5f, 3}, {"", 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        auto get = receivedReply<ZYRMCGetLimitationPack>(fnd::Data::fromHex(c.reply));
        EXPECT_FLOAT_EQ(get->getLimitValue(), c.value);
        EXPECT_EQ(get->getLimitType(), c.type);
        EXPECT_EQ(get->result(), 0);
        // The set command's reply has the same layout, so the same bytes must give the same value.
        auto set = receivedReply<ZYRMCSetLimitationPack>(fnd::Data::fromHex(c.reply));
        EXPECT_FLOAT_EQ(set->getLimitValue(), c.value);
    }
    // Byte 11 of a reply is the record's first byte.
    auto warning = receivedReply<ZYRMCGetVoltageWarningPack>(fnd::Data::fromHex("02 0f 02"));
    ASSERT_NE(warning->responseBody(), nullptr);
    EXPECT_EQ(warning->responseBody()->warningType, 2);
    EXPECT_EQ(warning->responseBody()->warningValue, 15);
    EXPECT_EQ(warning->responseBody()->warningFunction, 2);
    // With a result byte the first byte is the result.
    auto fc = receivedReply<ZYRMCFunctionControlPack>(fnd::Data::fromHex("01"), 4);
    EXPECT_EQ(fc->result(), 4);
    // Body offsets count from after the result byte, so index 0 is still the first body byte.
    EXPECT_EQ(fc->u8At(0), 1);
}

// The body is always 32 bytes with at most 31 used for the name, which leaves a closing zero. A
// cut falls between UTF-8 characters, never inside one, and no name at all gives 32 zeros.
TEST(MCCommands, AircraftName) {
    struct Case { std::optional<std::string> name; std::size_t kept; };
    const Case cases[] = {
        {std::string(40, 'n'), 31},
        {std::string("abcde"), 5},
        {std::nullopt, 0},
        // 29 ASCII bytes and a 3-byte character would end at byte 32: the character is left out.
        {std::string(29, 'a') + "\xE4\xB8\xAD", 29},
        {std::string(28, 'a') + "\xE4\xB8\xAD", 31},
    };
    for (const Case& c : cases) {
        auto p = ZYRMCSetAircraftNamePack::packForName(c.name);
        // Asserted rather than expected, because the loop below indexes all 32 bytes.
        ASSERT_EQ(p->bodyLength(), 32);
        const fnd::Data body = bodyOf(*p);
        for (std::size_t i = 0; i < 32; ++i) {
            // The name is only dereferenced below the kept length, so the case without a name,
            // which keeps 0 bytes, does not touch the empty optional.
            if (i < c.kept) EXPECT_EQ(body[i], static_cast<std::uint8_t>((*c.name)[i])) << i;
            else EXPECT_EQ(body[i], 0) << i;
        }
    }
    fnd::Data reply(32);
    std::memcpy(reply.mutableBytes(), "MyDrone", 7);
    // Reading stops at the first zero, so the padding does not end up in the name.
    EXPECT_EQ(receivedReply<ZYRMCGetAircraftNamePack>(reply)->aircraftName(), "MyDrone");
}

// The filters pick function-control packets by their first body byte: 19 and 20 are IOC functions,
// 5 is the course reset, 22 and 23 are pack-mode functions. functionFilterBy accepts one value
// only, so 22 passes packModeFilter but not the filter for 23.
TEST(MCCommands, FunctionFilters) {
    struct Case { std::uint8_t function; bool ioc, resetCourse, packMode, by23; };
    const Case cases[] = {
        {19, true, false, false, false}, {20, true, false, false, false}, {5, false, true, false, false},
        {22, false, false, true, false}, {23, false, false, true, true}, {1, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Held as a base pointer because the filters accept any packet and have to check the class
        // themselves.
        const ZYRPackPtr p = ZYRMCFunctionControlPack::packWithType(c.function);
        EXPECT_EQ(ZYRMCFunctionControlPack::iocFunctionFilter()(p), c.ioc) << int(c.function);
        EXPECT_EQ(ZYRMCFunctionControlPack::resetCourseLockAngleFunctionFilter()(p), c.resetCourse) << int(c.function);
        EXPECT_EQ(ZYRMCFunctionControlPack::packModeFilter()(p), c.packMode) << int(c.function);
        EXPECT_EQ(ZYRMCFunctionControlPack::functionFilterBy(23)(p), c.by23) << int(c.function);
    }
    // Another class with the same body byte never matches.
    const ZYRPackPtr other = ZYRMCSetIOCModePack::packWithType(22);
    EXPECT_FALSE(ZYRMCFunctionControlPack::packModeFilter()(other));
    // A null packet is answered with false, so the filter can be run without a check beforehand.
    EXPECT_FALSE(ZYRMCFunctionControlPack::functionFilterBy(22)(nullptr));
}

// The mode tests run over 0 to 39, so a mode added to a group by mistake is noticed as well as one
// left out. Mode 13 belongs to both groups. The OFDM class must agree with the MC class on
// attitude modes.
TEST(MCCommands, ClassTests) {
    for (int mode = 0; mode < 40; ++mode) {
        const bool atti = mode == 1 || mode == 2 || mode == 3 || mode == 13 || mode == 23;
        const bool busy = mode == 10 || mode == 11 || mode == 12 || mode == 13 || mode == 15;
        EXPECT_EQ(ZYRMCPack::checkIsAttiMode(mode), atti) << mode;
        EXPECT_EQ(ZYROFDMPushOsdPack::checkIsAttiMode(mode), atti) << mode;
        EXPECT_EQ(ZYRMCPack::checkIsBusy(mode), busy) << mode;
    }
    struct Case { int mode, groundOrSky; bool motorUp, inGround, noNeedGohome; };
    // Stopped motors or a ground value of 1 are enough to count as on the ground: mode 6 with
    // value 1 is grounded even with the motors running. Mode 15 in the air is in flight but needs
    // no go-home, since it is the go-home mode itself.
    const Case cases[] = {
        {6, 2, false, true, true}, {6, 2, true, false, false}, {6, 1, true, true, true},
        {15, 2, true, false, true}, {14, 0, true, false, false},
    };
    for (const Case& c : cases) {
        const ZYROsdStruct osd = osdWith(c.mode, c.groundOrSky, c.motorUp);
        EXPECT_EQ(ZYRMCPack::checkIsInGround(&osd), c.inGround);
        // Flight is the exact opposite of being on the ground. It takes the record by reference,
        // so unlike the two pointer tests it has no null case.
        EXPECT_EQ(ZYRMCPack::checkIsFlight(osd), !c.inGround);
        EXPECT_EQ(ZYRMCPack::checkIsNoNeedGohome(&osd), c.noNeedGohome);
    }
    // Without telemetry the aircraft counts as grounded and no go-home is called for; callers that
    // need to know whether data has arrived must check that themselves.
    EXPECT_TRUE(ZYRMCPack::checkIsInGround(nullptr));
    EXPECT_TRUE(ZYRMCPack::checkIsNoNeedGohome(nullptr));
}

TEST(MCCommands, TelemetryPushesCopyTheirRecords) {
    // A complete record is 49 bytes; the mode is at byte 30, the satellite count at 36 and
    // versionC at 47.
    fnd::Data body(49);
    body[30] = 24;
    body[36] = 12;
    body[47] = 2;
    auto osd = receivedPush<ZYRMCPushOsdPack>(body);
    ASSERT_NE(osd->requestBody(), nullptr);
    EXPECT_EQ(osd->requestBody()->mode(), 24);
    // requestBody() points at a complete record, whereas requestRecord() returns one even when the
    // push is too short.
    EXPECT_EQ(osd->requestBody()->gpsNum, 12);
    // A short push reads as zeros beyond its bytes; a long one is cut.
    auto shortPush = receivedPush<ZYRMCPushOsdPack>(body.subdata(0, 31));
    EXPECT_EQ(shortPush->requestBody(), nullptr);
    EXPECT_EQ(shortPush->requestRecord().mode(), 24);
    EXPECT_EQ(shortPush->requestRecord().gpsNum, 0);
    // One byte too many, as a longer record from a device would have; the known fields keep their
    // places and the extra byte is ignored.
    fnd::Data longBody = body;
    longBody.append(std::uint8_t(0xEE));
    EXPECT_EQ(receivedPush<ZYRMCPushOsdPack>(longBody)->requestRecord().versionC, 2);

    fnd::Data battery(29);
    battery[23] = 9;
    // 0x9E packs two fields: the top bit, 0x80, is the enable flag, and the remaining 0x1E is the
    // warning value, 30.
    battery[27] = 0x9E;
    auto energy = receivedPush<ZYRMCPushElectricityDataPack>(battery);
    EXPECT_EQ(energy->requestRecord().cancelCount, 9);
    EXPECT_EQ(energy->requestRecord().batteryWarningValue(), 30);
    EXPECT_TRUE(energy->requestRecord().isBatteryWarningEnable());
}

// Parameter packets have variable bodies: indexes take two bytes and hashes four, both
// little-endian, so index 300 is 2c 01. The builders skip array entries they cannot use instead of
// failing.
TEST(MCParamCommands, BuilderBodies) {
    struct Case { const char* what; ZYRPackPtr pack; const char* body; };
    // The text in the middle must be skipped without leaving a gap, so 7 and 9 end up next to each
    // other.
    fnd::Array hashes{fnd::Value(7), fnd::Value("text"), fnd::Value(9)};
    const std::uint8_t ab[] = {0xAA, 0xBB};
    const std::map<std::string, std::uint32_t> known = {{"MC_g_config.a", 0x01020304u}};
    // The name lookup is handed to the builder, so the test needs no parameter table. Returning
    // nullopt makes the builder leave that name out, as happens with "nope".
    const ZYRMCParamHashByName hashOf = [&](const std::string& n) -> std::optional<std::uint32_t> {
        auto it = known.find(n);
        return it == known.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    };
    // A list holding only texts still gives a packet, with an empty body; that differs from a null
    // value, which gives no packet at all, as checked after the loop.
    const Case cases[] = {
        {"indexes", ZYRMCReadParamsPack::packetwithparamIndexes({5, 300}), "05 00 2c 01"},
        {"index", ZYRMCReadParamsPack::packetWithParamIndex(0x0102), "02 01"},
        {"write bytes", ZYRMCWriteParamsPack::packetWithBytes(ab, 2), "aa bb"},
        {"hash array", ZYRMCReadHashParamsPack::packWithHashArray(fnd::Value(hashes)), "07 00 00 00 09 00 00 00"},
        {"texts only", ZYRMCReadHashParamsPack::packWithHashArray(fnd::Value(fnd::Array{fnd::Value("x")})), ""},
        {"hash value", ZYRMCReadHashParamsPack::packWithHashValue(0x11223344u), "44 33 22 11"},
        {"write hash", ZYRMCWriteHashParamsPack::packWithHashValue(258, ab, 2), "02 01 00 00 aa bb"},
        {"reset by names",
         ZYRMCResetHashParamsPack::packWithParams(fnd::Array{fnd::Value("MC_g_config.a"), fnd::Value("nope"), fnd::Value(3)}, hashOf),
         "04 03 02 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.pack, nullptr);
        EXPECT_EQ(bodyHex(*c.pack), c.body);
        EXPECT_EQ(c.pack->isFixedLength(), false);
        // The body goes out as built.
        const fnd::Data* frame = c.pack->encode();
        ASSERT_NE(frame, nullptr);
        // 13 bytes of framing plus the body as built, with no padding to a fixed record size.
        EXPECT_EQ(frame->size(), 13 + bodyOf(*c.pack).size());
    }
    EXPECT_EQ(ZYRMCReadHashParamsPack::packWithHashArray(fnd::Value()), nullptr);
    // A missing value buffer with a nonzero length refuses the packet rather than sending the hash
    // alone.
    EXPECT_EQ(ZYRMCWriteHashParamsPack::packWithHashValue(1, nullptr, 2), nullptr);
    // Four ff bytes cover the hash, and one 00 follows for each value byte: length 6 gives two of
    // them. Length 4 leaves no room for a value, so there is no mask.
    EXPECT_EQ(ZYRMCWriteHashParamsPack::maskOneParamByLength(6)->toHex(), "ffffffff0000");
    EXPECT_EQ(ZYRMCWriteHashParamsPack::maskOneParamByLength(5)->toHex(), "ffffffff00");
    EXPECT_EQ(ZYRMCWriteHashParamsPack::maskOneParamByLength(4), std::nullopt);
    EXPECT_EQ(ZYRMCSubscribeParamsPack::maskData().toHex(), "ff");
}

// The third number of the subscribe word must match the hashes supplied. Two hashes with the word
// saying 2 give the four word bytes plus 8 hash bytes; saying 3 yields no packet.
TEST(MCParamCommands, Subscribe) {
    const fnd::Value two(fnd::Array{fnd::Value(0x0A0B0C0Du), fnd::Value(1)});
    auto p = ZYRMCSubscribeParamsPack::packWithSubscribeParam(MCSubscribeWord::make(2, 5, 2), two);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bodyHex(*p), "02 05 14 02 0d 0c 0b 0a 01 00 00 00");
    EXPECT_EQ(ZYRMCSubscribeParamsPack::packWithSubscribeParam(MCSubscribeWord::make(2, 5, 3), two), nullptr);
    // Subscribing is stricter than reading: a text among the hashes makes the builder refuse,
    // while packWithHashArray just drops it. A skipped entry here would leave the word's count
    // wrong.
    EXPECT_EQ(ZYRMCSubscribeParamsPack::packWithSubscribeParam(
                  MCSubscribeWord::make(2, 5, 2), fnd::Value(fnd::Array{fnd::Value(1), fnd::Value("x")})),
              nullptr);
    // With a count of 0 a null value is accepted, and only the four word bytes are sent.
    auto none = ZYRMCSubscribeParamsPack::packWithSubscribeParam(MCSubscribeWord::make(1, 0, 0), fnd::Value());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(bodyHex(*none), "01 00 0a 00");
}

// Records follow one another as hash and value with no length between them, so the reader has to
// ask lengthOf for the size of each value.
TEST(MCParamCommands, HashRecordsOfPushesAndReplies) {
    const std::map<std::uint32_t, std::size_t> lengths = {{1, 2}, {2, 1}};
    const ZYRMCParamLengthByHash lengthOf = [&](std::uint32_t h) -> std::optional<std::size_t> {
        auto it = lengths.find(h);
        return it == lengths.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    };
    // Group 3, hash 1 = AA BB, hash 2 = CC, then an unknown hash 9.
    auto push = receivedPush<ZYRMCPushHashParamsPack>(
        fnd::Data::fromHex("03 01000000 aabb 02000000 cc 09000000 ff"));
    EXPECT_EQ(push->groupIndex(), 3);
    const auto records = push->hashRecords(lengthOf);
    // Hash 9 has no known length, so the start of a following record cannot be found; reading
    // stops there and keeps the two records already read.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].paramHash, 1u);
    EXPECT_EQ(records[0].value, (std::vector<std::uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(records[1].value, (std::vector<std::uint8_t>{0xCC}));
    // A remainder shorter than the named value ends the reading.
    auto reply = receivedReply<ZYRMCReadHashParamsPack>(fnd::Data::fromHex("02000000 cc 01000000 aa"));
    // A reply has no group byte, so its records start at byte 0. Hash 1 needs two bytes but one is
    // left, which leaves only the record for hash 2.
    EXPECT_EQ(reply->hashRecords(lengthOf).size(), 1u);
}

TEST(MCParamCommands, FlightLimitRecords) {
    auto set = ZYRBasePack::createRequest<ZYRMCSetFlightLimitPack>();
    // Fills the 25-byte record from two coordinates; the values 120, 8000 and 1 checked below come
    // from forGroundStation itself.
    set->setRequestRecord(FlightLimitSetting::forGroundStation(22.5, 113.9));
    EXPECT_EQ(set->bodyLength(), 25);
    EXPECT_EQ(set->u16At(18), 120);
    EXPECT_EQ(set->u16At(22), 8000);
    EXPECT_EQ(set->u8At(24), 1);
    // The state push is 24 bytes, with the area state at byte 21 and the action state directly
    // after it.
    fnd::Data state(24);
    state[21] = 2;
    state[22] = 1;
    auto push = receivedPush<ZYRMCPushFlightLimitStatePack>(state);
    EXPECT_EQ(push->requestRecord().areaState, 2);
    EXPECT_EQ(push->requestRecord().actionState, 1);
}

// The text comes from the mode first and is then adjusted by version level, sensors and mode
// channel. Only the P-GPS and attitude texts are adjusted here; "Landing" for mode 13 stays as it
// is even with a channel and a multi-control value set.
TEST(FlightModeTexts, TableAndAdjustments) {
    struct Case { int mode; int hv; bool vision, ultrasonic; int modeChannel; std::optional<bool> multi; const char* text; };
    // For mode 24 the level picks the sensor: at 1 vision gives "P-OPTI" and ultrasonic is
    // ignored, at 0 it is the reverse, and at -1 neither counts. For attitude modes level 0 gives
    // "Atti". At level 1 channel 0 gives "P-Atti" and channel 1 "Atti"; at level 3 channel 1 gives
    // "Atti" only when multi-control is known to be true, so false and unknown both give "P-Atti".
    const Case cases[] = {
        {13, 1, false, false, 0, std::nullopt, "Landing"},
        {18, 1, false, false, 0, std::nullopt, "N/A"},
        {0, 0, false, false, 0, std::nullopt, "Manual"},
        {14, 0, false, false, 0, std::nullopt, "Navi"},
        {15, 0, false, false, 0, std::nullopt, "GoHome"},
        {16, 0, false, false, 0, std::nullopt, "ClickGo"},
        {17, 0, false, false, 0, std::nullopt, "Joystick"},
        {10, 0, false, false, 0, std::nullopt, "TakeOff"},
        {24, 1, false, false, 0, std::nullopt, "P-GPS"},
        {24, 1, true, false, 0, std::nullopt, "P-OPTI"},
        {24, 1, false, true, 0, std::nullopt, "P-GPS"},
        {24, 0, false, true, 0, std::nullopt, "P-OPTI"},
        {24, 0, true, false, 0, std::nullopt, "P-GPS"},
        {24, -1, true, true, 0, std::nullopt, "P-GPS"},
        {1, 1, false, false, 0, std::nullopt, "P-Atti"},
        {1, 1, false, false, 1, std::nullopt, "Atti"},
        {1, 0, false, false, 0, std::nullopt, "Atti"},
        {23, 3, false, false, 1, std::nullopt, "P-Atti"},
        {23, 3, false, false, 1, false, "P-Atti"},
        {23, 3, false, false, 1, true, "Atti"},
        {2, 3, false, false, 3, false, "Atti"},
        {13, 3, false, false, 1, false, "Landing"},
    };
    for (const Case& c : cases) {
        ZYROsdStruct osd{};
        osd.setMode(static_cast<std::uint8_t>(c.mode));
        osd.setIsVisionUsed(c.vision);
        osd.setIsUltrasonicUsed(c.ultrasonic);
        osd.setModeChannel(static_cast<std::uint8_t>(c.modeChannel));
        EXPECT_EQ(stringWithMCMode(osd, c.hv, c.multi), c.text) << c.mode << " hv " << c.hv;
    }
}

// The short form of stringWithMCMode takes level and multi-control value from installed providers.
// It must start with none installed, since the first check depends on the default level 0.
TEST(FlightModeTexts, ReadsTheInstalledSources) {
    ZYROsdStruct osd{};
    osd.setMode(23);
    osd.setModeChannel(1);
    EXPECT_EQ(stringWithMCMode(osd), "Atti");  // no registry yet: version level 0
    int reads = 0;
    ZYRCommandsText::setHideVersionProvider([] { return 4; });
    // Captures reads by reference, so this provider must not outlive the test; it is replaced
    // before the end.
    ZYRCommandsText::setMultiControlModeEnableProvider([&] {
        ++reads;
        return std::optional<bool>(true);
    });
    EXPECT_EQ(stringWithMCMode(osd), "Atti");
    // An empty optional means the value is not known, which at level 4 turns "Atti" into "P-Atti".
    ZYRCommandsText::setMultiControlModeEnableProvider([] { return std::optional<bool>(); });
    EXPECT_EQ(stringWithMCMode(osd), "P-Atti");
    osd.setMode(6);
    EXPECT_EQ(stringWithMCMode(osd), "P-GPS");
    // The counting provider was asked once, for the single text made while it was installed, and
    // not again after being replaced.
    EXPECT_EQ(reads, 1);
    // Providers outlast the test, so without the reset a later test in the same process would read
    // level 4 instead of the default.
    ZYRCommandsText::resetProviders();
}
