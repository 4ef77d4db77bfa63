// The decoder's heap use per frame, counted by replacing operator new in
// this test program alone (the other protocol tests keep the plain heap).

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/frame/ZYRPackPool.h"
#include "protocol/tests/PackTestSupport.h"

namespace {
// Allocations made by this thread; the decoder runs on the test's thread here.
thread_local long tAllocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++tAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace packtest;

namespace {

class PackDecodeAllocationTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        manager = std::make_shared<ZYRPackManager>();
        manager->setPackFactory(std::make_shared<TestFactory>());
        manager->setPackWriter(std::make_shared<CaptureWriter>());
        // Heard pushes with an inline body and with one too long for it.
        for (int i = 0; i < kFrames; ++i) {
            std::vector<std::uint8_t> body(i % 4 == 0 ? 300 : 49, static_cast<std::uint8_t>(i));
            stream.append(pushOf<TestMCOsdPack>(body).view());
            stream.append(pushOf<TestRadioLowOsdPack>({1, 2}).view());  // heard by nobody
        }
    }
    void TearDown() override {
        manager.reset();
        AppTest::TearDown();
    }
    // Reads of 700 bytes: a frame in nine spans two of them.
    void feedStream() {
        for (std::size_t off = 0; off < stream.size(); off += 700)
            manager->receiveCommandBytes(stream.bytes() + off, std::min<std::size_t>(700, stream.size() - off));
    }

    static constexpr int kFrames = 400;
    std::shared_ptr<ZYRPackManager> manager;
    fnd::Data stream;
};

}  // namespace

TEST_F(PackDecodeAllocationTest, AWarmDecoderAllocatesNothingPerFrameAndKeptPacketsStayIntact) {
    if (!zyr::pack::kPoolKeepsBlocks) GTEST_SKIP() << "the sanitizer build hands every block back to the heap";
    auto target = std::make_shared<int>(0);
    int heard = 0;
    ZYRPackPtr kept;
    manager->addListenPackClass(TestMCOsdPack::staticPackClass(), target, [&](const ZYRPackPtr& p) {
        if (++heard == kFrames + 1) kept = p;  // the first of the second round
    });
    feedStream();
    fnd::testing::pumpMain();
    ASSERT_EQ(heard, kFrames);

    const long before = tAllocations;
    feedStream();
    fnd::testing::pumpMain();
    const long allocations = tAllocations - before;
    ASSERT_EQ(heard, 2 * kFrames);
    EXPECT_LE(allocations, kFrames * 2 / 20) << "allocations for " << 2 * kFrames << " frames";

    // The pool hands out other blocks while one is held: the kept packet's
    // 300-byte body is still its own after a third round.
    feedStream();
    fnd::testing::pumpMain();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->bodyLength(), 300);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(kept->body()[i], 0) << i;
}
