#include "video/H264VTDecode.h"

#include <cstring>
#include <new>

#include "fnd/Clock.h"
#include "fnd/Console.h"

namespace {
// Session creations that failed in a row, shared by all instances.
std::atomic<int> vt_session_fail_count{0};

void putBigEndian32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
}  // namespace

int H264VTDecode::sessionFailCount() { return vt_session_fail_count.load(); }
void H264VTDecode::setSessionFailCountForTesting(int count) { vt_session_fail_count = count; }

H264VTDecode::H264VTDecode() = default;

std::shared_ptr<H264VTDecode> H264VTDecode::create() {
    std::shared_ptr<H264VTDecode> decoder(new (std::nothrow) H264VTDecode());
    if (!decoder) {
        fnd::consoleLog("malloc failed");
        return nullptr;
    }
    decoder->nalu_buf_.reset(new (std::nothrow) std::uint8_t[std::size_t(kNaluCapacity) + 4]);
    decoder->au_buf_.reset(new (std::nothrow) std::uint8_t[std::size_t(kSampleCapacity)]);
    if (!decoder->nalu_buf_ || !decoder->au_buf_) {
        fnd::consoleLog("malloc failed");
        return nullptr;
    }
    return decoder;
}

H264VTDecode::~H264VTDecode() {
    fnd::consoleLog("hardware decoder dealloc");
    safeReleaseDecodeSession();
}

bool H264VTDecode::decodeCompleteFrame(const std::uint8_t* bytes, int size) {
    if (!bytes || hardwareUnavailable_) {
        fnd::consoleLog("data:%x ua:%d", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(bytes)),
                        int(hardwareUnavailable_.load()));
        return false;
    }
    clear264VerifyContext();
    auto fail = [this] {
        au_size_ = 0;
        au_nal_count_ = 0;
        return false;
    };
    int pos = 0;
    while (pos < size) {
        const int off = h264_next_nalu_offset(bytes + pos, size - pos);
        if (off < 0) break;
        const int start = pos + off;
        const int next = h264_find_start_code(bytes + start, size - start);
        const int end = next < 0 ? size : start + next;
        const int length = end - start;
        if (hardwareUnavailable_) return fail();
        if (length <= 0 || length > kNaluCapacity) {
            fnd::consoleLog("error rbsp size:%d", length);
            return fail();
        }
        // The four bytes before the NAL unit stand for its length prefix;
        // only the bytes behind them are read.
        const std::uint8_t* nal = bytes + start - 4;
        if (start < 4) {
            std::uint8_t* scratch = nalu_buf_.get();
            scratch[0] = 0;
            scratch[1] = 0;
            scratch[2] = 0;
            scratch[3] = 1;
            std::memcpy(scratch + 4, bytes + start, std::size_t(length));
            nal = scratch;
        }
        // New parameter sets while decoding (a change of picture size or
        // encoder settings): rebuild the session from them at once rather
        // than decode the new pictures with the old sets.
        if (decoderInited_ && length <= kParameterSetCapacity && !(nal[4] & 0x80)) {
            const int type = nal[4] & 0x1F;
            const bool changedSps = type == 7 && (length != sps_size_ || std::memcmp(sps_buffer_, nal + 4, std::size_t(length)) != 0);
            const bool changedPps = type == 8 && (length != pps_size_ || std::memcmp(pps_buffer_, nal + 4, std::size_t(length)) != 0);
            if (changedSps || changedPps) {
                au_size_ = 0;
                au_nal_count_ = 0;
                clear264VerifyContext();
                if (changedSps) {
                    std::memcpy(sps_buffer_, nal + 4, std::size_t(length));
                    sps_size_ = length;
                    pps_size_ = 0;  // wait for the PPS that goes with it
                } else {
                    std::memcpy(pps_buffer_, nal + 4, std::size_t(length));
                    pps_size_ = length;
                }
                decoderInited_ = false;
            }
        }
        if (!decoderInited_) {
            decodeInit(nal, length + 4);
        } else if (decodeWork(nal, length + 4) < 0) {
            return fail();
        }
        pos = end;
    }
    bool result = true;
    if (au_nal_count_ > 0) {
        if (!dummyIPushed_ && loadDummyIframe() == 0) dummyIPushed_ = true;
        if (!dummyIPushed_) {
            result = false;
        } else if (verifyCurrentFrame()) {
            const vt::OSStatus status = pushSampleBuffer(au_buf_.get(), au_size_);
            if (status != 0) {
                fnd::consoleLog("decode out imm:%d", status);
                result = false;
            }
        }
    }
    au_size_ = 0;
    au_nal_count_ = 0;
    return result;
}

int H264VTDecode::decodeInit(const std::uint8_t* nalWithPrefix, int size) {
    const int length = size - 4;
    const std::uint8_t* nal = nalWithPrefix + 4;
    if (sps_size_ == 0 || pps_size_ == 0) {
        if (length >= 1 && length <= kParameterSetCapacity && !(nal[0] & 0x80)) {
            const int type = nal[0] & 0x1F;
            if (type == 8) {
                std::memcpy(pps_buffer_, nal, std::size_t(length));
                pps_size_ = length;
            } else if (type == 7) {
                std::memcpy(sps_buffer_, nal, std::size_t(length));
                sps_size_ = length;
            }
        }
    }
    if (sps_size_ == 0 || pps_size_ == 0) return 0;

    safeReleaseDecodeSession();
    std::uint8_t clean[kParameterSetCapacity];
    int cleanLength = 0;
    sps_w_ = sps_h_ = sps_fps_ = 0;
    SPS parsed;
    const bool parsedOk = h264_remove_emulation_bytes(sps_buffer_, sps_size_, clean, &cleanLength) == 0 &&
                          h264_parse_sps(clean, cleanLength, &sps_w_, &sps_h_, &sps_fps_, &parsed) == 0;
    if (!parsedOk || sps_w_ > 4000 || sps_h_ > 3000 || sps_fps_ > 100) {
        fnd::consoleLog("SPS decode error");
        resetLater();
        return 0;
    }
    currentSPS_ = parsed;
    vt::FormatDescriptionRef format;
    if (vt::FormatDescription::createFromH264ParameterSets(sps_buffer_, std::size_t(sps_size_.load()), pps_buffer_,
                                                           std::size_t(pps_size_.load()), 4, &format) != vt::kNoErr) {
        fnd::consoleLog("SPS or PPS CMVideoFormat error");
        resetLater();
        return 0;
    }
    formatDesc_ = format;
    vt::DestinationAttributes attributes;
    attributes.pixelFormat = vt::kPixelFormat_420YpCbCr8Planar;
    attributes.width = format->width();
    attributes.height = format->height();
    attributes.openGLCompatible = true;
    std::weak_ptr<H264VTDecode> weakSelf = weak_from_this();
    const fnd::Micros started = fnd::Clock::monotonicNow();
    vt::DecompressionSessionRef session;
    const vt::OSStatus status = vt::DecompressionSession::create(
        format, attributes,
        [weakSelf](vt::OSStatus st, std::uint32_t, const vt::PixelBufferRef& buffer, vt::Time, vt::Time) {
            if (auto self = weakSelf.lock()) self->outputCallback(st, buffer);
        },
        &session);
    if (status != vt::kNoErr || !session) {
        formatDesc_.reset();
        resetLater();
        const int count = ++vt_session_fail_count;
        fnd::consoleLog("create decode session failed:%d c:%d", status, count);
        const bool slow = fnd::Clock::monotonicNow() - started > fnd::kMicrosPerSecond;
        if (count > 4 || slow) {
            if (auto d = delegate()) {
                fnd::consoleLog("use software decode");
                d->hardwareDecoderUnavailable();
            }
            hardwareUnavailable_ = true;
            vt_session_fail_count = 0;
        }
        return 0;
    }
    fnd::consoleLog("create decode session %d", decoder_create_count_);
    ++decoder_create_count_;
    vt_session_fail_count = 0;
    sessionRef_ = session;
    (void)sessionRef_->canAcceptFormatDescription(formatDesc_);
    if (sessionRef_ && formatDesc_) {
        decoderInited_ = true;
        dummyIPushed_ = false;
        decodeErrorCount_ = 0;
        if (loadDummyIframe() == 0) dummyIPushed_ = true;
    }
    return 0;
}

int H264VTDecode::decodeWork(const std::uint8_t* nalWithPrefix, int size) {
    if (size <= 4 || !sessionRef_ || (nalWithPrefix[4] & 0x80)) return -1;
    const std::uint8_t* nal = nalWithPrefix + 4;
    const int length = size - 4;
    const int type = nal[0] & 0x1F;
    if (type == 7 || type == 8 || type == 9) return 0;
    if (type > 12) return -1;
    if (au_size_ + 4 + length > kSampleCapacity) {
        fnd::consoleLog("error: au size:%d append:%d", au_size_, length);
        return 0;
    }
    putBigEndian32(au_buf_.get() + au_size_, std::uint32_t(length));
    std::memcpy(au_buf_.get() + au_size_ + 4, nal, std::size_t(length));
    au_size_ += 4 + length;
    ++au_nal_count_;
    // Only slices have slice headers; other units (SEI) are carried along.
    if (type == 1 || type == 5) sliceDecodeAdd(nal + 1, length - 1);
    return 0;
}

void H264VTDecode::sliceDecodeAdd(const std::uint8_t* payload, int size) {
    H264SliceRecord record;
    const bool parsed = h264_parse_slice_header(payload, size, &currentSPS_, &record) == 0;
    if (parsed && record.slice_type != kH264PictureTypeI && record.slice_type != kH264PictureTypeP) return;
    if (pic_slice_count_ < kMaxSlices) pic_slices_[pic_slice_count_++] = record;
}

bool H264VTDecode::verifyCurrentFrame() const {
    if (pic_slice_count_ == 0 || pic_slice_count_ == kMaxSlices || sps_w_ == 0 || sps_h_ == 0) return false;
    if (pic_slices_[0].first_mb_in_slice != 0) return false;
    for (int i = 1; i < pic_slice_count_; ++i) {
        if (pic_slices_[i].frame_num != pic_slices_[0].frame_num) return false;
        if (pic_slices_[i].first_mb_in_slice <= pic_slices_[i - 1].first_mb_in_slice) return false;
    }
    if (pic_slice_count_ == 1) return true;
    const int m = pic_slices_[1].first_mb_in_slice;
    if (m < 1) return false;
    const int total = (currentSPS_.mb_width + 1) * (currentSPS_.mb_height + 1);
    const int last = total - pic_slices_[pic_slice_count_ - 1].first_mb_in_slice;
    return !(float(last) / float(m) > 1.5f);
}

vt::OSStatus H264VTDecode::pushSampleBuffer(const std::uint8_t* sample, int size) {
    if (size <= 4 || !sessionRef_) return -1;
    std::uint32_t flagsOut = 0;
    const vt::OSStatus status = sessionRef_->decodeFrame(sample, std::size_t(size), {1, 30000}, {1, 30000}, &flagsOut);
    if (status != 0) fnd::consoleLog("decode status:%d, flagout:%d", status, flagsOut);
    return status;
}

int H264VTDecode::loadDummyIframe() {
    if (encoderType_ == 2) return 0;
    if (!formatDesc_) return -1;
    int rate = fps_;
    if (rate < 1 || rate > 60) rate = 30;
    // Its own buffer: the sample being assembled in au_buf stays intact.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kSampleCapacity));
    const int n = load_prebuilt_iframe(frame.data(), kSampleCapacity, formatDesc_->width(), formatDesc_->height(),
                                       rate, encoderType_);
    if (n <= 0) {
        hardwareUnavailable_ = true;
        return -1;
    }
    const vt::OSStatus status = pushSampleBuffer(frame.data(), n);
    if (status != 0) return status;
    fnd::consoleLog("push iframe success");
    return 0;
}

void H264VTDecode::outputCallback(vt::OSStatus status, const vt::PixelBufferRef& buffer) {
    if (!decoderInited_) return;
    if (status == 0 && buffer) {
        decodeErrorCount_ = 0;
        if (auto d = delegate()) d->decompressedFrame(buffer);
        return;
    }
    ++decodeErrorCount_;
    if (decodeErrorCount_ > 1) {
        fnd::consoleLog("decode callback status:%d, count:%d", status, decodeErrorCount_);
        decodeErrorCount_ = 0;
        resetLater();
    }
}

void H264VTDecode::resetInDecodeThread() {
    fnd::consoleLog("hardware decoder reset");
    decoderInited_ = false;
    dummyIPushed_ = false;
    decodeErrorCount_ = 0;
    sps_size_ = 0;
    pps_size_ = 0;
    au_size_ = 0;
    au_nal_count_ = 0;
    safeReleaseDecodeSession();
}

void H264VTDecode::resetLater() {
    sps_size_ = 0;
    pps_size_ = 0;
    decoderInited_ = false;
}

void H264VTDecode::dequeueAllFrames() {
    if (sessionRef_) sessionRef_->waitForAsynchronousFrames();
}

void H264VTDecode::safeReleaseDecodeSession() {
    if (sessionRef_) {
        sessionRef_->waitForAsynchronousFrames();
        sessionRef_->invalidate();
        sessionRef_.reset();
    }
    formatDesc_.reset();
}
