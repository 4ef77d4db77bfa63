#pragma once
// Decodes Annex-B access units through a decompression session built from
// the stream's parameter sets. Each unit is rewritten into one
// length-prefixed sample, checked for complete slices, decoded
// synchronously and its picture handed to the delegate. A fresh session is
// primed with a prebuilt I-frame first. Repeated session failures, or a
// missing prebuilt I-frame, give up the session road for good.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "video/H264DecoderOutput.h"
#include "video/H264Parsing.h"
#include "vt/DecompressionSession.h"

class H264VTDecode : public std::enable_shared_from_this<H264VTDecode> {
public:
    static constexpr int kParameterSetCapacity = 256;
    static constexpr int kNaluCapacity = 1048576;
    static constexpr int kSampleCapacity = 2097152;
    static constexpr int kMaxSlices = 30;

    // Null when the buffers cannot be allocated.
    static std::shared_ptr<H264VTDecode> create();
    ~H264VTDecode();
    H264VTDecode(const H264VTDecode&) = delete;
    H264VTDecode& operator=(const H264VTDecode&) = delete;

    // True when the unit was decoded, held back as incomplete or carried no
    // picture; false when it was refused or the session refused the sample.
    bool decodeCompleteFrame(const std::uint8_t* bytes, int size);
    void resetInDecodeThread();
    // Safe from another thread between units.
    void resetLater();
    void dequeueAllFrames();
    void safeReleaseDecodeSession();

    int fps() const { return fps_.load(); }
    void setFps(int fps) { fps_ = fps; }
    int encoderType() const { return encoderType_.load(); }
    void setEncoderType(int type) { encoderType_ = type; }
    bool hardware_unavailable() const { return hardwareUnavailable_.load(); }
    bool decoderInited() const { return decoderInited_.load(); }
    bool dummyIPushed() const { return dummyIPushed_; }
    int decodeErrorCount() const { return decodeErrorCount_; }
    int decoderCreateCount() const { return decoder_create_count_; }
    int spsWidth() const { return sps_w_; }
    int spsHeight() const { return sps_h_; }

    void setDelegate(std::weak_ptr<H264DecoderOutput> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<H264DecoderOutput> delegate() const { return delegate_.lock(); }

    // Sessions that failed to build in a row, shared by every instance.
    static int sessionFailCount();
    static void setSessionFailCountForTesting(int count);

private:
    H264VTDecode();
    void clear264VerifyContext() { pic_slice_count_ = 0; }
    int decodeInit(const std::uint8_t* nalWithPrefix, int size);
    int decodeWork(const std::uint8_t* nalWithPrefix, int size);
    void sliceDecodeAdd(const std::uint8_t* payload, int size);
    bool verifyCurrentFrame() const;
    vt::OSStatus pushSampleBuffer(const std::uint8_t* sample, int size);
    int loadDummyIframe();
    void outputCallback(vt::OSStatus status, const vt::PixelBufferRef& buffer);

    vt::DecompressionSessionRef sessionRef_;
    vt::FormatDescriptionRef formatDesc_;
    std::uint8_t sps_buffer_[kParameterSetCapacity] = {};
    std::uint8_t pps_buffer_[kParameterSetCapacity] = {};
    std::atomic<int> sps_size_{0};
    std::atomic<int> pps_size_{0};
    std::atomic<int> fps_{30};
    // Not zeroed: a stream's units are a few kilobytes, and only the pages
    // written are taken from the system.
    std::unique_ptr<std::uint8_t[]> nalu_buf_;
    std::unique_ptr<std::uint8_t[]> au_buf_;
    int au_size_ = 0;
    int au_nal_count_ = 0;
    int decoder_create_count_ = 0;
    SPS currentSPS_;
    int sps_w_ = 0, sps_h_ = 0, sps_fps_ = 0;
    int pic_slice_count_ = 0;
    H264SliceRecord pic_slices_[kMaxSlices];
    std::atomic<bool> decoderInited_{false};
    bool dummyIPushed_ = false;
    std::atomic<bool> hardwareUnavailable_{false};
    std::weak_ptr<H264DecoderOutput> delegate_;
    int decodeErrorCount_ = 0;
    std::atomic<int> encoderType_{1};
};
