/*
 * Encodes planar 4:2:0 pictures as H.264 and muxes them into a QuickTime or MPEG-4 file through
 * FFmpeg. An input asks its client for pictures by running a block on a queue; the adaptor hands
 * each picture to the writer, which encodes it and writes the finished packets within the same
 * call. The order is addInput, startWriting, startSessionAtSourceTime, the appends, then
 * finishWriting or cancelWriting. Writer and input have a mutex each, and where both are held the
 * writer's is taken first.
 */
#include "av/MovieWriter.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "fnd/Files.h"

namespace av {

// --- input ----------------------------------------------------------------

std::shared_ptr<WriterInput> WriterInput::create(const VideoSettings& settings) {
    // The lower limit is 2 because startWriting rounds sizes down to even numbers, which would
    // turn 1 into 0.
    if (settings.codec != kVideoCodecH264 || settings.width < 2 || settings.height < 2 || settings.width > 8192 ||
        settings.height > 8192)
        return nullptr;
    return std::shared_ptr<WriterInput>(new WriterInput(settings));
}

bool WriterInput::isReadyForMoreMediaData() const {
    // Declared outside the block so that it is released after the input's lock: if it is the last
    // reference, the writer's destructor runs and takes the writer's lock.
    std::shared_ptr<MovieWriter> writer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A full batch reads as not ready, which ends the client's loop. With a batch size of 3,
        // the fourth check in one run returns false, and the next run starts again from 0.
        if (finished_ || appendedInRequest_ >= batchSize_) return false;
        writer = writer_.lock();
    }
    // The writer's lock is never taken under the input's.
    return writer && writer->status() == WriterStatus::Writing;
}

// Replaces an earlier queue and block. A run already waiting stays on the old queue but picks up
// the new block, since it reads block_ only when it starts.
void WriterInput::requestMediaDataWhenReady(const dispatch::QueuePtr& queue, std::function<void()> block) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_ = queue;
        block_ = std::move(block);
    }
    schedule();
}

// Keeps at most one run waiting, by means of scheduled_. Each run queues the next one until the
// input is finished or the writer is not writing.
void WriterInput::schedule() {
    dispatch::QueuePtr queue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_ || scheduled_ || !queue_ || !block_) return;
        scheduled_ = true;
        queue = queue_;
    }
    // A request that outlives its input does nothing.
    std::weak_ptr<WriterInput> weakSelf = weak_from_this();
    queue->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        std::function<void()> block;
        std::shared_ptr<MovieWriter> writer;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            // Cleared before the block runs, so a new request made from inside the block can queue
            // a run; the schedule call at the end then finds it set and does nothing.
            self->scheduled_ = false;
            self->appendedInRequest_ = 0;
            if (self->finished_) return;
            // Copied so that it runs without the lock, which isReadyForMoreMediaData and
            // markAsFinished take themselves. The copy also stays alive when markAsFinished clears
            // block_ during the run.
            block = self->block_;
            writer = self->writer_.lock();
        }
        // A run that finds the writer not writing ends the chain, and startWriting does not
        // restart it, so request data after startWriting.
        if (!writer || writer->status() != WriterStatus::Writing || !block) return;
        block();
        // Queued anew instead of looping here, so other work on the queue gets its turn between
        // batches.
        self->schedule();
    });
}

void WriterInput::noteAppended() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++appendedInRequest_;
}

void WriterInput::markAsFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    block_ = nullptr;
}

bool WriterInput::isFinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void WriterInput::setBatchSize(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A size below 1 would keep the input from ever being ready.
    batchSize_ = n > 0 ? n : 1;
}

// --- adaptor --------------------------------------------------------------

std::shared_ptr<PixelBufferAdaptor> PixelBufferAdaptor::create(const std::shared_ptr<WriterInput>& input,
                                                               std::uint32_t sourcePixelFormat) {
    if (!input || sourcePixelFormat != vt::kPixelFormat_420YpCbCr8Planar) return nullptr;
    return std::shared_ptr<PixelBufferAdaptor>(new PixelBufferAdaptor(input, sourcePixelFormat));
}

bool PixelBufferAdaptor::append(const vt::PixelBufferRef& buffer, Time presentationTime) {
    if (!buffer || !presentationTime.isValid() || input_->isFinished()) return false;
    auto writer = input_->writer_.lock();
    if (!writer) return false;
    const bool ok = writer->appendPicture(buffer, presentationTime);
    // Only accepted pictures count towards the batch. The writer's lock has been released by now,
    // so the input's is not nested in it.
    if (ok) input_->noteAppended();
    return ok;
}

// --- writer ---------------------------------------------------------------

struct MovieWriter::Impl {
    // The writer owns the input, while the input refers back weakly, so the two do not keep each
    // other alive.
    std::shared_ptr<WriterInput> input;
    WriterStatus status = WriterStatus::Unknown;
    fnd::OptionalError error;
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    // Owned by format and freed along with it.
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    Time sessionStart = Time::zero();
    // Time of the last accepted picture in encoder ticks; AV_NOPTS_VALUE until there is one.
    std::int64_t lastPts = AV_NOPTS_VALUE;
    int appended = 0;
    bool headerWritten = false;
};

namespace {
// Ticks of 1/90000 s give common rates a whole frame length: 3000 at 30 frames a second, 3600 at
// 25, 3750 at 24.
constexpr AVRational kEncoderTimeBase = {1, 90000};

// A packet the encoder leaves without a length lasts one frame at the
// nominal rate: else the container gives the last picture no time and every
// movie comes out a frame short.
void giveFrameDuration(const AVCodecContext& encoder, AVPacket& packet) {
    if (packet.duration > 0 || encoder.framerate.num <= 0) return;
    // At 30 frames a second the inverse is 1/30 s, or 3000 ticks. The result is in encoder ticks,
    // so this must come before the packet is rescaled to the stream's time base.
    packet.duration = av_rescale_q(1, av_inv_q(encoder.framerate), kEncoderTimeBase);
}
}

MovieWriter::MovieWriter(std::string path, std::string format)
    : impl_(std::make_unique<Impl>()), path_(std::move(path)), format_(std::move(format)) {}

MovieWriter::~MovieWriter() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeOutput(false);
}

std::shared_ptr<MovieWriter> MovieWriter::create(const std::string& path, const std::string& fileType,
                                                 fnd::OptionalError* error) {
    if (error) error->reset();
    std::string muxer;
    if (fileType == kFileTypeQuickTimeMovie) muxer = "mov";
    if (fileType == kFileTypeMPEG4) muxer = "mp4";
    const std::string folder = fnd::files::deletingLastPathComponent(path);
    // The folder must already exist. An empty folder part means a bare file name and is accepted.
    if (muxer.empty() || path.empty() || (!folder.empty() && !fnd::files::isDirectory(folder))) {
        if (error) *error = fnd::Error{kErrorDomain, -11800, "The operation could not be completed: " + path};
        return nullptr;
    }
    return std::shared_ptr<MovieWriter>(new MovieWriter(path, muxer));
}

bool MovieWriter::canAddInput(const std::shared_ptr<WriterInput>& input) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return input && !impl_->input && impl_->status == WriterStatus::Unknown && !input->writer_.lock();
}

void MovieWriter::addInput(const std::shared_ptr<WriterInput>& input) {
    // canAddInput locks mutex_ itself, and a std::mutex cannot be locked twice by one thread, so
    // the call comes before the lock.
    if (!canAddInput(input)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    impl_->input = input;
    std::lock_guard<std::mutex> l(input->mutex_);
    input->writer_ = weak_from_this();
}

// The caller must hold mutex_. The encoder, frame and packet are freed on return, so callers have
// to leave at once. The file is closed before it is removed.
void MovieWriter::fail(const std::string& message) {
    impl_->status = WriterStatus::Failed;
    impl_->error = fnd::Error{kErrorDomain, -11800, message};
    closeOutput(false);
    std::remove(path_.c_str());
}

bool MovieWriter::startWriting() {
    std::lock_guard<std::mutex> lock(mutex_);
    Impl& d = *impl_;
    // Without an input the status stays Unknown and the call can be repeated; later failures go
    // through fail and are final.
    if (d.status != WriterStatus::Unknown || !d.input) return false;
    // This level is global to FFmpeg, so it silences the library for the whole process.
    av_log_set_level(AV_LOG_QUIET);
    const VideoSettings& s = d.input->settings();
    std::remove(path_.c_str());
    if (avformat_alloc_output_context2(&d.format, nullptr, format_.c_str(), path_.c_str()) < 0 || !d.format) {
        fail("cannot create the movie container");
        return false;
    }
    // libx264 is preferred because preset and crf below are its options. Their results are
    // ignored, so another H.264 encoder that lacks them can still open.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    d.stream = codec ? avformat_new_stream(d.format, nullptr) : nullptr;
    d.encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!codec || !d.stream || !d.encoder) {
        fail("no H.264 encoder");
        return false;
    }
    // 4:2:0 chroma has half the width and height, so an odd size loses one: 1921 becomes 1920.
    d.encoder->width = s.width & ~1;
    d.encoder->height = s.height & ~1;
    d.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    d.encoder->time_base = kEncoderTimeBase;
    d.encoder->framerate = {s.expectedFrameRate > 0 ? s.expectedFrameRate : 30, 1};
    // At most two seconds between key frames at the nominal rate, such as 60 frames at 30. Picture
    // times come from the appended pictures, not from this rate.
    d.encoder->gop_size = 2 * (s.expectedFrameRate > 0 ? s.expectedFrameRate : 30);
    if (s.averageBitRate > 0) d.encoder->bit_rate = s.averageBitRate;
    // Such containers keep the codec's parameter sets in their header. The flag must be set before
    // the encoder opens, and the parameters copied to the stream after.
    if (d.format->oformat->flags & AVFMT_GLOBALHEADER) d.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(d.encoder->priv_data, "preset", "veryfast", 0);
    if (s.averageBitRate <= 0) av_opt_set(d.encoder->priv_data, "crf", "23", 0);
    if (avcodec_open2(d.encoder, codec, nullptr) < 0) {
        fail("cannot open the H.264 encoder");
        return false;
    }
    avcodec_parameters_from_context(d.stream->codecpar, d.encoder);
    // Only a wish: avformat_write_header may choose another time base, which is why packets are
    // rescaled to the stream's own.
    d.stream->time_base = kEncoderTimeBase;
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.frame || !d.packet || avio_open(&d.format->pb, path_.c_str(), AVIO_FLAG_WRITE) < 0) {
        fail("cannot open the movie file");
        return false;
    }
    if (avformat_write_header(d.format, nullptr) < 0) {
        fail("cannot write the movie header");
        return false;
    }
    d.headerWritten = true;
    d.status = WriterStatus::Writing;
    return true;
}

void MovieWriter::startSessionAtSourceTime(Time time) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set this before the first append, as it is subtracted from each later picture's time. An
    // invalid time leaves the old start.
    if (time.isValid()) impl_->sessionStart = time;
}

bool MovieWriter::appendPicture(const vt::PixelBufferRef& buffer, Time time) {
    std::lock_guard<std::mutex> lock(mutex_);
    Impl& d = *impl_;
    if (d.status != WriterStatus::Writing) return false;
    // A larger buffer is cropped to its top left part; a smaller one is refused, since the copy
    // below would read past its rows.
    if (buffer->pixelFormat() != vt::kPixelFormat_420YpCbCr8Planar || buffer->width() < d.encoder->width ||
        buffer->height() < d.encoder->height)
        return false;
    const Time rel = time.subtract(d.sessionStart);
    // With a session start of 10 s, a picture at 10.5 s lands on tick 45000.
    const std::int64_t pts = av_rescale_q(rel.value, {1, rel.timescale}, kEncoderTimeBase);
    if (d.lastPts != AV_NOPTS_VALUE && pts <= d.lastPts) return false;  // times must rise
    if (buffer->lockBaseAddress(true) != 0) return false;
    // The encoder may still hold a reference to the previous picture's data, so each picture gets
    // a new buffer.
    av_frame_unref(d.frame);
    d.frame->format = AV_PIX_FMT_YUV420P;
    d.frame->width = d.encoder->width;
    d.frame->height = d.encoder->height;
    bool ok = av_frame_get_buffer(d.frame, 0) >= 0;
    // Copied row by row because the strides may differ. At 1920x1080 that is 1080 rows of 1920
    // bytes, then twice 540 rows of 960.
    for (int p = 0; ok && p < 3; ++p) {
        const std::uint8_t* src = buffer->baseAddressOfPlane(std::size_t(p));
        const std::size_t srcStride = buffer->bytesPerRowOfPlane(std::size_t(p));
        const int rows = p == 0 ? d.frame->height : d.frame->height / 2;
        const int bytes = p == 0 ? d.frame->width : d.frame->width / 2;
        for (int y = 0; y < rows; ++y)
            std::memcpy(d.frame->data[p] + std::ptrdiff_t(y) * d.frame->linesize[p], src + std::size_t(y) * srcStride,
                        std::size_t(bytes));
    }
    buffer->unlockBaseAddress(true);
    if (!ok) return false;
    d.frame->pts = pts;
    if (avcodec_send_frame(d.encoder, d.frame) < 0) return false;
    // The encoder may hold pictures back, so one frame can yield no packet or several. Writing a
    // packet also leaves it blank for reuse.
    while (avcodec_receive_packet(d.encoder, d.packet) == 0) {
        giveFrameDuration(*d.encoder, *d.packet);
        av_packet_rescale_ts(d.packet, kEncoderTimeBase, d.stream->time_base);
        d.packet->stream_index = d.stream->index;
        if (av_interleaved_write_frame(d.format, d.packet) < 0) {
            fail("cannot write the movie");
            return false;
        }
    }
    // Reached only by accepted pictures, so a refused one does not move the limit for the next.
    d.lastPts = pts;
    ++d.appended;
    return true;
}

void MovieWriter::finishWriting(std::function<void()> completion) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Impl& d = *impl_;
        if (d.status == WriterStatus::Writing) {
            if (d.input) {
                std::lock_guard<std::mutex> l(d.input->mutex_);
                // Does what markAsFinished does, so a waiting run ends without calling its block.
                d.input->finished_ = true;
                d.input->block_ = nullptr;
            }
            // A null frame starts draining, and the loop then collects the pictures the encoder
            // still holds.
            bool ok = avcodec_send_frame(d.encoder, nullptr) >= 0;
            while (ok && avcodec_receive_packet(d.encoder, d.packet) == 0) {
                giveFrameDuration(*d.encoder, *d.packet);
                av_packet_rescale_ts(d.packet, kEncoderTimeBase, d.stream->time_base);
                d.packet->stream_index = d.stream->index;
                ok = av_interleaved_write_frame(d.format, d.packet) >= 0;
            }
            if (!ok || d.appended == 0) {
                // A movie without pictures counts as a failure, and fail removes its file.
                fail(d.appended == 0 ? "no pictures were appended" : "cannot write the movie");
            } else {
                closeOutput(true);
                d.status = WriterStatus::Completed;
            }
        }
    }
    // Called on the caller's thread with the lock released, so it may call status or error. It
    // runs after a failure too, and the status tells the outcome.
    if (completion) completion();
}

void MovieWriter::cancelWriting() {
    std::lock_guard<std::mutex> lock(mutex_);
    Impl& d = *impl_;
    // A completed movie is kept. A failed writer becomes Cancelled but keeps its error.
    if (d.status == WriterStatus::Completed || d.status == WriterStatus::Cancelled) return;
    if (d.input) {
        std::lock_guard<std::mutex> l(d.input->mutex_);
        d.input->finished_ = true;
        d.input->block_ = nullptr;
    }
    closeOutput(false);
    std::remove(path_.c_str());
    d.status = WriterStatus::Cancelled;
}

// The caller must hold mutex_. Freed pointers become null, so a second call, as from the
// destructor, does nothing.
void MovieWriter::closeOutput(bool writeTrailer) {
    Impl& d = *impl_;
    if (d.format) {
        // The trailer needs a written header and an open file, so it comes before both are
        // released.
        if (writeTrailer && d.headerWritten) av_write_trailer(d.format);
        if (d.format->pb) avio_closep(&d.format->pb);
        avformat_free_context(d.format);
        d.format = nullptr;
        d.stream = nullptr;
    }
    if (d.encoder) avcodec_free_context(&d.encoder);
    if (d.frame) av_frame_free(&d.frame);
    if (d.packet) av_packet_free(&d.packet);
    d.headerWritten = false;
}

WriterStatus MovieWriter::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return impl_->status;
}

fnd::OptionalError MovieWriter::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return impl_->error;
}

int MovieWriter::appendedFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return impl_->appended;
}

}  // namespace av
