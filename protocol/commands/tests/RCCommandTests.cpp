// Remote-controller commands: builders (names cut at whole characters,
// passwords checked), readers of replies without result byte, the GPS push.

#include <gtest/gtest.h>

#include "CommandTestSupport.h"
#include "protocol/commands/ZYRRCCommands.h"

// Checks remote-controller packs in both directions: builders are compared with exact body bytes
// or must return null for input that does not fit, and readers get raw replies and pushes,
// including short and empty ones. Ids and passwords are little-endian, and names fill a fixed
// field of six bytes. Readers of missing data either return an empty optional or fall back to 0,
// depending on the field, so callers cannot treat the two alike.
TEST(RCCommands, BuilderBodies) {
    struct Case { const char* what; ZYRPackPtr pack; const char* body; };
    // The role sits in the top two bits, so 2 becomes 80 and 1 becomes 40. Names are cut or
    // zero-padded to six bytes. The host body is a 4-byte id, the name, a 2-byte password and a
    // closing zero, 13 bytes in all: "MASTER1" loses its last letter, 42 is 2a 00, and the text
    // "9999" is 0f 27.
    const Case cases[] = {
        {"calibrate", ZYRRCCalibrateChannelsPack::packWithCalibrateState(2), "02"},
        {"search", ZYRRCSetSearchModePack::packWithSearchMode(1), "01"},
        {"slave function", ZYRRCSetSlaverFuncOpenPack::packForRequest(1), "01"},
        {"pairing", ZYRRCRequestPairFrequencyPack::pairFrequencyPackWithCode(1), "01"},
        {"role 2", ZYRRCSetHostSlavePack::packWithType(2), "80"},
        {"role 1", ZYRRCSetHostSlavePack::packWithType(1), "40"},
        {"name of 9", ZYRRCSetRCNamePack::packWithRCName(std::string("ABCDEFGHI")), "41 42 43 44 45 46"},
        {"name of 3", ZYRRCSetRCNamePack::packWithRCName(std::string("abc")), "61 62 63 00 00 00"},
        // "ab" and two 3-byte characters: the second character would not fit whole.
        {"name in UTF-8", ZYRRCSetRCNamePack::packWithRCName(std::string("ab\xE4\xB8\xAD\xE6\x96\x87")), "61 62 e4 b8 ad 00"},
        {"password 1234", ZYRRCSetRCPasswordPack::packWithPassword("1234"), "d2 04"},
        {"password 65535", ZYRRCSetRCPasswordPack::packWithPassword("65535"), "ff ff"},
        {"host", ZYRRCSetHostIDPasswordPack::packWithRC(0x01020304, "MASTER1", std::uint16_t(42)),
         "04 03 02 01 4d 41 53 54 45 52 2a 00 00"},
        {"host, text password", ZYRRCSetHostIDPasswordPack::packWithRC(7, "m", std::string("9999")),
         "07 00 00 00 6d 00 00 00 00 00 0f 27 00"},
        {"control right", ZYRRCSetSlaverControlRightPack::packWithSlaverID(0x0A0B0C0D, 0x5F), "0d 0c 0b 0a 5f"},
        {"delete slave", ZYRRCDeleteSlaverPack::packetForSlaverID(0x11223344), "44 33 22 11"},
        {"custom buttons", ZYRRCSetCustomFunctionsPack::packWithFunction1Index(3, 5), "03 05"},
        {"slave mode", ZYRRCSetSlaverControlModePack::packWithControlMode(ControlModeData{2, {{1}, {0x82}, {3}, {4}}}),
         "02 01 82 03 04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pack has to end the test here, because the next lines dereference it.
        ASSERT_NE(c.pack, nullptr);
        EXPECT_EQ(bodyHex(*c.pack), c.body);
        EXPECT_EQ(c.pack->cmdSet(), 6);
        EXPECT_EQ(c.pack->extHeader()->receiverType(), 14);
    }
}

TEST(RCCommands, RejectsWhatDoesNotFit) {
    EXPECT_EQ(ZYRRCSetRCNamePack::packWithRCName(std::nullopt), nullptr);
    // A password must fit 16 bits. 65536 is the first value too large, -1 would turn into 65535 if
    // simply cast, and 4294967297 is 2^32 + 1, which would pass as 1 if cut to 32 bits before the
    // range check.
    for (const char* bad : {"65536", "70000", "-1", "4294967297"}) {
        EXPECT_EQ(ZYRRCSetRCPasswordPack::packWithPassword(bad), nullptr) << bad;
        EXPECT_EQ(ZYRRCSetHostIDPasswordPack::packWithRC(1, "m", std::string(bad)), nullptr) << bad;
    }
}

TEST(RCCommands, GimbalRightDialogue) {
    auto ask = ZYRRCRequestGimbalControlRightPack::packForRequest();
    EXPECT_DOUBLE_EQ(ask->retryInterval(), 6.0);
    EXPECT_EQ(ask->retryTime(), 0u);
    for (const bool ok : {true, false}) {
        auto answer = ZYRRCResponseGimbalControlRightPack::responseForOk(ok, 0xBEEF);
        EXPECT_TRUE(answer->isResponse());
        EXPECT_EQ(answer->result(), ok ? 0 : 1);
        EXPECT_EQ(bodyHex(*answer), "ef be");
        EXPECT_EQ(answer->extHeader()->receiverType(), 14);
        const fnd::Data* frame = answer->encode();
        ASSERT_NE(frame, nullptr);
        // The result travels in byte 11 of the frame and is not part of the body, which stays ef
        // be for both answers.
        EXPECT_EQ((*frame)[11], ok ? 0 : 1);
    }
}

TEST(RCCommands, PasswordAndNameReplies) {
    struct Password { const char* reply; std::optional<std::string> text; };
    // The text is padded to four digits, so 42 reads "0042". 9999 is the largest value shown;
    // 10000 (10 27) and 65535 both read "0000". An empty reply gives no text at all, which differs
    // from a password of 0.
    const Password passwords[] = {{"d2 04", "1234"}, {"2a 00", "0042"}, {"0f 27", "9999"}, {"10 27", "0000"},
                                  {"ff ff", "0000"}, {"", std::nullopt}};
    for (const Password& p : passwords)
        EXPECT_EQ(receivedReply<ZYRRCGetRCPasswordPack>(fnd::Data::fromHex(p.reply))->rcPassword(), p.text) << p.reply;

    // The string ends at its first zero byte, so the reply is shorter than the six-byte name field
    // and no name is returned. The next case has the padding and reads "RC01".
    EXPECT_EQ(receivedReply<ZYRRCGetRCNamePack>(fnd::Data::fromString("RC01\0\0"))->rcName(), std::nullopt);  // 4 bytes
    EXPECT_EQ(receivedReply<ZYRRCGetRCNamePack>(fnd::Data::fromHex("52 43 30 31 00 00"))->rcName(),
              std::optional<std::string>("RC01"));
    EXPECT_EQ(receivedReply<ZYRRCGetRCNamePack>(fnd::Data::fromHex("52 43 30 31 32 33"))->rcName(),
              std::optional<std::string>("RC0123"));

    // Six name bytes all set: the password after them is not part of the name.
    auto host = receivedReply<ZYRRCGetHostIDPasswordPack>(fnd::Data::fromHex("04 03 02 01 41 42 43 44 45 46 39 30 00"));
    EXPECT_EQ(host->hostID(), 0x01020304u);
    EXPECT_EQ(host->hostName(), std::optional<std::string>("ABCDEF"));
    EXPECT_EQ(host->hostPassword(), 12345);
    // A name cut inside a character, or not UTF-8 at all, still reads: each stray byte as U+FFFD.
    struct Name { const char* bytes; const char* text; };
    // Overlong c0 80 counts as two stray bytes, so it yields two replacement characters. The
    // literal is split before "A" because a hex escape would otherwise take the A as another
    // digit.
    const Name names[] = {{"41 42 43 44 e4 b8", "ABCD\xEF\xBF\xBD\xEF\xBF\xBD"},
                          {"e4 b8 ad 41 00 00", "\xE4\xB8\xAD" "A"},
                          {"ff 41 c0 80 00 00", "\xEF\xBF\xBD" "A\xEF\xBF\xBD\xEF\xBF\xBD"}};
    for (const Name& n : names) {
        EXPECT_EQ(receivedReply<ZYRRCGetRCNamePack>(fnd::Data::fromHex(n.bytes))->rcName(), std::optional<std::string>(n.text));
        // The same name bytes are placed after a 4-byte id and before the last three bytes, so
        // both readers must decode them alike.
        const std::string record = std::string("01 00 00 00 ") + n.bytes + " 00 00 00";
        EXPECT_EQ(receivedReply<ZYRRCGetHostIDPasswordPack>(fnd::Data::fromHex(record))->hostName(),
                  std::optional<std::string>(n.text));
    }
    auto empty = receivedReply<ZYRRCGetHostIDPasswordPack>(fnd::Data());
    EXPECT_EQ(empty->hostID(), 0u);
    EXPECT_EQ(empty->hostPassword(), 0);

    EXPECT_EQ(receivedReply<ZYRRCGetHostSlavePack>(fnd::Data::fromHex("c0"))->mode(), 3);
    EXPECT_EQ(receivedReply<ZYRRCGetSearchModePack>(fnd::Data::fromHex("01"))->isOpen(), 1);
    EXPECT_EQ(receivedReply<ZYRRCGetSlaverFuncOpenPack>(fnd::Data())->isOpen(), 0);
    EXPECT_EQ(receivedPush<ZYRRCSlaverRequestPack>(fnd::Data::fromHex("78 56 34 12 53 4c 41 56 45 00"))->slaverIDFromRequest(),
              0x12345678u);
}

TEST(RCCommands, ListReplies) {
    struct Case { std::size_t length; std::optional<std::size_t> slaves; std::optional<std::size_t> hosts; };
    // A slave record is 12 bytes, and fewer than 12 give no list. Hosts differ: 5 bytes give a
    // list that is present but empty, only an empty body gives none, and 11 bytes already hold one
    // host. Leftover bytes are ignored, so 25 bytes count as two of either kind.
    const Case cases[] = {{0, std::nullopt, std::nullopt}, {5, std::nullopt, 0}, {11, std::nullopt, 1},
                          {12, 1, 1}, {25, 2, 2}, {36, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        fnd::Data body(c.length);
        for (std::size_t i = 0; i < c.length; ++i) body[i] = static_cast<std::uint8_t>(i);
        auto slaves = receivedReply<ZYRRCGetSlaversListPack>(body);
        auto rights = receivedReply<ZYRRCGetSlaverControlRightPack>(body);
        auto hosts = receivedReply<ZYRRCGetAvailableHostsPack>(body);
        ASSERT_EQ(slaves->slaversList().has_value(), c.slaves.has_value());
        ASSERT_EQ(rights->slaverRightsList().has_value(), c.slaves.has_value());
        // The presence checks above leave the test on a mismatch, so this guard also keeps the
        // list from being read when it is absent.
        if (c.slaves) {
            EXPECT_EQ(slaves->slaversList()->size(), *c.slaves);
        }
        ASSERT_EQ(hosts->hosts().has_value(), c.hosts.has_value());
        if (c.hosts) {
            EXPECT_EQ(hosts->hosts()->size(), *c.hosts);
        }
    }
    fnd::Data two(24);
    // Byte 12 starts the second record, and 12 + 11 = 23 is its control right.
    two[12] = 0x2A;
    two[23] = 0x07;
    const auto list = *receivedReply<ZYRRCGetSlaversListPack>(two)->slaversList();
    EXPECT_EQ(list[1].identity.rcID, 0x2Au);
    EXPECT_EQ(list[1].controlRight, 0x07);
}

TEST(RCCommands, GPSAndBatteryPushes) {
    // A length below 30 cuts the record short, which lets the same helper build an incomplete
    // push.
    auto gps = [](std::int32_t lat, std::int32_t lon, std::uint16_t fix, std::size_t length = 30) {
        RCGPSInfo info{};
        info.latitude = lat;
        info.longitude = lon;
        info.velocityX = 3000;
        info.velocityY = 4000;
        info.horizontalAccuracy = 2.5f;
        info.gpsFix = fix;
        return receivedPush<ZYRRCPushGPSInfoPack>(fnd::Data(&info, length));
    };
    // Coordinates are degrees times 10^7, so 225000000 is 22.5. Speed combines both velocity
    // parts: the root of 3000² + 4000² is 5000, reported as 5.0.
    const auto located = gps(225000000, 1139000000, 3)->currentLocation();
    ASSERT_TRUE(located.has_value());
    EXPECT_NEAR(located->latitude, 22.5, 1e-5);
    EXPECT_NEAR(located->longitude, 113.9, 1e-5);
    EXPECT_FLOAT_EQ(static_cast<float>(located->speed), 5.0f);
    EXPECT_DOUBLE_EQ(located->horizontalAccuracy, 2.5);
    EXPECT_EQ(located->altitude, 0.0);
    // Each of these lacks one condition for a location: a fix, a position other than 0/0, latitude
    // within 90, longitude within 180, and a complete record. Ten bytes end inside the latitude,
    // which starts at offset 7.
    EXPECT_EQ(gps(225000000, 1139000000, 0)->currentLocation(), std::nullopt);
    EXPECT_EQ(gps(0, 0, 3)->currentLocation(), std::nullopt);
    EXPECT_EQ(gps(950000000, 0, 3)->currentLocation(), std::nullopt);
    EXPECT_EQ(gps(0, 1850000000, 3)->currentLocation(), std::nullopt);
    EXPECT_EQ(gps(225000000, 1139000000, 3, 10)->currentLocation(), std::nullopt);

    EXPECT_EQ(receivedPush<ZYRRCPushBatteryPack>(fnd::Data::fromHex("00 00 00 00 57"))->batteryPercent(), 87);
    // The percentage is byte 4, so a three-byte push does not reach it and reads 0.
    EXPECT_EQ(receivedPush<ZYRRCPushBatteryPack>(fnd::Data::fromHex("00 00 00"))->batteryPercent(), 0);
}
