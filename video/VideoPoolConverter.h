#pragma once
// Turns one finished frame pool into a movie (H.264 in a QuickTime file) and
// saves it into the photo library's album "ZYR Import", reporting progress,
// failure or completion on the main queue. The pool's frames are decoded by
// the session decoder (system version 8 and later) or the software decoder,
// and encoded again by the movie writer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "dispatch/Dispatch.h"
#include "fnd/Error.h"
#include "video/H264DecoderOutput.h"
#include "video/VideoPoolWriterContext.h"

class VideoFrameExtractor;
class H264VTDecode;
namespace av {
class MovieWriter;
class WriterInput;
class PixelBufferAdaptor;
}  // namespace av

class VideoPoolConverter : public H264DecoderOutput, public std::enable_shared_from_this<VideoPoolConverter> {
public:
    // (state, progress, error, result): 0 progress, 1 failed, 2 completed with
    // the saved asset's URL.
    using ReportBlock =
        std::function<void(std::int32_t state, float progress, const fnd::OptionalError& error, const std::string& result)>;

    // Saves the finished movie into the named album; the completion runs on
    // the main queue with the asset's URL (empty on failure) and an error.
    using AlbumCompletion = std::function<void(const std::string& result, const fnd::OptionalError& error)>;
    using AlbumWriter = std::function<void(const std::string& path, const std::string& album, AlbumCompletion completion)>;

    static constexpr const char* kErrorDomain = "VideoPoolConverter";
    static constexpr const char* kAlbumName = "ZYR Import";
    static constexpr const char* kWorkQueueName = "VideoPoolConverterWork";

    // Null without a pool.
    static std::shared_ptr<VideoPoolConverter> initWithPool(const VideoPoolWriterContextPtr& pool);
    // The album the movies go to (the application gives media's album
    // transfer, so this folder needs no layer above it). Without one a
    // conversion fails at once.
    static void setAlbumWriter(AlbumWriter writer);
    ~VideoPoolConverter() override;

    void startWithBlock(ReportBlock block);
    void cancel();

    float progress() const { return progress_.load(); }
    bool canceled() const { return canceled_.load(); }
    // Below 8.0 the software road, otherwise the session road (tests pick).
    void setSystemVersionForTesting(double version) { systemVersion_ = version; }
    // Where the movie is written (tmp/<pool name>.mov).
    std::string outputPath() const;

    void decompressedFrame(const vt::PixelBufferRef& imageBuffer) override;

private:
    explicit VideoPoolConverter(VideoPoolWriterContextPtr pool);
    void setUp(bool hardware);
    void frameLoop();
    void finish();
    void saveMovie();
    void report(std::int32_t state, float progress, const fnd::OptionalError& error, const std::string& result);
    fnd::Error error(std::int64_t code, const std::string& message) const;

    VideoPoolWriterContextPtr ctx_;
    AlbumWriter albumWriter_;
    mutable std::mutex blockMutex_;
    ReportBlock block_;
    std::atomic<float> progress_{0};
    std::atomic<bool> canceled_{false};
    std::atomic<bool> failedReported_{false};
    std::unique_ptr<VideoFrameExtractor> extractor_;
    std::shared_ptr<H264VTDecode> vtDecoder_;
    std::shared_ptr<av::MovieWriter> videoWriter_;
    std::shared_ptr<av::WriterInput> writerInput_;
    std::shared_ptr<av::PixelBufferAdaptor> adaptor_;
    dispatch::QueuePtr dispatchQueue_;
    std::uint32_t total_frame_count_ = 0;
    std::uint32_t on_video_frame_ = 0;
    std::atomic<bool> frameReadCompleted_{false};
    std::uint32_t index_ = 0;
    bool hardware_ = true;
    double systemVersion_;
    bool finishing_ = false;
};
