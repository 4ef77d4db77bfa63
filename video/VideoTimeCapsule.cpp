/*
 * Buffers stream frames in a queue guarded by one mutex and passes them in batches to the shared
 * VideoPoolWriter. pushFrame appends a frame and trims the oldest; once the byte total passes the
 * flush threshold, flushAllToFile empties the queue through takeAll and gives the batch to the
 * writer. The pool calls flush first, then forward to the writer.
 */
#include "video/VideoTimeCapsule.h"

#include "fnd/NotificationCenter.h"
#include "video/VideoPoolWriter.h"

namespace {
void postReady(int value) {
    fnd::NotificationCenter::defaultCenter().post(kVideoCapsuleReadyNotification, fnd::Value(value));
}
}  // namespace

VideoTimeCapsule::VideoTimeCapsule() { postReady(0); }

VideoTimeCapsule::~VideoTimeCapsule() { clear(); }

void VideoTimeCapsule::deque() {
    if (videoCache_.empty()) return;
    _VideoCacheFrame& oldest = videoCache_.front();
    if (oldest.size != 0 && !oldest.data.empty()) video_cache_size_ -= oldest.size;
    videoCache_.pop_front();
}

bool VideoTimeCapsule::pushFrame(fnd::Data& frame) {
    bool flush = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A limit of 0 turns caching off. The upper bound exists because the record keeps the size
        // as a signed 32-bit value.
        if (videoCacheLimit_ == 0 || frame.empty() || frame.size() > 0x7FFFFFFF) return false;
        if (videoCache_.size() >= kMaxFrames) deque();
        _VideoCacheFrame record;
        record.size = std::int32_t(frame.size());
        record.timeTag = videoCacheTimeTag();
        record.data = std::move(frame);
        frame = fnd::Data();
        const std::int32_t size = record.size;
        videoCache_.push_back(std::move(record));
        // The total is raised before trimming, so the new frame counts towards the limit and the
        // oldest frames go first.
        video_cache_size_ += size;
        while (video_cache_size_ > videoCacheLimit_ && !videoCache_.empty()) deque();
        if (!cache_ready_notification_send_) {
            cache_ready_notification_send_ = true;
            postReady(1);
        }
        // With the default limit, 5,000,000 cached bytes plus a 300,000-byte frame make 5,300,000,
        // above 5,242,880, so the batch leaves. The flush waits until the lock is released,
        // because takeAll locks the same non-recursive mutex.
        flush = video_cache_size_ > kFlushThreshold;
    }
    if (flush) flushAllToFile();
    return true;
}

std::vector<_VideoCacheFrame> VideoTimeCapsule::takeAll() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<_VideoCacheFrame> frames;
    frames.reserve(videoCache_.size());
    while (!videoCache_.empty()) {
        video_cache_size_ -= videoCache_.front().size;
        frames.push_back(std::move(videoCache_.front()));
        videoCache_.pop_front();
    }
    return frames;
}

void VideoTimeCapsule::flushAllToFile() {
    std::vector<_VideoCacheFrame> frames = takeAll();
    if (frames.empty()) return;
    VideoPoolWriter::instance()->writeAsync(std::move(frames));
}

// Cached frames go to the writer rather than being dropped. Resetting the flag lets the next
// accepted frame post 1 again.
void VideoTimeCapsule::clear() {
    flushAllToFile();
    std::lock_guard<std::mutex> lock(lock_);
    cache_ready_notification_send_ = false;
    postReady(0);
}

void VideoTimeCapsule::beginVideoPoolWithThumbnail(gl::ImagePtr thumbnail) {
    flushAllToFile();
    auto writer = VideoPoolWriter::instance();
    writer->setPlaybackFps(playbackFPS());
    writer->setResolution(videoSize());
    writer->beginVideoPoolWithThumbnail(std::move(thumbnail));
}

void VideoTimeCapsule::clipVideoPoolWithThumbnail(gl::ImagePtr thumbnail) {
    flushAllToFile();
    VideoPoolWriter::instance()->clipVideoPoolWithThumbnail(std::move(thumbnail));
}

// Flushing first hands over the frames still cached before the writer is told to end.
void VideoTimeCapsule::endVideoPool() {
    flushAllToFile();
    VideoPoolWriter::instance()->endVideoPool();
}

// Takes effect at the next pushFrame; nothing already cached is trimmed here.
void VideoTimeCapsule::setVideoCacheLimit(std::int32_t limit) {
    std::lock_guard<std::mutex> lock(lock_);
    videoCacheLimit_ = limit;
}

void VideoTimeCapsule::setPlaybackFPS(std::int32_t fps) {
    std::lock_guard<std::mutex> lock(lock_);
    playbackFPS_ = fps;
}

void VideoTimeCapsule::setVideoSize(VideoSize size) {
    std::lock_guard<std::mutex> lock(lock_);
    videoSize_ = size;
}

std::int32_t VideoTimeCapsule::playbackFPS() const {
    std::lock_guard<std::mutex> lock(lock_);
    return playbackFPS_;
}

VideoSize VideoTimeCapsule::videoSize() const {
    std::lock_guard<std::mutex> lock(lock_);
    return videoSize_;
}

std::size_t VideoTimeCapsule::frameCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return videoCache_.size();
}

std::int32_t VideoTimeCapsule::videoCacheSize() const {
    std::lock_guard<std::mutex> lock(lock_);
    return video_cache_size_;
}
