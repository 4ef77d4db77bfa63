#pragma once
// Writes movies: one H.264 video input fed with pixel buffers at
// presentation times through an adaptor, into a QuickTime (.mov) or MPEG-4
// file. The input is pulled: it calls the request block on the given queue
// whenever it wants more pictures, so memory stays bounded whatever the
// length. Encoding happens inside append, on the caller's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "av/Time.h"
#include "dispatch/Dispatch.h"
#include "fnd/Error.h"
#include "vt/PixelBuffer.h"

namespace av {

inline constexpr const char* kFileTypeQuickTimeMovie = "com.apple.quicktime-movie";
inline constexpr const char* kFileTypeMPEG4 = "public.mpeg-4";
inline constexpr const char* kVideoCodecH264 = "avc1";
inline constexpr const char* kErrorDomain = "AVFoundationErrorDomain";

enum class WriterStatus { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

struct VideoSettings {
    std::string codec = kVideoCodecH264;
    int width = 0;
    int height = 0;
    int averageBitRate = 0;   // 0: quality-based
    int expectedFrameRate = 30;
};

class MovieWriter;

class WriterInput : public std::enable_shared_from_this<WriterInput> {
public:
    static std::shared_ptr<WriterInput> create(const VideoSettings& settings);
    const VideoSettings& settings() const { return settings_; }

    bool isReadyForMoreMediaData() const;
    // The block is called on the queue while the input is ready; when it
    // returns with the input still open, it is called again later.
    void requestMediaDataWhenReady(const dispatch::QueuePtr& queue, std::function<void()> block);
    void markAsFinished();
    bool isFinished() const;

    // Pictures handed on in one request before the input pauses to let other
    // work run (tests lower it).
    void setBatchSize(int n);

private:
    friend class MovieWriter;
    friend class PixelBufferAdaptor;
    explicit WriterInput(VideoSettings settings) : settings_(std::move(settings)) {}
    void schedule();
    void noteAppended();

    VideoSettings settings_;
    mutable std::mutex mutex_;
    std::weak_ptr<MovieWriter> writer_;
    dispatch::QueuePtr queue_;
    std::function<void()> block_;
    bool finished_ = false;
    bool scheduled_ = false;
    int appendedInRequest_ = 0;
    int batchSize_ = 16;
};

class PixelBufferAdaptor {
public:
    static std::shared_ptr<PixelBufferAdaptor> create(const std::shared_ptr<WriterInput>& input,
                                                      std::uint32_t sourcePixelFormat);
    // Encodes the picture at the time. False when the writer is not writing,
    // the input is finished, or the picture cannot be encoded.
    bool append(const vt::PixelBufferRef& buffer, Time presentationTime);
    std::uint32_t sourcePixelFormat() const { return format_; }

private:
    PixelBufferAdaptor(std::shared_ptr<WriterInput> input, std::uint32_t format)
        : input_(std::move(input)), format_(format) {}
    std::shared_ptr<WriterInput> input_;
    std::uint32_t format_;
};

class MovieWriter : public std::enable_shared_from_this<MovieWriter> {
public:
    // An existing file at the path is replaced when writing starts.
    static std::shared_ptr<MovieWriter> create(const std::string& path, const std::string& fileType,
                                               fnd::OptionalError* error);
    ~MovieWriter();

    bool canAddInput(const std::shared_ptr<WriterInput>& input) const;
    void addInput(const std::shared_ptr<WriterInput>& input);
    bool startWriting();
    void startSessionAtSourceTime(Time time);
    // Completes the file; the handler runs on the calling thread once done.
    void finishWriting(std::function<void()> completion);
    void cancelWriting();

    WriterStatus status() const;
    fnd::OptionalError error() const;
    const std::string& path() const { return path_; }
    int appendedFrames() const;

private:
    friend class PixelBufferAdaptor;
    MovieWriter(std::string path, std::string format);
    bool appendPicture(const vt::PixelBufferRef& buffer, Time time);
    void fail(const std::string& message);
    void closeOutput(bool writeTrailer);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string format_;
    mutable std::mutex mutex_;
};

}  // namespace av
