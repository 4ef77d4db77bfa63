/*
 * Checks which source picture a composition shows at a given time, and with what pixel values. The
 * clips are flat greys whose level gives away the frame number, so a picture read back through
 * CompositionVideoFrameSource can be traced to its place in the clip. Two ways out of the source
 * are covered: framesAtTime, which gives full-range bi-planar pictures, and decodedFramesAtTime,
 * which can hand over the decoder's own planar ones. The latter are also run through
 * fullRangeBiPlanarCopy and compared with the former. Segment time mapping and the copy's
 * arithmetic have small tests of their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "av/Asset.h"
#include "av/Composition.h"
#include "av/CompositionReader.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/EncodedFile.h"
#include "platform/av/tests/GreyPictures.h"

namespace compositionreadertest {

// With these 60 frames the written luma runs from 20 to 197, inside the video range of 16 to 235.
// More frames or a larger step must keep it there, or levels would clip and frames could no longer
// be told apart.
constexpr int kFrames = 60;  // 2 s at 30 frames a second
// Both sizes are even, so the 4:2:0 chroma planes come out at exactly 160 by 90.
constexpr int kWidth = 320, kHeight = 180;

// Frame i's luma as written (limited range) and as read back in full range.
int writtenLevel(int i) { return 20 + 3 * i; }
// Stretches 16–235 to 0–255: frame 0, written as 20, reads back as about 4.7. Neighbouring frames
// end up about 3.5 apart, which frameIndexOf counts on.
double fullRangeLevel(int i) { return (writtenLevel(i) - 16) * 255.0 / 219.0; }

// Writes the H.264 clip of kFrames pictures, one grey level each, and blocks until the writer has
// finished. The input is added before writing starts, and the session is opened at zero before the
// first picture is appended.
bool writeGreyClip(const std::string& path) {
    fnd::OptionalError error;
    auto writer = av::MovieWriter::create(path, av::kFileTypeQuickTimeMovie, &error);
    auto input = av::WriterInput::create({av::kVideoCodecH264, kWidth, kHeight});
    if (!writer || !input) return false;
    auto adaptor = av::PixelBufferAdaptor::create(input, vt::kPixelFormat_420YpCbCr8Planar);
    writer->addInput(input);
    if (!writer->startWriting()) return false;
    writer->startSessionAtSourceTime(av::Time::zero());
    auto queue = dispatch::createSerialQueue("composition-reader-test");
    int index = 0;
    dispatch::Semaphore done;
    // The block may be called several times, whenever the input wants more, so the frame number
    // lives outside it and carries on where the last call stopped.
    input->requestMediaDataWhenReady(queue, [&] {
        while (input->isReadyForMoreMediaData()) {
            // All pictures are in: the input is closed before the writer is asked to finish, and
            // the return keeps the loop from appending beyond the last frame.
            if (index == kFrames) {
                input->markAsFinished();
                writer->finishWriting([&] { done.signal(); });
                return;
            }
            adaptor->append(avtest::flatGrey(kWidth, kHeight, std::uint8_t(writtenLevel(index))), av::Time::make(index, 30));
            ++index;
        }
    });
    // The signal only says that finishing is over; the status says whether it worked.
    return done.wait(30) && writer->status() == av::WriterStatus::Completed;
}

// A Motion JPEG clip of full-range 4:2:2 grey pictures at 10 a second, one
// level each (the scaler's road, not the 4:2:0 one).
bool writeFullRangeGreyClip(const std::string& path, const std::vector<int>& levels) {
    avtest::EncodedFile file("mov", path, AV_CODEC_ID_MJPEG);
    // The encoder has to be set up completely before start, which opens it and copies its
    // parameters to the stream.
    AVCodecContext* encoder = file.encoder();
    if (!encoder) return false;
    encoder->width = 64;
    encoder->height = 32;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ422P;
    encoder->color_range = AVCOL_RANGE_JPEG;
    encoder->time_base = {1, 10};
    // Asks for a fixed quantiser, given in lambda units, instead of a bit rate. The low value of 2
    // keeps the flat levels close to what was written.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 2;
    file.setPacketDuration(1);  // the last picture lasts a frame too
    if (!file.start()) return false;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Each send unreferences the frame, so its format, size and range are set again for every
        // picture, and before av_frame_get_buffer, which sizes the planes by them.
        AVFrame* frame = file.frame();
        frame->format = encoder->pix_fmt;
        frame->width = encoder->width;
        frame->height = encoder->height;
        frame->color_range = AVCOL_RANGE_JPEG;
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        // 4:2:2 halves the chroma planes in width only, so the frame's height is the right row
        // count for all three planes. A 4:2:0 format would need half of it for chroma. 128 is
        // neutral chroma.
        for (int p = 0; p < 3; ++p)
            std::memset(frame->data[p], p == 0 ? levels[i] : 128, std::size_t(frame->linesize[p]) * std::size_t(frame->height));
        // In encoder ticks of a tenth of a second.
        frame->pts = std::int64_t(i);
        if (!file.send()) return false;
    }
    // Drains the pictures the encoder still holds, then writes the trailer.
    return file.finish();
}

// Luma and the first chroma pair at a picture's centre.
std::array<int, 3> centreOf(const vt::PixelBufferRef& b) {
    b->lockBaseAddress(true);
    const auto x = std::size_t(b->width() / 2), row = std::size_t(b->height() / 2);
    // The chroma plane has half the rows and stores Cb and Cr side by side, so x is rounded down
    // to an even byte offset to land on a Cb. In a 64 by 32 picture the centre (32, 16) maps to
    // row 8, byte 32.
    const std::uint8_t* uv = b->baseAddressOfPlane(1) + row / 2 * b->bytesPerRowOfPlane(1) + x / 2 * 2;
    std::array<int, 3> v{b->baseAddressOfPlane(0)[row * b->bytesPerRowOfPlane(0) + x], uv[0], uv[1]};
    b->unlockBaseAddress(true);
    return v;
}

// The clip frame a '420f' picture shows, by its grey level (-1: none fits).
int frameIndexOf(const vt::PixelBufferRef& b) {
    if (!b) return -1;
    b->lockBaseAddress(true);
    const int y = b->baseAddressOfPlane(0)[std::size_t(kHeight / 2) * b->bytesPerRowOfPlane(0) + kWidth / 2];
    b->unlockBaseAddress(true);
    int best = -1;
    // Less than half the 3.5 between neighbouring levels, so at most one frame can fit, and a
    // level between two frames gives -1 instead of a guess.
    double distance = 1.5;
    for (int i = 0; i < kFrames; ++i)
        if (std::abs(fullRangeLevel(i) - y) < distance) {
            distance = std::abs(fullRangeLevel(i) - y);
            best = i;
        }
    return best;
}

// A thirtieth of a second is exactly 20 ticks of 600, so the clip's frame boundaries can be
// expressed without rounding.
av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }

}  // namespace compositionreadertest

// Fixture that writes and opens the grey clip anew for each test, so a test may delete the file
// without harming the next.
class CompositionReaderTest : public fnd::testing::RealTimeAppTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests take the clip's first
    // video track without checking for it.
    void SetUp() override {
        RealTimeAppTest::SetUp();
        clipPath_ = fnd::files::join(fnd::container::tmpPath(), "grey.mov");
        ASSERT_TRUE(compositionreadertest::writeGreyClip(clipPath_));
        clip_ = av::Asset::open(clipPath_);
        ASSERT_TRUE(clip_);
        ASSERT_EQ(clip_->tracksWithMediaType(av::MediaType::Video).size(), 1u);
    }
    std::string clipPath_;
    std::shared_ptr<av::Asset> clip_;
};

TEST_F(CompositionReaderTest, EachTimeShowsTheMappedSourceFrameThroughStretchesGapsAndJumps) {
    using compositionreadertest::frameIndexOf;
    using compositionreadertest::seconds;
    const av::AssetTrack source = clip_->tracksWithMediaType(av::MediaType::Video)[0];
    av::MutableComposition composition;
    // Track 1: the first second at 0, nothing from 1 to 1.5, the second second from 1.5 stretched to 2 s.
    auto a = composition.addMutableTrack(av::MediaType::Video);
    ASSERT_TRUE(a->insertTimeRange({seconds(0), seconds(1)}, source, seconds(0)));
    // The insertion point lies half a second past the track's end, and that gap becomes the empty
    // segment checked below.
    ASSERT_TRUE(a->insertTimeRange({seconds(1), seconds(1)}, source, seconds(1.5)));
    // The stretch doubles the last segment, which then runs from 1.5 to 3.5 s and shows 15 source
    // frames a second.
    a->scaleTimeRange({seconds(1.5), seconds(1)}, seconds(2));
    ASSERT_EQ(a->segments().size(), 3u);
    ASSERT_TRUE(a->segments()[1].isEmpty);
    // Track 2: the same file's first second from 0.5 on, through a decoder of its own.
    auto b = composition.addMutableTrack(av::MediaType::Video);
    ASSERT_TRUE(b->insertTimeRange({seconds(0), seconds(1)}, source, seconds(0.5)));

    fnd::Error error;
    auto reader = av::CompositionVideoFrameSource::make(composition, &error);
    ASSERT_TRUE(reader) << error.message;

    // The frame track 1 should show at t (-1 in the empty range).
    auto expectedA = [](double t) {
        if (t < 1) return int(std::floor(t * 30 + 1e-9));
        if (t < 1.5) return -1;
        return 30 + int(std::floor((t - 1.5) * 15 + 1e-9));
    };
    auto check = [&](double t) {
        SCOPED_TRACE("t = " + std::to_string(t));
        auto frames = reader->framesAtTime(seconds(t));
        const int want = expectedA(t);
        if (want < 0) {
            // An empty range leaves the track out of the result altogether.
            EXPECT_EQ(frames.count(a->trackID()), 0u);
        } else {
            ASSERT_EQ(frames.count(a->trackID()), 1u);
            const auto& f = frames[a->trackID()];
            EXPECT_EQ(f->pixelFormat(), vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
            EXPECT_EQ(f->width(), compositionreadertest::kWidth);
            EXPECT_EQ(f->height(), compositionreadertest::kHeight);
            EXPECT_EQ(f->yCbCrMatrix(), 601);
            EXPECT_EQ(frameIndexOf(f), want);
        }
        // Ranges include their start and exclude their end: track 2 has a picture at 0.5 s and
        // none at 1.5 s.
        const bool inB = t >= 0.5 && t < 1.5;
        ASSERT_EQ(frames.count(b->trackID()), inB ? 1u : 0u);
        if (inB) {
            EXPECT_EQ(frameIndexOf(frames[b->trackID()]), int(std::floor((t - 0.5) * 30 + 1e-9)));
        }
    };
    // Rising, frame by frame, over the whole timeline, and between frames.
    for (int k = 0; k < 105; ++k) check(k / 30.0);
    EXPECT_TRUE(reader->framesAtTime(seconds(3.5)).empty());  // past the end
    // Back and forth: seeking back and far ahead.
    for (double t : {0.2, 3.45, 1.75, 0.0, 1.25, 2.5, 0.52, 0.51, 3.0, 1.0 / 3})
        check(t);

    // A source frame shown twice by the stretch is converted once.
    auto first = reader->framesAtTime(seconds(1.5))[a->trackID()];
    auto again = reader->framesAtTime(seconds(1.5 + 1.0 / 30))[a->trackID()];
    // Both times map to source frame 30 (15 a second, so 0 and 0.5 frames into the segment). The
    // comparison is of the buffers themselves, not of their contents.
    EXPECT_EQ(first, again);
    first->lockBaseAddress(true);
    EXPECT_EQ(first->baseAddressOfPlane(1)[0], 128);  // grey: no colour
    first->unlockBaseAddress(true);
}

TEST_F(CompositionReaderTest, ASegmentWhoseFileIsGoneFailsTheReaderWithTheError) {
    const av::AssetTrack source = clip_->tracksWithMediaType(av::MediaType::Video)[0];
    av::MutableComposition composition;
    auto track = composition.addMutableTrack(av::MediaType::Video);
    ASSERT_TRUE(track->insertTimeRange({av::Time::zero(), av::Time::make(1, 1)}, source, av::Time::zero()));
    auto copy = composition.copy();
    // Succeeds while the file is there, so the failure below can only come from its removal.
    ASSERT_TRUE(av::CompositionVideoFrameSource::make(*copy));
    ASSERT_EQ(std::remove(clipPath_.c_str()), 0);
    fnd::Error error;
    EXPECT_FALSE(av::CompositionVideoFrameSource::make(*copy, &error));
    EXPECT_EQ(error.code, av::kErrorFileNotFound);
    // A composition without video tracks has no frames at all.
    av::MutableComposition none;
    auto reader = av::CompositionVideoFrameSource::make(none);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->framesAtTime(av::Time::zero()).empty());
}

TEST_F(CompositionReaderTest, OtherPictureFormatsGoThroughTheScalerAndKeepTheirFullRange) {
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "mjpeg.mov");
    const std::vector<int> levels = {0, 60, 128, 200, 255};
    ASSERT_TRUE(compositionreadertest::writeFullRangeGreyClip(path, levels));
    auto asset = av::Asset::open(path);
    ASSERT_TRUE(asset);
    av::MutableComposition composition;
    auto track = composition.addMutableTrack(av::MediaType::Video);
    ASSERT_TRUE(track->insertTimeRange({av::Time::zero(), av::Time::make(5, 10)},
                                       asset->tracksWithMediaType(av::MediaType::Video).at(0), av::Time::zero()));
    auto reader = av::CompositionVideoFrameSource::make(composition);
    ASSERT_TRUE(reader);
    // Once up through all five pictures, then back to 2 and 0, so the scaled pictures are checked
    // after backward jumps too.
    for (int i : {0, 1, 2, 3, 4, 2, 0}) {
        auto frame = reader->framesAtTime(av::Time::make(i, 10))[track->trackID()];
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->pixelFormat(), vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
        EXPECT_EQ(frame->width(), 64);
        const auto centre = compositionreadertest::centreOf(frame);
        // The levels must come back unstretched: taken for video range, 60 would turn into about
        // 51 and fail.
        EXPECT_NEAR(centre[0], levels[std::size_t(i)], 2) << "frame " << i;
        EXPECT_NEAR(centre[1], 128, 2);
        EXPECT_NEAR(centre[2], 128, 2);
    }
    // Asked for as decoded, a full-range 4:2:2 picture is converted all the same.
    auto decoded = av::CompositionVideoFrameSource::make(composition);
    ASSERT_TRUE(decoded);
    auto frame = decoded->decodedFramesAtTime(av::Time::make(3, 10))[track->trackID()];
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixelFormat(), vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    EXPECT_NEAR(compositionreadertest::centreOf(frame)[0], levels[3], 2);
}

TEST(CompositionSegmentTime, AStretchedSegmentMapsLinearly) {
    av::CompositionTrackSegment s;
    s.source = {av::Time::make(10, 1), av::Time::make(2, 1)};
    s.target = {av::Time::make(4, 1), av::Time::make(8, 1)};
    EXPECT_EQ(av::sourceTimeInSegment(s, av::Time::make(4, 1)), av::Time::make(10, 1));
    // Two of the target's eight seconds are a quarter of the way, so half a second into the
    // two-second source: 10.5 s, written as 21/2. The segment's end, 12 s, is accepted as well and
    // maps to the source's end.
    EXPECT_EQ(av::sourceTimeInSegment(s, av::Time::make(6, 1)), av::Time::make(21, 2));
    EXPECT_EQ(av::sourceTimeInSegment(s, av::Time::make(12, 1)), av::Time::make(12, 1));
}

// For a consumer that converts pictures itself: the decoder's own 4:2:0
// video-range picture, no copy, that stays right while decoding goes on.
TEST_F(CompositionReaderTest, DecodedPicturesAreTheDecodersOwnAndKeepTheirPicture) {
    using compositionreadertest::kFrames;
    using compositionreadertest::seconds;
    const av::AssetTrack source = clip_->tracksWithMediaType(av::MediaType::Video)[0];
    av::MutableComposition composition;
    auto track = composition.addMutableTrack(av::MediaType::Video);
    ASSERT_TRUE(track->insertTimeRange({seconds(0), seconds(2)}, source, seconds(0)));
    auto decoded = av::CompositionVideoFrameSource::make(composition);
    // A second source over the same composition, so that the reference pictures come from separate
    // reads and do not move the first one's position.
    auto converted = av::CompositionVideoFrameSource::make(composition);
    ASSERT_TRUE(decoded && converted);
    // The pool must have the picture's size and the bi-planar full-range format, or the copy is
    // refused.
    auto pool = vt::PixelBufferPool::create(compositionreadertest::kWidth, compositionreadertest::kHeight,
                                            vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    auto lumaAtCentre = [](const vt::PixelBufferRef& b) {
        b->lockBaseAddress(true);
        const int y = b->baseAddressOfPlane(0)[std::size_t(b->height() / 2) * b->bytesPerRowOfPlane(0) +
                                               std::size_t(b->width() / 2)];
        b->unlockBaseAddress(true);
        return y;
    };
    std::vector<vt::PixelBufferRef> held;  // every picture kept while the decoder moves on
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const av::Time t = av::Time::make(i, 30);
        auto picture = decoded->decodedFramesAtTime(t)[track->trackID()];
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelFormat(), vt::kPixelFormat_420YpCbCr8Planar);
        EXPECT_EQ(picture->planeCount(), 3u);
        EXPECT_EQ(picture->width(), compositionreadertest::kWidth);
        EXPECT_EQ(picture->height(), compositionreadertest::kHeight);
        EXPECT_EQ(picture->yCbCrMatrix(), 601);
        // One level of tolerance for the lossy encoding. A picture already stretched to full range
        // would be off by about 15 at frame 0.
        EXPECT_NEAR(lumaAtCentre(picture), compositionreadertest::writtenLevel(i), 1) << "video range, as written";
        EXPECT_EQ(decoded->decodedFramesAtTime(t)[track->trackID()], picture) << "one buffer per decoded picture";
        // Converted here, it is the picture the '420f' road gives, byte for byte.
        auto copy = av::fullRangeBiPlanarCopy(*picture, *pool);
        auto reference = converted->framesAtTime(t)[track->trackID()];
        ASSERT_TRUE(copy && reference);
        EXPECT_EQ(copy->pixelFormat(), vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
        copy->lockBaseAddress(true);
        reference->lockBaseAddress(true);
        // Rows are compared one by one and only over their visible bytes, since the two buffers
        // may differ in row length and padding. The factor p + 1 is the bytes per sample position:
        // one for luma, two for a Cb and Cr pair, so 320 bytes a row in either plane.
        bool same = true;
        for (std::size_t p = 0; p < 2; ++p)
            for (int row = 0; row < copy->heightOfPlane(p); ++row)
                same = same && std::memcmp(copy->baseAddressOfPlane(p) + std::size_t(row) * copy->bytesPerRowOfPlane(p),
                                           reference->baseAddressOfPlane(p) +
                                               std::size_t(row) * reference->bytesPerRowOfPlane(p),
                                           std::size_t(copy->widthOfPlane(p)) * (p + 1)) == 0;
        reference->unlockBaseAddress(true);
        copy->unlockBaseAddress(true);
        EXPECT_TRUE(same);
        // Moved only now, as the checks above still use the picture.
        held.push_back(std::move(picture));
    }
    // Looked at again once all frames are decoded: a buffer the decoder had reused while it was
    // held would show a later frame's grey.
    for (int i = 0; i < kFrames; ++i)
        EXPECT_NEAR(lumaAtCentre(held[std::size_t(i)]), compositionreadertest::writtenLevel(i), 1) << "frame " << i;
    // Back to the start: a seek, and still the decoder's pictures.
    auto first = decoded->decodedFramesAtTime(seconds(0))[track->trackID()];
    ASSERT_TRUE(first);
    EXPECT_NEAR(lumaAtCentre(first), compositionreadertest::writtenLevel(0), 1);
}

TEST(FullRangeBiPlanarCopy, StretchesVideoRangeLevelsAndInterleavesCbBeforeCr) {
    auto picture = vt::PixelBuffer::create(6, 4, vt::kPixelFormat_420YpCbCr8Planar);
    // Not the 601 the clips carry, so a copy that set a fixed matrix would not pass.
    picture->setYCbCrMatrix(709);
    const std::uint8_t luma[6] = {0, 16, 126, 235, 255, 128};
    const std::uint8_t cb[3] = {16, 128, 240}, cr[3] = {240, 72, 16};
    picture->lockBaseAddress();
    // Row by row, because a row in the buffer may be longer than its six pixels.
    for (int row = 0; row < 4; ++row)
        std::memcpy(picture->baseAddressOfPlane(0) + std::size_t(row) * picture->bytesPerRowOfPlane(0), luma, 6);
    for (int row = 0; row < 2; ++row) {
        std::memcpy(picture->baseAddressOfPlane(1) + std::size_t(row) * picture->bytesPerRowOfPlane(1), cb, 3);
        std::memcpy(picture->baseAddressOfPlane(2) + std::size_t(row) * picture->bytesPerRowOfPlane(2), cr, 3);
    }
    picture->unlockBaseAddress();
    auto pool = vt::PixelBufferPool::create(6, 4, vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    auto out = av::fullRangeBiPlanarCopy(*picture, *pool);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->yCbCrMatrix(), 709) << "the matrix is kept";
    out->lockBaseAddress(true);
    // The last row of each plane is read, so a wrong step from row to row shows up.
    const std::uint8_t* y = out->baseAddressOfPlane(0) + 3 * out->bytesPerRowOfPlane(0);
    const std::uint8_t* uv = out->baseAddressOfPlane(1) + out->bytesPerRowOfPlane(1);
    // Luma is (y - 16) * 255 / 219, rounded and clamped: 126 gives 128.1 and so 128, 128 gives
    // 130.4 and so 130. 0 falls below the range and ends at 0, 255 lies above it and ends at 255.
    EXPECT_EQ(std::vector<int>(y, y + 6), (std::vector<int>{0, 0, 128, 255, 255, 130}));
    // Chroma stretches around 128 by 255 / 224: 72 gives 64.25 and so 64, 16 gives 0.5 and so 1,
    // and 240 gives 255.5, held at 255. The pairs are (16, 240), (128, 72) and (240, 16), Cb
    // first.
    EXPECT_EQ(std::vector<int>(uv, uv + 6), (std::vector<int>{1, 255, 128, 64, 255, 1}));
    out->unlockBaseAddress(true);
    // Only a 'y420' picture of the pool's size.
    auto other = vt::PixelBufferPool::create(8, 4, vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    EXPECT_FALSE(av::fullRangeBiPlanarCopy(*picture, *other));
    // The output is already bi-planar, so it is refused as a source even though its size matches
    // the pool.
    EXPECT_FALSE(av::fullRangeBiPlanarCopy(*out, *pool));
}
