#pragma once
// Pixel buffers: planar pictures with lockable base addresses, reference
// counted (shared_ptr) and drawn from pools, so decoding allocates nothing per
// frame once the pool is warm. The planes of a 'y420' buffer are Y, Cb, Cr.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vt {

using OSStatus = std::int32_t;

// Four-character pixel formats.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}
constexpr std::uint32_t kPixelFormat_420YpCbCr8Planar = fourCC('y', '4', '2', '0');          // three planes
constexpr std::uint32_t kPixelFormat_420YpCbCr8BiPlanarFullRange = 875704422;                  // '420f'
constexpr std::uint32_t kPixelFormat_32BGRA = 1111970369;                                      // 'BGRA'

constexpr OSStatus kPixelBufferSuccess = 0;
constexpr OSStatus kPixelBufferErrorInvalidPixelFormat = -6680;
constexpr OSStatus kPixelBufferErrorInvalidSize = -6681;
constexpr OSStatus kPixelBufferErrorAllocationFailed = -6662;

class PixelBufferPool;

class PixelBuffer {
public:
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // A free-standing buffer (not pooled). Null for an unknown format or a
    // size outside 1..8192.
    static std::shared_ptr<PixelBuffer> create(int width, int height, std::uint32_t pixelFormat);
    // A buffer over planes that someone else owns (a decoder's picture, say):
    // `owner` is held as long as the buffer lives, and nothing is copied.
    // One address and row spacing per plane of the format.
    static std::shared_ptr<PixelBuffer> createWithPlanarBytes(int width, int height, std::uint32_t pixelFormat,
                                                              const std::uint8_t* const planes[],
                                                              const std::size_t bytesPerRow[],
                                                              std::shared_ptr<const void> owner);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t pixelFormat() const { return format_; }
    std::size_t planeCount() const { return planes_.size(); }
    bool isPlanar() const { return planes_.size() > 1; }

    // Base addresses are valid only between lock and unlock. Locks nest.
    OSStatus lockBaseAddress(bool readOnly = false);
    OSStatus unlockBaseAddress(bool readOnly = false);
    bool isLocked() const;

    // Null when the buffer is not locked or the plane does not exist.
    std::uint8_t* baseAddressOfPlane(std::size_t plane) const;
    std::size_t bytesPerRowOfPlane(std::size_t plane) const;
    int widthOfPlane(std::size_t plane) const;
    int heightOfPlane(std::size_t plane) const;

    // YCbCr matrix tag (601 or 709); 601 by default.
    int yCbCrMatrix() const { return matrix_; }
    void setYCbCrMatrix(int m) { matrix_ = m; }

private:
    friend class PixelBufferPool;
    PixelBuffer() = default;
    // Sets the size and planes_; the bytes of storage they need, 0 when invalid.
    std::size_t layOut(int width, int height, std::uint32_t format);
    bool allocate(int width, int height, std::uint32_t format);

    struct Plane {
        std::size_t offset = 0, bytesPerRow = 0, bytesPerPixel = 1;
        int width = 0, height = 0;
    };
    int width_ = 0, height_ = 0;
    std::uint32_t format_ = 0;
    int matrix_ = 601;
    std::vector<std::uint8_t> storage_;
    std::vector<Plane> planes_;
    std::vector<std::uint8_t*> external_;  // planes of another owner, when set
    std::shared_ptr<const void> owner_;
    mutable std::mutex lockMutex_;
    int lockCount_ = 0;
};

using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// Recycles buffers of one size and format: a buffer whose last reference
// goes returns its storage to the pool (while the pool lives).
class PixelBufferPool : public std::enable_shared_from_this<PixelBufferPool> {
public:
    static std::shared_ptr<PixelBufferPool> create(int width, int height, std::uint32_t pixelFormat,
                                                   std::size_t maxFree = 8);
    // A buffer from the pool, or null when the size or format is invalid.
    PixelBufferRef makeBuffer();

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t pixelFormat() const { return format_; }
    // Buffers ever allocated by the pool (for tests of reuse).
    std::size_t allocationCount() const;
    std::size_t freeCount() const;

    PixelBufferPool(int width, int height, std::uint32_t format, std::size_t maxFree);

private:
    void recycle(PixelBuffer* buffer);
    int width_, height_;
    std::uint32_t format_;
    std::size_t maxFree_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<PixelBuffer>> free_;
    std::size_t allocations_ = 0;
};

}  // namespace vt
