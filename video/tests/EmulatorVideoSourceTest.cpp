/*
 * Checks the emulator's H.264 source by feeding its output to the unit parser, the session
 * decoder, the stream extractor and the command-data separator. Units are taken in two ways:
 * nextAccessUnit() returns one whole, while sendNextAccessUnit() passes bytes to the chunk
 * handler. The expected parameter sets come from a fixture stream, so the source, the fixture and
 * the priming I-frames have to stay in step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "fnd/testing/Testing.h"
#include "tools/emulator/video/EmulatorVideoSource.h"
#include "video/H264Parsing.h"
#include "video/H264VTDecode.h"
#include "video/VideoFrameExtractor.h"
#include "video/ZYRVideoDataSeparator.h"
#include "ZYRMidware/ZYRDispatch.h"
#include "video/tests/VideoTestSupport.h"

using namespace videotest;

namespace {
Bytes toBytes(const fnd::Data& d) { return Bytes(d.begin(), d.end()); }

// Picks the first SPS (type 7) and the first PPS (type 8) by the low five bits of the NAL header
// byte. Later duplicates are ignored, and a set that is absent comes back empty.
std::pair<Bytes, Bytes> parameterSets(const Bytes& unit) {
    Bytes sps, pps;
    for (auto& n : nalUnits(unit)) {
        if ((n[0] & 0x1F) == 7 && sps.empty()) sps = n;
        if ((n[0] & 0x1F) == 8 && pps.empty()) pps = n;
    }
    return {sps, pps};
}

struct Count : H264DecoderOutput {
    int pictures = 0;
    void decompressedFrame(const vt::PixelBufferRef&) override { ++pictures; }
};
}  // namespace

class EmulatorVideoSourceTest : public fnd::testing::AppTest {};

TEST_F(EmulatorVideoSourceTest, UnitsStartWithTheDelimiterAndMatchThePrebuiltIFrames) {
    EmulatorVideoSource source;
    const Bytes first = toBytes(source.nextAccessUnit());
    ASSERT_GT(first.size(), 6u);
    // A four-byte start code, then NAL type 9, the access unit delimiter. The extractor finds the
    // end of a unit by the next delimiter, so every unit has to open with one.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 6), (Bytes{0, 0, 0, 1, 9, 0x10}));
    bool key = false;
    EXPECT_EQ(h264_frame_rate_of_unit(first.data(), int(first.size()), &key), 30);
    EXPECT_TRUE(key);
    // The priming I-frames were encoded with the same parameter sets.
    const auto fixtureSets = parameterSets(accessUnits(fixture("bars_720p30.h264"))[0]);
    EXPECT_EQ(parameterSets(first), fixtureSets);
    for (int i = 0; i < 40; ++i) {
        const Bytes u = toBytes(source.nextAccessUnit());
        EXPECT_EQ(Bytes(u.begin(), u.begin() + 6), (Bytes{0, 0, 0, 1, 9, 0x10}));
        EXPECT_LE(u.size(), 307200u);
    }
}

TEST_F(EmulatorVideoSourceTest, TheSessionDecoderPrimesAndDecodesTheStream) {
    EmulatorVideoSource source;
    auto decoder = H264VTDecode::create();
    auto out = std::make_shared<Count>();
    // Set before the first unit, because the priming picture arrives during the call that opens
    // the session and has to be counted too.
    decoder->setDelegate(out);
    for (int i = 0; i < 45; ++i) {
        const fnd::Data u = source.nextAccessUnit();
        EXPECT_TRUE(decoder->decodeCompleteFrame(u.bytes(), int(u.size()))) << i;
    }
    EXPECT_TRUE(decoder->dummyIPushed());
    // One picture for each of the 45 units, plus the priming picture.
    EXPECT_EQ(out->pictures, 46);
}

TEST_F(EmulatorVideoSourceTest, ChunkedStreamCutsIntoTheSameUnitsAndCarriesCommandData) {
    EmulatorVideoSource::Options options;
    options.chunkSize = 777;
    EmulatorVideoSource source(options);
    VideoFrameExtractor extractor;
    std::vector<Bytes> cut;
    source.setChunkHandler([&](const std::uint8_t* b, std::size_t n) {
        extractor.parseVideo(b, int(n), [&](fnd::Data&& u) { cut.push_back(toBytes(u)); });
    });
    // Queued before anything is sent, so the command bytes are expected inside the first unit,
    // cut[0].
    source.queueCommandData(fnd::Data{0x55, 0x0D, 0x04, 0x00, 0x00, 0x01, 0x02});
    for (int i = 0; i < 5; ++i) source.sendNextAccessUnit();
    // Five units went in, but the fifth stays in the extractor because no delimiter has followed
    // it yet.
    ASSERT_EQ(cut.size(), 4u);
    auto separator = std::make_shared<ZYRVideoDataSeparator>();
    std::vector<Bytes> commands;
    separator->setOutputBlock([&](const fnd::Data& d) { commands.push_back(toBytes(d)); });
    // The result equals the length of the seven-byte command queued above.
    EXPECT_EQ(separator->separatorData(cut[0].data(), int(cut[0].size())), 7);
    // The output block runs on this named queue, so it must be drained before commands is read.
    ZYRDispatch::sharedInstance()->getDispatchQueueWithName("ZYRVideoDataSeparator_dispatch_queue")->drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (Bytes{0x55, 0x0D, 0x04, 0x00, 0x00, 0x01, 0x02}));
}

TEST_F(EmulatorVideoSourceTest, PauseSendsNothingAndResumeStartsAtAKeyUnit) {
    EmulatorVideoSource source;
    std::size_t bytes = 0;
    source.setChunkHandler([&](const std::uint8_t*, std::size_t n) { bytes += n; });
    for (int i = 0; i < 3; ++i) source.sendNextAccessUnit();
    EXPECT_GT(bytes, 0u);
    source.pause();
    const std::size_t before = bytes;
    for (int i = 0; i < 5; ++i) source.sendNextAccessUnit();
    EXPECT_EQ(bytes, before);
    source.resume();
    // Taken directly, past the chunk handler: the first unit after resume() must be one a decoder
    // can start from.
    const Bytes unit = toBytes(source.nextAccessUnit());
    bool key = false;
    h264_frame_rate_of_unit(unit.data(), int(unit.size()), &key);
    EXPECT_TRUE(key);
}

// The benchmark's streams: detail everywhere and the ground moving under
// the camera, so that decoding costs what a flight's stream costs.
TEST_F(EmulatorVideoSourceTest, TheTerrainSceneHasDetailAndMotion) {
    EmulatorVideoSource::Options options;
    options.width = 320;
    options.height = 180;
    options.scene = EmulatorVideoSource::Scene::Terrain;
    EmulatorVideoSource source(options);
    VideoFrameExtractor extractor;
    std::vector<Bytes> pictures;
    for (int i = 0; i < 3; ++i) {
        const fnd::Data u = source.nextAccessUnit();
        extractor.decodeVideo(u.bytes(), int(u.size()), [&](bool got) {
            if (!got) return;
            // Zeroed for each picture, so getYuvFrame() allocates new planes and the callback has
            // to free them.
            YUVFrameBuffer frame{};
            extractor.getYuvFrame(&frame);
            pictures.emplace_back(frame.luma, frame.luma + std::size_t(frame.width) * std::size_t(frame.height));
            std::free(frame.luma);
            std::free(frame.chromaB);
            std::free(frame.chromaR);
        });
    }
    ASSERT_GE(pictures.size(), 2u);
    const Bytes& a = pictures[0];
    const Bytes& b = pictures[1];
    // The mean needs a pass of its own before the variance. Half the pixels at 100 and half at 130
    // would give a deviation of 15 and pass the bound of 12; 100 and 120 would give 10 and fail.
    // The motion figure is the mean absolute change per pixel between the first two pictures.
    double mean = 0, variance = 0, moved = 0;
    for (auto v : a) mean += v;
    mean /= double(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        variance += (a[i] - mean) * (a[i] - mean);
        moved += std::abs(int(a[i]) - int(b[i]));
    }
    EXPECT_GT(std::sqrt(variance / double(a.size())), 12.0);  // not flat
    EXPECT_GT(moved / double(a.size()), 3.0);                 // not still
}
