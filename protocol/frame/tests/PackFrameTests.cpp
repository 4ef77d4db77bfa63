/*
 * Checks the frame format from the bottom up: the two checksums, the header word that holds length
 * and version, then whole packets that are built, encoded, decoded and paired. The small packet
 * classes override the body hooks, so the tests can see how the base class sizes a body and hands
 * over its memory. The usual path is createRequest or createResponse, some writes to headers or
 * body, encode, then a look at the bytes by index. A version-1 frame is 4 header bytes, 7 command
 * bytes, an optional result byte in replies, the body and a 2-byte CRC.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "protocol/frame/NSNumberZYRPack.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/frame/ZYRBasePack.h"

namespace {

// A request with a fixed one-byte body.
class FrameTestSetPack : public ZYRBasePack {
    // The macro ends in a private section, so public must be opened again for the tests to reach
    // the members.
    ZYR_PACK_CLASS(FrameTestSetPack, ZYRBasePack)
public:
    // initRequest runs after this and keeps the command and receiver type set here. The body
    // cannot be allocated from the base constructor, because a virtual call made there would not
    // reach the overrides below.
    FrameTestSetPack() {
        extHeader()->cmdSet = 2;
        extHeader()->cmdID = 42;
        extHeader()->setReceiverType(1);
    }
    // As the class stays fixed-length, these two lengths make initRequest and initResponse
    // allocate one byte, and tests can write through typed at once.
    int requestBodyLength() const override { return 1; }
    int responseBodyLength() const override { return 1; }
    void setRequestBody(std::uint8_t* b) override { typed = b; }
    void setResponseBody(std::uint8_t* b) override { typed = b; }
    // Borrowed pointer into the base's body memory, renewed by the hooks above when the body is
    // allocated or replaced. It must not be freed here.
    std::uint8_t* typed = nullptr;
};

// Adds only an identity of its own: cmdSet 2 and cmdID 42 still come from the parent's
// constructor, but the class object has another address.
class FrameTestSubPack : public FrameTestSetPack {
    ZYR_PACK_CLASS(FrameTestSubPack, FrameTestSetPack)
};

// Replies without a result byte.
class FrameTestNoResultPack : public ZYRBasePack {
    ZYR_PACK_CLASS(FrameTestNoResultPack, ZYRBasePack)
public:
    // Index 11 of a reply is either the result or the first body byte. This flag decides which, so
    // the encoding and the decoding packet must agree on it.
    FrameTestNoResultPack() { setHasResult(false); }
};

// Variable-length body sized by the caller.
class FrameTestVarPack : public ZYRBasePack {
    ZYR_PACK_CLASS(FrameTestVarPack, ZYRBasePack)
public:
    // Without a fixed length initRequest allocates nothing: the caller sets wanted and allocates
    // the body before encode.
    FrameTestVarPack() { setIsFixedLength(false); }
    int requestBodyLength() const override { return wanted; }
    int wanted = 0;
};

// Announces a body but never allocates one.
class FrameTestBrokenPack : public ZYRBasePack {
    ZYR_PACK_CLASS(FrameTestBrokenPack, ZYRBasePack)
public:
    // Clearing the flag keeps initRequest from allocating the 4 announced bytes; with it set,
    // encode would find a body and succeed.
    FrameTestBrokenPack() { setIsFixedLength(false); }
    int requestBodyLength() const override { return 4; }
};

std::vector<std::uint8_t> bytesOf(const fnd::Data& d) { return {d.begin(), d.end()}; }

const std::uint8_t kABC[] = {0x61, 0x62, 0x63};

}  // namespace

// Both implementations are held to fixed numbers, since the comparison in the next test would
// still pass if they shared an error.
TEST(PacketCRC, KnownValuesOfTheThreeBytesABC) {
    EXPECT_EQ(packet_crc8(kABC, 3, 0x77), 0xD7);
    EXPECT_EQ(packet_crc16(kABC, 3, 0x3692), 0x865A);
    EXPECT_EQ(packet_crc8_bitwise(kABC, 3, 0x77), 0xD7);
    EXPECT_EQ(packet_crc16_bitwise(kABC, 3, 0x3692), 0x865A);
}

TEST(PacketCRC, TablesMatchTheBitwiseDefinitionOverLengthsAndSeeds) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> data(2100);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    // Every length up to five 16-byte steps (each mix of the wide steps and
    // the 8-, 4-, 2- and 1-byte tail), then the long ones.
    std::vector<std::size_t> lengths;
    for (std::size_t len = 0; len <= 80; ++len) lengths.push_back(len);
    // 1021 is what the CRC-16 covers in the largest frame: 1023 bytes less the 2 of the checksum
    // itself.
    for (std::size_t len : {1021u, 1023u, 2100u}) lengths.push_back(len);
    for (std::size_t len : lengths) {
        for (std::size_t off : {0u, 1u, 3u}) {
            // Skips only length 2100 at offsets 1 and 3, which would read past the buffer; 3 +
            // 1023 = 1026 still fits.
            if (off + len > data.size()) continue;
            for (std::uint16_t seed : {std::uint16_t(0), std::uint16_t(0x3692), std::uint16_t(0xFFFF)}) {
                EXPECT_EQ(packet_crc16(data.data() + off, len, seed), packet_crc16_bitwise(data.data() + off, len, seed))
                    << "len " << len << " off " << off << " seed " << seed;
                // Keeps the low byte, so the CRC-8 runs with seeds 0, 0x92 and 0xFF.
                const auto s8 = static_cast<std::uint8_t>(seed);
                EXPECT_EQ(packet_crc8(data.data() + off, len, s8), packet_crc8_bitwise(data.data() + off, len, s8));
            }
        }
    }
}

TEST(PacketCRC, ChecksAcceptTheirOwnChecksumAndRejectShortRuns) {
    std::uint8_t run[5] = {0x61, 0x62, 0x63, 0, 0};
    run[3] = packet_crc8(run, 3, 0x77);
    // The length passed to a check includes the checksum: 3 data bytes and 1 CRC byte here. A
    // match returns 0, so the result must not be read as a boolean.
    EXPECT_EQ(packet_crc8_check(run, 4, 0x77), 0);
    run[3] ^= 1;
    EXPECT_EQ(packet_crc8_check(run, 4, 0x77), -1);

    std::uint8_t run16[5] = {0x61, 0x62, 0x63, 0x5A, 0x86};  // 0x865A low byte first
    EXPECT_EQ(packet_crc16_check(run16, 5, 0x3692), 0);
    run16[4] = 0x5A;
    EXPECT_EQ(packet_crc16_check(run16, 5, 0x3692), -1);

    // A run too short to hold its own checksum, 1 byte for CRC-8 and 2 for CRC-16, is rejected.
    EXPECT_EQ(packet_crc8_check(run, 0, 0x77), -1);
    EXPECT_EQ(packet_crc16_check(run16, 1, 0x3692), -1);
}

TEST(PackHeaderRecord, LengthAndVersionShareTheWord) {
    PackHeader h;
    h.setLength(1023);
    h.setVersion(1);
    // Length takes the low ten bits and version starts at bit 10: 1023 + (1 << 10) = 0x07FF,
    // stored low byte first.
    EXPECT_EQ(h.lengthVersion[0], 0xFF);
    EXPECT_EQ(h.lengthVersion[1], 0x07);
    EXPECT_EQ(h.length(), 1023);
    EXPECT_EQ(h.version(), 1);
    // A shorter length must clear the old length bits and leave the version alone: 0x0400 + 14 =
    // 0x040E.
    h.setLength(14);
    EXPECT_EQ(h.version(), 1);
    EXPECT_EQ(h.raw(), 0x040E);
}

// The smallest version-1 frame is 4 + 7 + 2 = 13 bytes; the smallest version-0 frame is 4 + 2 + 2
// = 8, with a 2-byte id. One byte less gives 0.
TEST(PackHeaderRecord, FrameLengthRejectsLengthsBelowTheSmallestFrame) {
    struct Case { std::uint16_t raw; int want; };
    const Case cases[] = {
        {0x0400 | 13, 13}, {0x0400 | 12, 0}, {0x0400 | 0, 0}, {0x0400 | 1023, 1023},
        {0x0000 | 8, 8},   {0x0000 | 7, 0},  {0x0000 | 0, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t h[4] = {0x55, static_cast<std::uint8_t>(c.raw), static_cast<std::uint8_t>(c.raw >> 8), 0};
        // A valid CRC-8 for each case means that a 0 here can come only from the length. The
        // flipped bit below then gives 0 for good lengths too, so callers cannot tell the two
        // causes apart.
        h[3] = packet_crc8(h, 3, 0x77);
        EXPECT_EQ(zyr::pack::frameLengthOfHeader(h), c.want) << c.raw;
        h[3] ^= 0x01;
        EXPECT_EQ(zyr::pack::frameLengthOfHeader(h), 0);
    }
}

TEST(ZYRBasePackEncode, RequestWithOneByteBodyIsFourteenBytes) {
    auto p = ZYRBasePack::createRequest<FrameTestSetPack>();
    ASSERT_NE(p->typed, nullptr);
    *p->typed = 0x7A;
    // Must come before encode, which computes the CRC-16 over the final fields.
    p->extHeader()->setSeqNum(0x0102);
    const fnd::Data* f = p->encode();
    ASSERT_NE(f, nullptr);
    const std::vector<std::uint8_t> got = bytesOf(*f);
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(got[0], 0x55);
    EXPECT_EQ(got[1], 0x0E);
    EXPECT_EQ(got[2], 0x04);
    EXPECT_EQ(got[3], packet_crc8(got.data(), 3, 0x77));
    // In order: sender, receiver, sequence number low byte first, cmdType, cmdSet, cmdID 42 (0x2A)
    // and the body byte.
    const std::vector<std::uint8_t> ext = {0x02, 0x01, 0x02, 0x01, 0x40, 0x02, 0x2A, 0x7A};
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin() + 4, got.begin() + 12), ext);
    // Covers the 14 bytes less the checksum, header CRC-8 included, so that byte has to be in
    // place first.
    const std::uint16_t crc = packet_crc16(got.data(), 12, 0x3692);
    EXPECT_EQ(got[12], crc & 0xFF);
    EXPECT_EQ(got[13], crc >> 8);
    EXPECT_EQ(p->packCRC(), crc);
    EXPECT_EQ(packet_crc16_check(got.data(), got.size(), 0x3692), 0);
}

TEST(ZYRBasePackEncode, ReserveBitSurvivesRequestBuilding) {
    auto p = std::make_shared<FrameTestSetPack>();
    p->extHeader()->setReserve(1);
    p->extHeader()->setEncryType(5);
    p->initRequest();
    // Only the reserve bit 0x10 is carried over: 0x10 | 0x40 = 0x50, and the 5 from setEncryType
    // is gone. initResponse then swaps 0x40 for 0x80, giving 0x90.
    EXPECT_EQ(p->extHeader()->cmdType, 0x50);
    p->initResponse();
    EXPECT_EQ(p->extHeader()->cmdType, 0x90);
}

TEST(ZYRBasePackEncode, ReplyWithResultIsFifteenBytes) {
    auto p = ZYRBasePack::createResponse<FrameTestSetPack>();
    p->setResult(0x03);
    *p->typed = 0x11;
    const fnd::Data* f = p->encode();
    ASSERT_NE(f, nullptr);
    // 4 + 7 + 1 result + 1 body + 2 = 15. The result at index 11 pushes the body to index 12.
    ASSERT_EQ(f->size(), 15u);
    EXPECT_EQ((*f)[1], 0x0F);
    EXPECT_EQ((*f)[8], 0x80);
    EXPECT_EQ((*f)[11], 0x03);
    EXPECT_EQ((*f)[12], 0x11);

    // Decoding it back into a fresh packet gives the same fields.
    FrameTestSetPack back;
    // This packet was only constructed, so typed is null until decode allocates the body and calls
    // the hook.
    ASSERT_TRUE(back.decode(f->bytes(), static_cast<int>(f->size())));
    EXPECT_EQ(back.result(), 0x03);
    EXPECT_EQ(back.bodyLength(), 1);
    ASSERT_NE(back.typed, nullptr);
    EXPECT_EQ(*back.typed, 0x11);
    EXPECT_EQ(back.packCRC(), p->packCRC());
}

TEST(ZYRBasePackEncode, FrameAboveTheTenBitLengthIsRefused) {
    // 4 + 7 + 1010 + 2 = 1023, the largest value ten bits hold. One more body byte makes 1024,
    // which would wrap to 0 in the length field.
    for (int body : {1010, 1011}) {
        auto p = ZYRBasePack::createRequest<FrameTestVarPack>();
        p->wanted = body;
        p->allocateBody(body);
        const fnd::Data* f = p->encode();
        if (body == 1010) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->size(), 1023u);
            EXPECT_EQ(zyr::pack::frameLengthOfHeader(f->bytes()), 1023);
        } else {
            EXPECT_EQ(f, nullptr);
        }
    }
}

TEST(ZYRBasePackEncode, AnnouncedBodyWithoutMemoryIsRefused) {
    auto p = ZYRBasePack::createRequest<FrameTestBrokenPack>();
    EXPECT_EQ(p->encode(), nullptr);
    // A body smaller than the announced length is refused too (no over-read).
    p->allocateBody(2);
    EXPECT_EQ(p->encode(), nullptr);
}

TEST(ZYRBasePackDecode, ThirteenByteRequestLeavesNoBodyTwelveIsRefused) {
    auto req = ZYRBasePack::createRequest<ZYRBasePack>();
    const fnd::Data frame = *req->encode();
    // Header, command bytes and CRC with nothing between them, hence the null body after decoding.
    ASSERT_EQ(frame.size(), 13u);
    ZYRBasePack p;
    EXPECT_TRUE(p.decode(frame.bytes(), 13));
    EXPECT_EQ(p.body(), nullptr);
    EXPECT_EQ(p.bodyLength(), 0);
    ZYRBasePack q;
    EXPECT_FALSE(q.decode(frame.bytes(), 12));
    EXPECT_FALSE(q.decode(frame.bytes(), 3));
    EXPECT_FALSE(q.decode(nullptr, 13));
}

TEST(ZYRBasePackDecode, ReplyWithoutResultByteStartsTheBodyAtEleven) {
    auto r = ZYRBasePack::createResponse<FrameTestNoResultPack>();
    const std::uint8_t body[] = {0xAA, 0xBB};
    r->setBody(body, 2);
    const fnd::Data frame = *r->encode();
    ASSERT_EQ(frame.size(), 15u);  // no result byte
    EXPECT_EQ(frame[11], 0xAA);
    FrameTestNoResultPack p;
    ASSERT_TRUE(p.decode(frame.bytes(), static_cast<int>(frame.size())));
    // Still the initial value: 0xAA at index 11 went to the body, not to the result.
    EXPECT_EQ(p.result(), 0);
    EXPECT_EQ(p.bodyLength(), 2);
    EXPECT_EQ(p.u8At(0), 0xAA);
}

TEST(ZYRBasePackDecode, VersionZeroFrames) {
    // 55, length 10 version 0, crc8, id 0x0304, body 2 bytes, crc16
    std::vector<std::uint8_t> f = {0x55, 10, 0x00, 0, 0x04, 0x03, 0xC1, 0xC2, 0, 0};
    // The CRC-8 is filled in first because the CRC-16 below covers bytes 0 to 7, index 3 among
    // them.
    f[3] = packet_crc8(f.data(), 3, 0x77);
    const std::uint16_t crc = packet_crc16(f.data(), 8, 0x3692);
    f[8] = crc & 0xFF;
    f[9] = crc >> 8;
    ZYRBasePack p;
    ASSERT_TRUE(p.decode(f.data(), static_cast<int>(f.size())));
    EXPECT_EQ(p.header()->version(), 0);
    EXPECT_EQ(p.cmdID(), 0x0304);
    EXPECT_EQ(p.bodyLength(), 2);
    EXPECT_EQ(p.u16At(0), 0xC2C1);
    EXPECT_EQ(p.packCRC(), crc);

    // Fewer bytes than the length says, and a length below 8, are refused.
    ZYRBasePack q;
    EXPECT_FALSE(q.decode(f.data(), 9));
    f[1] = 6;
    EXPECT_FALSE(q.decode(f.data(), static_cast<int>(f.size())));
}

TEST(ZYRBasePackPairing, SameSetIdAndSeqPairWhateverTheReceivers) {
    auto req = ZYRBasePack::createRequest<FrameTestSetPack>();
    auto rep = ZYRBasePack::createResponse<FrameTestSetPack>();
    req->extHeader()->setSeqNum(77);
    rep->extHeader()->setSeqNum(77);
    rep->extHeader()->setReceiverType(9);
    rep->extHeader()->setSenderType(1);
    EXPECT_TRUE(req->isPairToPack(*rep));
    rep->extHeader()->setSeqNum(78);
    EXPECT_FALSE(req->isPairToPack(*rep));
    // Each mismatch is undone before the next is made, so every refusal has a single cause.
    rep->extHeader()->setSeqNum(77);
    rep->extHeader()->cmdID = 43;
    EXPECT_FALSE(req->isPairToPack(*rep));
    rep->extHeader()->cmdID = 42;
    rep->header()->setVersion(0);
    EXPECT_FALSE(req->isPairToPack(*rep));
}

TEST(ZYRBasePackPairing, MaskComparesOnlyTheMaskedBytesOfTheCommonLength) {
    struct Case { std::vector<std::uint8_t> own, other, mask; bool sameSender; bool want; };
    const Case cases[] = {
        {{1, 2, 3}, {1, 9, 3}, {0xFF, 0x00, 0xFF}, true, true},
        {{1, 2, 3}, {1, 9, 3}, {0xFF, 0xFF}, true, false},
        {{1, 2, 3}, {1, 2}, {0xFF, 0xFF, 0xFF}, true, true},   // compared up to the shorter body
        {{0x0F}, {0x1F}, {0x0F}, true, true},
        {{1}, {2}, {}, true, true},                             // empty mask: set and id suffice
        {{1}, {1}, {0xFF}, false, false},                       // sender byte differs
    };
    for (const Case& c : cases) {
        // Two plain requests share cmdSet, cmdID and sender, which leaves the outcome to the
        // bodies, the mask and the sender change below.
        auto a = ZYRBasePack::createRequest<ZYRBasePack>();
        auto b = ZYRBasePack::createRequest<ZYRBasePack>();
        a->setBody(c.own.data(), static_cast<int>(c.own.size()));
        b->setBody(c.other.data(), static_cast<int>(c.other.size()));
        if (!c.sameSender) b->extHeader()->setSenderSeq(1);
        fnd::Data mask(c.mask.data(), c.mask.size());
        EXPECT_EQ(a->checkWithMaskData(mask, *b), c.want);
    }
}

TEST(ZYRBasePackBody, GetBytesZeroFillsAShortBody) {
    ZYRBasePack p;
    const std::uint8_t two[] = {0xAB, 0xCD};
    p.setBody(two, 2);
    std::uint8_t out[4] = {9, 9, 9, 9};
    p.getBytes(out, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0xAB, 0xCD, 0, 0}));
    std::uint8_t one[1] = {0};
    p.getBytes(one, 1);
    EXPECT_EQ(one[0], 0xAB);

    ZYRBasePack empty;
    std::uint8_t untouched[2] = {7, 7};
    // Without a body nothing is written, so callers must initialise the destination themselves, as
    // bodyRecord does.
    empty.getBytes(untouched, 2);
    EXPECT_EQ(untouched[0], 7);
}

TEST(ZYRBasePackBody, TypedLittleEndianAccessorsStayInsideTheBody) {
    ZYRBasePack p;
    p.allocateBody(100);  // beyond the inline storage
    EXPECT_TRUE(p.setU16At(0, 0x1234));
    EXPECT_TRUE(p.setI32At(2, -2));
    EXPECT_TRUE(p.setF64At(6, 0.5));
    // 92 + 8 = 100 ends exactly at the body's end; offset 93 would need 101 bytes and must write
    // nothing.
    EXPECT_TRUE(p.setU64At(92, 0x0102030405060708ull));
    EXPECT_FALSE(p.setU64At(93, 1));
    EXPECT_FALSE(p.setU8At(-1, 1));
    EXPECT_EQ(p.body()[0], 0x34);
    EXPECT_EQ(p.body()[1], 0x12);
    EXPECT_EQ(p.i32At(2), -2);
    EXPECT_EQ(p.f64At(6), 0.5);
    EXPECT_EQ(p.u64At(92), 0x0102030405060708ull);
    // Byte 99 is the top byte, 0x01, of the value written at 92; the missing high byte reads as 0.
    EXPECT_EQ(p.u16At(99), 0x01);  // reads past the end give zero bytes
    EXPECT_EQ(p.u32At(500), 0u);

    // One-byte members keep the alignment at 1, which bodyAs demands at compile time.
    struct Rec { std::uint8_t a, b, c; };
    const std::uint8_t two[] = {5, 6};
    p.setBody(two, 2);
    // The 2-byte body is shorter than the 3-byte record, so there is no typed view, while the copy
    // below fills c with 0.
    EXPECT_EQ(p.bodyAs<Rec>(), nullptr);
    const Rec r = p.bodyRecord<Rec>();
    EXPECT_EQ(r.a, 5);
    EXPECT_EQ(r.b, 6);
    EXPECT_EQ(r.c, 0);
}

TEST(ZYRBasePackClass, IdentityParentsAndTheNameRegistry) {
    FrameTestSubPack sub;
    EXPECT_EQ(sub.className(), "FrameTestSubPack");
    EXPECT_TRUE(sub.isKindOf<FrameTestSetPack>());
    EXPECT_TRUE(sub.isKindOf<ZYRBasePack>());
    EXPECT_FALSE(sub.isKindOf<FrameTestNoResultPack>());
    EXPECT_TRUE(sub.isMemberOf(FrameTestSubPack::staticPackClass()));
    EXPECT_FALSE(sub.isMemberOf(FrameTestSetPack::staticPackClass()));

    // The lookup relies on the calls above: a class enters the registry on the first use of its
    // class object.
    ZYRPackPtr made = ZYRPackClass::createNamed("FrameTestSubPack");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->className(), "FrameTestSubPack");
    EXPECT_EQ(made->extHeader()->cmdID, 42);
    EXPECT_EQ(ZYRPackClass::createNamed("NoSuchPack"), nullptr);
    // Unlike createNamed, this also runs initRequest, which allocates the body and sets the
    // sender.
    ZYRPackPtr req = FrameTestSetPack::staticPackClass().createRequest();
    EXPECT_EQ(req->bodyLength(), 1);
    EXPECT_EQ(req->extHeader()->sender, 0x02);
}

TEST(ZYRBasePackDefaults, InitAndInitRequest) {
    ZYRBasePack p;
    EXPECT_EQ(p.header()->SOF, 0x55);
    EXPECT_EQ(p.header()->version(), 1);
    EXPECT_EQ(p.extHeader()->receiverType(), 1);
    EXPECT_EQ(p.retryInterval(), 2.0);
    EXPECT_EQ(p.retryTime(), 0u);
    EXPECT_EQ(p.retryType(), 0u);
    EXPECT_TRUE(p.isFixedLength());
    EXPECT_TRUE(p.hasResult());
    EXPECT_EQ(p.bodyLength(), 0);
    // 7 << 5 | 3 = 0xE3. initRequest clears the upper three bits and keeps the type.
    p.extHeader()->receiver = 0xE3;  // type 3, seq 7
    p.initRequest();
    EXPECT_EQ(p.extHeader()->receiver, 0x03);
    EXPECT_EQ(p.extHeader()->sender, 0x02);
    EXPECT_EQ(p.extHeader()->isNeedRes(), 2);
}

TEST(ShutterSpeedNumber, PacksAndUnpacks) {
    // value 100, fraction flag, decimal 5
    const std::uint32_t record = 100u | 0x8000u | (5u << 16);
    // The number holds the value from bit 8, the flag at bit 24 and the decimal in the low byte:
    // 25600 + 16777216 + 5 = 16802821.
    EXPECT_EQ(numberWithShutterSpeed(record), 16802821u);
    EXPECT_EQ(shutterSpeedBits(16802821u), record);
    EXPECT_EQ(shutterSpeedBits(100u << 8 | 0x80000000u), 100u | 0x8000u);  // any high bit is the flag
}
