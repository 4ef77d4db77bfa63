#include "protocol/frame/ZYRPackPool.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace zyr::pack {

namespace {

constexpr std::size_t kStep = 64;
constexpr std::size_t kSizes = kPoolLargestBlock / kStep;
constexpr std::size_t kMaxBlocks = 16384;
constexpr std::size_t kMaxBytes = std::size_t{8} << 20;

// A free block; the first block of a run also links the next run.
struct FreeBlock {
    FreeBlock* next;
    FreeBlock* nextRun;
};

// Each thread keeps blocks of each size and trades them with the shared
// lists a whole run at a time: the link thread takes, the main thread gives
// back, and the shared lock is taken once per run, not per block.
constexpr std::size_t kRun = 32;

struct SharedList {
    std::mutex lock;
    FreeBlock* runs = nullptr;  // each a list of kRun blocks
    std::size_t count = 0;      // runs
};

struct Pool {
    std::array<SharedList, kSizes> lists;
    std::atomic<std::uint64_t> heapBlocks{0};
};

// Never destroyed: packets may be released during static destruction.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

constexpr std::size_t sizeIndex(std::size_t bytes) { return (bytes + kStep - 1) / kStep - 1; }
constexpr std::size_t blockBytes(std::size_t index) { return (index + 1) * kStep; }
constexpr std::size_t maxRuns(std::size_t index) {
    return (kMaxBytes / blockBytes(index) < kMaxBlocks ? kMaxBytes / blockBytes(index) : kMaxBlocks) / kRun;
}

void freeChain(FreeBlock* b) {
    while (b) {
        FreeBlock* next = b->next;
        ::operator delete(b);
        b = next;
    }
}

struct LocalList {
    FreeBlock* take = nullptr;  // handed out from
    FreeBlock* fill = nullptr;  // given back into, until it is a run
    std::size_t fillCount = 0;
};

// Set once the thread's cache is gone: what the thread still frees (static
// destruction after its thread-locals) goes straight to the heap.
thread_local bool tCacheGone = false;

struct LocalCache {
    std::array<LocalList, kSizes> lists;
    ~LocalCache() {
        for (LocalList& l : lists) {
            freeChain(l.take);
            freeChain(l.fill);
        }
        tCacheGone = true;
    }
};

LocalCache& localCache() {
    thread_local LocalCache cache;
    return cache;
}

}  // namespace

void* poolAllocate(std::size_t bytes) {
    if (!kPoolKeepsBlocks || bytes == 0 || bytes > kPoolLargestBlock) return ::operator new(bytes ? bytes : 1);
    const std::size_t index = sizeIndex(bytes);
    if (!tCacheGone) {
        LocalList& local = localCache().lists[index];
        if (!local.take && local.fill) {
            local.take = std::exchange(local.fill, nullptr);
            local.fillCount = 0;
        }
        if (!local.take) {
            SharedList& shared = pool().lists[index];
            std::lock_guard guard(shared.lock);
            if (FreeBlock* run = shared.runs) {
                shared.runs = run->nextRun;
                --shared.count;
                local.take = run;
            }
        }
        if (FreeBlock* b = local.take) {
            local.take = b->next;
            return b;
        }
    }
    pool().heapBlocks.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(blockBytes(index));
}

void poolFree(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (!kPoolKeepsBlocks || bytes == 0 || bytes > kPoolLargestBlock || tCacheGone) {
        ::operator delete(block);
        return;
    }
    const std::size_t index = sizeIndex(bytes);
    LocalList& local = localCache().lists[index];
    auto* b = static_cast<FreeBlock*>(block);
    b->next = local.fill;
    local.fill = b;
    if (++local.fillCount < kRun) return;
    // A whole run: to the shared list, or back to the heap past its bound.
    FreeBlock* run = std::exchange(local.fill, nullptr);
    local.fillCount = 0;
    SharedList& shared = pool().lists[index];
    {
        std::lock_guard guard(shared.lock);
        if (shared.count < maxRuns(index)) {
            run->nextRun = shared.runs;
            shared.runs = run;
            ++shared.count;
            return;
        }
    }
    freeChain(run);
}

std::uint64_t poolHeapBlocks() { return pool().heapBlocks.load(std::memory_order_relaxed); }

}  // namespace zyr::pack
