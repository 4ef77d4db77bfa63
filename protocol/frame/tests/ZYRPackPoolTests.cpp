// The packet pool: blocks made on one thread and released on another, as the
// decoder and the main queue do. In the sanitizer build this program runs a
// second time with the pool keeping its blocks ("ZYR_PACK_POOL_KEEP=1"),
// where a block touched after its release or past its size must abort.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "fnd/Sanitizers.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/frame/ZYRPackPool.h"

using namespace zyr::pack;

namespace {

// One block in flight from the maker to the releaser: its bytes carry its
// serial number, so a block handed out twice, or written while kept, shows.
struct Flight {
    std::uint8_t* block;
    std::size_t bytes;
    std::uint32_t serial;
};

void stamp(const Flight& f) {
    for (std::size_t i = 0; i < f.bytes; ++i) f.block[i] = static_cast<std::uint8_t>(f.serial + i);
}

bool intact(const Flight& f) {
    for (std::size_t i = 0; i < f.bytes; ++i)
        if (f.block[i] != static_cast<std::uint8_t>(f.serial + i)) return false;
    return true;
}

}  // namespace

TEST(ZYRPackPool, BlocksMadeOnOneThreadAndReleasedOnAnotherStayTheirOwnWhileHeld) {
    // Sizes on both sides of a step and of the largest kept block, and the
    // packet's own control block through the allocator.
    const std::size_t sizes[] = {1, 63, 64, 65, 300, 1000, kPoolLargestBlock, kPoolLargestBlock + 1};
    constexpr std::uint32_t kBlocks = 20000;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Flight> queue;
    bool made = false;
    std::atomic<int> damaged{0};
    std::thread releaser([&] {
        // Some held a while, as a screen keeps the last packet it heard.
        std::vector<Flight> held;
        for (;;) {
            Flight f{};
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return made || !queue.empty(); });
                if (queue.empty()) break;
                f = queue.front();
                queue.pop_front();
            }
            if (!intact(f)) ++damaged;
            if (f.serial % 7 == 0) {
                held.push_back(f);
                continue;
            }
            poolFree(f.block, f.bytes);
        }
        for (const Flight& f : held) {
            if (!intact(f)) ++damaged;
            poolFree(f.block, f.bytes);
        }
    });
    std::vector<ZYRPackPtr> packets;
    for (std::uint32_t serial = 0; serial < kBlocks; ++serial) {
        const std::size_t bytes = sizes[serial % std::size(sizes)];
        Flight f{static_cast<std::uint8_t*>(poolAllocate(bytes)), bytes, serial};
        stamp(f);
        if (serial % 1000 == 0) packets.push_back(ZYRBasePack::staticPackClass().createReceived());
        {
            std::lock_guard lock(mutex);
            queue.push_back(f);
        }
        cv.notify_one();
    }
    {
        std::lock_guard lock(mutex);
        made = true;
    }
    cv.notify_one();
    releaser.join();
    EXPECT_EQ(damaged.load(), 0);
    for (const auto& p : packets) EXPECT_EQ(p->bodyLength(), 0);
}

TEST(ZYRPackPool, AReleasedBlockIsHandedOutAgainOnlyWhenThePoolKeepsBlocks) {
    // A thread of its own: its cache starts empty, whatever ran before.
    std::set<void*> first, again;
    std::uint64_t fromHeap = 0;
    std::thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i) blocks.push_back(poolAllocate(200));
        first.insert(blocks.begin(), blocks.end());
        for (void* b : blocks) poolFree(b, 200);
        const std::uint64_t before = poolHeapBlocks();
        blocks.clear();
        for (int i = 0; i < 64; ++i) blocks.push_back(poolAllocate(256));  // the same step
        fromHeap = poolHeapBlocks() - before;
        again.insert(blocks.begin(), blocks.end());
        for (void* b : blocks) poolFree(b, 256);
    }).join();
    if (!poolKeepsBlocks()) GTEST_SKIP() << "every block goes back to the heap in this process";
    EXPECT_EQ(fromHeap, 0u);
    EXPECT_EQ(first, again);
}

// The pool's guard in the sanitizer build: a block is addressable from its
// hand-out to its release, and only up to the size asked for.
TEST(ZYRPackPool, TouchingAKeptBlockOrPastTheSizeAskedForAborts) {
    if (!fnd::kAddressSanitizer || !poolKeepsBlocks())
        GTEST_SKIP() << "only the sanitizer build's run with ZYR_PACK_POOL_KEEP=1 guards kept blocks";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* b = static_cast<volatile std::uint8_t*>(poolAllocate(100));
            poolFree(const_cast<std::uint8_t*>(b), 100);
            b[50] = 1;
        },
        "use-after-poison");
    // Its first bytes hold the pool's links: the write shows at the next hand-out.
    EXPECT_DEATH(
        {
            auto* b = static_cast<volatile std::uint8_t*>(poolAllocate(100));
            poolFree(const_cast<std::uint8_t*>(b), 100);
            b[0] = 1;
            poolFree(poolAllocate(100), 100);
        },
        "packet pool: block .* written after its release");
    EXPECT_DEATH(
        {
            auto* b = static_cast<volatile std::uint8_t*>(poolAllocate(100));
            b[100] = 1;  // the block is 128 bytes; the packet asked for 100
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            ZYRPackPtr p = ZYRBasePack::staticPackClass().createReceived();
            p->allocateBody(300);
            std::uint8_t* body = p->body();
            p.reset();
            body[100] = 1;
        },
        "use-after-poison");
}
