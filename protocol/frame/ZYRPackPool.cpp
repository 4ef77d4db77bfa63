#include "protocol/frame/ZYRPackPool.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "fnd/Sanitizers.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZYR_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYR_POOL_POISONS 1
#endif
#endif
#if defined(ZYR_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace zyr::pack {

namespace {

constexpr std::size_t kStep = 64;
constexpr std::size_t kSizes = kPoolLargestBlock / kStep;
constexpr std::size_t kMaxBlocks = 16384;
constexpr std::size_t kMaxBytes = std::size_t{8} << 20;

// A free block; the first block of a run also links the next run. In the
// sanitizer build a kept block is poisoned but for its links (the leak
// checker follows no pointer kept in poisoned memory), and each link's
// inverse lies in the poisoned part: a write into the links of a released
// block shows when the pool reads them next.
struct FreeBlock {
    FreeBlock* next;
    FreeBlock* nextRun;
    std::uintptr_t nextCheck;
    std::uintptr_t nextRunCheck;
};
static_assert(sizeof(FreeBlock) <= 64);
constexpr std::size_t kLinkBytes = offsetof(FreeBlock, nextCheck);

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

[[noreturn]] void keptBlockWritten(const FreeBlock* b) {
    std::fprintf(stderr, "packet pool: block %p written after its release\n", static_cast<const void*>(b));
#if defined(ZYR_POOL_POISONS)
    __sanitizer_print_stack_trace();
#endif
    std::abort();
}

FreeBlock* checkedLink(const FreeBlock* b, FreeBlock* link, std::uintptr_t& check) {
    if constexpr (fnd::kAddressSanitizer) {
        ASAN_UNPOISON_MEMORY_REGION(&check, sizeof check);
        const bool intact = check == ~reinterpret_cast<std::uintptr_t>(link);
        ASAN_POISON_MEMORY_REGION(&check, sizeof check);
        if (!intact) keptBlockWritten(b);
    }
    return link;
}
void setLink(FreeBlock*& link, std::uintptr_t& check, FreeBlock* value) {
    link = value;
    if constexpr (fnd::kAddressSanitizer) {
        ASAN_UNPOISON_MEMORY_REGION(&check, sizeof check);
        check = ~reinterpret_cast<std::uintptr_t>(value);
        ASAN_POISON_MEMORY_REGION(&check, sizeof check);
    }
}
FreeBlock* nextOf(FreeBlock* b) { return checkedLink(b, b->next, b->nextCheck); }
FreeBlock* nextRunOf(FreeBlock* b) { return checkedLink(b, b->nextRun, b->nextRunCheck); }

// A block entering the lists: poisoned but for its links.
void keep(FreeBlock* b, std::size_t index) {
    ASAN_POISON_MEMORY_REGION(b, blockBytes(index));
    ASAN_UNPOISON_MEMORY_REGION(b, kLinkBytes);
}
// A block handed out: addressable up to the size asked for, as the heap's
// own blocks end at their size.
void handOut(FreeBlock* b, std::size_t index, std::size_t bytes) {
    ASAN_POISON_MEMORY_REGION(b, blockBytes(index));
    ASAN_UNPOISON_MEMORY_REGION(b, bytes);
}

void freeChain(FreeBlock* b, std::size_t index) {
    while (b) {
        FreeBlock* next = nextOf(b);
        ASAN_UNPOISON_MEMORY_REGION(b, blockBytes(index));
        ::operator delete(b);
        b = next;
    }
}

bool keepsBlocks() {
    if constexpr (kPoolKeepsBlocks) return true;
    if constexpr (!fnd::kAddressSanitizer) return false;
    // Read once: blocks taken from the heap while bypassing are of the size
    // asked for, not of a whole step, and must never enter the lists.
    static const bool keep = [] {
        const char* v = std::getenv("ZYR_PACK_POOL_KEEP");
        return v && std::strcmp(v, "1") == 0;
    }();
    return keep;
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
        for (std::size_t i = 0; i < lists.size(); ++i) {
            freeChain(lists[i].take, i);
            freeChain(lists[i].fill, i);
        }
        tCacheGone = true;
    }
};

LocalCache& localCache() {
    thread_local LocalCache cache;
    return cache;
}

}  // namespace

bool poolKeepsBlocks() { return keepsBlocks(); }

void* poolAllocate(std::size_t bytes) {
    if (bytes == 0 || bytes > kPoolLargestBlock || !keepsBlocks()) return ::operator new(bytes ? bytes : 1);
    const std::size_t index = sizeIndex(bytes);
    FreeBlock* b = nullptr;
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
                shared.runs = nextRunOf(run);
                --shared.count;
                local.take = run;
            }
        }
        if ((b = local.take)) local.take = nextOf(b);
    }
    if (!b) {
        pool().heapBlocks.fetch_add(1, std::memory_order_relaxed);
        b = static_cast<FreeBlock*>(::operator new(blockBytes(index)));
    }
    handOut(b, index, bytes);
    return b;
}

void poolFree(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes == 0 || bytes > kPoolLargestBlock || !keepsBlocks()) {
        ::operator delete(block);
        return;
    }
    const std::size_t index = sizeIndex(bytes);
    auto* b = static_cast<FreeBlock*>(block);
    if (tCacheGone) {
        ASAN_UNPOISON_MEMORY_REGION(b, blockBytes(index));
        ::operator delete(block);
        return;
    }
    keep(b, index);
    LocalList& local = localCache().lists[index];
    setLink(b->next, b->nextCheck, local.fill);
    local.fill = b;
    if (++local.fillCount < kRun) return;
    // A whole run: to the shared list, or back to the heap past its bound.
    FreeBlock* run = std::exchange(local.fill, nullptr);
    local.fillCount = 0;
    SharedList& shared = pool().lists[index];
    {
        std::lock_guard guard(shared.lock);
        if (shared.count < maxRuns(index)) {
            setLink(run->nextRun, run->nextRunCheck, shared.runs);
            shared.runs = run;
            ++shared.count;
            return;
        }
    }
    freeChain(run, index);
}

std::uint64_t poolHeapBlocks() { return pool().heapBlocks.load(std::memory_order_relaxed); }

}  // namespace zyr::pack
