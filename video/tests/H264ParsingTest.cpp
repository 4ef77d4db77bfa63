/*
 * Tests the H.264 parsing functions and the extractor that cuts a byte stream into access units
 * and decodes them. The parser tests build small bit strings with known answers, or replay inputs
 * kept from fuzzing. The extractor tests push fixture streams through parseVideo() in many
 * chunkings and compare the units with those of accessUnits(), then use decodeVideo() and copy
 * pictures out in its callback. An extractor keeps unfinished bytes between calls, so tests that
 * need a clean start create a new one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "video/H264Parsing.h"
#include "video/VideoFrameExtractor.h"
#include "video/tests/VideoTestSupport.h"
#include "vt/DecompressionSession.h"

using namespace videotest;

TEST(H264StartCodes, FindsRunsOfTwoOrMoreZerosFollowedByOne) {
    struct Case {
        Bytes bytes;
        // Offset of the first zero of the run, however long the run is; -1 when there is no start
        // code.
        int start;  // h264_find_start_code
        // Offset of the byte after the 1, which is the NAL header; -1 when no such byte exists. In
        // 55 00 00 00 00 00 01 09 the run starts at 1 and the header is at 7.
        int next;   // h264_next_nalu_offset
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 0x67}, 0, 4},
        {{0, 0, 1, 0x67}, 0, 3},
        {{0x11, 0, 0, 1, 0x67}, 1, 4},
        // Longer zero runs before the 1 are start codes too.
        {{0, 0, 0, 0, 1, 0x09}, 0, 5},
        {{0x55, 0, 0, 0, 0, 0, 1, 0x09}, 1, 7},
        {{0, 1, 0, 1, 2}, -1, -1},
        {{0, 0, 2, 0, 0, 3, 1}, -1, -1},
        {{0, 0, 1}, 0, -1},  // too short for a NAL unit behind it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(h264_find_start_code(c.bytes.data(), int(c.bytes.size())), c.start);
        EXPECT_EQ(h264_next_nalu_offset(c.bytes.data(), int(c.bytes.size())), c.next);
    }
}

TEST(H264EmulationBytes, RemovesEscapesAndRefusesLongInput) {
    // Three escapes (00 00 03) in eleven bytes, the last one at the very end, so eight bytes
    // remain.
    const Bytes src = {0x67, 0, 0, 3, 1, 0, 0, 3, 0, 0, 3};
    std::uint8_t dst[300] = {};
    int n = 0;
    ASSERT_EQ(h264_remove_emulation_bytes(src.data(), int(src.size()), dst, &n), 0);
    EXPECT_EQ(Bytes(dst, dst + n), (Bytes{0x67, 0, 0, 1, 0, 0, 0, 0}));
    Bytes big(251, 0x42);
    // A fill pattern in the output and an odd value in the length show whether a refused call
    // wrote anything before it returned.
    std::memset(dst, 0xEE, sizeof dst);
    n = 7;
    EXPECT_EQ(h264_remove_emulation_bytes(big.data(), 251, dst, &n), -1);
    EXPECT_EQ(dst[0], 0xEE);
    EXPECT_EQ(n, 7);
}

TEST(H264ReadUe, ReadsValuesAndStopsAtTheEnd) {
    // 1 | 010 | 011 | 00100 | 0001000 ... = 0, 1, 2, 3, 7
    BitWriter w;
    for (unsigned v : {0u, 1u, 2u, 3u, 7u}) w.ue(v);
    Bytes b = w.finish();
    // The position counts bits, not bytes, and each read moves it past the code just read.
    int pos = 0;
    for (unsigned v : {0u, 1u, 2u, 3u, 7u}) EXPECT_EQ(h264_read_ue(b.data(), int(b.size()), &pos), v);
    // Starting at the end of the data, a read gives 0 and still moves one bit on, so a caller can
    // tell from the position that it ran out.
    int end = int(b.size()) * 8;
    EXPECT_EQ(h264_read_ue(b.data(), int(b.size()), &end), 0u);
    EXPECT_EQ(end, int(b.size()) * 8 + 1);
    // No 1 bit ever ends the zero prefix here, so the search has to stop at the end of the data.
    const Bytes zeros = {0, 0};
    int p = 0;
    EXPECT_EQ(h264_read_ue(zeros.data(), 2, &p), 0u);
    EXPECT_GE(p, 16);
}

TEST(H264ParseSps, FrameRatesSizesAndTheEvenFlag) {
    struct Case {
        SpsOptions o;
        int fps;          // -1: not written
        int even;         // -1: unchanged
    };
    SpsOptions base;
    // The rate is time scale / (2 x units in tick), rounded: 60000 / 2002 = 29.97 gives 30, and 48
    // / 2 gives 24. With a tick of 0 that division is impossible, and the time scale alone
    // decides.
    auto with = [&](std::uint32_t nut, std::uint32_t ts) {
        SpsOptions o = base;
        o.numUnitsInTick = nut;
        o.timeScale = ts;
        return o;
    };
    SpsOptions noTiming = base;
    noTiming.timing = false;
    SpsOptions noVui = base;
    noVui.vui = false;
    const Case cases[] = {
        {with(1000, 50001), 25, 0},
        {with(1000, 60000), 30, 1},
        {with(1000, 40000), 20, 1},
        {with(1000, 120000), 60, 1},
        {with(1, 60), 30, 1},          // the usual encoder form: time scale = 2 x rate
        {with(1, 48), 24, 1},          // not in the table: computed from the stream
        {with(1001, 60000), 30, 1},    // 29.97
        {with(1, 100), 50, 1},
        {with(0, 50000), 25, 1},       // no tick: the table
        {noTiming, 30, -1},
        {noVui, -1, -1},
    };
    for (const auto& c : cases) {
        Bytes sps = makeSps(c.o);
        // The flag is global and outlives a parse, so it is set again for each case; an odd time
        // scale in an earlier case would otherwise leave it false.
        sps_time_scale_even = true;
        const bool before = sps_time_scale_even;
        // The rate starts at -1 so that a parse which never writes it can be told from one that
        // does.
        int w = 0, h = 0, fps = -1;
        SPS record;
        ASSERT_EQ(h264_parse_sps(sps.data(), int(sps.size()), &w, &h, &fps, &record), 0);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        EXPECT_EQ(fps, c.fps) << c.o.numUnitsInTick << "/" << c.o.timeScale;
        if (c.even >= 0) {
            EXPECT_EQ(sps_time_scale_even.load(), c.even == 1);
        } else {
            EXPECT_EQ(sps_time_scale_even.load(), before);
        }
        // The record keeps the macroblock counts less one, as the SPS codes them: (79 + 1) x 16 =
        // 1280 and (44 + 1) x 16 = 720.
        EXPECT_EQ(record.mb_width, 79);
        EXPECT_EQ(record.mb_height, 44);
        EXPECT_EQ(record.full_range, -1);
        EXPECT_EQ(record.colorspace, 2);
        // Without a scaling matrix in the SPS the lists are flat, with 16 in each entry.
        EXPECT_EQ(record.scaling_matrix4[3][5], 16);
    }
    // odd time scale is lowered by one in the record
    Bytes odd = makeSps(with(1000, 50001));
    SPS record;
    int w, h, fps;
    h264_parse_sps(odd.data(), int(odd.size()), &w, &h, &fps, &record);
    EXPECT_EQ(record.time_scale, 50000u);

    SpsOptions high = base;
    // Profile 100 (High) adds chroma format and bit depth fields to the SPS, which shifts
    // everything after them. The values read are 1 for 4:2:0 and 8 bits.
    high.profile = 100;
    Bytes hs = makeSps(high);
    ASSERT_EQ(h264_parse_sps(hs.data(), int(hs.size()), &w, &h, &fps, &record), 0);
    EXPECT_EQ(record.chroma_format_idc, 1);
    EXPECT_EQ(record.bit_depth_luma, 8);
}

// The smallest inputs fuzz_sps found per signed-overflow site (named after
// the file and line they reached), through the calls the target makes: the
// sanitizer suite stops at any undefined behaviour.
TEST(H264ParseSps, FuzzFoundOverflowsStayDefined) {
    const std::string folder = sourceDir() + "/video/tests/fixtures/sps-overflow";
    const auto names = fnd::files::list(folder);
    // A missing or emptied folder must fail here, not pass with nothing tested.
    ASSERT_GE(names.size(), 7u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const Bytes bytes = readFile(folder + "/" + name);
        // More than two bytes are needed for the split below to leave both parts non-empty.
        ASSERT_GT(bytes.size(), 2u);
        int w = 0, h = 0, fps = 0;
        SPS sps;
        // Either result is acceptable for these inputs, but a parse that succeeds must report a
        // usable size.
        if (h264_parse_sps(bytes.data(), int(bytes.size()), &w, &h, &fps, &sps) == 0) {
            EXPECT_GT(w, 0);
            EXPECT_GT(h, 0);
        }
        // The first byte picks a split between 1 and size - 1. With ten bytes and a first byte of
        // 103, 103 % 9 = 4 gives 5, so each part gets five bytes.
        const std::size_t split = 1 + bytes[0] % (bytes.size() - 1);
        vt::FormatDescriptionRef format;
        vt::FormatDescription::createFromH264ParameterSets(bytes.data(), split, bytes.data() + split,
                                                           bytes.size() - split, 4, &format);
    }
}

TEST(H264ParseSps, RejectsBadSyntaxWithoutReadingPastTheEnd) {
    Bytes sps = makeSps({});
    // Sixteen zero bits at the start of the id make an Exp-Golomb code of at least 65535, far
    // above the 31 the standard allows.
    sps[4] = 0x00;  // sps_id becomes huge
    sps[5] = 0x00;
    int w, h, fps;
    // The record is optional: with a null pointer the syntax is still checked.
    EXPECT_EQ(h264_parse_sps(sps.data(), int(sps.size()), &w, &h, &fps, nullptr), -1);
    // Found by fuzz_sps: a width in macroblocks whose pixel width overflows int.
    const Bytes huge = {0, 0, 0, 1, 0x67, 0x4d, 0x40, 0xf7, 0, 0, 0, 0, 0x38, 0x38, 0x38, 0x38, 0x38,
                        0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x01, 0x40, 0x16, 0xec, 0x04, 0x1f, 0x40};
    EXPECT_EQ(h264_parse_sps(huge.data(), int(huge.size()), &w, &h, &fps, nullptr), -1);
    // Also from fuzz_sps: a scaling-list delta near INT_MAX (wraps modulo 256, no overflow).
    const Bytes delta = {0x01, 0xf4, 0xff, 0x01, 0xff, 0xff, 0xff, 0xec, 0xec, 0x04, 0x16, 0xec, 0x1f, 0xff, 0xff, 0xff,
                         0xff, 0xff, 0xff, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0xff, 0xff, 0xff, 0xa1};
    // The result is left open; the call only has to return without undefined behaviour.
    h264_parse_sps(delta.data(), int(delta.size()), &w, &h, &fps, nullptr);
    const Bytes full = makeSps({});
    // Each proper prefix, from empty upwards, is copied into a buffer of its own length, so that a
    // memory checker can notice a read past the cut.
    for (std::size_t n = 0; n < full.size(); ++n) {
        Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        h264_parse_sps(cut.data(), int(cut.size()), &w, &h, &fps, nullptr);  // no crash
    }
}

TEST(H264Units, FrameRateAndKeyFlagOfUnits) {
    auto units = accessUnits(fixture("bars_720p30.h264"));
    ASSERT_EQ(units.size(), 90u);
    bool key = false;
    EXPECT_EQ(h264_frame_rate_of_unit(units[0].data(), int(units[0].size()), &key), 30);
    EXPECT_TRUE(key);
    // The key flag is still true from the unit before, so this also shows that the function clears
    // it for a P unit.
    EXPECT_EQ(h264_frame_rate_of_unit(units[1].data(), int(units[1].size()), &key), 0);
    EXPECT_FALSE(key);
    auto plain = accessUnits(fixture("bars_720p30_novui.h264"));
    // A stream whose SPS has no VUI gives no rate, and a unit without a rate is not reported as a
    // key unit, even the first.
    EXPECT_EQ(h264_frame_rate_of_unit(plain[0].data(), int(plain[0].size()), &key), 0);
    EXPECT_FALSE(key);

    std::uint8_t s[256], p[256];
    int sl = 0, pl = 0;
    ASSERT_EQ(h264_find_parameter_sets(units[0].data(), int(units[0].size()), s, &sl, p, &pl), 0);
    // Each set is copied out together with its four-byte start code, so the NAL header is at index
    // 4.
    EXPECT_EQ(Bytes(s, s + 5), (Bytes{0, 0, 0, 1, 0x67}));
    EXPECT_EQ(p[4] & 0x1F, 8);
    // Header and payload make 261 bytes, more than the 256-byte output arrays hold, so the set has
    // to be refused rather than copied.
    Bytes longSps = concat({{0, 0, 0, 1}, Bytes(1, 0x67), Bytes(260, 0x11), {0, 0, 0, 1, 0x68, 0xCE}});
    EXPECT_EQ(h264_find_parameter_sets(longSps.data(), int(longSps.size()), s, &sl, p, &pl), -1);
}

TEST(H264SliceHeader, ReadsFieldsAndMapsPictureTypes) {
    SPS sps;
    // Sets the width of frame_num, and must match the four bits written for it below.
    sps.log2_max_frame_num = 4;
    struct Case {
        unsigned firstMb, sliceType, pps, frameNum;
        int result, type;
    };
    // Slice types 5 to 9 mean the same as 0 to 4, so 7 counts as 2 (I) and gives 1, and 5 counts
    // as 0 (P) and gives 2. Type 10 does not exist, and 256 is past the highest picture parameter
    // set id, 255; both are refused.
    const Case cases[] = {
        {0, 7, 0, 0, 0, 1},  {1200, 5, 0, 3, 0, 2}, {5, 1, 0, 9, 0, 3},
        {0, 3, 0, 1, 0, 6},  {0, 9, 0, 1, 0, 5},    {0, 10, 0, 0, -1, 0}, {0, 2, 256, 0, -1, 0},
    };
    for (const auto& c : cases) {
        BitWriter w;
        w.ue(c.firstMb);
        w.ue(c.sliceType);
        w.ue(c.pps);
        w.bits(c.frameNum, 4);
        Bytes b = w.finish();
        H264SliceRecord r;
        ASSERT_EQ(h264_parse_slice_header(b.data(), int(b.size()), &sps, &r), c.result);
        if (c.result == 0) {
            EXPECT_EQ(r.first_mb_in_slice, int(c.firstMb));
            EXPECT_EQ(r.slice_type, c.type);
            EXPECT_EQ(r.frame_num, int(c.frameNum));
        }
    }
    // Binary 1 0001000: first macroblock 0 and slice type 7, then the data ends. There is also no
    // SPS to give the width of frame_num.
    Bytes b = {0x88};
    H264SliceRecord r;
    EXPECT_EQ(h264_parse_slice_header(b.data(), 1, nullptr, &r), -1);
}

class PrebuiltIFrameTest : public fnd::testing::AppTest {};

TEST_F(PrebuiltIFrameTest, LoadsByEncoderHeightAndRate) {
    std::vector<std::uint8_t> buffer(2 * 1024 * 1024);
    // The last three arguments are height, rate and encoder type; they select the resource
    // prebuild_i_1_720_30 read below.
    const int n = load_prebuilt_iframe(buffer.data(), int(buffer.size()), 1280, 720, 30, 1);
    ASSERT_GT(n, 8);
    const Bytes file = readFile(fnd::bundle::pathForResource("prebuild_i_1_720_30", "264"));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), file);
    // length-prefixed IDR slice
    const std::uint32_t first = (std::uint32_t(buffer[0]) << 24) | (buffer[1] << 16) | (buffer[2] << 8) | buffer[3];
    // The slice has a four-byte big-endian length in front instead of a start code, and that
    // length must stay within the bytes loaded.
    EXPECT_LE(first + 4, std::uint32_t(n));
    EXPECT_EQ(buffer[4] & 0x1F, 5);
    // A buffer that is too small yields the needed size as a negative number, while a form without
    // a resource yields 0. Callers have to tell the two apart.
    EXPECT_EQ(load_prebuilt_iframe(buffer.data(), 10, 1280, 720, 30, 1), -n);
    EXPECT_EQ(load_prebuilt_iframe(buffer.data(), int(buffer.size()), 1280, 720, 30, 7), 0);
}

// --- stream cutting -------------------------------------------------------

namespace {
// Feeds a stream to the extractor in pieces and collects the units it completes. Seed 0 gives
// pieces of exactly chunk bytes; any other seed gives a repeatable sequence of 1 to chunk bytes.
// What follows the last delimiter stays in the extractor.
std::vector<Bytes> cut(VideoFrameExtractor& x, const Bytes& stream, std::size_t chunk, unsigned seed = 0) {
    std::vector<Bytes> out;
    std::size_t pos = 0;
    unsigned r = seed;
    while (pos < stream.size()) {
        std::size_t n = chunk;
        if (seed) {
            // A linear congruential step whose unsigned overflow is well defined. The low eight
            // bits are shifted out because they vary least. Seed 1 with a chunk of 3000 gives a
            // first piece of 2655 bytes.
            r = r * 1103515245u + 12345u;
            n = 1 + (r >> 8) % chunk;
        }
        n = std::min(n, stream.size() - pos);
        x.parseVideo(stream.data() + pos, int(n), [&](fnd::Data&& unit) { out.emplace_back(unit.begin(), unit.end()); });
        pos += n;
    }
    return out;
}
}  // namespace

TEST(VideoFrameExtractor, ChunkSizesDoNotChangeTheUnits) {
    const Bytes stream = fixture("bars_720p30.h264");
    VideoFrameExtractor whole;
    const auto reference = cut(whole, stream, stream.size());
    ASSERT_EQ(reference.size(), 89u);  // the last unit waits for the next delimiter
    const auto expected = accessUnits(stream);
    for (std::size_t i = 0; i < reference.size(); ++i) EXPECT_EQ(reference[i], expected[i]) << i;
    EXPECT_EQ(whole.frameRate(), 30);

    // The smallest sizes split start codes at every possible place, so the search has to carry its
    // state from call to call.
    for (std::size_t chunk : {1u, 2u, 3u, 5u, 7u, 188u, 1000u, 4096u}) {
        VideoFrameExtractor x;
        EXPECT_EQ(cut(x, stream, chunk), reference) << "chunk " << chunk;
    }
    for (unsigned seed : {1u, 2u, 3u}) {
        VideoFrameExtractor x;
        EXPECT_EQ(cut(x, stream, 3000, seed), reference) << "seed " << seed;
    }
}

TEST(VideoFrameExtractor, FourByteStartCodesAndLongZeroRunsCutAlike) {
    const Bytes stream = fixture("bars_720p30_long.h264");
    VideoFrameExtractor x;
    const auto units = cut(x, stream, 777);
    EXPECT_EQ(units.size(), 89u);
    EXPECT_EQ(x.frameRate(), 30);
}

// A peer that never sends a start code: the parser gathers no more than
// the unit limit, says so once, and the stream that follows still cuts.
TEST(VideoFrameExtractor, HostileUnitWithoutAnEndIsCutAtTheLimit) {
    const Bytes stream = fixture("bars_720p30.h264");
    VideoFrameExtractor fresh;
    const auto reference = cut(fresh, stream, 4096);
    ASSERT_EQ(reference.size(), 89u);

    Bytes flood(64 * 1024, 0x55);
    // Two zeros followed by 0x55 look like the beginning of a start code and must not end the
    // flood.
    flood[100] = flood[101] = 0;  // zeros that make no start code
    // Six times the limit: 25165824 bytes, sent as 384 chunks of 64 KiB.
    const std::size_t floodBytes = 6 * VideoFrameExtractor::kMaxUnitSize;
    // The peak is a high-water mark for the whole process, so it is reset first; where that fails,
    // the memory bound is not checked.
    const bool peakKnown = resetPeakResidentSize();
    const long peakBefore = procStatusKiB("VmHWM:");
    VideoFrameExtractor x;
    std::vector<Bytes> units;
    // Captured around the whole run, so a second warning, or one printed for the good stream,
    // would break the comparison below.
    const std::string console = fnd::testing::consoleOutputOf([&] {
        for (std::size_t sent = 0; sent < floodBytes; sent += flood.size()) {
            // Ends in two zeros: the start code of the stream spans chunks.
            flood.back() = flood[flood.size() - 2] = sent + flood.size() >= floodBytes ? 0 : 0x55;
            x.parseVideo(flood.data(), int(flood.size()), [&](fnd::Data&&) { ADD_FAILURE() << "a unit of flood"; });
        }
        // The same extractor goes on with the stream less its first two zeros, which the end of
        // the flood has already supplied.
        units = cut(x, Bytes(stream.begin() + 2, stream.end()), 4096);
    });
    const long peakGrowth = procStatusKiB("VmHWM:") - peakBefore;
    // The flood is one overlong unit, however far past the limit it runs.
    EXPECT_EQ(x.overlongUnits(), 1);
    EXPECT_EQ(console, "VideoFrameExtractor: a unit ran past 4194304 bytes without an end; its bytes are dropped "
                       "until the next start code\n");
    // The first unit begins with the three-byte start code it was found by.
    ASSERT_EQ(units.size(), reference.size());
    EXPECT_EQ(units[0], Bytes(reference[0].begin() + 1, reference[0].end()));
    for (std::size_t i = 1; i < units.size(); ++i) EXPECT_EQ(units[i], reference[i]) << i;
    // (The address sanitizer's quarantine keeps freed blocks resident.)
    if (peakKnown && peakBefore > 0 && !kAddressSanitizer) {
        // Twice the limit is 8192 KiB before scaling, while gathering the whole flood would take
        // 24576 KiB.
        EXPECT_LT(peakGrowth, fnd::testing::scaledBound(long(2 * VideoFrameExtractor::kMaxUnitSize / 1024))) << "KiB";
    }
}

TEST(VideoFrameExtractor, VerificationHoldsBackUnitsUntilAKeyUnit) {
    const auto units = accessUnits(fixture("bars_720p30.h264"));
    Bytes fromMiddle;
    // Starts between two key units, as a receiver joining a running stream would.
    for (std::size_t i = 5; i < 40; ++i) fromMiddle.insert(fromMiddle.end(), units[i].begin(), units[i].end());
    VideoFrameExtractor x;
    x.setShouldVerifyVideoStream(true);
    const auto out = cut(x, fromMiddle, 500);
    // units 5..29 are P units; 30 is the next key unit
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), units[30]);
    // The check switches itself off at the first key unit, and units then pass freely.
    EXPECT_FALSE(x.shouldVerifyVideoStream());

    // a key unit needs a frame rate: an SPS without VUI is not one
    const Bytes plain = fixture("bars_720p30_novui.h264");
    VideoFrameExtractor y;
    y.setShouldVerifyVideoStream(true);
    EXPECT_TRUE(cut(y, plain, 1000).empty());
}

// A peer that changes the picture size mid-stream: each picture is copied
// at its own size, whatever size the decoder has taken since.
TEST(VideoFrameExtractor, HostileSizeChangeCopiesEachPictureAtItsOwnSize) {
    const auto small = accessUnits(fixture("bars_128x96.h264"));
    const auto large = accessUnits(fixture("bars_720p30.h264"));
    ASSERT_GE(small.size(), 4u);
    std::vector<Bytes> units;
    // Each round goes from small to large, and the next round goes back, so the size changes in
    // both directions.
    for (int round = 0; round < 3; ++round) {
        units.insert(units.end(), small.begin(), small.begin() + 3);
        units.insert(units.end(), large.begin() + 1, large.begin() + 3);  // P units of the old size
        units.insert(units.end(), large.begin(), large.begin() + 3);
    }
    VideoFrameExtractor x;
    // One buffer serves all the pictures, so getYuvFrame() has to fit its planes to each new size;
    // only the last set is freed here.
    YUVFrameBuffer frame{};
    int pictures = 0;
    for (const auto& unit : units) {
        x.decodeVideo(unit.data(), int(unit.size()), [&](bool got) {
            if (!got) return;
            ++pictures;
            auto image = x.getCVImage();
            // The assertion leaves only the callback, not the test, so the remaining units are
            // still decoded.
            ASSERT_TRUE(image);
            EXPECT_TRUE((image->width() == 128 && image->height() == 96) ||
                        (image->width() == 1280 && image->height() == 720))
                << image->width() << "x" << image->height();
            x.getYuvFrame(&frame);
            EXPECT_EQ(frame.lumaSize, image->width() * image->height());
        });
    }
    EXPECT_GE(pictures, 8);
    std::free(frame.luma);
    std::free(frame.chromaB);
    std::free(frame.chromaR);
}

// The decode callback runs without the extractor's lock: work it hands to
// another thread and waits for (the render thread taking the picture) may
// use the extractor. Under the lock that thread would wait for ever.
TEST(VideoFrameExtractor, TheDecodeCallbackMayWaitForAnotherThreadUsingTheExtractor) {
    const auto units = accessUnits(fixture("bars_128x96.h264"));
    ASSERT_GE(units.size(), 2u);
    VideoFrameExtractor x;
    int pictures = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        // Declared outside the callback so that it is joined after decodeVideo() has returned. If
        // the lock were held during the callback, joining in there would hang the test instead of
        // failing it.
        std::thread other;
        x.decodeVideo(units[i].data(), int(units[i].size()), [&](bool got) {
            if (!got) return;
            std::promise<bool> done;
            auto taken = done.get_future();
            // The promise moves into the thread, so it stays valid even if the callback leaves
            // early on a timeout.
            other = std::thread([&x, done = std::move(done)]() mutable { done.set_value(x.getCVImage() != nullptr); });
            // The limit turns a deadlock into a failure with a message.
            ASSERT_EQ(taken.wait_for(std::chrono::seconds(5)), std::future_status::ready)
                << "the other thread waits for the extractor's lock";
            EXPECT_TRUE(taken.get());
            ++pictures;
        });
        if (other.joinable()) other.join();
    }
    EXPECT_GE(pictures, 1);
}

TEST(VideoFrameExtractor, DecodesAndCopiesPicturesWithoutTheBottomRows) {
    const auto units = accessUnits(fixture("bars_720p30.h264"));
    VideoFrameExtractor x;
    YUVFrameBuffer frame{};
    pthread_rwlock_init(&frame.lock, nullptr);
    int pictures = 0;
    std::uint8_t* firstLuma = nullptr;
    for (std::size_t i = 0; i < 10; ++i) {
        x.decodeVideo(units[i].data(), int(units[i].size()), [&](bool got) {
            if (!got) return;
            ++pictures;
            x.getYuvFrame(&frame);
            if (!firstLuma) firstLuma = frame.luma;
        });
    }
    EXPECT_GE(pictures, 8);
    EXPECT_EQ(x.outputWidth(), 1280);
    EXPECT_EQ(x.outputHeight(), 720);
    EXPECT_EQ(frame.width, 1280);
    // The reported height is three rows short of the picture, while the plane sizes still count
    // all 720 rows.
    EXPECT_EQ(frame.height, 717);
    EXPECT_EQ(frame.lumaSize, 1280 * 720);
    EXPECT_EQ(frame.chromaBSize, 1280 * 720 / 4);
    EXPECT_EQ(frame.chromaRSize, 1280 * 720 / 4);
    EXPECT_EQ(frame.luma, firstLuma);  // planes reused at the same size
    auto image = x.getCVImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelFormat(), vt::kPixelFormat_420YpCbCr8Planar);
    image->lockBaseAddress(true);
    // Both hold the latest picture. Column 100 of the first row is compared, where a difference in
    // row spacing has no effect.
    EXPECT_EQ(image->baseAddressOfPlane(0)[100], frame.luma[100]);
    image->unlockBaseAddress(true);
    free(frame.luma);
    free(frame.chromaB);
    free(frame.chromaR);
    pthread_rwlock_destroy(&frame.lock);

    VideoFrameExtractor empty;
    EXPECT_FALSE(empty.getCVImage());
    bool called = false;
    Bytes junk(100, 0x5A);
    // The callback is also called when nothing can be decoded, with false, so a caller waiting for
    // it is not left hanging.
    empty.decodeVideo(junk.data(), int(junk.size()), [&](bool got) {
        called = true;
        EXPECT_FALSE(got);
    });
    EXPECT_TRUE(called);
}
