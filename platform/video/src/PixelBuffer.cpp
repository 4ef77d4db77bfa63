/*
 * Lays out, allocates and recycles pixel buffers. A buffer's planes sit either in its own single
 * block or in memory that a held owner keeps alive, and the same layout code validates both kinds.
 * Base addresses are handed out only while the lock count is above zero. A pool gives out buffers
 * whose deleter brings them back, through a weak reference, so buffers may outlive their pool.
 */
#include "vt/PixelBuffer.h"

namespace vt {

namespace {
// Rounds up to a multiple of 16: 16 stays 16 and 17 becomes 32.
std::size_t align16(std::size_t v) { return (v + 15) & ~std::size_t(15); }
}

PixelBuffer::~PixelBuffer() = default;

bool PixelBuffer::allocate(int width, int height, std::uint32_t format) {
    const std::size_t total = layOut(width, height, format);
    if (total == 0) return false;
    storage_.assign(total, 0);
    return true;
}

// Computes plane geometry without allocating. Planes follow one another in one block: a 100x50
// 'y420' picture has rows of 112, 64 and 64 bytes, offsets 0, 5600 and 7200, and a total of 8800.
// Zero means invalid, and the size and format fields are then left unset.
std::size_t PixelBuffer::layOut(int width, int height, std::uint32_t format) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) return 0;
    planes_.clear();
    std::size_t total = 0;
    auto addPlane = [&](int w, int h, std::size_t bytesPerPixel) {
        Plane p;
        p.width = w;
        p.height = h;
        p.bytesPerPixel = bytesPerPixel;
        p.bytesPerRow = align16(std::size_t(w) * bytesPerPixel);
        p.offset = total;
        total += p.bytesPerRow * std::size_t(h);
        planes_.push_back(p);
    };
    // Rounded up so that an odd last column or row still has chroma: a width of 5 gives 3.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    switch (format) {
        case kPixelFormat_420YpCbCr8Planar:
            addPlane(width, height, 1);
            addPlane(cw, ch, 1);
            addPlane(cw, ch, 1);
            break;
        case kPixelFormat_420YpCbCr8BiPlanarFullRange:
            addPlane(width, height, 1);
            // Cb and Cr interleaved, hence two bytes per chroma pixel.
            addPlane(cw, ch, 2);
            break;
        case kPixelFormat_32BGRA:
            addPlane(width, height, 4);
            break;
        default:
            return 0;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    return total;
}

std::shared_ptr<PixelBuffer> PixelBuffer::create(int width, int height, std::uint32_t pixelFormat) {
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
    if (!buffer->allocate(width, height, pixelFormat)) return nullptr;
    return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::createWithPlanarBytes(int width, int height, std::uint32_t pixelFormat,
                                                                const std::uint8_t* const planes[],
                                                                const std::size_t bytesPerRow[],
                                                                std::shared_ptr<const void> owner) {
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
    // layOut serves here for validation and plane sizes only; storage_ stays empty.
    if (!planes || !bytesPerRow || buffer->layOut(width, height, pixelFormat) == 0) return nullptr;
    for (std::size_t i = 0; i < buffer->planes_.size(); ++i) {
        Plane& p = buffer->planes_[i];
        // A row must hold at least the plane's visible pixels. Any failure returns null, and the
        // owner reference passed in is then dropped.
        if (!planes[i] || bytesPerRow[i] < std::size_t(p.width) * p.bytesPerPixel) return nullptr;
        p.bytesPerRow = bytesPerRow[i];
        p.offset = 0;
        // The const is cast away to fit the common accessor, so writing through a base address
        // changes the owner's memory.
        buffer->external_.push_back(const_cast<std::uint8_t*>(planes[i]));
    }
    buffer->owner_ = std::move(owner);
    return buffer;
}

// Only counts; the read-only argument is ignored, and several holders may have the buffer locked
// at once. The mutex protects the counter, not the pixels.
OSStatus PixelBuffer::lockBaseAddress(bool) {
    std::lock_guard<std::mutex> lock(lockMutex_);
    ++lockCount_;
    return kPixelBufferSuccess;
}

OSStatus PixelBuffer::unlockBaseAddress(bool) {
    std::lock_guard<std::mutex> lock(lockMutex_);
    if (lockCount_ == 0) return -6671;  // not locked
    --lockCount_;
    return kPixelBufferSuccess;
}

bool PixelBuffer::isLocked() const {
    std::lock_guard<std::mutex> lock(lockMutex_);
    return lockCount_ > 0;
}

std::uint8_t* PixelBuffer::baseAddressOfPlane(std::size_t plane) const {
    // isLocked takes lockMutex_, so this must not be called with that mutex held.
    if (plane >= planes_.size() || !isLocked()) return nullptr;
    if (!external_.empty()) return external_[plane];
    return const_cast<std::uint8_t*>(storage_.data()) + planes_[plane].offset;
}

std::size_t PixelBuffer::bytesPerRowOfPlane(std::size_t plane) const {
    return plane < planes_.size() ? planes_[plane].bytesPerRow : 0;
}

int PixelBuffer::widthOfPlane(std::size_t plane) const {
    return plane < planes_.size() ? planes_[plane].width : 0;
}

int PixelBuffer::heightOfPlane(std::size_t plane) const {
    return plane < planes_.size() ? planes_[plane].height : 0;
}

PixelBufferPool::PixelBufferPool(int width, int height, std::uint32_t format, std::size_t maxFree)
    : width_(width), height_(height), format_(format), maxFree_(maxFree) {}

std::shared_ptr<PixelBufferPool> PixelBufferPool::create(int width, int height, std::uint32_t pixelFormat,
                                                         std::size_t maxFree) {
    // The 1x1 buffer is a probe: it fails exactly when layOut does not know the format, which
    // spares a second list of formats here.
    if (!PixelBuffer::create(1, 1, pixelFormat) || width < 1 || height < 1 || width > 8192 || height > 8192)
        return nullptr;
    return std::make_shared<PixelBufferPool>(width, height, pixelFormat, maxFree);
}

// Takes the most recently returned buffer, or allocates when none is free. A reused buffer still
// holds its earlier pixels; only a new one is zeroed.
PixelBufferRef PixelBufferPool::makeBuffer() {
    std::unique_ptr<PixelBuffer> buffer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!buffer) {
        buffer.reset(new PixelBuffer());
        if (!buffer->allocate(width_, height_, format_)) return nullptr;
        // Allocation happens outside the lock so that other threads are not held up; only the
        // counter needs it.
        std::lock_guard<std::mutex> lock(mutex_);
        ++allocations_;
    }
    // Weak, so buffers in use do not keep the pool alive. When the last reference goes, the
    // deleter either pins the pool and recycles, or deletes the buffer if the pool is gone.
    std::weak_ptr<PixelBufferPool> weakPool = weak_from_this();
    return PixelBufferRef(buffer.release(), [weakPool](PixelBuffer* b) {
        if (auto pool = weakPool.lock()) {
            pool->recycle(b);
        } else {
            delete b;
        }
    });
}

void PixelBufferPool::recycle(PixelBuffer* buffer) {
    // Takes ownership first, so the buffer is freed on return if it is not kept.
    std::unique_ptr<PixelBuffer> owned(buffer);
    {
        std::lock_guard<std::mutex> l(buffer->lockMutex_);
        // Clears locks the last user left open, so the next user starts with an unlocked buffer.
        buffer->lockCount_ = 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // When maxFree_ buffers are already waiting, this one is deleted instead. The lock is declared
    // after owned and so is released before that deletion.
    if (free_.size() < maxFree_) free_.push_back(std::move(owned));
}

std::size_t PixelBufferPool::allocationCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return allocations_;
}

std::size_t PixelBufferPool::freeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
}

}  // namespace vt
