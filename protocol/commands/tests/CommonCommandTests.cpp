// Common commands: version texts, builders, the file and upgrade dialogues,
// and the log push.

#include <gtest/gtest.h>

#include "CommandTestSupport.h"
#include "protocol/commands/ZYRCommonCommands.h"

namespace {

// A 29-byte version reply with bytes 17 to 24 given.
fnd::Data versionReply(std::initializer_list<std::uint8_t> bytes17to24) {
    // The tests rely on unset bytes being zero, which also ends the hardware name after byte 8.
    fnd::Data body(29);
    std::memcpy(body.mutableBytes() + 1, "HW-REV-A", 8);
    std::size_t at = 17;
    // At most twelve values fit between byte 17 and the end of the body; the cases pass eight.
    for (std::uint8_t b : bytes17to24) body[at++] = b;
    return body;
}

}  // namespace

// Version numbers are little-endian byte pairs: 23 and 24 hold the firmware, 21 and 22 the build,
// 19 and 20 the loader, 17 and 18 the loader build. 04 01 reads as "01.04". The sender type
// changes the format: for build bytes 23 01 the gimbal gives "01.35", byte by byte, while the
// camera takes 0x0123 as 291 and gives "02.91". Camera replies yield no loader versions.
TEST(CommonCommands, VersionTexts) {
    struct Case {
        const char* what;
        std::uint8_t sender;
        std::initializer_list<std::uint8_t> bytes;
        const char* firmware;
        const char* build;
        std::optional<std::string> loader;
        std::optional<std::string> loaderBuild;
    };
    const Case cases[] = {
        {"flight controller", 3, {0x02, 0x00, 0x03, 0x01, 0x05, 0x00, 0x04, 0x01}, "01.04", "00.05", "01.03", "00.02"},
        {"camera, hex 0005", 1, {0, 0, 0, 0, 0x05, 0x00, 0x04, 0x01}, "01.04", "00.05", std::nullopt, std::nullopt},
        {"camera, hex 0123", 1, {0, 0, 0, 0, 0x23, 0x01, 0x00, 0x02}, "02.00", "02.91", std::nullopt, std::nullopt},
        {"gimbal", 4, {0, 0, 0, 0, 0x23, 0x01, 0x00, 0x02}, "02.00", "01.35", "00.00", "00.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sender type goes into the frame header, from where the packet picks the format, so
        // the same bytes can give different texts.
        auto reply = receivedReply<ZYRCommonGetVersionPack>(versionReply(c.bytes), 0, c.sender);
        EXPECT_EQ(reply->getHardwareVersion(), std::optional<std::string>("HW-REV-A"));
        EXPECT_EQ(reply->getFirmwareVersion(), std::optional<std::string>(c.firmware));
        EXPECT_EQ(reply->getFirmwareBuildVersion(), std::optional<std::string>(c.build));
        EXPECT_EQ(reply->getLoaderVersion(), c.loader);
        EXPECT_EQ(reply->getLoaderBuildVersion(), c.loaderBuild);
    }
    // Without a body the getters return nullopt instead of a "00.00" that would look like a real
    // version.
    auto empty = receivedReply<ZYRCommonGetVersionPack>(fnd::Data());
    EXPECT_EQ(empty->getHardwareVersion(), std::nullopt);
    EXPECT_EQ(empty->getFirmwareVersion(), std::nullopt);
    EXPECT_EQ(empty->getFirmwareBuildVersion(), std::nullopt);
    // A null pointer gives nullopt even when the length passed with it is not zero.
    EXPECT_EQ(ZYRCommonGetVersionPack::charToString(nullptr, 3), std::nullopt);
    EXPECT_EQ(ZYRCommonGetVersionPack::int8ToString(nullptr, 4), std::nullopt);
}

// The builders differ in receiver type and index only; the retry settings and the empty body are
// common to them. The index tells devices of one type apart, as with the two of type 12.
TEST(CommonCommands, VersionQueriesAddressEveryDevice) {
    struct Case { std::shared_ptr<ZYRCommonGetVersionPack> pack; int type, index; };
    const Case cases[] = {
        {ZYRCommonGetVersionPack::versionPackFor_Camera(), 1, 0},
        {ZYRCommonGetVersionPack::versionPackFor_MC(), 3, 0},
        {ZYRCommonGetVersionPack::versionPackFor_Air368(), 8, 0},
        {ZYRCommonGetVersionPack::versionPackFor_BATTERY(), 11, 0},
        {ZYRCommonGetVersionPack::versionPackFor_ElectricallyControll2(), 12, 2},
        {ZYRCommonGetVersionPack::versionPackFor_ElectricallyControll3(), 12, 3},
        {ZYRCommonGetVersionPack::versionPackFor_GroundOFDM(), 14, 0},
        {ZYRCommonGetVersionPack::versionPackFor_SingleVision1(), 17, 1},
        {ZYRCommonGetVersionPack::versionPackFor_GroundFPGA(), 20, 0},
        {ZYRCommonGetVersionPack::versionPackFor_All(), 31, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pack->extHeader()->receiverType(), c.type);
        EXPECT_EQ(c.pack->extHeader()->receiverSeq(), c.index);
        EXPECT_EQ(c.pack->retryType(), 1u);
        EXPECT_EQ(c.pack->retryTime(), 5u);
        EXPECT_DOUBLE_EQ(c.pack->retryInterval(), 0.7);
        EXPECT_EQ(c.pack->bodyLength(), 0);
    }
}

// Compares complete bodies, so a change of field order, width or default shows up. Out-of-range
// arguments are covered too: picture style 7 sends zeros for its three settings, and upgrade
// action 9 is sent as 00.
TEST(CommonCommands, BuilderBodies) {
    struct Case { const char* what; ZYRPackPtr pack; const char* body; int receiver; };
    // In the picture style bodies 03 is followed by three groups of three bytes, the last byte of
    // each being the setting; style 2 ends in ff, which is -1 as a signed byte. A file path is
    // sent with its closing zero, but an empty path adds nothing after the type byte. The camera
    // reboot differs from the others by the 01 in its second byte.
    const Case cases[] = {
        {"picture style 2", ZYRCommonSetMutipleParamPack::packWithPictureStyle(2), "03 3a 01 00 3c 01 00 38 01 ff", 1},
        {"picture style 1", ZYRCommonSetMutipleParamPack::packWithPictureStyle(1), "03 3a 01 01 3c 01 00 38 01 01", 1},
        {"picture style 7", ZYRCommonSetMutipleParamPack::packWithPictureStyle(7), "03 3a 01 00 3c 01 00 38 01 00", 1},
        {"file send", ZYRCommonRequestFileSendPack::packWithFileType(2, 1, "a.jpg"), "02 61 2e 6a 70 67 00", 1},
        {"file send, no path", ZYRCommonRequestFileSendPack::packWithFileType(2, 1, ""), "02", 1},
        {"reboot camera", ZYRCommonRebootDevicePack::packWithType(1), "00 01 00 00 00 00 00 00 00 00 00 00 00 00", 1},
        {"reboot gimbal", ZYRCommonRebootDevicePack::packWithType(4), "00 00 00 00 00 00 00 00 00 00 00 00 00 00", 4},
        {"reboot unknown", ZYRCommonRebootDevicePack::packWithType(25), "00 00 00 00 00 00 00 00 00 00 00 00 00 00", 25},
        {"action start", ZYRCommonUpgradeSetActionPack::createWithAction(1), "01", 1},
        {"action reboot", ZYRCommonUpgradeSetActionPack::createWithAction(5), "05", 1},
        {"action unknown", ZYRCommonUpgradeSetActionPack::createWithAction(9), "00", 1},
        {"receive failed", ZYRCommonFileReceiveFailedPack::packetWithReceiverType(1, 0x01020304), "04 03 02 01", 1},
        {"device state", ZYRCommonQueryDeviceStatePack::createWithDeviceID(3), "00", 3},
        {"enter", ZYRCommonUpgradeRequestEnterPack::createWithReceiver(4), "00 00 00 00 00 00 00 00 00", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bodyHex(*c.pack), c.body);
        EXPECT_EQ(c.pack->extHeader()->receiverType(), c.receiver);
        EXPECT_EQ(c.pack->cmdSet(), 0);
    }
    // Three times ff ff 00, which fits the three-byte groups above: the first two bytes of a group
    // are covered and the setting is left out.
    EXPECT_EQ(ZYRCommonSetMutipleParamPack::pictureStyleMaskData().toHex(), "ffff00ffff00ffff00");
    EXPECT_DOUBLE_EQ(ZYRCommonUpgradeRequestReceivePack::createWithReceiver(3)->retryInterval(), 5.0);
    EXPECT_DOUBLE_EQ(ZYRCommonUpgradeWriteFinishPack::createWithReceiver(3)->retryInterval(), 10.0);
    const std::uint8_t block[] = {1, 2, 3};
    // The last argument is the receiver and the one before it the byte count; the block goes out
    // unchanged.
    auto data = ZYRCommonUpgradeWriteDataPack::createWithData(block, 3, 9);
    EXPECT_EQ(bodyHex(*data), "01 02 03");
    EXPECT_EQ(data->extHeader()->receiverType(), 9);
    const std::uint8_t picked[] = {9, 8};
    EXPECT_EQ(bodyHex(*ZYRCommonGetMutipleParamPack::packWithData(picked, 2)), "09 08");
}

// Follows a file transfer: the device announces a file, the app acknowledges with a code, and the
// pieces arrive as pushes.
TEST(CommonCommands, FileDialogue) {
    // The announcement has 25 fixed bytes, with the length at byte 0 and the MD5 from byte 8, and
    // then the path up to a zero byte.
    fnd::Data announce(25);
    announce[0] = 0x10;
    announce[8] = 0xAB;
    announce.append(fnd::Data::fromString("DCIM\\100MEDIA\\A.JPG").view());
    announce.append(std::uint8_t(0));
    auto request = receivedPush<ZYRCommonRequestFileReceivePack>(announce);
    EXPECT_EQ(request->fileLength(), 16u);
    EXPECT_EQ(request->md5()[0], 0xAB);
    EXPECT_EQ(request->filePath(), "DCIM\\100MEDIA\\A.JPG");
    // Exactly the fixed part and no path: the path must read as empty and not run past the end of
    // the body.
    auto last = receivedPush<ZYRCommonRequestFileReceivePack>(fnd::Data(25));
    EXPECT_EQ(last->fileLength(), 0u);
    EXPECT_EQ(last->filePath(), "");

    // The acknowledgement takes its sequence number from the caller, so it pairs with an
    // announcement only if that announcement's number is passed in.
    auto ack = ZYRCommonRequestFileReceivePack::ackPackWithReceiverType(1, ZYRCommonRequestFileReceivePack::kCodeSkip, 777);
    EXPECT_EQ(ack->isResponse(), true);
    EXPECT_EQ(ack->seqNum(), 777);
    EXPECT_EQ(ack->extHeader()->receiverType(), 1);
    EXPECT_EQ(bodyHex(*ack), "22");
    EXPECT_FALSE(ack->isPairToPack(*request));  // the announcement carried 7

    // A little-endian piece number takes the first four bytes, and what follows is file content.
    auto piece = receivedPush<ZYRCommonFileDataPack>(fnd::Data::fromHex("02 00 00 00 41 42 43"));
    EXPECT_EQ(piece->pieceSeqNum(), 2u);
    EXPECT_EQ(piece->fileData().toString(), "ABC");
}

// The answer to a completion push is built from the sequence number alone; set to 4242, it lets
// the device match the answer to its push.
TEST(CommonCommands, UpgradeCompletedAnswer) {
    auto done = receivedPush<ZYRCommonUpgradeCompletedPack>(fnd::Data::fromHex("03"));
    EXPECT_EQ(done->completionCode(), 3);
    auto answer = ZYRCommonUpgradeCompletedPack::createResponseSeqNum(4242);
    EXPECT_TRUE(answer->isResponse());
    EXPECT_EQ(answer->seqNum(), 4242);
    EXPECT_EQ(answer->extHeader()->isNeedRes(), 1);
    EXPECT_EQ(answer->result(), 0);
    EXPECT_EQ(answer->extHeader()->receiverType(), 1);
    const fnd::Data* frame = answer->encode();
    ASSERT_NE(frame, nullptr);
    // 13 bytes of framing plus the result byte; the answer has no body.
    EXPECT_EQ(frame->size(), 14u);
}

TEST(CommonCommands, LogStringKeepsTheWholeText) {
    // The first byte is the log type and the text runs to a zero byte or the end of the body. The
    // printed length counts the whole body, type byte included: 01 48 69 00 5a gives 5 although
    // only "Hi" is shown.
    struct Case { const char* body; std::optional<std::string> text; };
    const Case cases[] = {
        {"03 41 42 43", "--->Log type:3 and len:4: ABC"},
        {"01 48 69 00 5a", "--->Log type:1 and len:5: Hi"},
        {"07", "--->Log type:7 and len:1: "},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto log = receivedPush<ZYRCommonLogPack>(fnd::Data::fromHex(c.body));
        // Kept for comparison, because ending the text by writing a zero into the packet would
        // damage the body for later readers.
        const fnd::Data before = bodyOf(*log);
        EXPECT_EQ(log->logString(), c.text) << c.body;
        EXPECT_EQ(bodyOf(*log), before);  // reading leaves the body alone
    }
}

TEST(CommonCommands, StatusPush) {
    auto push = receivedPush<ZYRCommonPushStatusPack>(fnd::Data::fromHex("0b 00 00 00"));
    EXPECT_EQ(push->statusWord(), 11u);
    // One byte instead of four: the missing high bytes count as zero, so the little-endian word is
    // 1.
    auto none = receivedPush<ZYRCommonPushStatusPack>(fnd::Data::fromHex("01"));
    EXPECT_EQ(none->statusWord(), 1u);
}
