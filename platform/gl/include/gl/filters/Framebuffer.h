#pragma once
// The chain's frame buffers: an RGBA texture with its framebuffer object,
// lent by the processing context's cache and locked while someone reads or
// writes it; the last unlock gives it back to the cache for the next frame
// of that size. Made and used on the processing queue.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace gl {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

class FramebufferCache;

class Framebuffer : public std::enable_shared_from_this<Framebuffer> {
public:
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    FrameSize size() const { return size_; }
    unsigned texture() const { return texture_; }
    unsigned framebuffer() const { return framebuffer_; }
    // Binds it with the viewport over all of it.
    void activate() const;
    void lock();
    // The last unlock gives it back to its cache.
    void unlock();
    int lockCount() const;
    // Reads its pixels, rows as stored (row 0 first), into `rgba`.
    void readRGBA(std::uint8_t* rgba, std::size_t bytesPerRow) const;

private:
    friend class FramebufferCache;
    Framebuffer(FrameSize size, std::weak_ptr<FramebufferCache> cache);
    FrameSize size_;
    unsigned texture_ = 0, framebuffer_ = 0;
    mutable std::mutex mutex_;
    int locks_ = 0;
    std::weak_ptr<FramebufferCache> cache_;
};
using FramebufferPtr = std::shared_ptr<Framebuffer>;

class FramebufferCache : public std::enable_shared_from_this<FramebufferCache> {
public:
    // A frame buffer of that size, locked once: an idle one when there is
    // one, else a new one.
    FramebufferPtr fetch(FrameSize size);
    // Idle frame buffers held.
    std::size_t idleCount() const;
    // Frame buffers ever made (for tests of reuse).
    std::size_t madeCount() const;
    // Deletes the idle ones (on the processing queue).
    void purge();

    FramebufferCache() = default;

private:
    friend class Framebuffer;
    void giveBack(FramebufferPtr framebuffer);
    mutable std::mutex mutex_;
    std::multimap<std::pair<int, int>, FramebufferPtr> idle_;
    std::size_t made_ = 0;
};

}  // namespace gl
