/*
 * Builds the inputs of a video export and reads its result back. TwoClips writes grey movies, lays
 * them end to end in a composition, and describes a video composition whose frames GreyCompositor
 * draws. The compositor receives requests one by one and draws, holds or fails them according to
 * fields the test sets beforehand, counting as it goes. Afterwards decodeMovie decodes the written
 * movie into plain values, and topLevelBoxes shows how its bytes are laid out. TwoClips::make has
 * to succeed before videoComposition is called, because the clip lengths it stores become the
 * instruction ranges.
 */
#pragma once
// Clips, a sound file, a grey-copying test compositor and a decoder of
// written movies, for the video composition and export tests.

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "av/Asset.h"
#include "av/Composition.h"
#include "av/MovieWriter.h"
#include "av/VideoComposition.h"
#include "dispatch/Dispatch.h"
#include "platform/av/tests/GreyPictures.h"
#include "platform/av/tests/TestMedia.h"

namespace avexport {

// Natural size of the composition and default render size. make passes writeGreyClip no size, so
// changing these numbers does not resize the clips themselves.
constexpr int kWidth = 320, kHeight = 180;

// At 600 ticks a second a 1/30 s frame is exactly 20 ticks, so lengths in whole frames convert
// without rounding: 15 frames are 0.5 s, or 300 ticks.
inline av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }
inline av::TimeRange range(double from, double length) { return {seconds(from), seconds(length)}; }

using avtest::writeGreyClip;
using avtest::writeToneWav;

// Names the tracks needed over one time range. GreyCompositor reads its picture from the first of
// these ids, and draws black when there are none.
class TrackInstruction final : public av::VideoCompositionInstruction {
public:
    TrackInstruction(av::TimeRange r, std::vector<std::int32_t> tracks) : range_(r), tracks_(std::move(tracks)) {}
    av::TimeRange timeRange() const override { return range_; }
    std::vector<std::int32_t> requiredSourceTrackIDs() const override { return tracks_; }

private:
    av::TimeRange range_;
    std::vector<std::int32_t> tracks_;
};

// The grey of a '420f' source's luma copied into a BGRA output (scaled to its
// size), black without a source. Finishes on the calling thread, or on a
// thread of its own taking the newest request first when `lastInFirstOut`.
class GreyCompositor final : public av::VideoCompositing {
public:
    explicit GreyCompositor(bool lastInFirstOut = false) : lifo_(lastInFirstOut) {
        // Started in the constructor's body, when the mutex, the condition and the queues that
        // work() uses have all been constructed.
        if (lifo_) worker_ = std::thread([this] { work(); });
    }
    ~GreyCompositor() override {
        {
            // Setting stop_ under the mutex keeps the worker from missing it between testing its
            // wait condition and going to sleep. The join then has to end before the members the
            // worker uses are destroyed.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    // Runs on each request before it is drawn (its index from zero); may cancel things.
    std::function<void(int)> onRequest;
    // Requests of these indexes are held until the cancel.
    int holdFrom = -1;
    // This index is finished with an error.
    int failAt = -1;
    // Whether it says it hands its frames on (asks for them as decoded); it draws them all the same.
    std::atomic<bool> handsOn{false};

    av::PixelBufferAttributes sourcePixelBufferAttributes() const override {
        return {{vt::kPixelFormat_420YpCbCr8BiPlanarFullRange}};
    }
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const override {
        return {{vt::kPixelFormat_32BGRA}};
    }
    void renderContextChanged(const std::shared_ptr<av::VideoCompositionRenderContext>& context) override {
        ++contextChanges;
        // A null context leaves the last answer in place, though it still counts as a change.
        if (context) sourceFrames = context->acceptsSourceFrames() ? 1 : 0;
    }
    void startVideoCompositionRequest(const std::shared_ptr<av::AsynchronousVideoCompositionRequest>& r) override {
        const int index = started++;
        const int now = ++inFlight;
        int seen = maxInFlight.load();
        // Raises the maximum without a lock. A failed exchange reloads `seen`: with now = 3 and
        // seen = 2, another thread storing 4 first makes the exchange fail, seen becomes 4 and the
        // loop ends.
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        // Runs before mutex_ is taken: the hook may cancel the export, and
        // cancelAllPendingVideoCompositionRequests locks the same non-recursive mutex.
        if (onRequest) onRequest(index);
        std::unique_lock<std::mutex> lock(mutex_);
        if (holdFrom >= 0 && index >= holdFrom) {
            held_.push_back(r);
            return;
        }
        if (index == failAt) {
            // Unlocked before finishing, so that a call back into this compositor from the finish
            // cannot deadlock. The count drops first, so a request started by that finish does not
            // find this one still in flight.
            lock.unlock();
            --inFlight;
            r->finishWithError(fnd::Error{"test", 7, "the compositor broke"});
            return;
        }
        if (lifo_) {
            pending_.push_back(r);
            lock.unlock();
            changed_.notify_all();
            return;
        }
        lock.unlock();
        draw(*r);
    }
    bool handsOnSourceFrames(const av::VideoCompositionInstruction&) const override { return handsOn; }
    void cancelAllPendingVideoCompositionRequests() override {
        ++cancels;
        // The held requests are moved out under the lock and finished outside it, for the same
        // reason as above. Only held_ is emptied; what waits in pending_ stays with the worker.
        std::deque<std::shared_ptr<av::AsynchronousVideoCompositionRequest>> held;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held.swap(held_);
        }
        for (auto& r : held) r->finishCancelledRequest();
    }

    std::atomic<int> started{0}, inFlight{0}, maxInFlight{0}, cancels{0}, contextChanges{0};
    // Three states in an int, so a test can tell a refusal (0) from a context that never arrived
    // (-1).
    std::atomic<int> sourceFrames{-1};  // whether the last context took source frames as they are (-1: none yet)
    // The formats of the last request's source frame, as drawn and as decoded.
    std::atomic<std::uint32_t> drawnFormat{0}, decodedFormat{0};

private:
    // Runs on the requesting thread, or on the worker when lifo_ is set, in both cases without
    // mutex_. Each way out lowers inFlight and finishes the request once.
    void draw(av::AsynchronousVideoCompositionRequest& r) {
        auto out = r.renderContext()->newPixelBuffer();
        if (!out) {
            --inFlight;
            r.finishWithError(fnd::Error{"test", 8, "no output buffer"});
            return;
        }
        const auto ids = r.sourceTrackIDs();
        auto source = ids.empty() ? nullptr : r.sourceFrameByTrackID(ids.front());
        // Asked for separately from the drawn source, since the two may differ in format;
        // comparing drawnFormat with decodedFormat shows whether they did.
        if (auto decoded = ids.empty() ? nullptr : r.decodedSourceFrameByTrackID(ids.front()))
            decodedFormat = decoded->pixelFormat();
        if (source) drawnFormat = source->pixelFormat();
        out->lockBaseAddress();
        if (source) source->lockBaseAddress(true);
        const int w = out->width(), h = out->height();
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = out->baseAddressOfPlane(0) + std::size_t(y) * out->bytesPerRowOfPlane(0);
            // Nearest-row scaling in integers: for a 180-row source and a 1080-row output, row 600
            // reads source row 600 * 180 / 1080 = 100. Rows are found by bytesPerRow, as a buffer
            // may pad them beyond the width.
            const std::uint8_t* luma =
                source ? source->baseAddressOfPlane(0) +
                             std::size_t(y * source->height() / h) * source->bytesPerRowOfPlane(0)
                       : nullptr;
            for (int x = 0; x < w; ++x) {
                // Columns scale the same way. The luma byte goes unconverted into blue, green and
                // red, which suits the full-range format asked for in sourcePixelBufferAttributes.
                const std::uint8_t g = luma ? luma[x * source->width() / w] : 0;
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = g;
                row[4 * x + 3] = 255;
            }
        }
        if (source) source->unlockBaseAddress(true);
        out->unlockBaseAddress();
        // Lowered before the finish, as in the failing case, so that maxInFlight does not count a
        // frame that is already drawn.
        --inFlight;
        r.finishWithComposedVideoFrame(out);
    }

    void work() {
        while (true) {
            std::shared_ptr<av::AsynchronousVideoCompositionRequest> r;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The predicate covers spurious wake-ups and requests queued before the wait
                // began. Stopping wins over pending work, so the loop ends even with requests left
                // in the queue.
                changed_.wait(lock, [&] { return stop_ || !pending_.empty(); });
                if (stop_) return;
                // Taking from the back finishes frames out of order: with 3, 4 and 5 waiting, 5 is
                // drawn first. Whoever asked must put them back in order.
                r = pending_.back();
                pending_.pop_back();
            }
            // Drawn without the lock, so new requests can be queued meanwhile.
            draw(*r);
        }
    }

    bool lifo_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Both queues, and stop_ below, are guarded by mutex_.
    std::deque<std::shared_ptr<av::AsynchronousVideoCompositionRequest>> pending_, held_;
    bool stop_ = false;
    std::thread worker_;
};

// Two clips one after the other on video track 1 (A: luma 40 for `aFrames`,
// B: luma 200 for `bFrames`), optionally a tone on audio track 2 over A.
struct TwoClips {
    std::shared_ptr<av::MutableComposition> composition = std::make_shared<av::MutableComposition>();
    double aSeconds = 0, bSeconds = 0;

    // Writes the files into `folder`, which must exist, and returns false at the first step that
    // fails. Call it once per object, as it adds tracks 1 and 2 to the same composition. The tone
    // lasts as long as A, so B is silent.
    bool make(const std::string& folder, int aFrames, int bFrames, bool withTone) {
        const std::string a = folder + "/a.mov", b = folder + "/b.mov", tone = folder + "/tone.wav";
        if (!writeGreyClip(a, aFrames, 40) || !writeGreyClip(b, bFrames, 200)) return false;
        auto clipA = av::Asset::open(a), clipB = av::Asset::open(b);
        if (!clipA || !clipB) return false;
        auto video = composition->addMutableTrack(av::MediaType::Video, 1);
        const auto trackA = clipA->tracksWithMediaType(av::MediaType::Video).at(0);
        const auto trackB = clipB->tracksWithMediaType(av::MediaType::Video).at(0);
        // Set before the inserts, which use them: 30 and 15 frames give 1.0 and 0.5 s, so B starts
        // at 1.0 and the film ends at 1.5.
        aSeconds = aFrames / 30.0;
        bSeconds = bFrames / 30.0;
        if (!video->insertTimeRange(range(0, aSeconds), trackA, av::Time::zero()) ||
            !video->insertTimeRange(range(0, bSeconds), trackB, seconds(aSeconds)))
            return false;
        composition->setNaturalSize({kWidth, kHeight});
        if (!withTone) return true;
        if (!writeToneWav(tone, aSeconds, 0.5)) return false;
        auto sound = av::Asset::open(tone);
        if (!sound) return false;
        auto audio = composition->addMutableTrack(av::MediaType::Audio, 2);
        return audio->insertTimeRange(range(0, aSeconds), sound->tracksWithMediaType(av::MediaType::Audio).at(0),
                                      av::Time::zero());
    }

    // 1/30 s frames at `size`, one instruction per clip, drawn by `compositor`.
    std::shared_ptr<av::MutableVideoComposition> videoComposition(std::shared_ptr<GreyCompositor> compositor,
                                                                  av::Size size = {kWidth, kHeight}) const {
        auto vc = std::make_shared<av::MutableVideoComposition>();
        vc->setFrameDuration(av::Time::make(1, 30));
        vc->setRenderSize(size);
        // The second range starts at the very value where the first ends, so the instructions meet
        // with neither gap nor overlap.
        vc->setInstructions({std::make_shared<TrackInstruction>(range(0, aSeconds), std::vector<std::int32_t>{1}),
                             std::make_shared<TrackInstruction>(range(aSeconds, bSeconds), std::vector<std::int32_t>{1})});
        // Hands out the one shared compositor however often it is called, so the test can read the
        // counters of the object that did the drawing.
        vc->setCustomVideoCompositorFactory([compositor] { return compositor; });
        return vc;
    }
};

// What a written movie holds, decoded back.
struct Decoded {
    bool opened = false;
    int width = 0, height = 0;
    std::vector<double> frameTimes;  // seconds
    std::vector<int> centreLuma;     // video range, as stored
    double duration = 0;
    bool hasAudio = false;
    int audioRate = 0, audioChannels = 0;
    std::string audioCodec;
    double audioPeak = 0;
};

// Decodes the first eight streams. A file that cannot be opened gives a Decoded with `opened`
// false and the rest at its defaults; a stream without a decoder is skipped.
inline Decoded decodeMovie(const std::string& path) {
    Decoded d;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return d;
    avformat_find_stream_info(fmt, nullptr);
    d.opened = true;
    // The container's duration is in units of 1 / AV_TIME_BASE s. An unknown duration is negative
    // and becomes 0.
    d.duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
    AVCodecContext* codecs[8] = {};
    for (unsigned i = 0; i < fmt->nb_streams && i < 8; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) continue;
        codecs[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codecs[i], par);
        avcodec_open2(codecs[i], codec, nullptr);
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            d.width = par->width;
            d.height = par->height;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            d.hasAudio = true;
            d.audioRate = par->sample_rate;
            d.audioChannels = par->ch_layout.nb_channels;
            d.audioCodec = avcodec_get_name(par->codec_id);
        }
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Collects the frames the decoder has ready, which may be none or several per packet, as
    // B-frames make it hold pictures back to give them in display order.
    auto take = [&](unsigned s) {
        AVCodecContext* c = codecs[s];
        while (avcodec_receive_frame(c, frame) == 0) {
            if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
                d.frameTimes.push_back(double(frame->best_effort_timestamp) * av_q2d(fmt->streams[s]->time_base));
                // Indexed by linesize, since decoded rows can be wider than the picture.
                d.centreLuma.push_back(frame->data[0][std::size_t(frame->height / 2) * std::size_t(frame->linesize[0]) +
                                                      std::size_t(frame->width / 2)]);
            } else if (frame->format == AV_SAMPLE_FMT_FLTP) {
                // Planar float keeps each channel in its own plane, so this is the peak of the
                // first channel only.
                for (int i = 0; i < frame->nb_samples; ++i)
                    d.audioPeak = std::max(d.audioPeak, double(std::fabs(reinterpret_cast<float*>(frame->data[0])[i])));
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        const unsigned s = unsigned(pkt->stream_index);
        if (s < 8 && codecs[s] && avcodec_send_packet(codecs[s], pkt) >= 0) take(s);
        av_packet_unref(pkt);
    }
    for (unsigned s = 0; s < 8; ++s)
        if (codecs[s]) {
            // A null packet starts draining. Without it the last pictures the decoder still holds
            // would be lost and the frame count would come out short.
            avcodec_send_packet(codecs[s], nullptr);
            take(s);
            avcodec_free_context(&codecs[s]);
        }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return d;
}

// The top-level box types of a QuickTime file, in order.
inline std::vector<std::string> topLevelBoxes(const std::string& path) {
    std::vector<std::string> boxes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return boxes;
    unsigned char header[16];
    long at = 0;
    while (std::fseek(f, at, SEEK_SET) == 0 && std::fread(header, 1, 8, f) == 8) {
        // A box starts with a 32-bit big-endian size, header included, and a four-letter type.
        // Bytes 0, 0, 0, 20 mean the next box begins 20 bytes further on.
        std::uint64_t size = (std::uint64_t(header[0]) << 24) | (std::uint64_t(header[1]) << 16) |
                             (std::uint64_t(header[2]) << 8) | header[3];
        boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
        // Size 1 says the real size follows the type as 64 bits, as needed for very large media
        // data.
        if (size == 1 && std::fread(header + 8, 1, 8, f) == 8) {
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
        }
        // A size of 0 means the box runs to the end of the file. It is already listed, and
        // stopping here also keeps a size below the header's own from looping in place.
        if (size < 8) break;
        at += long(size);
    }
    std::fclose(f);
    return boxes;
}

}  // namespace avexport
