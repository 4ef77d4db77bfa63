/*
 * Turns H.264 parameter sets and length-prefixed samples into pixel buffers through libavcodec. A
 * format description is built first: its SPS is parsed for the cropped size, and both parameter
 * sets are kept byte for byte. Creating a session packs those bytes into the decoder's extradata
 * before the codec is opened. Each decode then sends one packet, drains the frames that come out,
 * wraps them without copying and hands them to the callback. One mutex per session covers the
 * decoder state, and it is released before the callback runs. Invalidating frees the decoder but
 * keeps the format.
 */
#include "vt/DecompressionSession.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace vt {

namespace {

// Bit reader over an SPS with its emulation-prevention bytes removed.
struct BitReader {
    // Held by reference, so the byte vector must outlive the reader.
    const std::vector<std::uint8_t>& b;
    std::size_t pos = 0;
    // Sticky: once a read passes the end it stays true and further bits read as 0. The parser can
    // therefore read many fields in a row and test once before it uses the results.
    bool overrun = false;
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : b(bytes) {}
    unsigned bit() {
        if (pos >= b.size() * 8) {
            overrun = true;
            return 0;
        }
        // Most significant bit first: at pos 10 this takes byte 1 and shifts right by 5, giving
        // the third bit from the top.
        unsigned v = (b[pos >> 3] >> (7 - (pos & 7))) & 1u;
        ++pos;
        return v;
    }
    std::uint32_t bits(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | bit();
        return v;
    }
    // Unsigned Exp-Golomb: count the zeros before the first 1, then read that many more bits. For
    // 00101 there are two zeros, so the result is (4 - 1) + binary 01 = 4.
    std::uint32_t ue() {
        int zeros = 0;
        while (bit() == 0) {
            // More than 31 zeros would need a shift beyond 32-bit range, so such a code is treated
            // like running out of data. The overrun test also ends the loop, since bit() keeps
            // answering 0 past the end.
            if (overrun || ++zeros > 31) {
                overrun = true;
                return 0;
            }
        }
        return ((1u << zeros) - 1) + bits(zeros);
    }
    std::int32_t se() {
        // Signed values alternate around zero: codes 1, 2, 3, 4 become 1, -1, 2, -2.
        std::uint32_t k = ue();
        return (k & 1) ? std::int32_t((k + 1) / 2) : -std::int32_t(k / 2);
    }
};

// Reads a scaling list only to move the reader past it. Once next becomes 0 no more deltas are
// present in the stream, so the remaining rounds must not read bits; for example a first delta of
// -8 takes 8 to 0 and ends the reading after one code.
void skipScalingList(BitReader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        // Modulo 256 in unsigned arithmetic: a hostile delta may be near either end of int.
        if (next != 0) next = int((unsigned(last) + unsigned(r.se())) & 0xFFu);
        last = next == 0 ? last : next;
    }
}

// Cropped picture size of an SPS NAL unit (header byte first). False when
// the syntax does not parse.
bool spsPictureSize(const std::uint8_t* nal, std::size_t size, int* width, int* height) {
    // The payload without its escape bytes: a 3 after two zeros is dropped, so 00 00 03 01 becomes
    // 00 00 01. Without this, every field after an escape would be read from the wrong bit. The
    // loop starts at 1 to leave out the NAL header.
    std::vector<std::uint8_t> rbsp;
    rbsp.reserve(size);
    int zeros = 0;
    for (std::size_t i = 1; i < size; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        rbsp.push_back(nal[i]);
        zeros = nal[i] == 0 ? zeros + 1 : 0;
    }
    BitReader r(rbsp);
    const unsigned profile = r.bits(8);
    // Constraint flags and level are not needed for the size. Fields like this are still read,
    // because each later field begins where the previous one ends.
    r.bits(16);
    if (r.ue() > 31) return false;
    // 4:2:0 is assumed unless the profile is one of those whose SPS carries an explicit chroma
    // format.
    unsigned chroma = 1;
    static const unsigned highProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135, 144};
    bool high = false;
    for (unsigned p : highProfiles) high = high || p == profile;
    if (high) {
        chroma = r.ue();
        if (chroma > 3) return false;
        if (chroma == 3) r.bit();
        r.ue();
        r.ue();
        r.bit();
        if (r.bit()) {
            // Eight lists, or twelve for 4:4:4; the first six have 16 entries and the others 64.
            // Each is present only if its own flag bit is set.
            for (int i = 0; i < (chroma != 3 ? 8 : 12); ++i)
                if (r.bit()) skipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    if (r.ue() > 12) return false;
    const unsigned pocType = r.ue();
    if (pocType == 0) {
        r.ue();
    } else if (pocType == 1) {
        r.bit();
        r.se();
        r.se();
        const unsigned n = r.ue();
        // Bounds the loop below, whose count comes from the stream.
        if (n > 255) return false;
        for (unsigned i = 0; i < n; ++i) r.se();
    } else if (pocType != 2) {
        return false;
    }
    r.ue();
    r.bit();
    // Stored minus one, in units of 16 pixels. The height unit covers two macroblock rows when
    // frameMbsOnly is 0, which is why the factor 2 - frameMbsOnly appears below.
    const unsigned mbw = r.ue() + 1, mbh = r.ue() + 1;
    const unsigned frameMbsOnly = r.bit();
    if (!frameMbsOnly) r.bit();
    r.bit();
    unsigned cl = 0, cr = 0, ct = 0, cb = 0;
    if (r.bit()) {
        cl = r.ue();
        cr = r.ue();
        ct = r.ue();
        cb = r.ue();
    }
    // The overrun test must come before the values are trusted, as exhausted data reads as zeros.
    // The width limit of 512 macroblocks is 8192 pixels, the widest picture a PixelBuffer takes.
    if (r.overrun || mbw > 512 || mbh > 512) return false;
    // Crop offsets count chroma samples, not luma pixels. For 1920x1080 in 4:2:0 frames, mbh is 68
    // and the bottom crop 4: 68 * 16 - 2 * 4 = 1080.
    const unsigned cropX = chroma == 1 || chroma == 2 ? 2 : 1;
    const unsigned cropY = (chroma == 1 ? 2 : 1) * (2 - frameMbsOnly);
    const long w = long(mbw) * 16 - long(cropX) * (cl + cr);
    const long h = long(mbh) * 16 * (2 - frameMbsOnly) - long(cropY) * (ct + cb);
    if (w < 1 || h < 1) return false;
    *width = int(w);
    *height = int(h);
    return true;
}

}  // namespace

// Checks and copies the parameter sets, so the caller's memory is free after return. *out is
// cleared first and set only on success.
OSStatus FormatDescription::createFromH264ParameterSets(const std::uint8_t* sps, std::size_t spsSize,
                                                        const std::uint8_t* pps, std::size_t ppsSize,
                                                        int nalUnitHeaderLength,
                                                        std::shared_ptr<const FormatDescription>* out) {
    if (!out) return kCMFormatDescriptionError_InvalidParameter;
    out->reset();
    // The session's decoder setup relies on these limits: it reads sps[1] to sps[3], and stores
    // each set's size in 16 bits. The low five bits of the header byte give the NAL type, 7 for an
    // SPS and 8 for a PPS. A length size of 3 is refused.
    if (!sps || !pps || spsSize < 4 || ppsSize < 1 || spsSize > 0xFFFF || ppsSize > 0xFFFF ||
        (sps[0] & 0x1F) != 7 || (pps[0] & 0x1F) != 8 ||
        (nalUnitHeaderLength != 1 && nalUnitHeaderLength != 2 && nalUnitHeaderLength != 4))
        return kCMFormatDescriptionError_InvalidParameter;
    int w = 0, h = 0;
    if (!spsPictureSize(sps, spsSize, &w, &h)) return kCMFormatDescriptionError_InvalidParameter;
    auto fd = std::shared_ptr<FormatDescription>(new FormatDescription());
    fd->sps_.assign(sps, sps + spsSize);
    fd->pps_.assign(pps, pps + ppsSize);
    fd->nalLength_ = nalUnitHeaderLength;
    fd->width_ = w;
    fd->height_ = h;
    *out = fd;
    return kNoErr;
}

// Width and height need no comparison because they are derived from the SPS bytes.
bool FormatDescription::equals(const FormatDescription& other) const {
    return sps_ == other.sps_ && pps_ == other.pps_ && nalLength_ == other.nalLength_;
}

// Owns the libavcodec objects. Methods that touch the decoder or the valid flag hold the mutex
// after construction.
struct DecompressionSession::Impl {
    std::mutex mutex;
    FormatDescriptionRef format;
    DestinationAttributes attributes;
    OutputCallback callback;
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool valid = false;

    ~Impl() { release(); }
    // Can run twice, once from invalidate and again from the destructor, because the libavcodec
    // free functions set the pointers to null. The format is left in place.
    void release() {
        if (packet) av_packet_free(&packet);
        if (frame) av_frame_free(&frame);
        if (ctx) avcodec_free_context(&ctx);
        valid = false;
    }

    // The decoder's picture itself, held by reference (the decoder's frames
    // are reference counted and come from its own pool): no copy.
    PixelBufferRef bufferFromFrame() {
        const int w = frame->width, h = frame->height;
        // Both accepted formats have three 8-bit 4:2:0 planes and differ only in value range. Row
        // spacing must be positive because it is converted to an unsigned size below.
        if (w < 1 || h < 1 || (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) ||
            frame->linesize[0] <= 0 || frame->linesize[1] <= 0 || frame->linesize[2] <= 0)
            return nullptr;
        // The clone is a new reference to the same picture data, so the caller can unref d.frame
        // and decode on while the buffer lives.
        AVFrame* held = av_frame_clone(frame);
        if (!held) return nullptr;
        // The deleter drops that reference when the last holder of the buffer goes, which may be
        // after the session itself is gone.
        std::shared_ptr<const void> owner(held, [](const void* f) {
            AVFrame* p = static_cast<AVFrame*>(const_cast<void*>(f));
            av_frame_free(&p);
        });
        const std::uint8_t* planes[3] = {held->data[0], held->data[1], held->data[2]};
        const std::size_t bytesPerRow[3] = {std::size_t(held->linesize[0]), std::size_t(held->linesize[1]),
                                            std::size_t(held->linesize[2])};
        PixelBufferRef buffer = PixelBuffer::createWithPlanarBytes(w, h, kPixelFormat_420YpCbCr8Planar, planes,
                                                                   bytesPerRow, std::move(owner));
        if (buffer) buffer->setYCbCrMatrix(frame->colorspace == AVCOL_SPC_BT709 ? 709 : 601);
        return buffer;
    }
};

DecompressionSession::DecompressionSession() : impl_(std::make_unique<Impl>()) {}
DecompressionSession::~DecompressionSession() = default;

OSStatus DecompressionSession::create(const FormatDescriptionRef& format, const DestinationAttributes& attributes,
                                      OutputCallback callback, std::shared_ptr<DecompressionSession>* out) {
    if (!out) return kVTParameterErr;
    out->reset();
    if (!format || !callback) return kVTParameterErr;
    if (attributes.pixelFormat != kPixelFormat_420YpCbCr8Planar) return kVTVideoDecoderUnsupportedDataFormatErr;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return kVTVideoDecoderMalfunctionErr;
    // From here on an early return destroys the session, and Impl's destructor frees whatever was
    // allocated so far.
    std::shared_ptr<DecompressionSession> session(new DecompressionSession());
    Impl& d = *session->impl_;
    d.format = format;
    d.attributes = attributes;
    d.callback = std::move(callback);
    d.ctx = avcodec_alloc_context3(codec);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.ctx || !d.frame || !d.packet) return kVTAllocationFailedErr;

    // avcC record: the decoder then reads length-prefixed samples.
    const auto& sps = format->sps();
    const auto& pps = format->pps();
    // Version, then profile, compatibility and level copied from the SPS, then the NAL length size
    // minus one in the low two bits (4 gives 0xFF), then 0xE1 for one SPS. Sizes are written high
    // byte first: 300 becomes 01 2C.
    std::vector<std::uint8_t> avcc = {1, sps[1], sps[2], sps[3],
                                      std::uint8_t(0xFC | (format->nalUnitHeaderLength() - 1)), 0xE1,
                                      std::uint8_t(sps.size() >> 8), std::uint8_t(sps.size())};
    avcc.insert(avcc.end(), sps.begin(), sps.end());
    avcc.push_back(1);
    avcc.push_back(std::uint8_t(pps.size() >> 8));
    avcc.push_back(std::uint8_t(pps.size()));
    avcc.insert(avcc.end(), pps.begin(), pps.end());
    // Must come from libavutil's allocator, since the codec context frees it. The zeroed padding
    // is what libavcodec requires behind input it may read past.
    d.ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(avcc.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d.ctx->extradata) return kVTAllocationFailedErr;
    std::memcpy(d.ctx->extradata, avcc.data(), avcc.size());
    d.ctx->extradata_size = int(avcc.size());
    // One thread and low delay: each sample's picture comes out of the same
    // call, as the session promises.
    d.ctx->thread_count = 1;
    d.ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Extradata, thread count and flags have to be in place before this call, which reads them to
    // set up the decoder.
    if (avcodec_open2(d.ctx, codec, nullptr) < 0) return kVTVideoDecoderMalfunctionErr;
    d.valid = true;
    *out = session;
    return kNoErr;
}

// Outputs are gathered under the lock and delivered after it is released. An invalid session or
// bad argument returns at once without calling the callback.
OSStatus DecompressionSession::decodeFrame(const std::uint8_t* sample, std::size_t size, Time presentationTime,
                                           Time duration, std::uint32_t* infoFlagsOut) {
    if (infoFlagsOut) *infoFlagsOut = 0;
    OutputCallback callback;
    std::vector<std::pair<OSStatus, PixelBufferRef>> outputs;
    OSStatus result = kNoErr;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        Impl& d = *impl_;
        if (!d.valid) return kVTInvalidSessionErr;
        // The upper limit keeps the cast to int below in range.
        if (!sample || size == 0 || size > (std::size_t(1) << 30)) return kVTParameterErr;
        // Copied so that it can be called without the lock, and the callback may itself call this
        // session, even invalidate it.
        callback = d.callback;
        av_packet_unref(d.packet);
        d.packet->data = const_cast<std::uint8_t*>(sample);  // copied (padded) by the decoder
        d.packet->size = int(size);
        d.packet->pts = presentationTime.value;
        int rc = avcodec_send_packet(d.ctx, d.packet);
        // The packet is reused between calls and must not keep pointing at the caller's bytes.
        d.packet->data = nullptr;
        d.packet->size = 0;
        if (rc < 0) {
            result = kVTVideoDecoderBadDataErr;
            outputs.emplace_back(result, nullptr);
        } else {
            // Drains until the decoder asks for more input, which also leaves it ready to take the
            // next packet.
            while ((rc = avcodec_receive_frame(d.ctx, d.frame)) == 0) {
                PixelBufferRef buffer = d.bufferFromFrame();
                av_frame_unref(d.frame);
                outputs.emplace_back(buffer ? kNoErr : kVTAllocationFailedErr, buffer);
            }
            // EAGAIN is the normal end of the drain; other errors, except end of stream, are
            // reported as bad data after any pictures already gathered.
            if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
                result = kVTVideoDecoderBadDataErr;
                outputs.emplace_back(result, nullptr);
            }
            // A sample may be accepted yet give no picture. The callback still hears of it, with
            // status 0, the dropped flag and a null buffer, so a receiver must test the buffer and
            // not only the status.
            if (outputs.empty()) {
                if (infoFlagsOut) *infoFlagsOut |= kDecodeInfo_FrameDropped;
                outputs.emplace_back(kNoErr, nullptr);
            }
        }
    }
    for (auto& [status, buffer] : outputs)
        callback(status, buffer ? 0u : kDecodeInfo_FrameDropped, buffer, presentationTime, duration);
    return result;
}

// Answers false after invalidate and for a null format; otherwise it needs identical parameter
// sets and NAL length size.
bool DecompressionSession::canAcceptFormatDescription(const FormatDescriptionRef& format) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->valid && format && impl_->format && impl_->format->equals(*format);
}

OSStatus DecompressionSession::waitForAsynchronousFrames() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Single-threaded low-delay decoding holds no picture back.
    return impl_->valid ? kNoErr : kVTInvalidSessionErr;
}

void DecompressionSession::invalidate() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->release();
}

bool DecompressionSession::isValid() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->valid;
}

// Reads without the lock: the format is set once in create and survives invalidate. The reference
// is valid only as long as the session.
const FormatDescriptionRef& DecompressionSession::formatDescription() const { return impl_->format; }

bool DecompressionSession::isHardwareDecodeSupported() { return false; }

double systemVersion() { return 8.0; }

}  // namespace vt
