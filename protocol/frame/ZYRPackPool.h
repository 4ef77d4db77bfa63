#pragma once
// Free lists of memory blocks for packets and their bodies. The decoder makes
// a packet per heard frame and the main queue lets it go a moment later, so
// the same few sizes come back at link rate: a block returned here is handed
// out again instead of going through the heap. Thread-safe (made on a link
// thread, released on the main thread).
//
//   auto p = std::allocate_shared<ZYRCameraPushPack>(zyr::pack::PoolAllocator<ZYRCameraPushPack>{});

#include <cstddef>
#include <cstdint>

#include "fnd/Sanitizers.h"

namespace zyr::pack {

// Under the address sanitizer every block goes back to the heap at once by
// default, so that a packet used after its release is still caught there.
constexpr bool kPoolKeepsBlocks = !fnd::kAddressSanitizer;

// Whether this process keeps blocks: kPoolKeepsBlocks, or, in the sanitizer
// build, "ZYR_PACK_POOL_KEEP=1" in the environment at the pool's first use.
// Kept blocks are poisoned there while they wait, and a block handed out is
// addressable only up to the size asked for: a packet or body used after its
// release, or written past its size, aborts with a report.
bool poolKeepsBlocks();

// Blocks up to this size are kept, in steps of 64 bytes; larger requests go
// to the heap. Each size keeps at most 16384 blocks and 8 MiB.
constexpr std::size_t kPoolLargestBlock = 2048;

void* poolAllocate(std::size_t bytes);
void poolFree(void* block, std::size_t bytes) noexcept;
// Blocks the pool has taken from the heap (for tests and benchmarks).
std::uint64_t poolHeapBlocks();

// Deleter of a byte block of `bytes` from poolAllocate.
struct PoolBlockFree {
    std::size_t bytes = 0;
    void operator()(std::uint8_t* p) const noexcept { poolFree(p, bytes); }
};

template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pool blocks have the heap's alignment");
        return static_cast<T*>(poolAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { poolFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

}  // namespace zyr::pack
