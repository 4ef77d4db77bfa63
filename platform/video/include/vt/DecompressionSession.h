#pragma once
// H.264 decompression sessions in the manner of the platform's video
// toolbox: a format description from the stream's parameter sets, a session
// with destination attributes and an output callback, and synchronous
// decoding of length-prefixed samples (the picture reaches the callback
// before decodeFrame returns). Backed by libavcodec (its software decoder on
// a machine without decoding hardware). Failures are status codes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vt/PixelBuffer.h"

namespace vt {

// Status codes of this layer.
constexpr OSStatus kNoErr = 0;
constexpr OSStatus kVTParameterErr = -12902;
constexpr OSStatus kVTAllocationFailedErr = -12904;
constexpr OSStatus kVTVideoDecoderBadDataErr = -12909;
constexpr OSStatus kVTVideoDecoderUnsupportedDataFormatErr = -12910;
constexpr OSStatus kVTVideoDecoderMalfunctionErr = -12911;
constexpr OSStatus kVTInvalidSessionErr = -12903;
constexpr OSStatus kCMFormatDescriptionError_InvalidParameter = -12710;

// Media time (value / timescale seconds).
struct Time {
    std::int64_t value = 0;
    std::int32_t timescale = 0;  // 0: invalid
    bool isValid() const { return timescale > 0; }
    double seconds() const { return timescale > 0 ? double(value) / timescale : 0.0; }
};

// The stream's parameter sets with the NAL length size of its samples, and
// the picture size (cropped) read from the sequence parameter set.
class FormatDescription {
public:
    // Parameter sets start at their NAL header byte (no start code).
    static OSStatus createFromH264ParameterSets(const std::uint8_t* sps, std::size_t spsSize,
                                                const std::uint8_t* pps, std::size_t ppsSize,
                                                int nalUnitHeaderLength,
                                                std::shared_ptr<const FormatDescription>* out);
    int width() const { return width_; }
    int height() const { return height_; }
    int nalUnitHeaderLength() const { return nalLength_; }
    const std::vector<std::uint8_t>& sps() const { return sps_; }
    const std::vector<std::uint8_t>& pps() const { return pps_; }
    bool equals(const FormatDescription& other) const;

private:
    std::vector<std::uint8_t> sps_, pps_;
    int nalLength_ = 4;
    int width_ = 0, height_ = 0;
};
using FormatDescriptionRef = std::shared_ptr<const FormatDescription>;

struct DestinationAttributes {
    std::uint32_t pixelFormat = kPixelFormat_420YpCbCr8Planar;
    int width = 0;   // 0: the format's
    int height = 0;
    bool openGLCompatible = true;
};

// Info flags of a decoded frame.
constexpr std::uint32_t kDecodeInfo_FrameDropped = 1u << 1;

// status 0 with a buffer: a picture; otherwise a failed decode with no buffer.
using OutputCallback =
    std::function<void(OSStatus status, std::uint32_t infoFlags, const PixelBufferRef& imageBuffer,
                       Time presentationTime, Time duration)>;

class DecompressionSession {
public:
    ~DecompressionSession();
    DecompressionSession(const DecompressionSession&) = delete;
    DecompressionSession& operator=(const DecompressionSession&) = delete;

    static OSStatus create(const FormatDescriptionRef& format, const DestinationAttributes& attributes,
                           OutputCallback callback, std::shared_ptr<DecompressionSession>* out);

    // Decodes one sample of NAL units, each behind a big-endian length of the
    // format's NAL length size. The bytes are read in place during the call.
    // The picture, or a failure, reaches the output callback before return.
    // infoFlagsOut may be null.
    OSStatus decodeFrame(const std::uint8_t* sample, std::size_t size, Time presentationTime,
                         Time duration, std::uint32_t* infoFlagsOut);
    // Whether samples of the given format can go to this session unchanged.
    bool canAcceptFormatDescription(const FormatDescriptionRef& format) const;
    // Delivers any picture still held by the decoder.
    OSStatus waitForAsynchronousFrames();
    // Ends the session; later decodes answer kVTInvalidSessionErr.
    void invalidate();
    bool isValid() const;
    const FormatDescriptionRef& formatDescription() const;

    // Machine capability: decoding here never uses hardware unless the
    // machine offers it; the session is the same either way.
    static bool isHardwareDecodeSupported();

private:
    DecompressionSession();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
using DecompressionSessionRef = std::shared_ptr<DecompressionSession>;

// The platform's fixed system version (the pipeline takes the session road
// from version 8 on).
double systemVersion();

}  // namespace vt
