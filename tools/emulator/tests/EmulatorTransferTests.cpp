// The ground converter's side of the application-driven firmware transfer:
// readiness after N polls, the granted block size, blocks hashed in order
// (resent ones adding nothing), the one-shot resync, the finish check, and
// the `transfer` commands with their `state`.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/Md5.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTransfer.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using emulator::EmulatorProtocolDevice;
using emulator::EmulatorTransfer;

// Frames laid out as the application would send them go into an emulated device, whose output
// callback unpacks the answer into `last`; ask() clears `last`, feeds the frame and returns what
// came back, so the answer has to arrive inside that call. receive(), block() and finish() lay out
// the bodies of commands 8, 9 and 10, and a transfer runs in that order, a fresh receive()
// starting the count and the digest over. The tests steer readiness, block size and resync through
// the shared `transfer` object or typed commands, then check the replies and state(). A reply
// number of -1 means nothing answered.
struct ConverterReply {
    int sender = -1;
    int cmdID = -1;
    int result = -1;
    fnd::Data body;
};

class EmulatorTransferTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        device->setOutput([this](const fnd::Data& f) {
            PackExtHeader ext;
            // Copied out rather than cast in place, since the header's position in the byte buffer
            // promises no alignment for the struct.
            std::memcpy(&ext, f.bytes() + zyr::pack::kPackHeaderSize, sizeof ext);
            const std::size_t at = zyr::pack::kPackHeaderSize + zyr::pack::kPackExtHeaderSize;
            // The byte after the two headers is the result, and the frame's last two bytes are
            // left out of the body: a reply with a result and two data bytes is at + 5 long, and 5
            // - 3 leaves 2.
            last = {ext.senderType(), ext.cmdID, f[at], f.subdata(at + 1, f.size() - at - 3)};
            ++replies;
        });
        transfer = EmulatorTransfer::install(*device);
    }

    // The application's request to `receiver`; the converter's answer.
    ConverterReply ask(std::uint8_t cmdID, const fnd::Data& body, std::uint8_t receiver = 16) {
        PackExtHeader ext;
        ext.sender = PackDevice::make(2, 0);
        ext.receiver = PackDevice::make(receiver, 0);
        ext.setSeqNum(++seq);
        ext.setIsNeedRes(2);
        ext.cmdSet = 0;
        ext.cmdID = cmdID;
        // Without this, a request that gets no answer would return the reply to the one before.
        last = {};
        device->commandBytesFromApp(EmulatorProtocolDevice::encodeFrame(ext, nullptr, body.view()).view());
        return last;
    }
    // Lowest byte first whatever the host's own order: 260 becomes 4, 1, 0, 0.
    static fnd::Data le32(std::uint32_t v) {
        return fnd::Data{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    }
    ConverterReply receive(std::uint32_t size) {
        fnd::Data b{0};
        b.append(le32(size).view());
        b.append(fnd::Data(8).view());
        return ask(8, b);
    }
    ConverterReply block(std::uint32_t index, std::uint16_t s, const fnd::Data& image) {
        // Seven bytes go ahead of the data: a zero, the index in four and the block size in two. A
        // short last block is filled up with zeros to 7 + s, so the size field does not tell how
        // much of it is image.
        fnd::Data b{0};
        b.append(le32(index).view());
        b.append(static_cast<std::uint8_t>(s));
        b.append(static_cast<std::uint8_t>(s >> 8));
        // The index is widened before multiplying so that a large one does not wrap at 32 bits on
        // a 64-bit host, and the start is held to the image's end: with 10 bytes and s = 4, block
        // 2 starts at 8 and takes 2 bytes, and block 3 would take none.
        const std::size_t from = std::min<std::size_t>(image.size(), std::size_t{index} * s);
        b.append(image.subdata(from, std::min<std::size_t>(s, image.size() - from)).view());
        while (b.size() < 7u + s) b.append(std::uint8_t{0});
        return ask(9, b);
    }
    ConverterReply finish(const crypto::Md5Digest& digest) {
        fnd::Data b{0};
        b.append(digest.data(), digest.size());
        return ask(10, b);
    }

    std::shared_ptr<EmulatorProtocolDevice> device;
    std::shared_ptr<EmulatorTransfer> transfer;
    ConverterReply last;
    int replies = 0;
    std::uint16_t seq = 0;
};

TEST_F(EmulatorTransferTest, ReadyAfterNPollsCountedFromEnter) {
    // With 2, polls 1 and 2 are answered as not ready, and poll 3 is the first with bit 0 of the
    // second body byte set.
    transfer->setReadyAfter(2);
    EXPECT_EQ(ask(7, fnd::Data(9)).result, 0);
    for (int poll = 1; poll <= 4; ++poll) {
        const auto r = ask(12, fnd::Data{0});
        EXPECT_EQ(r.sender, 16);
        EXPECT_EQ(r.result, 0);
        ASSERT_EQ(r.body.size(), 2u);
        EXPECT_EQ(r.body[1] & 1, poll > 2 ? 1 : 0) << poll;
    }
    ask(7, fnd::Data(9));  // a new enter counts again
    EXPECT_EQ(ask(12, fnd::Data{0}).body[1] & 1, 0);
    EXPECT_EQ(transfer->state().polls, 1);
    // A negative count means never, and it takes effect without a new enter.
    transfer->setReadyAfter(-1);
    for (int poll = 0; poll < 60; ++poll) ASSERT_EQ(ask(12, fnd::Data{0}).body[1] & 1, 0);
}

TEST_F(EmulatorTransferTest, BlocksInOrderMakeTheDigestTheFinishChecks) {
    fnd::Data image(10);
    for (std::size_t i = 0; i < image.size(); ++i) image.mutableBytes()[i] = static_cast<std::uint8_t>(3 * i + 1);
    transfer->setBlockSize(4);
    const auto granted = receive(10);
    EXPECT_EQ(granted.result, 0);
    // The granted size comes back in 16 bits, lowest byte first.
    EXPECT_EQ(granted.body, (fnd::Data{4, 0}));
    for (std::uint32_t i : {0u, 1u, 1u, 2u}) EXPECT_EQ(block(i, 4, image).result, 0);  // block 1 resent
    // 4 + 4 + 2 bytes: the last block is cut at the 10 announced by receive(), and the resent
    // block 1 counts once in both numbers.
    const auto s = transfer->state();
    EXPECT_EQ(s.bytesReceived, 10u);  // padding is not image
    EXPECT_EQ(s.blocks, 3u);
    EXPECT_EQ(finish(crypto::md5(image.view())).result, 0);
    EXPECT_EQ(transfer->state().finishResult, 0);
    EXPECT_EQ(transfer->state().md5, crypto::md5(image.view()));

    // The same image against a wrong digest.
    receive(10);
    for (std::uint32_t i = 0; i < 3; ++i) block(i, 4, image);
    crypto::Md5Digest wrong{};
    EXPECT_EQ(finish(wrong).result, 1);
    EXPECT_EQ(transfer->state().finishResult, 1);

    // Requests to other receivers are not the converter's.
    replies = 0;
    // The same command and body length as receive(), but addressed to module 3; the image size
    // still being 10 shows that the converter did not take it as a new transfer.
    ask(8, fnd::Data(13), 3);
    EXPECT_EQ(last.sender, 3);
    EXPECT_EQ(transfer->state().imageSize, 10u);
}

TEST_F(EmulatorTransferTest, ResyncAnswersOnceWithItsIndex) {
    fnd::Data image(std::vector<std::uint8_t>(40, 0x5A));
    transfer->setBlockSize(4);
    receive(40);
    for (std::uint32_t i = 0; i < 6; ++i) block(i, 4, image);
    // The next block is turned away with result 240 and this index in four bytes. The index names
    // the last block to keep, so sending goes on from 3 and block 6 has to come again.
    transfer->setResync(2);
    const auto r = block(6, 4, image);
    EXPECT_EQ(r.result, 240);
    EXPECT_EQ(r.body, le32(2));
    // Back to block 3: 3-5 are held already, 6-9 complete the image.
    for (std::uint32_t i = 3; i < 10; ++i) EXPECT_EQ(block(i, 4, image).result, 0) << i;
    // Blocks 0-5 gave 24 bytes before the resync; 3-5 add nothing the second time and 6-9 add 16.
    EXPECT_EQ(transfer->state().bytesReceived, 40u);
    EXPECT_EQ(finish(crypto::md5(image.view())).result, 0);

    // A skip forwards leaves a gap, which the finish shows.
    receive(40);
    transfer->setResync(4);
    EXPECT_EQ(block(0, 4, image).result, 240);
    // After a resync to 4 the converter waits for block 5, though 0-4 were not taken, so five
    // blocks of 4 bytes go in.
    for (std::uint32_t i = 5; i < 10; ++i) block(i, 4, image);
    EXPECT_EQ(transfer->state().bytesReceived, 20u);
    // The image is one byte value repeated, so it is the length hashed, 20 bytes against 40, that
    // makes the digests differ.
    EXPECT_EQ(finish(crypto::md5(image.view())).result, 1);
}

TEST_F(EmulatorTransferTest, CommandsAndState) {
    emulator::Emulator link;  // not started: only for the commands' status
    EmulatorVideoSource video;
    emulator::EmulatorCommands commands(link, video, device.get());
    commands.setTransfer(transfer);
    // A null answer marks a line that must be refused. Accepted lines keep their effect for the
    // checks after the loop, so their order matters: `never` replaces the 3, and the resync stays
    // pending until a block comes.
    const std::pair<const char*, const char*> lines[] = {
        {"transfer ready-after 3", "emulator: transfer ready after 3 polls"},
        {"transfer ready-after never", "emulator: transfer never ready"},
        {"transfer block-size 4", "emulator: transfer block size 4"},
        {"transfer resync 7", "emulator: transfer resync to block 7 on the next block"},
        {"transfer block-size 0", nullptr},
        {"transfer block-size 1004", nullptr},
        {"transfer ready-after -1", nullptr},
        {"transfer resync x", nullptr},
        {"transfer", nullptr},
        {"transfer reset now", nullptr},
    };
    for (auto [line, answer] : lines) {
        const std::string got = commands.perform(line).line;
        // Searching from position 0 matches a prefix, so the rest of the usage text is not pinned
        // here.
        if (answer) EXPECT_EQ(got, answer) << line;
        else EXPECT_EQ(got.rfind("emulator: transfer needs", 0), 0u) << line << ": " << got;
    }
    // `never` is held as -1, and the refused -1, 0 and 1004 have changed nothing.
    EXPECT_EQ(transfer->state().readyAfter, -1);
    EXPECT_EQ(transfer->state().blockSize, 4);

    fnd::Data image(std::vector<std::uint8_t>(6, 9));
    receive(6);
    EXPECT_EQ(block(0, 4, image).result, 240);  // the resync asked for above
    block(1, 4, image);
    // Block 2 would start at byte 8 of a 6-byte image, so it is all padding.
    block(2, 4, image);
    finish(crypto::md5(image.view()));
    auto state = fnd::json::parse(commands.stateLine());
    ASSERT_TRUE(state);
    const fnd::Value& t = (*state)["transfer"];
    EXPECT_EQ(t["bytesReceived"].toInt(-1), 0);  // blocks 1 and 2 are not the 8 asked for
    EXPECT_EQ(t["finishResult"].toInt(-1), 1);
    EXPECT_EQ(t["md5"].string(), crypto::toHex(crypto::md5(fnd::ByteView())));

    EXPECT_EQ(commands.perform("transfer reset").line, "emulator: transfer reset");
    // A reset brings back the default block size and empties the finish result, which the failed
    // finish above had set.
    EXPECT_EQ(transfer->state().blockSize, EmulatorTransfer::kDefaultBlockSize);
    EXPECT_FALSE(transfer->state().finishResult);
}

}  // namespace
