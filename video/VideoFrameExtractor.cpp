#include "video/VideoFrameExtractor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "fnd/Console.h"
#include "video/H264Parsing.h"

struct VideoFrameExtractor::Impl {
    // Decoder context, its picture and the parser: created and released together.
    AVCodecContext* pCodecCtx = nullptr;
    AVFrame* pFrame = nullptr;
    AVCodecParserContext* pCodecPaser = nullptr;
    AVPacket* packet = nullptr;
    bool opened = false;      // the decoder is opened at its first unit: the parser alone needs no threads
    bool hasPicture = false;  // pFrame holds a decoded picture
    std::size_t gathered = 0;  // bytes given to the parser since its last unit
    bool dropping = false;     // a unit ran past the limit: wait for a start code
    int zeroRun = 0;           // zero bytes just seen while dropping
    std::vector<std::uint8_t> spareInput;  // parseVideo's padded copy, reused
    std::shared_ptr<vt::PixelBufferPool> pool;
};

namespace {
constexpr std::size_t kMaxKeptInput = 1u << 20;

// A start code, with the padding the parser may read past it.
const std::uint8_t kStartCodeFeed[3 + AV_INPUT_BUFFER_PADDING_SIZE] = {0, 0, 1};

// True when `rows` rows of `rowBytes` bytes at the plane's stride lie inside
// a buffer of the picture: a damaged stream may leave a picture whose planes
// do not match the size it gives.
bool planeInside(const AVFrame* pic, int plane, int rows, int rowBytes) {
    if (!pic->data[plane] || rows < 1 || rowBytes < 1 || pic->linesize[plane] < rowBytes) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(pic->data[plane]);
    const std::uintptr_t end = start + std::uintptr_t(rows - 1) * std::uintptr_t(pic->linesize[plane]) + std::uintptr_t(rowBytes);
    for (const AVBufferRef* b : pic->buf) {
        const auto base = reinterpret_cast<std::uintptr_t>(b ? b->data : nullptr);
        if (b && start >= base && end <= base + std::uintptr_t(b->size)) return true;
    }
    return false;
}

void quietDecoderLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
}  // namespace

VideoFrameExtractor::VideoFrameExtractor() : impl_(std::make_unique<Impl>()) { initExtractor(); }

VideoFrameExtractor::~VideoFrameExtractor() { freeExtractor(); }

bool VideoFrameExtractor::createCodec() {
    quietDecoderLog();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return false;
    Impl& d = *impl_;
    // Without the decoder's own state (three quarters of a megabyte, zeroed): the parser needs only the
    // context, and most streams are decoded by the session; opening it as a decoder adds that state.
    d.pCodecCtx = avcodec_alloc_context3(nullptr);
    if (d.pCodecCtx) {
        d.pCodecCtx->codec_type = AVMEDIA_TYPE_VIDEO;
        d.pCodecCtx->codec_id = AV_CODEC_ID_H264;
    }
    d.pFrame = av_frame_alloc();
    d.pCodecPaser = av_parser_init(AV_CODEC_ID_H264);
    d.packet = av_packet_alloc();
    if (!d.pCodecCtx || !d.pFrame || !d.pCodecPaser || !d.packet) return false;
    d.pCodecCtx->flags2 |= AV_CODEC_FLAG2_FAST;
    d.pCodecCtx->thread_count = 2;
    d.pCodecCtx->thread_type = FF_THREAD_FRAME;
    if (codec->capabilities & 0x80000) d.pCodecCtx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    d.opened = false;
    d.hasPicture = false;
    d.gathered = 0;
    d.dropping = false;
    return true;
}

void VideoFrameExtractor::initExtractor() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    frameRate_ = 0;
    shouldVerifyVideoStream_ = false;
    if (!impl_->pFrame) {
        if (!createCodec()) freeExtractor();
    }
}

void VideoFrameExtractor::freeExtractor() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    Impl& d = *impl_;
    if (d.pFrame) av_frame_free(&d.pFrame);
    if (d.pCodecCtx) avcodec_free_context(&d.pCodecCtx);
    if (d.pCodecPaser) {
        av_parser_close(d.pCodecPaser);
        d.pCodecPaser = nullptr;
    }
    if (d.packet) av_packet_free(&d.packet);
    d.hasPicture = false;
}

void VideoFrameExtractor::clearBuffer() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    freeExtractor();
    if (!createCodec()) {
        freeExtractor();
        return;
    }
    const AVCodecContext* c = impl_->pCodecCtx;
    fnd::consoleLog("Init param:%d %d %d %d %d", c->flags, c->flags2, c->thread_count, c->thread_type,
                    c->active_thread_type);
}

void VideoFrameExtractor::resetParser() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    Impl& d = *impl_;
    if (!d.pCodecCtx) return;
    if (d.pCodecPaser) av_parser_close(d.pCodecPaser);
    d.pCodecPaser = av_parser_init(AV_CODEC_ID_H264);
    d.gathered = 0;
    d.dropping = false;
    d.zeroRun = 0;
}

bool VideoFrameExtractor::hasDecoder() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return impl_->pCodecCtx != nullptr;
}

void VideoFrameExtractor::setShouldVerifyVideoStream(bool verify) { shouldVerifyVideoStream_ = verify; }
bool VideoFrameExtractor::shouldVerifyVideoStream() const { return shouldVerifyVideoStream_; }

void VideoFrameExtractor::setDelegate(std::weak_ptr<VideoDataProcessDelegate> delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<VideoDataProcessDelegate> VideoFrameExtractor::delegate() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return delegate_.lock();
}

void VideoFrameExtractor::parseVideo(const std::uint8_t* bytes, int length, const OutputBlock& block) {
    if (!bytes || length < 1) return;
    // The parser reads a little past the bytes it is given: hand it a copy
    // with the decoder library's zeroed padding behind it. The copy's buffer
    // is kept for the next call (a call from a receiver makes its own).
    std::vector<std::uint8_t> padded;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        padded.swap(impl_->spareInput);
    }
    struct GiveBack {
        VideoFrameExtractor& x;
        std::vector<std::uint8_t>& buffer;
        ~GiveBack() {
            if (buffer.capacity() > kMaxKeptInput) return;
            std::lock_guard<std::recursive_mutex> lock(x.lock_);
            x.impl_->spareInput.swap(buffer);
        }
    } giveBack{*this, padded};
    padded.resize(std::size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(padded.data(), bytes, std::size_t(length));
    std::memset(padded.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    int remaining = length;
    const std::uint8_t* p = padded.data();
    std::vector<std::uint8_t> unit;
    while (remaining > 0) {
        bool deliver = false;
        {
            // The parser runs under the lock so that a reset never frees it
            // mid-parse; the receivers are called without it.
            std::lock_guard<std::recursive_mutex> lock(lock_);
            Impl& d = *impl_;
            if (!d.pCodecCtx || !d.pCodecPaser) return;
            std::uint8_t* out = nullptr;
            int outSize = 0;
            const int used = feedParser(p, remaining, &out, &outSize);
            if (used < 0) return;
            p += used;
            remaining -= used;
            if (!out || outSize <= 0) {
                if (used == 0) return;  // nothing taken and nothing out: wait for more
                continue;
            }
            bool key = false;
            const int rate = h264_frame_rate_of_unit(out, outSize, &key);
            if (rate >= 1) frameRate_ = rate;
            if (shouldVerifyVideoStream_) {
                if (!key) continue;
                shouldVerifyVideoStream_ = false;
            }
            unit.assign(out, out + outSize);
            deliver = true;
        }
        if (!deliver) continue;
        if (auto d = delegate()) d->processVideoData(unit.data(), int(unit.size()));
        if (block) block(fnd::Data(std::move(unit)));
        unit = {};
    }
}

int VideoFrameExtractor::feedParser(const std::uint8_t* p, int remaining, std::uint8_t** out, int* outSize) {
    Impl& d = *impl_;
    if (d.dropping) {
        int i = 0;
        for (; i < remaining; ++i) {
            if (p[i] == 0) {
                ++d.zeroRun;
            } else if (p[i] == 1 && d.zeroRun >= 2) {
                d.zeroRun = 0;
                break;
            } else {
                d.zeroRun = 0;
            }
        }
        if (i == remaining) return remaining;  // all dropped
        // The parser starts afresh at the start code (whose bytes may have
        // come in an earlier chunk).
        d.dropping = false;
        d.gathered = 3;
        av_parser_parse2(d.pCodecPaser, d.pCodecCtx, out, outSize, kStartCodeFeed, 3, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        *out = nullptr;
        *outSize = 0;
        return i + 1;
    }
    const int feed = int(std::min<std::size_t>(std::size_t(remaining), kMaxUnitSize - d.gathered));
    const int used = av_parser_parse2(d.pCodecPaser, d.pCodecCtx, out, outSize, p, feed, AV_NOPTS_VALUE,
                                      AV_NOPTS_VALUE, 0);
    if (used < 0) return used;
    if (*out && *outSize > 0) {
        d.gathered = 0;
        return used;
    }
    d.gathered += std::size_t(used);
    if (d.gathered < kMaxUnitSize) return used;
    // No real unit is this long: forget what the parser holds and skip to
    // the next start code.
    resetParser();
    d.dropping = true;
    d.zeroRun = 0;
    ++overlongUnits_;
    fnd::consoleLog("VideoFrameExtractor: a unit ran past %d bytes without an end; its bytes are dropped until "
                    "the next start code",
                    int(kMaxUnitSize));
    return d.pCodecPaser ? used : -1;
}

void VideoFrameExtractor::decodeVideo(const std::uint8_t* bytes, int length, const DecodeCallback& callback) {
    const bool got = decodeUnit(bytes, length);
    // Outside the lock: the callback may use the extractor, from any thread.
    if (callback) callback(got);
}

bool VideoFrameExtractor::decodeUnit(const std::uint8_t* bytes, int length) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    Impl& d = *impl_;
    bool got = false;
    // Most streams are decoded by the session: the decoder's own threads and tables wait for a unit.
    if (d.pCodecCtx && !d.opened && bytes && length > 0) {
        if (avcodec_open2(d.pCodecCtx, avcodec_find_decoder(AV_CODEC_ID_H264), nullptr) < 0) return false;
        d.opened = true;
    }
    if (d.pCodecCtx && bytes && length > 0) {
        av_packet_unref(d.packet);
        d.packet->data = const_cast<std::uint8_t*>(bytes);
        d.packet->size = length;
        const int rc = avcodec_send_packet(d.pCodecCtx, d.packet);
        d.packet->data = nullptr;
        d.packet->size = 0;
        if (rc >= 0) {
            // Keep the newest picture the decoder gives back for this unit.
            AVFrame* next = av_frame_alloc();
            while (next && avcodec_receive_frame(d.pCodecCtx, next) == 0) {
                av_frame_unref(d.pFrame);
                av_frame_move_ref(d.pFrame, next);
                got = true;
                d.hasPicture = true;
            }
            av_frame_free(&next);
        }
        outputWidth_ = d.pCodecCtx->width;
        outputHeight_ = d.pCodecCtx->height;
    }
    return got;
}

void VideoFrameExtractor::getYuvFrame(YUVFrameBuffer* frame) {
    if (!frame) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    Impl& d = *impl_;
    if (!d.pCodecCtx || !d.pFrame || !d.hasPicture) return;
    const AVFrame* pic = d.pFrame;
    // The picture's own size: with frame threads the decoder may already
    // have taken a new size from a later parameter set.
    const int width = pic->width, height = pic->height;
    if (width < 1 || height < 1 || !pic->data[0]) return;
    // Planes are kept while the picture size stays the same.
    if (!(frame->luma && frame->width == width && frame->height == height - 3)) {
        std::free(frame->luma);
        std::free(frame->chromaB);
        std::free(frame->chromaR);
        const std::size_t lumaBytes = std::size_t(width) * std::size_t(height);
        frame->luma = static_cast<std::uint8_t*>(std::malloc(lumaBytes));
        frame->chromaB = static_cast<std::uint8_t*>(std::malloc(lumaBytes / 4 + 1));
        frame->chromaR = static_cast<std::uint8_t*>(std::malloc(lumaBytes / 4 + 1));
    }
    if (frame->luma && planeInside(pic, 0, height, width)) {
        for (int y = 0; y < height; ++y)
            std::memcpy(frame->luma + std::size_t(y) * std::size_t(width), pic->data[0] + std::ptrdiff_t(y) * pic->linesize[0],
                        std::size_t(width));
    }
    const int cw = width / 2, ch = height / 2;
    if (width >= 2 && height >= 2) {
        std::uint8_t* dsts[2] = {frame->chromaB, frame->chromaR};
        for (int p = 0; p < 2; ++p) {
            if (!dsts[p] || !planeInside(pic, p + 1, ch, cw)) continue;
            for (int y = 0; y < ch; ++y)
                std::memcpy(dsts[p] + std::size_t(y) * std::size_t(cw),
                            pic->data[p + 1] + std::ptrdiff_t(y) * pic->linesize[p + 1], std::size_t(cw));
        }
    }
    frame->lumaSize = width * height;
    frame->chromaBSize = frame->chromaRSize = width * height / 4;
    frame->width = width;
    frame->height = height - 3;
}

vt::PixelBufferRef VideoFrameExtractor::getCVImage() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    Impl& d = *impl_;
    if (!d.pCodecCtx || !d.pFrame || !d.hasPicture || !d.pFrame->data[0]) return nullptr;
    const AVFrame* pic = d.pFrame;
    // The picture's own size: with frame threads the decoder may already
    // have taken a new size from a later parameter set.
    const int width = pic->width, height = pic->height;
    if (!d.pool || d.pool->width() != width || d.pool->height() != height)
        d.pool = vt::PixelBufferPool::create(width, height, vt::kPixelFormat_420YpCbCr8Planar);
    if (!d.pool) return nullptr;
    vt::PixelBufferRef buffer = d.pool->makeBuffer();
    if (!buffer || buffer->lockBaseAddress() != 0) return nullptr;
    for (int p = 0; p < 3; ++p) {
        std::uint8_t* dst = buffer->baseAddressOfPlane(std::size_t(p));
        const int rows = p == 0 ? height : height / 2;
        const int rowBytes = p == 0 ? width : width / 2;
        if (!dst || !planeInside(pic, p, rows, rowBytes)) {
            buffer->unlockBaseAddress();
            return nullptr;
        }
        const std::size_t dstStride = buffer->bytesPerRowOfPlane(std::size_t(p));
        for (int y = 0; y < rows; ++y)
            std::memcpy(dst + std::size_t(y) * dstStride, pic->data[p] + std::ptrdiff_t(y) * pic->linesize[p],
                        std::size_t(rowBytes));
    }
    buffer->unlockBaseAddress();
    return buffer;
}
