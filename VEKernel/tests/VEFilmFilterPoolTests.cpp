/*
 * Exercises the pool that lends filters by kind name and takes them back for reuse. Tests allocate
 * a filter, hand it back and read the idle lists, which hold filters waiting to be lent and not
 * those on loan. A returned filter must come out with its targets and parameters reset. The last
 * test runs two threads against one pool to show that a filter is never on loan twice at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilterSturationParam.h"
#include "VEKernel/Filter/VEChainFilter.h"
#include "VEKernel/Filter/VEFilmFilterPool.h"
#include "gl/filters/Looks.h"

namespace vefilmfilterpooltests {

// A target with empty methods: it gives a chain filter something to be connected to, so that a
// test can see the connection gone.
class NullTarget : public gl::Input {
public:
    void setInputFramebuffer(const gl::FramebufferPtr&, int) override {}
    void setInputRotation(gl::Rotation, int) override {}
    void setInputSize(gl::FrameSize, int) override {}
    void newFrameReady(double, int) override {}
    int nextAvailableTextureIndex() const override { return 0; }
};

// An unknown kind and a kind with an empty list both give 0, so a test that must tell them apart
// asks the dictionary itself.
std::size_t idleCount(const VEFilmFilterPool& pool, const std::string& kind) {
    auto lists = pool.filtersListDic();
    auto it = lists.find(kind);
    return it == lists.end() ? 0 : it->second.size();
}

}  // namespace vefilmfilterpooltests

using namespace vefilmfilterpooltests;

TEST(VEFilmFilterPool, LendsTheLastGivenBackWithoutTargets) {
    VEFilmFilterPool pool;
    auto filter = pool.allocFilterByType("GrayscaleFilter");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->kindName(), "GrayscaleFilter");
    auto lists = pool.filtersListDic();
    ASSERT_EQ(lists.count("GrayscaleFilter"), 1u);
    // The first loan already creates the kind's list, but the lent filter is not in it.
    EXPECT_TRUE(lists["GrayscaleFilter"].empty());

    auto* chain = VEChainFilter::of(*filter);
    ASSERT_TRUE(chain);
    // Attached while on loan, so that the empty target list after the next loan shows the round
    // trip through the pool dropped it.
    chain->chainFilter()->addTarget(std::make_shared<NullTarget>());
    pool.freeFilter(filter);
    EXPECT_EQ(idleCount(pool, "GrayscaleFilter"), 1u);
    auto again = pool.allocFilterByType("GrayscaleFilter");
    EXPECT_EQ(again, filter);
    EXPECT_TRUE(VEChainFilter::of(*again)->chainFilter()->targets().empty());
    EXPECT_EQ(idleCount(pool, "GrayscaleFilter"), 0u);

    // Last in, first out.
    auto other = pool.allocFilterByType("GrayscaleFilter");
    // The first filter is still on loan here, so the pool has to supply a second object.
    ASSERT_NE(other, again);
    pool.freeFilter(again);
    pool.freeFilter(other);
    EXPECT_EQ(pool.allocFilterByType("GrayscaleFilter"), other);
}

TEST(VEFilmFilterPool, KeepsThreeIdlePerKindAndDropsStrangers) {
    VEFilmFilterPool pool;
    std::vector<std::shared_ptr<VEGPUFilter>> lent;
    // All four are on loan before the first goes back, which forces four separate filters. The
    // fourth return then finds three idle and is dropped, while the vector keeps it alive for the
    // comparison below.
    for (int i = 0; i < 4; ++i) lent.push_back(pool.allocFilterByType("VignetteFilter"));
    for (auto& f : lent) pool.freeFilter(f);
    EXPECT_EQ(idleCount(pool, "VignetteFilter"), 3u);
    auto list = pool.filtersListDic()["VignetteFilter"];
    EXPECT_EQ(std::count(list.begin(), list.end(), lent[3]), 0);

    // Made outside the pool: its kind has no list, so it is dropped.
    pool.freeFilter(VEChainFilter::makeFilter("LookupFilterA"));
    EXPECT_EQ(pool.filtersListDic().count("LookupFilterA"), 0u);
    pool.freeFilter(nullptr);

    // A failed request must not leave an empty list behind under the name asked for, so the whole
    // dictionary is compared.
    const auto before = pool.filtersListDic();
    EXPECT_FALSE(pool.allocFilterByType(""));
    EXPECT_FALSE(pool.allocFilterByType("NoSuchFilter"));
    EXPECT_EQ(pool.filtersListDic(), before);

    pool.freeAllFilters();
    EXPECT_TRUE(pool.filtersListDic().empty());
}

TEST(VEFilmFilterPool, SaturationLooksAreTheModelsSaturationFilter) {
    VEFilmFilterPool pool;
    auto filter = pool.allocFilterByType("SaturationFilter");
    ASSERT_TRUE(filter);
    auto* saturation = dynamic_cast<VESaturationGPUFilter*>(filter.get());
    ASSERT_TRUE(saturation);
    VEFilterSturationParam().configureFilter(*filter);
    auto chain = std::dynamic_pointer_cast<gl::SaturationFilter>(VEChainFilter::of(*filter)->chainFilter());
    ASSERT_TRUE(chain);
    EXPECT_FLOAT_EQ(chain->saturation(), 1.5f);
    // Lent again, it has the look's own saturation (a section without parameters draws at 1).
    pool.freeFilter(filter);
    // The filter went back at 1.5 and must come out at 1. The raw pointer taken earlier stays
    // valid because it is the same object, still owned here.
    auto again = pool.allocFilterByType("SaturationFilter");
    ASSERT_EQ(again, filter);
    EXPECT_FLOAT_EQ(saturation->saturation(), 1.0f);
    // Every kind of the film model's list is one the pool makes.
    for (unsigned i = 1; i < VEFilmFilter::getFilterClassList().size(); ++i)
        EXPECT_TRUE(pool.allocFilterByType(*VEFilmFilter::getFilterClassName(i))) << i;
}

TEST(VEFilmFilterPool, TwoThreadsNeverHoldTheSameIdleFilter) {
    VEFilmFilterPool pool;
    std::mutex mutex;
    std::set<VEGPUFilter*> held;
    std::atomic<int> clashes{0};
    auto work = [&] {
        for (int i = 0; i < 500; ++i) {
            // Called outside the test's mutex, so that the pool's own locking is what keeps the
            // threads apart.
            auto filter = pool.allocFilterByType("KuwaharaRadius3Filter");
            {
                std::lock_guard lock(mutex);
                if (!held.insert(filter.get()).second) ++clashes;
            }
            std::this_thread::yield();
            {
                // The entry has to go before the filter is freed. In the other order the second
                // thread could be lent the filter while it is still listed, and a correct loan
                // would count as a clash.
                std::lock_guard lock(mutex);
                held.erase(filter.get());
            }
            pool.freeFilter(filter);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(clashes, 0);
    EXPECT_LE(idleCount(pool, "KuwaharaRadius3Filter"), 3u);
}
