#pragma once
// Keeps the most recent frames of the live stream in memory and hands them
// in batches to the pool writer, which keeps them while a pool is being
// recorded. Posts "video_capsule_ready" (object: fnd::Value 0 or 1) when it
// holds frames again after being emptied, and 0 when emptied.

#include <cstdint>
#include <deque>
#include <mutex>

#include "fnd/Data.h"
#include "gl/Image.h"
#include "video/VideoGeometry.h"
#include "video/VideoPoolFrames.h"

inline constexpr const char* kVideoCapsuleReadyNotification = "video_capsule_ready";

class VideoTimeCapsule {
public:
    static constexpr std::size_t kMaxFrames = 2048;
    static constexpr std::int32_t kDefaultCacheLimit = 20971520;
    static constexpr std::int32_t kFlushThreshold = 5242880;

    VideoTimeCapsule();
    ~VideoTimeCapsule();  // clears
    VideoTimeCapsule(const VideoTimeCapsule&) = delete;
    VideoTimeCapsule& operator=(const VideoTimeCapsule&) = delete;

    // True: the capsule took the bytes (frame is left empty). False: nothing
    // was cached and the caller keeps them.
    bool pushFrame(fnd::Data& frame);
    void clear();
    void flushAllToFile();
    void beginVideoPoolWithThumbnail(gl::ImagePtr thumbnail);
    void clipVideoPoolWithThumbnail(gl::ImagePtr thumbnail);
    void endVideoPool();

    void setVideoCacheLimit(std::int32_t limit);
    void setPlaybackFPS(std::int32_t fps);
    void setVideoSize(VideoSize size);
    std::int32_t playbackFPS() const;
    VideoSize videoSize() const;

    std::size_t frameCount() const;
    std::int32_t videoCacheSize() const;

private:
    void deque();  // under lock_
    std::vector<_VideoCacheFrame> takeAll();

    mutable std::mutex lock_;
    std::deque<_VideoCacheFrame> videoCache_;
    std::int32_t video_cache_size_ = 0;
    bool cache_ready_notification_send_ = false;
    std::int32_t videoCacheLimit_ = kDefaultCacheLimit;
    std::int32_t playbackFPS_ = 30;
    VideoSize videoSize_{1280, 720};
};
