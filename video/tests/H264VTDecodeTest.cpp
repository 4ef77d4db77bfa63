/*
 * Drives the session decoder one access unit at a time and watches what reaches its delegate. A
 * key unit brings the parameter sets, opens the session, has the prebuilt I-frame decoded first
 * and then its own picture, so the first call normally delivers two pictures. The fixture's key
 * units are 0, 30 and 60, and the tests choose their indices by that. The tests check the return
 * value and the picture count separately, because a unit can be accepted without giving a picture.
 */
#include <gtest/gtest.h>

#include "fnd/testing/Testing.h"
#include "video/H264VTDecode.h"
#include "video/tests/VideoTestSupport.h"

using namespace videotest;

namespace {

struct Pictures : H264DecoderOutput {
    int count = 0;
    int unavailable = 0;
    int width = 0, height = 0;
    void decompressedFrame(const vt::PixelBufferRef& b) override {
        ++count;
        width = b->width();
        height = b->height();
    }
    void hardwareDecoderUnavailable() override { ++unavailable; }
};

Bytes startCode(const Bytes& nal) { return concat({{0, 0, 0, 1}, nal}); }

// Builds a slice with a valid header but filler for data, enough for checks that only read
// headers. The byte 0x41 is NAL type 1 with a reference priority of 2, and frameNum must fit in
// four bits.
Bytes fakeSlice(unsigned firstMb, unsigned frameNum) {
    BitWriter w;
    w.bits(0x41, 8);  // non-IDR slice
    w.ue(firstMb);
    w.ue(5);          // P
    w.ue(0);
    w.bits(frameNum, 4);
    w.bits(0xA5A5, 16);
    return w.finish();
}

}  // namespace

class H264VTDecodeTest : public fnd::testing::AppTest {
protected:
    std::shared_ptr<H264VTDecode> decoder = H264VTDecode::create();
    std::shared_ptr<Pictures> out = std::make_shared<Pictures>();
    std::vector<Bytes> units = accessUnits(fixture("bars_720p30.h264"));
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(decoder);
        decoder->setDelegate(out);
        // The failure count is static and so shared by all decoders; without the reset one test
        // could affect the next.
        H264VTDecode::setSessionFailCountForTesting(0);
    }
    // True means the unit was dealt with, which includes units that were skipped or dropped.
    bool decode(const Bytes& unit) { return decoder->decodeCompleteFrame(unit.data(), int(unit.size())); }
};

TEST_F(H264VTDecodeTest, AKeyUnitBuildsPrimesAndDecodesInOneCall) {
    ASSERT_TRUE(decode(units[0]));
    EXPECT_TRUE(decoder->decoderInited());
    EXPECT_TRUE(decoder->dummyIPushed());
    EXPECT_EQ(decoder->decoderCreateCount(), 1);
    EXPECT_EQ(out->count, 2);  // the priming picture, then the unit's own
    EXPECT_EQ(out->width, 1280);
    EXPECT_EQ(out->height, 720);
    for (std::size_t i = 1; i < 30; ++i) EXPECT_TRUE(decode(units[i])) << i;
    // Two pictures from the first call and one for each of the 29 units after it.
    EXPECT_EQ(out->count, 31);
    EXPECT_EQ(decoder->decoderCreateCount(), 1);  // parameter sets while decoding are passed over
}

TEST_F(H264VTDecodeTest, UnitsBeforeTheParameterSetsDecodeNothing) {
    EXPECT_TRUE(decode(units[1]));  // no session: nothing to assemble
    EXPECT_FALSE(decoder->decoderInited());
    EXPECT_EQ(out->count, 0);
}

TEST_F(H264VTDecodeTest, WirelessEncoderTypeNeedsNoPrimingPicture) {
    decoder->setEncoderType(2);
    ASSERT_TRUE(decode(units[0]));
    // This type counts as primed from the start, so only the unit's own picture arrives.
    EXPECT_TRUE(decoder->dummyIPushed());
    EXPECT_EQ(out->count, 1);
}

TEST_F(H264VTDecodeTest, MissingPrebuiltIFrameGivesUpTheSessionRoad) {
    decoder->setEncoderType(3);  // no resource for this form
    EXPECT_FALSE(decode(units[0]));
    EXPECT_TRUE(decoder->hardware_unavailable());
    EXPECT_EQ(out->count, 0);
    EXPECT_FALSE(decode(units[1]));  // every later unit is refused at once
}

TEST_F(H264VTDecodeTest, OversizedPicturesAndForbiddenTypesAreRefused) {
    SpsOptions big;
    big.mbWidth = 256;
    big.mbHeight = 135;  // 4096 x 2160
    const auto nals = nalUnits(units[0]);
    Bytes pps;
    for (auto& n : nals)
        if ((n[0] & 0x1F) == 8) pps = n;
    Bytes unit = concat({startCode(withEmulationBytes(makeSps(big))), startCode(pps), startCode(fakeSlice(0, 0))});
    // A picture too large is passed over rather than treated as an error: the call succeeds, but
    // no session is made.
    EXPECT_TRUE(decode(unit));
    EXPECT_FALSE(decoder->decoderInited());
    EXPECT_EQ(decoder->decoderCreateCount(), 0);

    // The refusal does not last; the same decoder opens a session for a unit of acceptable size.
    ASSERT_TRUE(decode(units[0]));
    const int before = out->count;
    // The forbidden NAL (0x0D, type 13) follows a good slice, and the whole unit is refused, so
    // that slice gives no picture either.
    Bytes withType13 = concat({units[1], {0, 0, 0, 1, 0x0D, 0x11, 0x22}});
    EXPECT_FALSE(decode(withType13));
    EXPECT_EQ(out->count, before);
}

TEST_F(H264VTDecodeTest, IncompletePicturesAreDroppedAsHandled) {
    ASSERT_TRUE(decode(units[0]));
    const int before = out->count;
    // Slices 0 and 1200 of a 3600-macroblock picture: the tail is missing.
    Bytes partial = concat({{0, 0, 0, 1, 9, 0x10}, startCode(fakeSlice(0, 1)), startCode(fakeSlice(1200, 1))});
    EXPECT_TRUE(decode(partial));
    EXPECT_EQ(out->count, before);
    // Slices of different frames, or not rising, are not a picture either.
    Bytes mixed = concat({startCode(fakeSlice(0, 1)), startCode(fakeSlice(1200, 2)), startCode(fakeSlice(2400, 1))});
    EXPECT_TRUE(decode(mixed));
    // A lone slice that starts at macroblock 5 lacks the beginning of the picture.
    Bytes notFirst = concat({startCode(fakeSlice(5, 1))});
    EXPECT_TRUE(decode(notFirst));
    EXPECT_EQ(out->count, before);
}

TEST_F(H264VTDecodeTest, ResetWaitsForNewParameterSets) {
    ASSERT_TRUE(decode(units[0]));
    decoder->resetInDecodeThread();
    EXPECT_FALSE(decoder->decoderInited());
    const int before = out->count;
    EXPECT_TRUE(decode(units[1]));  // no session until the next key unit
    EXPECT_EQ(out->count, before);
    ASSERT_TRUE(decode(units[30]));
    EXPECT_EQ(decoder->decoderCreateCount(), 2);
    // A new session is primed again, so the key unit adds two pictures, not one.
    EXPECT_EQ(out->count, before + 2);
    decoder->resetLater();
    EXPECT_FALSE(decoder->decoderInited());
    EXPECT_TRUE(decode(units[60]));
    EXPECT_EQ(decoder->decoderCreateCount(), 3);
}

TEST_F(H264VTDecodeTest, DamagedUnitsNeverCrash) {
    ASSERT_TRUE(decode(units[0]));
    // A fixed seed damages the same bytes on every run, so a failure can be repeated.
    unsigned seed = 7;
    for (int round = 0; round < 60; ++round) {
        // Works on a copy, so the damage does not build up. Units 1 to 40 are used in turn, and
        // round 40 starts again at unit 1.
        Bytes u = units[std::size_t(1 + round % 40)];
        for (int k = 0; k < 20; ++k) {
            seed = seed * 1103515245u + 12345u;
            u[(seed >> 8) % u.size()] ^= std::uint8_t(seed >> 24);
        }
        // The result is ignored, since a damaged unit may be decoded, dropped or refused.
        decode(u);
        const Bytes cut(u.begin(), u.begin() + std::ptrdiff_t(u.size() / 2));
        decode(cut);
    }
    EXPECT_FALSE(decoder->decodeCompleteFrame(nullptr, 10));
}
