// The composition's video frames: one decoder per composition track and
// source file, decoding forward for rising times and seeking to the key frame
// before a time that lies behind or past the next key frame. Pictures become
// '420f' buffers from a pool of the decoder's, converted once per decoded frame,
// or, for a consumer that converts them itself, stay the decoder's own.
#include "av/CompositionReader.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "CompositionReading.h"

namespace av {

namespace reading {

namespace {

fnd::Error openError(std::int64_t code, const char* domain, std::string text) {
    return fnd::Error{domain, code, std::move(text)};
}

}  // namespace

// Checks run from cheapest to dearest, and each failure fills `error` only when one was passed.
// `out` may already own an opened file when this returns false, but its codec, index and start are
// written only after the decoder opened, so a caller must drop `out` on failure.
bool openSourceStream(const std::string& path, std::int32_t trackID, AVMediaType type, int threads,
                      OpenStream& out, fnd::Error* error) {
    struct stat st {};
    // Asked of the file system first, so that a missing path, a directory or a device is reported
    // as not found rather than as an unrecognized format.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = openError(kErrorFileNotFound, kOSStatusErrorDomain, "no such file: " + path);
        return false;
    }
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input frees the context itself, so `raw` is handed to its owner
    // only afterwards.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        if (error) *error = openError(kErrorFileFormatNotRecognized, kAVErrorDomain, "not a media file: " + path);
        return false;
    }
    // From here `out` owns the context, and the early returns below need no cleanup; `raw` stays
    // as a plain alias.
    out.format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        if (error) *error = openError(kErrorFileFormatNotRecognized, kAVErrorDomain, "no readable streams: " + path);
        return false;
    }
    // Asset track IDs count the video and sound streams in order, cover pictures left out.
    int index = -1;
    std::int32_t id = 0;
    // With streams sound, cover picture, video, the sound is ID 1 and the video ID 2. An ID of 0
    // or less skips the loop and leaves the choice to FFmpeg.
    for (unsigned i = 0; i < raw->nb_streams && trackID > 0; ++i) {
        const AVStream& s = *raw->streams[i];
        const AVMediaType kind = s.codecpar->codec_type;
        if ((kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) || (s.disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (++id == trackID) {
            // An ID that names a stream of the other type leaves `index` at -1 yet still ends the
            // search, so the best stream of `type` is taken below.
            if (kind == type) index = int(i);
            break;
        }
    }
    if (index < 0) index = av_find_best_stream(raw, type, -1, -1, nullptr, 0);
    // The best stream can itself be a cover picture, for instance in a music file, and that does
    // not count as video.
    if (index < 0 || (raw->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        if (error)
            *error = openError(kErrorInvalidSourceMedia, kAVErrorDomain,
                               std::string(type == AVMEDIA_TYPE_VIDEO ? "no video in " : "no sound in ") + path);
        return false;
    }
    AVStream* stream = raw->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    // With no decoder found the handle stays null, and the test below stops before it would be
    // dereferenced.
    ffmpeg::Codec codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) {
        if (error) *error = openError(kErrorInvalidSourceMedia, kAVErrorDomain, "no decoder for " + path);
        return false;
    }
    // Packets are sent with the stream's own timestamps, so the decoder is told their unit. This
    // and the thread settings must be in place before avcodec_open2.
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = threads;
    if (type == AVMEDIA_TYPE_VIDEO) codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        if (error) *error = openError(kErrorInvalidSourceMedia, kAVErrorDomain, "the decoder refuses " + path);
        return false;
    }
    out.codec = std::move(codec);
    out.index = index;
    // A negative start is priming or decoder delay: the source's zero stays at zero.
    if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
        out.startSeconds = double(stream->start_time) * av_q2d(stream->time_base);
    return true;
}

// Ticks to source seconds: with a time base of 1/600 and a start of 0.5 s, pts 900 is 1.5 - 0.5 =
// 1.0 s.
double streamSeconds(const OpenStream& s, std::int64_t pts) {
    return double(pts) * av_q2d(s.format->streams[s.index]->time_base) - s.startSeconds;
}

// The inverse of streamSeconds, rounded to the nearest tick: 1.0 s with a start of 0.5 s in 1/600
// gives 900.
std::int64_t streamTimestamp(const OpenStream& s, double seconds) {
    const AVRational base = s.format->streams[s.index]->time_base;
    return std::llround((seconds + s.startSeconds) * base.den / base.num);
}

// A linear map from the target range onto the source range. A target of 2 s from 3 s showing 4 s
// of source from 10 s plays at double speed, so t = 4 s gives 10 + 1 * 4 / 2 = 12 s. Nothing is
// clamped: a time outside the target extrapolates, and framesAt bounds the result itself.
double sourceSecondsAt(const CompositionTrackSegment& segment, const Time& t) {
    const double into = t.seconds() - segment.target.start.seconds();
    const double target = segment.target.duration.seconds();
    // An empty target would divide by zero; it stands for the start of its source.
    if (target <= 0) return segment.source.start.seconds();
    return segment.source.start.seconds() + into * segment.source.duration.seconds() / target;
}

// A binary search, so the segments must be sorted by target start. With starts at 0, 2 and 5 s, t
// = 3 s finds the one at 5 as the first later start and steps back to index 1.
std::ptrdiff_t segmentIndexAt(const std::vector<CompositionTrackSegment>& segments, const Time& t) {
    // Segments lie in order without overlaps: the last one starting by `t`.
    auto after = std::upper_bound(segments.begin(), segments.end(), t, [](const Time& time, const CompositionTrackSegment& s) {
        return time < s.target.start;
    });
    if (after == segments.begin()) return -1;
    const std::ptrdiff_t i = (after - segments.begin()) - 1;
    // The segment found may have ended before `t`, in a gap or past the last one, which also gives
    // -1.
    return segments[std::size_t(i)].target.containsTime(t) ? i : -1;
}

}  // namespace reading

Time sourceTimeInSegment(const CompositionTrackSegment& segment, const Time& t) {
    // The finest time scale among those involved, and at least 600, so that the way through double
    // seconds loses little: scales 30, 30 and 24 give 600, while a 44100 among them gives 44100.
    const std::int32_t scale = std::max({segment.source.start.timescale, segment.target.start.timescale, t.timescale, 600});
    return Time::makeWithSeconds(reading::sourceSecondsAt(segment, t), scale);
}

namespace reading {

namespace {

// Output buffers kept idle per decoder: the frames a compositor may still
// hold plus the one being filled.
constexpr std::size_t kIdleOutputBuffers = 6;
// Without an index, a time this far past the decoded picture is sought.
constexpr double kSeekAheadWithoutIndex = 2.0;
// Frame threads per picture decoder (the cores allowed, at most this): each
// holds pictures of its own, and two tracks decode at once.
constexpr int kMaxDecodeThreads = 8;
// Decoders kept open per composition track (its current file and the one before).
constexpr std::size_t kDecodersPerTrack = 2;

// Level tables of 8-bit YCbCr into full range: [0] from video range, [1] from full range (unchanged).
struct RangeTables {
    std::array<std::uint8_t, 256> luma{}, chroma{};
};
const RangeTables& rangeTables(bool fullRange) {
    // Built at the first call and shared by all decoders from then on; the language makes the
    // initialization of a local static safe across threads.
    static const std::array<RangeTables, 2> tables = [] {
        std::array<RangeTables, 2> t{};
        for (int v = 0; v < 256; ++v) {
            // Video range puts luma in 16..235 and chroma in 16..240 around 128. Luma 16 becomes 0
            // and 235 becomes 255. Chroma 240 comes to 255.5, which rounds to 256, so without the
            // clamp below it would wrap to 0 in a byte.
            const double y = (v - 16) * 255.0 / 219.0, c = (v - 128) * 255.0 / 224.0 + 128;
            t[0].luma[std::size_t(v)] = std::uint8_t(std::clamp(std::lround(y), 0L, 255L));
            t[0].chroma[std::size_t(v)] = std::uint8_t(std::clamp(std::lround(c), 0L, 255L));
            t[1].luma[std::size_t(v)] = t[1].chroma[std::size_t(v)] = std::uint8_t(v);
        }
        return t;
    }();
    return tables[fullRange ? 1 : 0];
}

// 8-bit 4:2:0 planes (Y, Cb, Cr) of a w × h picture into a locked '420f'
// buffer of that size: luma copied or stretched to full range, chroma interleaved.
void planar420ToBiPlanar(const std::uint8_t* const planes[3], const std::ptrdiff_t strides[3], int w, int h,
                         bool fullRange, vt::PixelBuffer& out) {
    const RangeTables& tables = rangeTables(fullRange);
    // Chroma sides round up so that an odd last column or row keeps its samples: a 5 × 3 picture
    // has 3 × 2 chroma.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::uint8_t* y = out.baseAddressOfPlane(0);
    const std::size_t yStride = out.bytesPerRowOfPlane(0);
    for (int row = 0; row < h; ++row) {
        // Rows are addressed one by one because the source and the buffer may pad them
        // differently. The source stride is signed, as FFmpeg may describe a picture from the
        // bottom up.
        const std::uint8_t* src = planes[0] + row * strides[0];
        std::uint8_t* dst = y + std::size_t(row) * yStride;
        if (fullRange) std::memcpy(dst, src, std::size_t(w));
        else
            for (int x = 0; x < w; ++x) dst[x] = tables.luma[src[x]];
    }
    std::uint8_t* uv = out.baseAddressOfPlane(1);
    const std::size_t uvStride = out.bytesPerRowOfPlane(1);
    for (int row = 0; row < ch; ++row) {
        const std::uint8_t* u = planes[1] + row * strides[1];
        const std::uint8_t* v = planes[2] + row * strides[2];
        std::uint8_t* dst = uv + std::size_t(row) * uvStride;
        for (int x = 0; x < cw; ++x) {
            // Cb comes before Cr in the interleaved plane. For full range the table is the
            // identity, so one loop serves both cases.
            dst[2 * x] = tables.chroma[u[x]];
            dst[2 * x + 1] = tables.chroma[v[x]];
        }
    }
}

// Whether a decoded picture can be handed on as a 'y420' buffer over its own planes.
bool passesAsDecoded(const AVFrame& f) {
    // Full-range pictures are kept out because fullRangeBiPlanarCopy stretches every 'y420' buffer
    // as video range and would stretch them twice. Strides must be positive since decodedPicture
    // casts them to unsigned sizes.
    return f.format == AV_PIX_FMT_YUV420P && f.color_range != AVCOL_RANGE_JPEG && f.width > 0 && f.height > 0 &&
           f.data[0] && f.data[1] && f.data[2] && f.linesize[0] > 0 && f.linesize[1] > 0 && f.linesize[2] > 0;
}

// One open file walked forward with a window of two pictures: `current_` is the last one at or
// before the time asked, `next_` the one decoded after it, which proves that `current_` is still
// the right one. Calls change this window and the file position without a lock, so one decoder
// must not be used by two threads at once.
class VideoTrackDecoder {
public:
    static std::unique_ptr<VideoTrackDecoder> open(const std::string& path, std::int32_t trackID, fnd::Error* error) {
        std::unique_ptr<VideoTrackDecoder> d(new VideoTrackDecoder());
        if (!openSourceStream(path, trackID, AVMEDIA_TYPE_VIDEO, std::clamp(av_cpu_count(), 1, kMaxDecodeThreads), d->stream_,
                              error))
            return nullptr;
        d->packet_.reset(av_packet_alloc());
        d->current_.reset(av_frame_alloc());
        d->next_.reset(av_frame_alloc());
        if (!d->packet_ || !d->current_ || !d->next_) return nullptr;
        const AVRational fps = d->stream_.format->streams[d->stream_.index]->avg_frame_rate;
        // Containers may leave the average rate as 0/0; the default of a thirtieth of a second
        // then stands.
        if (fps.num > 0 && fps.den > 0) d->frameSeconds_ = av_q2d(av_inv_q(fps));
        return d;
    }

    // The picture whose time is the greatest at or before `seconds` (the
    // first one before the first, the last one past the end); as the
    // decoder made it when `decoded` and it can be.
    vt::PixelBufferRef frameAt(double seconds, bool decoded) {
        // The seek comes first because it empties the window. The loop then moves `next_` into
        // `current_` until `next_` lies past the time. With pictures at 0, 0.04 and 0.08 s, a
        // request for 0.05 ends with 0.04 current and 0.08 waiting, and one for 0.07 then decodes
        // nothing.
        if (needsSeek(seconds)) seek(seconds);
        for (;;) {
            if (hasNext_) {
                // The slack lets a time that falls a rounding error short of a picture still show
                // that picture.
                if (nextSeconds_ > seconds + kTimeSlack) break;
                // Swapping keeps both frames allocated; the older picture is released when the
                // decoder next writes into that frame.
                std::swap(current_, next_);
                currentSeconds_ = nextSeconds_;
                currentSerial_ = nextSerial_;
                hasCurrent_ = true;
                hasNext_ = false;
            }
            // At the end of the stream `current_` stays, which is how times past the end keep
            // showing the last picture.
            if (!receive(next_.get())) break;
            hasNext_ = true;
            // Serials keep rising across seeks, so a converted buffer cached for one decoded
            // picture is never taken for another's. The same picture decoded again after a seek
            // gets a new serial and is converted again.
            nextSerial_ = ++serial_;
            nextSeconds_ = frameSeconds(*next_);
        }
        if (!hasCurrent_ && !hasNext_) return nullptr;
        // Only `next_` is held when the time lies before the first picture decoded.
        const AVFrame& shown = hasCurrent_ ? *current_ : *next_;
        const std::uint64_t serial = hasCurrent_ ? currentSerial_ : nextSerial_;
        return decoded && passesAsDecoded(shown) ? decodedPicture(shown, serial) : picture(shown, serial);
    }

private:
    VideoTrackDecoder() = default;

    double frameSeconds(const AVFrame& f) {
        const std::int64_t pts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
        // A picture without any timestamp is placed one frame after the one before it: after 1.00
        // s at 25 frames a second it counts as 1.04 s.
        double s = pts != AV_NOPTS_VALUE ? streamSeconds(stream_, pts) : lastSeconds_ + frameSeconds_;
        lastSeconds_ = s;
        return s;
    }

    // Decides between decoding on and seeking. The order of the tests matters: going back is
    // settled before the forward cases, which compare with the furthest picture decoded.
    bool needsSeek(double seconds) const {
        if (!started_) return true;
        const double decoded = hasNext_ ? nextSeconds_ : (hasCurrent_ ? currentSeconds_ : -1);
        if (hasCurrent_ && seconds + kTimeSlack < currentSeconds_) return true;  // back
        // The last seek yielded no picture. Asking again for that time or a later one would end
        // the same way, so only an earlier time tries another seek.
        if (!hasCurrent_ && !hasNext_) return !(ended_ && seconds + kTimeSlack >= soughtSeconds_);
        if (seconds <= decoded + kTimeSlack) return false;
        // Far ahead: a key frame lies between the decoded picture and the time.
        AVStream* stream = stream_.format->streams[stream_.index];
        // The index gives the last key frame at or before the time. With 1.0 s decoded and key
        // frames at 0, 2 and 4 s, a request for 1.8 finds the one at 0 and decodes on, while one
        // for 3.0 finds 2 and seeks, skipping the pictures between.
        const int entry = av_index_search_timestamp(stream, streamTimestamp(stream_, seconds), AVSEEK_FLAG_BACKWARD);
        if (entry < 0) return seconds - decoded > kSeekAheadWithoutIndex;
        const AVIndexEntry* key = avformat_index_get_entry(stream, entry);
        return key && streamSeconds(stream_, key->timestamp) > decoded + kTimeSlack;
    }

    void seek(double seconds) {
        const std::int64_t ts = streamTimestamp(stream_, std::max(0.0, seconds));
        // The upper bound equals the target, so the file lands at or before it and decoding can
        // run forward to the time. If the container refuses, reading restarts from the beginning.
        if (avformat_seek_file(stream_.format.get(), stream_.index, std::numeric_limits<std::int64_t>::min(), ts, ts, 0) < 0)
            avformat_seek_file(stream_.format.get(), stream_.index, std::numeric_limits<std::int64_t>::min(), 0, 0, 0);
        // Drops the packets and pictures held from the old position, and also ends the draining
        // state, without which a decoder that reached the end would accept no more packets.
        avcodec_flush_buffers(stream_.codec.get());
        started_ = true;
        // Remembered for needsSeek, in case this seek yields no picture.
        soughtSeconds_ = seconds;
        hasCurrent_ = hasNext_ = false;
        readEnded_ = ended_ = false;
    }

    // The next decoded picture; false at the end of the stream.
    bool receive(AVFrame* frame) {
        if (ended_) return false;
        for (;;) {
            // Asked before any packet is read, as one packet can release several pictures. EAGAIN
            // means that the decoder wants input; any other failure ends the stream until the next
            // seek.
            const int got = avcodec_receive_frame(stream_.codec.get(), frame);
            if (got == 0) return true;
            if (got != AVERROR(EAGAIN)) {
                ended_ = true;
                return false;
            }
            if (readEnded_) {
                ended_ = true;  // drained and still asking: nothing more will come
                return false;
            }
            for (;;) {
                if (av_read_frame(stream_.format.get(), packet_.get()) < 0) {
                    readEnded_ = true;
                    // The null packet starts draining: pictures held back for reordering or by
                    // frame threads come out in the following turns of the outer loop.
                    avcodec_send_packet(stream_.codec.get(), nullptr);
                    break;
                }
                const bool ours = packet_->stream_index == stream_.index;
                if (ours) avcodec_send_packet(stream_.codec.get(), packet_.get());
                // av_read_frame hands over a reference for every packet, of other streams too, so
                // each is released before the next read.
                av_packet_unref(packet_.get());
                if (ours) break;
            }
        }
    }

    // The frame as '420f', converted once however often it is shown.
    vt::PixelBufferRef picture(const AVFrame& f, std::uint64_t serial) {
        // A frame shown for several output times returns the same buffer, so callers share it and
        // must not draw into it.
        if (shown_ && shownSerial_ == serial) return shown_;
        // The picture size can change within a stream; the pool is then replaced by one of the new
        // size.
        if (!pool_ || pool_->width() != f.width || pool_->height() != f.height)
            pool_ = vt::PixelBufferPool::create(f.width, f.height, vt::kPixelFormat_420YpCbCr8BiPlanarFullRange,
                                                kIdleOutputBuffers);
        vt::PixelBufferRef out = pool_ ? pool_->makeBuffer() : nullptr;
        if (!out) return nullptr;
        out->lockBaseAddress();
        const bool ok = convert(f, *out);
        out->unlockBaseAddress();
        // A failed conversion is not cached, so the next request for this frame tries again.
        if (!ok) return nullptr;
        out->setYCbCrMatrix(601);
        shown_ = out;
        shownSerial_ = serial;
        return out;
    }

    // The frame as 'y420' over its own planes, which the buffer holds (a
    // reference, no copy) however long it lives; tagged BT.601 as `picture` tags it.
    vt::PixelBufferRef decodedPicture(const AVFrame& f, std::uint64_t serial) {
        if (decoded_ && decodedSerial_ == serial) return decoded_;
        // The clone references the same picture data under its own AVFrame, so the planes survive
        // when `current_` and `next_` are reused.
        std::shared_ptr<AVFrame> held(av_frame_clone(&f), [](AVFrame* p) { av_frame_free(&p); });
        // Whenever the planes cannot be wrapped, the caller gets the converted '420f' form
        // instead, so it has to check the pixel format of what it receives.
        if (!held || !passesAsDecoded(*held)) return picture(f, serial);
        const std::uint8_t* const planes[3] = {held->data[0], held->data[1], held->data[2]};
        const std::size_t rows[3] = {std::size_t(held->linesize[0]), std::size_t(held->linesize[1]),
                                     std::size_t(held->linesize[2])};
        auto out = vt::PixelBuffer::createWithPlanarBytes(held->width, held->height, vt::kPixelFormat_420YpCbCr8Planar,
                                                          planes, rows, held);
        if (!out) return picture(f, serial);
        out->setYCbCrMatrix(601);
        decoded_ = out;
        decodedSerial_ = serial;
        return out;
    }

    bool convert(const AVFrame& f, vt::PixelBuffer& out) {
        const auto format = AVPixelFormat(f.format);
        // YUVJ420P means full range by its very format, even where the range field is left unset.
        const bool fullRange = f.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P;
        if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
            const std::uint8_t* const planes[3] = {f.data[0], f.data[1], f.data[2]};
            const std::ptrdiff_t rows[3] = {f.linesize[0], f.linesize[1], f.linesize[2]};
            planar420ToBiPlanar(planes, rows, f.width, f.height, fullRange, out);
            return true;
        }
        // sws_getCachedContext either returns the old context or frees it and makes another, so
        // ownership is released to it first; keeping it here would free it twice.
        scaler_.reset(sws_getCachedContext(scaler_.release(), f.width, f.height, format, f.width, f.height,
                                           AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // Both sides use the same matrix, so only layout and range change: the source range as
        // found, the output full. The last three values are neutral: brightness 0, contrast and
        // saturation 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(scaler_.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* dst[4] = {out.baseAddressOfPlane(0), out.baseAddressOfPlane(1), nullptr, nullptr};
        const int stride[4] = {int(out.bytesPerRowOfPlane(0)), int(out.bytesPerRowOfPlane(1)), 0, 0};
        return sws_scale(scaler_.get(), f.data, f.linesize, 0, f.height, dst, stride) > 0;
    }

    OpenStream stream_;
    ffmpeg::Packet packet_;
    ffmpeg::Frame current_, next_;
    // The frames stay allocated throughout, so these flags, not null pointers, tell whether they
    // hold a picture.
    bool hasCurrent_ = false, hasNext_ = false;
    double currentSeconds_ = 0, nextSeconds_ = 0, lastSeconds_ = 0, soughtSeconds_ = 0, frameSeconds_ = 1.0 / 30;
    std::uint64_t serial_ = 0, currentSerial_ = 0, nextSerial_ = 0;
    bool started_ = false, readEnded_ = false, ended_ = false;

    std::shared_ptr<vt::PixelBufferPool> pool_;
    // The two forms are cached apart, each with its own serial, so asking for both forms of one
    // frame does not make them displace each other.
    vt::PixelBufferRef shown_, decoded_;
    std::uint64_t shownSerial_ = 0, decodedSerial_ = 0;
    ffmpeg::Scaler scaler_;
};

// Maps a composition time to one picture per video track: the segment at that time gives the file
// and the source time, and the track's decoder gives the picture. prepare must run first, as it
// fills the tracks; a request changes decoders and their order, so requests must not overlap.
class VideoFrameSource final : public CompositionVideoFrameSource {
public:
    struct Track {
        std::int32_t trackID = 0;
        std::vector<CompositionTrackSegment> segments;
        struct Open {
            std::string path;
            std::int32_t sourceTrackID = 0;
            std::unique_ptr<VideoTrackDecoder> decoder;
        };
        std::vector<Open> decoders;  // the most recently used first
    };

    // Stops at the first file that does not open. With more than two sources in a track the
    // earlier decoders are closed again, and framesAt reopens them when needed.
    bool prepare(const MutableComposition& composition, fnd::Error* error) {
        for (const auto& t : composition.tracksWithMediaType(MediaType::Video)) {
            Track track;
            track.trackID = t->trackID();
            track.segments = t->segments();
            // Every file is tried now, so that a bad one fails here and not mid-export.
            for (const auto& s : track.segments)
                if (!s.isEmpty && !decoderFor(track, s, error)) return false;
            tracks_.push_back(std::move(track));
        }
        return true;
    }

    std::map<std::int32_t, vt::PixelBufferRef> framesAtTime(const Time& t) override { return framesAt(t, false); }
    std::map<std::int32_t, vt::PixelBufferRef> decodedFramesAtTime(const Time& t) override { return framesAt(t, true); }

private:
    // A track in a gap, in an empty segment, or without a decoder or picture has no entry in the
    // result; the other tracks are still served.
    std::map<std::int32_t, vt::PixelBufferRef> framesAt(const Time& t, bool decoded) {
        std::map<std::int32_t, vt::PixelBufferRef> frames;
        for (auto& track : tracks_) {
            const std::ptrdiff_t i = segmentIndexAt(track.segments, t);
            if (i < 0) continue;
            const auto& s = track.segments[std::size_t(i)];
            if (s.isEmpty) continue;
            VideoTrackDecoder* decoder = decoderFor(track, s, nullptr);
            if (!decoder) continue;
            // Kept inside the source range: a stretch's rounding may reach its end.
            const double from = s.source.start.seconds(), to = s.source.end().seconds();
            double at = sourceSecondsAt(s, t);
            // frameAt accepts pictures up to kTimeSlack after the time, so `to` itself would show
            // the first picture beyond the cut. For a source of 2 to 4 s, a time of 4 becomes
            // 3.99999. The maximum keeps a range shorter than that step from falling before its
            // start.
            if (at >= to) at = std::max(from, to - 10 * kTimeSlack);
            if (auto frame = decoder->frameAt(std::max(at, from), decoded)) frames[track.trackID] = std::move(frame);
        }
        return frames;
    }

    // Finds or opens the decoder for the segment's file and track and moves it to the front. The
    // pointer stays valid while the list shifts, since only the owning handles move, but opening
    // another source may destroy the decoder used longest ago.
    VideoTrackDecoder* decoderFor(Track& track, const CompositionTrackSegment& s, fnd::Error* error) {
        auto& list = track.decoders;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].path == s.sourcePath && list[i].sourceTrackID == s.sourceTrackID) {
                // Brings entry `i` to the front and keeps the others in order: A, B with i = 1
                // becomes B, A.
                if (i > 0) std::rotate(list.begin(), list.begin() + std::ptrdiff_t(i), list.begin() + std::ptrdiff_t(i) + 1);
                return list.front().decoder.get();
            }
        auto decoder = VideoTrackDecoder::open(s.sourcePath, s.sourceTrackID, error);
        if (!decoder) return nullptr;
        // Evicts only after the new file has opened, so a failure leaves the list as it was.
        if (list.size() >= kDecodersPerTrack) list.pop_back();
        list.insert(list.begin(), Track::Open{s.sourcePath, s.sourceTrackID, std::move(decoder)});
        return list.front().decoder.get();
    }

    std::vector<Track> tracks_;
};

}  // namespace

}  // namespace reading

vt::PixelBufferRef fullRangeBiPlanarCopy(vt::PixelBuffer& picture, vt::PixelBufferPool& pool) {
    // Takes just what decodedPicture produces and a pool of matching size and format; the
    // conversion writes by the picture's size, so a smaller output buffer would be overrun.
    if (picture.pixelFormat() != vt::kPixelFormat_420YpCbCr8Planar || picture.planeCount() != 3 ||
        pool.pixelFormat() != vt::kPixelFormat_420YpCbCr8BiPlanarFullRange || pool.width() != picture.width() ||
        pool.height() != picture.height())
        return nullptr;
    vt::PixelBufferRef out = pool.makeBuffer();
    if (!out) return nullptr;
    picture.lockBaseAddress(true);
    out->lockBaseAddress();
    const std::uint8_t* const planes[3] = {picture.baseAddressOfPlane(0), picture.baseAddressOfPlane(1),
                                           picture.baseAddressOfPlane(2)};
    const std::ptrdiff_t rows[3] = {std::ptrdiff_t(picture.bytesPerRowOfPlane(0)),
                                    std::ptrdiff_t(picture.bytesPerRowOfPlane(1)),
                                    std::ptrdiff_t(picture.bytesPerRowOfPlane(2))};
    // The range is passed as video range because passesAsDecoded lets no picture marked full range
    // become 'y420'.
    reading::planar420ToBiPlanar(planes, rows, picture.width(), picture.height(), false, *out);
    out->unlockBaseAddress();
    picture.unlockBaseAddress(true);
    // Only levels and layout changed, so the matrix tag carries over.
    out->setYCbCrMatrix(picture.yCbCrMatrix());
    return out;
}

std::unique_ptr<CompositionVideoFrameSource> CompositionVideoFrameSource::make(const MutableComposition& composition,
                                                                               fnd::Error* error) {
    // A source whose preparation failed is destroyed here, closing the files it had opened, and
    // `error` holds what the failing open reported.
    auto source = std::make_unique<reading::VideoFrameSource>();
    if (!source->prepare(composition, error)) return nullptr;
    return source;
}

}  // namespace av
