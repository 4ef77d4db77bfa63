#pragma once
// The live preview's size in points, shared by two threads: the main thread
// sets it while laying the screen out, and the previewer's queue reads it to
// size the movie view it makes. The lock lives here, outside screen code.

#include <mutex>

#include "video/VideoGeometry.h"

class ZYRPreviewSize {
public:
    VideoSize get() const {
        std::lock_guard<std::mutex> l(mutex_);
        return size_;
    }
    void set(VideoSize size) {
        std::lock_guard<std::mutex> l(mutex_);
        size_ = size;
    }

private:
    mutable std::mutex mutex_;
    VideoSize size_;
};
