#pragma once
// One frame pool: a file of raw access units written as a ring inside a
// fixed size, and an info archive beside it ("<pool>.info") that lists
// where each frame lies. A context is either being recorded (touched only on
// the pool writer's queue) or loaded from disk for reading by one reader.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Date.h"
#include "fnd/Value.h"
#include "gl/Image.h"
#include "video/VideoGeometry.h"
#include "video/VideoPoolFrames.h"

class VideoPoolWriterContext {
public:
    static constexpr std::uint32_t kMaxCachedFrame = 10485760;  // 10 MiB
    static constexpr std::uint32_t kMinReadCache = 262144;      // 256 KiB

    // The pool folder: "videoCache" in the documents folder.
    static std::string VideoCachePath();
    // A finished pool, or null when its info archive is missing or damaged,
    // its file length differs from the archive, or it lists no frame.
    static std::shared_ptr<VideoPoolWriterContext> LoadWithFile(const std::string& path);
    // A new empty pool (no file until the first batch).
    static std::shared_ptr<VideoPoolWriterContext> initWithNewFile(const std::string& path, gl::ImagePtr thumbnail,
                                                                   std::uint32_t maxiumSize);

    // Writes a batch through a stream opened for update; the caller keeps
    // and releases the frames. 0, or the errno of a seek, write or flush
    // that failed (a full disk): the bytes of this batch are then not all
    // in the file.
    int flushToFile(std::FILE* file, int count, const _VideoCacheFrame* frames);
    void closeFile() { fileClosed_ = true; }
    bool fileClosed() const { return fileClosed_; }

    std::uint32_t frameCount() const { return std::uint32_t(framelist_.size()); }
    // The frame's bytes inside the read cache (valid until the next read), or
    // null with size 0.
    const std::uint8_t* readFrameAt(std::uint32_t index, std::uint32_t* frameSize);
    double playbackDuration() const;

    const std::optional<fnd::Date>& createDate() const { return createDate_; }
    void setCreateDate(fnd::Date date) { createDate_ = date; }
    const gl::ImagePtr& thumbnail() const { return thumbnail_; }
    const std::string& poolFilePath() const { return poolFilePath_; }
    void setPoolFilePath(const std::string& path) { poolFilePath_ = path; }
    std::string infoPath() const { return poolFilePath_ + ".info"; }
    int playbackFps() const { return playbackFps_; }
    void setPlaybackFps(int fps) { playbackFps_ = fps; }
    VideoSize frameResolution() const { return frameResolution_; }
    void setFrameResolution(VideoSize size) { frameResolution_ = size; }
    std::uint32_t maxiumFileSize() const { return maxiumFileSize_; }
    std::uint32_t currentFileSize() const { return currentFileSize_; }
    std::uint32_t headOffset() const { return headOffset_; }
    std::uint32_t tailOffset() const { return tailOffset_; }
    int workmode() const { return workmode_; }
    const std::deque<_VideoPoolFrame>& framelist() const { return framelist_; }

    fnd::Dictionary encodeWithCoder() const;
    static std::shared_ptr<VideoPoolWriterContext> initWithCoder(const fnd::Dictionary& archive);
    // Rewrites the info archive (only when frames are listed).
    void flushFrameList();

private:
    VideoPoolWriterContext() = default;
    bool allocPoolTail(std::uint32_t len);
    bool freePoolHead(std::uint32_t need);
    bool verifyContext() const;
    void feedFrameCache(std::uint32_t index);

    std::deque<_VideoPoolFrame> framelist_;
    std::string poolFilePath_;
    std::optional<fnd::Date> createDate_;
    gl::ImagePtr thumbnail_;
    int playbackFps_ = 30;
    VideoSize frameResolution_{1280, 720};
    std::uint32_t maxiumFileSize_ = 0;
    std::uint32_t currentFileSize_ = 0;
    std::uint32_t headOffset_ = 0;
    std::uint32_t tailOffset_ = 0;
    int workmode_ = 0;
    bool fileClosed_ = false;
    std::vector<std::uint8_t> cachedFrameData_;
    std::uint32_t cachedMenorySize_ = 0;
    std::uint32_t cachedOffsetInfile_ = 0;
    std::uint32_t cachedSize_ = 0;
};

using VideoPoolWriterContextPtr = std::shared_ptr<VideoPoolWriterContext>;
