// The command table as a whole: every row types its frames into its own
// class, and a default packet of every class survives encoding and decoding.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "CommandTestSupport.h"
#include "protocol/commands/NSString+RemoteLog.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraPack.h"
#include "protocol/commands/ZYRCenterPack.h"
#include "protocol/commands/ZYRCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRCommonPack.h"
#include "protocol/commands/ZYRDM368Commands.h"
#include "protocol/commands/ZYRGimbalPack.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRSimulatorPack.h"
#include "protocol/commands/ZYRControlSetCommands.h"

namespace {

// Holds what the tests expect of one command set. The tests walk the table's rows, look up this
// record by set number, and compare class, counts and addressing with it; they then send packets
// of the row's class through encode and decode. The two receiver fields differ only for RC (1,
// then 14) and DM368 (1, then 13), where making a request or response readdresses the packet.
struct SetExpectation {
    const char* name;
    // A function rather than a reference, so the base class object is fetched when a row is tested
    // and not when the map is built.
    const ZYRPackClass& (*base)();
    int rows;
    int receiverOnInit;     // receiver type of a packet made with plain init
    int receiverOnRequest;  // ... and with initRequest / initResponse
};

// Keyed by set number; the gaps at 7 and 10 are sets without commands. The row counts add up to
// 235, the total checked below, so a new row means raising both its set's count and that total,
// and for Camera also the 107 in CommandsMapAndIdIndex.
const std::map<int, SetExpectation>& setExpectations() {
    static const std::map<int, SetExpectation> m = {
        {0, {"Common", &ZYRCommonPack::staticPackClass, 22, 1, 1}},
        {1, {"Special", &ZYRSpecialPack::staticPackClass, 1, 14, 14}},
        {2, {"Camera", &ZYRCameraPack::staticPackClass, 107, 1, 1}},
        {3, {"MC", &ZYRMCPack::staticPackClass, 32, 3, 3}},
        {4, {"Gimbal", &ZYRGimbalPack::staticPackClass, 9, 4, 4}},
        {5, {"Center", &ZYRCenterPack::staticPackClass, 6, 5, 5}},
        {6, {"RC", &ZYRRCPack::staticPackClass, 42, 1, 14}},
        {8, {"DM368", &ZYRDM368Pack::staticPackClass, 2, 1, 13}},
        {9, {"OFDM", &ZYROFDMPack::staticPackClass, 8, 14, 14}},
        {11, {"Simulator", &ZYRSimulatorPack::staticPackClass, 6, 3, 3}},
    };
    return m;
}

// Gives a packet a recognisable body: the record's bytes for a fixed body,
// five bytes for a variable one.
void fillBody(ZYRBasePack& p) {
    // A length of zero has two meanings here: a fixed class that carries no body stays empty,
    // while a variable class has simply not been given one yet.
    if (p.bodyLength() <= 0) {
        if (p.isFixedLength()) return;
        const std::uint8_t five[] = {0x11, 0x22, 0x33, 0x44, 0x55};
        p.setBody(five, sizeof five);
        return;
    }
    // Differing bytes make a shifted or swapped field show up after decoding. The cast wraps past
    // 0xFF, so byte 96 is 0x00 again.
    for (int i = 0; i < p.bodyLength(); ++i) p.setU8At(i, static_cast<std::uint8_t>(0xA0 + i));
}

}  // namespace

// Guards the table against duplicates: a repeated set and ID pair would make the type of a
// received frame ambiguous, and a repeated class name would do the same for lookups by name.
TEST(ZYRCommandsTable, HasEveryRowOnceWithTheSetCounts) {
    std::map<int, int> perSet;
    std::set<std::pair<int, int>> keys;
    std::set<std::string> names;
    for (const auto& row : ZYRCommands::rows()) {
        ++perSet[row.cmdSet];
        EXPECT_TRUE(keys.insert({row.cmdSet, row.cmdID}).second) << row.className;
        EXPECT_TRUE(names.insert(row.className).second) << row.className;
    }
    EXPECT_EQ(ZYRCommands::rows().size(), 235u);
    // Indexing perSet adds a zero entry for an expected set that has no rows, so a missing set
    // fails here as 0 against its count. The size check after the loop is then left to catch sets
    // that the table has but the expectations lack.
    for (const auto& [set, e] : setExpectations()) EXPECT_EQ(perSet[set], e.rows) << e.name;
    EXPECT_EQ(perSet.size(), setExpectations().size());
}

TEST(ZYRCommandsTable, EveryRowCreatesItsClassWithSetIdAndReceiver) {
    for (const auto& row : ZYRCommands::rows()) {
        SCOPED_TRACE(row.className);
        // at() throws for a set without an expectation, which fails the test instead of skipping
        // the new set's rows.
        const SetExpectation& e = setExpectations().at(row.cmdSet);
        const ZYRPackClass* cls = ZYRCommands::mapPackClassWithCmdSet(row.cmdSet, row.cmdID);
        ASSERT_NE(cls, nullptr);
        // Classes are compared by address: the lookups by number, by table name and by global name
        // must all return the one class object of the row, not an equal copy.
        EXPECT_EQ(cls, &row.packClass());
        EXPECT_STREQ(cls->name, row.className);
        EXPECT_TRUE(cls->isSubclassOf(e.base()));
        EXPECT_EQ(ZYRCommands::packClassNamed(row.className), cls);
        EXPECT_EQ(ZYRPackClass::named(row.className), cls);

        // The plain packet is what the receiving side starts from: set, ID and version are already
        // filled in, but the body is empty even for classes with a fixed record.
        const ZYRPackPtr plain = ZYRCommands::createPack(row.cmdSet, row.cmdID);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(&plain->packClass(), cls);
        EXPECT_EQ(plain->className(), row.className);
        EXPECT_EQ(plain->cmdSet(), row.cmdSet);
        EXPECT_EQ(plain->extHeader()->cmdID, row.cmdID);
        EXPECT_EQ(plain->header()->version(), 1);
        EXPECT_EQ(plain->extHeader()->receiverType(), e.receiverOnInit);
        EXPECT_EQ(plain->bodyLength(), 0);

        const ZYRPackPtr request = cls->createRequest();
        EXPECT_EQ(request->cmdSet(), row.cmdSet);
        EXPECT_EQ(request->extHeader()->cmdID, row.cmdID);
        // From here on the receiver is the one for outgoing packets; an RC packet that had 1 after
        // plain init now has 14.
        EXPECT_EQ(request->extHeader()->receiverType(), e.receiverOnRequest);
        EXPECT_EQ(request->extHeader()->senderType(), 2);
        EXPECT_EQ(request->extHeader()->isResponse(), 0);

        const ZYRPackPtr response = cls->createResponse();
        EXPECT_EQ(response->cmdSet(), row.cmdSet);
        EXPECT_EQ(response->extHeader()->cmdID, row.cmdID);
        EXPECT_EQ(response->extHeader()->receiverType(), e.receiverOnRequest);
        EXPECT_EQ(response->extHeader()->isResponse(), 1);
    }
}

// Sends each class through encode, table lookup and decode in both directions, and compares what
// arrives with what was put in.
TEST(ZYRCommandsTable, EveryClassRoundTripsRequestAndReply) {
    for (const auto& row : ZYRCommands::rows()) {
        SCOPED_TRACE(row.className);
        for (const bool reply : {false, true}) {
            SCOPED_TRACE(reply ? "reply" : "request");
            const ZYRPackPtr out = reply ? row.packClass().createResponse() : row.packClass().createRequest();
            fillBody(*out);
            out->extHeader()->setSeqNum(4321);
            // Only classes with a result byte can carry a nonzero result over the wire; for the
            // others 5 would be lost and the comparison of results below would fail.
            if (reply) out->setResult(out->hasResult() ? 5 : 0);
            // Taken before encode(), so the decoded body is measured against what the packet held
            // beforehand.
            const fnd::Data sentBody = bodyOf(*out);
            const fnd::Data* frame = out->encode();
            ASSERT_NE(frame, nullptr);
            // Works on a copy of the frame, independent of the buffer that encode() points to.
            const fnd::Data bytes = *frame;
            // 11 header bytes and 2 CRC bytes make 13. A variable class with the five test bytes
            // gives 18 as a request and 19 as a reply with a result byte.
            EXPECT_EQ(static_cast<int>(bytes.size()),
                      13 + (reply && out->hasResult() ? 1 : 0) + static_cast<int>(sentBody.size()));

            // The receiving side types the frame through the table.
            const ZYRPackPtr in = ZYRCommands::createPack(bytes[9], bytes[10]);
            ASSERT_NE(in, nullptr);
            // Bytes 9 and 10 of the frame are command set and ID, and they alone must lead back to
            // the row's class.
            EXPECT_EQ(&in->packClass(), &row.packClass());
            ASSERT_TRUE(in->decode(bytes.bytes(), static_cast<int>(bytes.size())));
            EXPECT_EQ(in->cmdSet(), row.cmdSet);
            EXPECT_EQ(in->extHeader()->cmdID, row.cmdID);
            EXPECT_EQ(in->seqNum(), 4321);
            EXPECT_EQ(in->isResponse(), reply);
            EXPECT_EQ(in->result(), out->result());
            EXPECT_EQ(bodyOf(*in), sentBody);
            // Pairing holds for the request pass too, where both packets are requests with the
            // same sequence number.
            EXPECT_TRUE(in->isPairToPack(*out));
        }
    }
}

// Mixes known pairs with two kinds of miss: an unused ID inside a known set (2, 41) and a set with
// no rows at all (7, 10, 12, 255). A null name marks a pair that must yield no class.
TEST(ZYRCommandsTable, UnknownSetsAndIdsYieldNoClass) {
    struct Case { int set, id; const char* name; };
    const Case cases[] = {
        {2, 42, "ZYRCameraSetISOPack"},
        {2, 41, nullptr},
        {7, 1, nullptr},
        {10, 1, nullptr},
        {12, 1, nullptr},
        {255, 1, nullptr},
        {2, 104, "ZYRCameraSetAELockPack"},
        {2, 105, "ZYRCameraGetAELockPack"},
        {3, 1, "ZYRMCGetSystemStatePack"},
        {3, 42, "ZYRMCFunctionControlPack"},
        {11, 5, "ZYRSimulatorRCPushChannelParamsPack"},
        {11, 6, "ZYRSimulatorFlightStatusPushParamsPack"},
        {0, 12, "ZYRCommonQueryDeviceStatePack"},
        {1, 1, "ZYRSpecialControllPack"},
    };
    for (const Case& c : cases) {
        const ZYRPackClass* cls = ZYRCommands::mapPackClassWithCmdSet(static_cast<std::uint8_t>(c.set), static_cast<std::uint8_t>(c.id));
        if (!c.name) {
            EXPECT_EQ(cls, nullptr) << c.set << "," << c.id;
            // A miss has to give a null packet as well, so callers of createPack must test the
            // pointer before using it.
            EXPECT_EQ(ZYRCommands::createPack(static_cast<std::uint8_t>(c.set), static_cast<std::uint8_t>(c.id)), nullptr);
        } else {
            ASSERT_NE(cls, nullptr) << c.name;
            EXPECT_STREQ(cls->name, c.name);
        }
    }
    EXPECT_EQ(ZYRCommands::packClassNamed("ZYRCommonGetStatusPack"), nullptr);
    EXPECT_EQ(ZYRCommands::packClassNamed("NoSuchPack"), nullptr);
    // A request made straight from the class gets the ID of its own row, 105, and not that of the
    // neighbouring set command, 104.
    auto aeLock = ZYRBasePack::createRequest<ZYRCameraGetAELockPack>();
    EXPECT_EQ(aeLock->extHeader()->cmdID, 105);
}

TEST(ZYRCommandsTable, CommandsMapAndIdIndex) {
    const fnd::Dictionary& table = ZYRCommands::commandsMapDict();
    // The order is part of the check and follows neither number nor alphabet: Simulator, set 11,
    // stands between MC and Gimbal.
    EXPECT_EQ(table.keys(), (std::vector<std::string>{"Common", "Special", "Camera", "MC", "Simulator", "Gimbal", "Center",
                                                      "RC", "DM368", "OFDM"}));
    EXPECT_EQ(table["Camera"]["id"].toUInt(), 2u);
    EXPECT_EQ(table["Camera"]["device"].toUInt(), 1u);
    // The device entry is not necessarily the receiver of a request: RC lists 6 here, while its
    // requests go to 14.
    EXPECT_EQ(table["RC"]["device"].toUInt(), 6u);
    EXPECT_EQ(table["DM368"]["device"].toUInt(), 13u);
    EXPECT_EQ(table["OFDM"]["device"].toUInt(), 14u);
    EXPECT_EQ(table["Simulator"]["device"].toUInt(), 3u);
    EXPECT_EQ(table["Camera"]["ZYRCameraSetISOPack"]["id"].toUInt(), 42u);
    // The two extra entries are "id" and "device", which share the dictionary with the 107 class
    // names.
    EXPECT_EQ(table["Camera"].dictionary().size(), 2u + 107u);

    // The reverse index uses decimal strings as keys, first the set and then the ID; "name" sits
    // beside the IDs. A set that does not exist reads as a null value.
    const fnd::Dictionary& ids = ZYRCommands::idMapDict();
    EXPECT_EQ(ids.size(), 10u);
    EXPECT_EQ(ids["2"]["name"].string(), "Camera");
    EXPECT_EQ(ids["2"]["42"].string(), "ZYRCameraSetISOPack");
    EXPECT_EQ(ids["11"]["6"].string(), "ZYRSimulatorFlightStatusPushParamsPack");
    EXPECT_EQ(ids["0"]["241"].string(), "ZYRCommonPushStatusPack");
    EXPECT_TRUE(ids["7"].isNull());
    EXPECT_EQ(&ZYRCommands::commandsMapDict(), &table);  // built once
}

// Names match by exact case, and an unknown name gives 0, the number of Common, so the result
// alone cannot tell the two apart. The opposite direction returns nullopt for an unknown set.
TEST(ZYRCommandsTable, SetNamesAndNumbers) {
    const std::pair<const char*, int> byName[] = {{"DM368", 8}, {"Simulator", 11}, {"Common", 0}, {"NoSuchSet", 0},
                                                  {"OFDM", 9}, {"RC", 6}, {"camera", 0}};
    for (const auto& [name, set] : byName) EXPECT_EQ(ZYRCommands::mapCmdSetByName(name), set) << name;
    EXPECT_EQ(ZYRCommands::mapNameByCmdSet(9), std::optional<std::string>("OFDM"));
    EXPECT_EQ(ZYRCommands::mapNameByCmdSet(0), std::optional<std::string>("Common"));
    EXPECT_EQ(ZYRCommands::mapNameByCmdSet(7), std::nullopt);
    EXPECT_EQ(ZYRCommands::mapNameByCmdSet(200), std::nullopt);
}

TEST(ZYRCommandsTable, DeviceTypeLabels) {
    const std::pair<int, const char*> labels[] = {
        {0, "Device0"}, {1, "相机"}, {2, "App"}, {3, "主控"}, {6, "遥控"}, {7, "Wifi"}, {13, "地面编码器"},
        {14, "地面无线"}, {15, "串并转换(天空)"}, {16, "串并转换(地面)"}, {17, "单目"}, {18, "双目"}, {19, "未知"},
        {20, "未知"}, {31, "未知"}, {255, "未知"}};
    // Types 19, 20, 31 and 255 share one fallback label, so a device byte outside the named range
    // still yields a text.
    for (const auto& [type, label] : labels) EXPECT_EQ(tagWithSendType(static_cast<std::uint8_t>(type)), label) << type;
}

TEST(ZYRCommandsTable, PackFactoryTypesThroughTheTable) {
    const std::shared_ptr<ZYRPackFactory> factory = ZYRCommandsPackFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->packClassFor(9, 1), &ZYROFDMPushOsdPack::staticPackClass());
    // Set 9 exists but has no ID 3; the factory passes the table's null on rather than
    // substituting a base class.
    EXPECT_EQ(factory->packClassFor(9, 3), nullptr);
}

TEST(ZYRCommandsTable, SetBaseClassesAddressTheirDevices) {
    // A DM368 packet made with plain init keeps receiver 1 until it becomes a request.
    ZYRDM368GetGroundSideParamPack plain;
    EXPECT_EQ(plain.extHeader()->receiverType(), 1);
    auto rc = ZYRBasePack::createRequest<ZYRRCGetControlModePack>();
    EXPECT_EQ(rc->extHeader()->receiverType(), 14);
    EXPECT_EQ(rc->cmdSet(), 6);
    // Making an RC request also sets the need-response field, here to 2, in addition to the
    // receiver.
    EXPECT_EQ(rc->extHeader()->isNeedRes(), 2);
    auto camera = ZYRBasePack::createRequest<ZYRCameraSetISOPack>();
    EXPECT_EQ(camera->extHeader()->receiverType(), 1);
    EXPECT_EQ(camera->cmdSet(), 2);
    // The receiver's index bits survive the set's init.
    auto version = ZYRCommonGetVersionPack::versionPackFor_ElectricallyControll2();
    EXPECT_EQ(version->extHeader()->receiverType(), 12);
    EXPECT_EQ(version->extHeader()->receiverSeq(), 2);
}

TEST(ZYRCommandsTable, EveryClassTakesShortLongAndDamagedFrames) {
    // Device bytes of any length reach every class: short bodies read as
    // zeros, nothing is read past the frame, and a frame cut short is refused.
    // (Run under the sanitizers, this is what keeps device input safe.)
    for (const auto& row : ZYRCommands::rows()) {
        SCOPED_TRACE(row.className);
        // The longest body plus the 8 extra bytes requested below is 308, which must stay within
        // the 400 bytes of copy.
        for (int length : {0, 1, 2, 3, 5, 11, 12, 13, 25, 49, 64, 65, 130, 300}) {
            fnd::Data body(static_cast<std::size_t>(length));
            for (int i = 0; i < length; ++i) body[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xF0 ^ i);
            for (const bool reply : {false, true}) {
                const ZYRPackPtr in = ZYRCommands::createPack(row.cmdSet, row.cmdID);
                const fnd::Data frame = deviceFrame(row.cmdSet, row.cmdID, reply, in->hasResult(), 0, body);
                ASSERT_TRUE(in->decode(frame.bytes(), static_cast<int>(frame.size())));
                // Decoding keeps the body as received, whatever record size a fixed class has;
                // fitting it to the record happens on encoding.
                EXPECT_EQ(bodyOf(*in), body);
                std::uint8_t copy[400];
                // The 0xCC fill tells bytes that getBytes set to zero from bytes it left
                // untouched.
                std::memset(copy, 0xCC, sizeof copy);
                in->getBytes(copy, length + 8);
                // Without a body nothing is copied at all.
                for (int i = length; i < length + 8; ++i) EXPECT_EQ(copy[i], length > 0 ? 0 : 0xCC) << i;
                // Re-encoding: a fixed class cuts a long body to its record and
                // refuses a short one; it never reads past what it holds.
                if (const fnd::Data* again = in->encode()) {
                    EXPECT_LE(again->size(), frame.size());
                }

                const ZYRPackPtr cut = ZYRCommands::createPack(row.cmdSet, row.cmdID);
                // Ten bytes are fewer than the 13 of the smallest frame and stop just before the
                // command ID, so decoding must fail.
                EXPECT_FALSE(cut->decode(frame.bytes(), 10));
            }
        }
    }
}
