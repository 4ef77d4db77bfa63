/*
 * Writes small H.264 movies through av::MovieWriter and judges the main one from outside, by
 * reading the file back with libavformat. Pictures go through a PixelBufferAdaptor into a
 * WriterInput, which is added to the writer before startWriting. One test lets the input ask for
 * pictures on a serial queue while the test thread waits on a semaphore; another appends directly
 * to see refusals and cancelling. A separate test checks the time arithmetic.
 */
#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/GreyPictures.h"

namespace {

using avtest::flatGrey;

struct Probe {
    int frames = 0;
    double duration = 0;
    int width = 0, height = 0;
    std::string codec;
};

// Counts every packet of every stream as a frame, so the number means pictures only in a movie
// with a single video stream. A file that won't open yields zeros and an empty codec name, which
// fail the caller's expectations.
Probe probe(const std::string& path) {
    Probe p;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return p;
    avformat_find_stream_info(fmt, nullptr);
    if (fmt->nb_streams > 0) {
        AVStream* s = fmt->streams[0];
        p.width = s->codecpar->width;
        p.height = s->codecpar->height;
        p.codec = avcodec_get_name(s->codecpar->codec_id);
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(fmt, pkt) >= 0) {
            ++p.frames;
            // Each packet read holds a reference to its data, which has to be dropped before the
            // packet is reused.
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    // libavformat counts the duration in microseconds, and an unknown one is negative, so it
    // becomes 0 here.
    p.duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
    avformat_close_input(&fmt);
    return p;
}

}  // namespace

TEST(AvTime, ComparesAcrossTimescalesAndAdds) {
    EXPECT_EQ(av::Time::make(1, 30), av::Time::make(20, 600));
    EXPECT_LT(av::Time::make(1, 30), av::Time::make(21, 600));
    // 900 for 1.5 seconds shows a default timescale of 600.
    EXPECT_EQ(av::Time::makeWithSeconds(1.5).value, 900);
    EXPECT_DOUBLE_EQ(av::Time::make(3, 30).add(av::Time::make(30, 600)).seconds(), 0.15);
    EXPECT_FALSE(av::Time::make(1, 0).isValid());
}

class MovieWriterTest : public fnd::testing::RealTimeAppTest {};

TEST_F(MovieWriterTest, PullsPicturesOnItsQueueAndWritesAQuickTimeMovie) {
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "out.mov");
    fnd::OptionalError error;
    auto writer = av::MovieWriter::create(path, av::kFileTypeQuickTimeMovie, &error);
    ASSERT_TRUE(writer);
    auto input = av::WriterInput::create({av::kVideoCodecH264, 320, 240});
    ASSERT_TRUE(input);
    input->setBatchSize(4);
    auto adaptor = av::PixelBufferAdaptor::create(input, vt::kPixelFormat_420YpCbCr8Planar);
    ASSERT_TRUE(writer->canAddInput(input));
    writer->addInput(input);
    EXPECT_FALSE(writer->canAddInput(input));
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(av::Time::zero());
    auto queue = dispatch::createSerialQueue("writer-test");
    int index = 0, requests = 0;
    // The block reaches index, requests and this semaphore by reference; the wait below lets the
    // queue finish with them before the test thread reads requests.
    dispatch::Semaphore done;
    input->requestMediaDataWhenReady(queue, [&] {
        ++requests;
        while (input->isReadyForMoreMediaData()) {
            // The return matters as much as the finish: another turn of the loop would append
            // after markAsFinished.
            if (index == 45) {
                input->markAsFinished();
                writer->finishWriting([&] { done.signal(); });
                return;
            }
            // The greys run from 0 to 44 * 5 = 220, so they fit a byte without wrapping.
            EXPECT_TRUE(adaptor->append(flatGrey(320, 240, std::uint8_t(index * 5)), av::Time::make(index, 30)));
            ++index;
        }
    });
    ASSERT_TRUE(done.wait(30));
    // Eleven batches of four carry 44 pictures, so the 45th needs a twelfth request.
    EXPECT_GE(requests, 12);  // batches of four
    EXPECT_EQ(writer->status(), av::WriterStatus::Completed);
    const Probe p = probe(path);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.frames, 45);
    EXPECT_NEAR(p.duration, 1.5, 1e-3);  // the last picture lasts a frame too
}

TEST_F(MovieWriterTest, RefusesBadInputAndCancelRemovesTheFile) {
    fnd::OptionalError error;
    EXPECT_FALSE(av::MovieWriter::create("/no/such/folder/x.mov", av::kFileTypeQuickTimeMovie, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(av::WriterInput::create({av::kVideoCodecH264, 0, 240}));
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "cancel.mov");
    auto writer = av::MovieWriter::create(path, av::kFileTypeQuickTimeMovie, &error);
    auto input = av::WriterInput::create({av::kVideoCodecH264, 64, 64});
    auto adaptor = av::PixelBufferAdaptor::create(input, vt::kPixelFormat_420YpCbCr8Planar);
    writer->addInput(input);
    ASSERT_TRUE(writer->startWriting());
    EXPECT_TRUE(adaptor->append(flatGrey(64, 64, 10), av::Time::make(0, 30)));
    EXPECT_FALSE(adaptor->append(flatGrey(64, 64, 10), av::Time::make(0, 30)));  // time must rise
    // The time does rise here, which leaves the size as the reason for refusal.
    EXPECT_FALSE(adaptor->append(flatGrey(32, 32, 10), av::Time::make(5, 30)));  // too small
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), av::WriterStatus::Cancelled);
    // Size and time would both be acceptable, so the refusal comes from the cancelling.
    EXPECT_FALSE(adaptor->append(flatGrey(64, 64, 10), av::Time::make(9, 30)));
    EXPECT_FALSE(fnd::files::exists(path));
}
