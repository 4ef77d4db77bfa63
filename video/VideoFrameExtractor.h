#pragma once
// Cuts the live Annex-B byte stream into access units with the decoder
// library's H.264 parser, learns the frame rate from each SPS, can hold
// everything back until a key unit, and decodes units in software.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "fnd/Data.h"
#include "video/YUVFrameBuffer.h"
#include "vt/PixelBuffer.h"

class VideoDataProcessDelegate {
public:
    virtual ~VideoDataProcessDelegate() = default;
    // Bytes valid only during the call.
    virtual void processVideoData(const std::uint8_t* bytes, int length) = 0;
};

class VideoFrameExtractor {
public:
    // Receives each complete unit as a copy that it then owns.
    using OutputBlock = std::function<void(fnd::Data&& unit)>;
    using DecodeCallback = std::function<void(bool gotPicture)>;

    // The most bytes the parser gathers for one unit. Twice the largest
    // sample the session decoder takes (H264VTDecode::kSampleCapacity) and
    // above a raw 1080p picture (3.1 MB), so no real stream reaches it; past
    // it the bytes are dropped until the next start code.
    static constexpr std::size_t kMaxUnitSize = 4u << 20;

    VideoFrameExtractor();  // initExtractor
    ~VideoFrameExtractor();  // freeExtractor
    VideoFrameExtractor(const VideoFrameExtractor&) = delete;
    VideoFrameExtractor& operator=(const VideoFrameExtractor&) = delete;

    void initExtractor();
    void freeExtractor();
    // Forgets all parser and decoder state.
    void clearBuffer();
    // Forgets only the bytes of an unfinished unit; the decoder is kept.
    void resetParser();

    void parseVideo(const std::uint8_t* bytes, int length, const OutputBlock& block);
    // Units cut short at kMaxUnitSize so far (each logged once).
    int overlongUnits() const { return overlongUnits_.load(); }
    // Decodes one unit synchronously; the caller keeps the bytes. The
    // callback runs after the extractor's lock is released.
    void decodeVideo(const std::uint8_t* bytes, int length, const DecodeCallback& callback);
    void getYuvFrame(YUVFrameBuffer* frame);
    // A new 'y420' buffer holding the last picture, or null.
    vt::PixelBufferRef getCVImage();

    void setShouldVerifyVideoStream(bool verify);
    bool shouldVerifyVideoStream() const;
    int frameRate() const { return frameRate_.load(); }
    int outputWidth() const { return outputWidth_.load(); }
    int outputHeight() const { return outputHeight_.load(); }
    bool hasDecoder() const;

    void setDelegate(std::weak_ptr<VideoDataProcessDelegate> delegate);
    std::shared_ptr<VideoDataProcessDelegate> delegate() const;

private:
    bool createCodec();  // under the lock
    bool decodeUnit(const std::uint8_t* bytes, int length);  // takes the lock; true with a new picture
    struct Impl;
    std::unique_ptr<Impl> impl_;
    mutable std::recursive_mutex lock_;
    // Under the lock: feeds the parser at most up to the unit limit, and
    // while dropping skips to the next start code. The bytes used.
    int feedParser(const std::uint8_t* p, int remaining, std::uint8_t** out, int* outSize);
    std::atomic<int> overlongUnits_{0};
    std::atomic<int> frameRate_{0};
    std::atomic<int> outputWidth_{0};
    std::atomic<int> outputHeight_{0};
    std::atomic<bool> shouldVerifyVideoStream_{false};
    std::weak_ptr<VideoDataProcessDelegate> delegate_;
    mutable std::mutex delegateMutex_;
};
