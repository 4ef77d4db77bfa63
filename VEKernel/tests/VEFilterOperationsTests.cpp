// The kernel's section filters on a real store in the test's container:
// made by type, set on a section with one event and one recomposition,
// handed out as copies, never stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilterSturationParam.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/Undo/VEUndoHistoryManager.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "av/Asset.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TestMedia.h"
#include "persistence/ZYRUndoManager.h"
#include "platform/av/tests/GreyPictures.h"

namespace vefilteroperationstest {

// One second of 320 × 180 grey pictures.
bool writeClip(const std::string& path) { return avtest::writeGreyClip(path, 30, 100); }

// The folder object is allocated and never deleted, so no destructor takes the clip away while a
// test still needs it. The initialiser of `path` runs on the first call; later calls return the
// same string without writing again.
const std::string& clipPath() {
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const std::string path = [] {
        const std::string p = dir->path() + "/filter.mov";
        EXPECT_TRUE(writeClip(p));
        return p;
    }();
    return path;
}

// Keeps the UUID of each updated section in order of arrival, repeats included, so the length of
// `uuids` is also the number of update events. The other events are ignored.
class SectionUpdates final : public IVEWatchFilmSection {
public:
    void filmSectionChangeByCreate(const SegmentPtr&) override {}
    void filmSectionChangeByUpdate(const SegmentPtr& s) override { uuids.push_back(s->uuid()); }
    void filmSectionChangeByRemove(const SegmentPtr&) override {}
    void filmSectionChangeByRefresh(const SegmentPtr&) override {}
    void filmSectionChangeBySplit(const SegmentPtr&, const SegmentPtr&) override {}
    void filmSectionDidCreateAtTime(const av::Time&) override {}
    std::vector<std::string> uuids;
};

class FilterKernelTest : public fnd::testing::AppTest {
protected:
    // Writes the clip ahead of the first SetUp, so that no test's own set-up pays for the
    // encoding.
    static void SetUpTestSuite() { clipPath(); }

    void SetUp() override {
        fnd::testing::AppTest::SetUp();
        kernel_ = VEKernel::defaultKernel();
        // Set before the project has any section, so that the compositions the tests wait for are
        // made with this compositor.
        kernel_->contextOfMovie()->setVideoCompositorFactory(vemovietest::plainCompositor());
        kernel_->createFilmProjectWithProjectName("filters");
        // Two sections from the builder, placed end to end and stored as one step.
        const auto asset = av::Asset::open("file://" + clipPath());
        ASSERT_NE(asset, nullptr);
        for (int i = 0; i < 2; ++i) {
            auto s = kernel_->videoBuilder()->videoSegmentWithAVAsset(asset);
            ASSERT_NE(s, nullptr);
            // On a timescale of 600, section 0 starts at 0/600 = 0 s and section 1 at 600/600 = 1
            // s, which is where the one-second clip of section 0 ends.
            s->setStartTimeInTrack(av::Time::make(600 * i, 600));
            sections_.push_back(s);
        }
        kernel_->videoManager()->addSegments({sections_[0], sections_[1]});
        const auto accessor = kernel_->videoAccessor();
        // Copies are written, not the live sections. The blocks below capture the list and the
        // accessor by value, so they need no local of SetUp to stay alive.
        const VEKernel::SegmentList stored{sections_[0]->copy(), sections_[1]->copy()};
        kernel_->undoHistoryManager()->undoPreset([accessor, stored] { accessor->writeObjects(stored); },
                                                  [accessor] { accessor->save(); },
                                                  veundoaction::kVideoAppendFilmSections);
        kernel_->updateProjectDuration();
        // Both observers are registered after the sections are in place, so the tests can compare
        // their counts with exact totals. The fixture's members keep them alive through the test.
        kernel_->registerMovieComposing(composing_);
        kernel_->addObserverForSection(updates_);
    }
    void TearDown() override {
        // The export is cancelled first, and the queue is pumped while the kernel is still held,
        // so blocks already queued can finish. The kernel is released before the base class takes
        // the application down.
        if (kernel_) kernel_->cancelFilmExport();
        fnd::testing::pumpMain();
        kernel_.reset();
        fnd::testing::AppTest::TearDown();
    }
    // Waits for `count` player items in all, then for the chain to rest.
    void waitForCompositions(std::size_t count) {
        // `count` is a total since SetUp, not an increment: a test that has waited for 1 waits for
        // 2 next. More items than asked for also end the wait, so tests that need an exact number
        // compare it afterwards. A failed ASSERT here leaves this helper, not the calling test.
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return composing_->items.size() >= count; }, 30));
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !kernel_->contextOfMovie()->activeState(); }, 10));
        fnd::testing::pumpMain();
    }
    // Depth of the undo stack. SetUp goes through undoPreset itself, so tests compare with an
    // earlier reading and not with zero.
    std::size_t steps() const { return kernel_->environment()->objectContext()->undoManager()->undoCount(); }

    std::shared_ptr<VEKernel> kernel_;
    std::vector<std::shared_ptr<VEVideoSegment>> sections_;
    std::shared_ptr<vemovietest::ComposingObserver> composing_ = std::make_shared<vemovietest::ComposingObserver>();
    std::shared_ptr<SectionUpdates> updates_ = std::make_shared<SectionUpdates>();
};

}  // namespace vefilteroperationstest

using namespace vefilteroperationstest;

// The type number is the index into the class list. With 8 entries, 0 yields no filter, 1 to 7
// yield a filter named by their entry, and 8 is the first index past the end, which still yields
// an object but with an empty name.
TEST_F(FilterKernelTest, FiltersAreMadeByTheirPlaceInTheList) {
    const auto& list = VEFilmFilter::getFilterClassList();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(kernel_->createFilterWithType(0), nullptr);
    for (unsigned type = 1; type < 8; ++type) {
        SCOPED_TRACE(type);
        const auto filter = kernel_->createFilterWithType(type);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->filterType(), list[type]);
        EXPECT_FALSE(filter->filterType().empty());
        // Only the saturation look carries parameters.
        EXPECT_EQ(filter->filterParamSet() != nullptr, type == 1);
        if (type == 1) {
            EXPECT_NE(std::dynamic_pointer_cast<VEFilterSturationParam>(filter->filterParamSet()), nullptr);
        }
    }
    // Past the list: a filter without a kind name.
    const auto beyond = kernel_->createFilterWithType(8);
    ASSERT_NE(beyond, nullptr);
    EXPECT_TRUE(beyond->filterType().empty());
    EXPECT_EQ(beyond->filterParamSet(), nullptr);
}

TEST_F(FilterKernelTest, SettingALookTellsTheObserversAndRecomposesOnceAndRecordsNothing) {
    const std::size_t before = steps();
    const std::string uuid = sections_[1]->uuid();

    kernel_->setFilter(5, uuid);
    kernel_->setFilter(5, uuid);  // the same type again: nothing more
    EXPECT_EQ(sections_[1]->filterType(), 5);
    ASSERT_NE(sections_[1]->filter(), nullptr);
    EXPECT_EQ(sections_[1]->filter()->filterType(), VEFilmFilter::getFilterClassList()[5]);
    EXPECT_EQ(sections_[0]->filter(), nullptr);
    waitForCompositions(1);
    EXPECT_EQ(updates_->uuids, std::vector<std::string>{uuid});
    // The wait above ends with the chain at rest, so a second composition caused by the repeated
    // call would show up in these counts.
    EXPECT_EQ(composing_->willComposeCount, 1);
    EXPECT_EQ(composing_->items.size(), 1u);
    EXPECT_EQ(steps(), before);  // in memory only
    EXPECT_FALSE(kernel_->environment()->objectContext()->hasChanges());

    // Type 0 takes the look away, told and recomposed.
    kernel_->setFilter(0, uuid);
    EXPECT_EQ(sections_[1]->filterType(), 0);
    EXPECT_EQ(sections_[1]->filter(), nullptr);
    waitForCompositions(2);
    EXPECT_EQ(updates_->uuids, (std::vector<std::string>{uuid, uuid}));
    EXPECT_EQ(composing_->items.size(), 2u);

    // A UUID of no section: nothing.
    kernel_->setFilter(3, "NO-SUCH-SECTION");
    fnd::testing::pumpMain();
    EXPECT_EQ(updates_->uuids.size(), 2u);
    // The counts are cumulative, so still 2 means that the unknown UUID started nothing.
    EXPECT_EQ(composing_->willComposeCount, 2);
    EXPECT_EQ(steps(), before);
}

TEST_F(FilterKernelTest, TheFilterHandedOutIsACopy) {
    const std::string uuid = sections_[0]->uuid();
    EXPECT_EQ(kernel_->getFilmFilterFromSection(uuid), nullptr);
    EXPECT_EQ(kernel_->getFilmFilterFromSection("NO-SUCH-SECTION"), nullptr);
    kernel_->setFilter(1, uuid);
    const auto copy = kernel_->getFilmFilterFromSection(uuid);
    ASSERT_NE(copy, nullptr);
    // Different pointers with equal types show a copy. The parameter set is compared in the same
    // way further down, since a copy that shared it would let callers alter the section's own
    // parameters.
    EXPECT_NE(copy, sections_[0]->filter());
    EXPECT_EQ(copy->filterType(), sections_[0]->filter()->filterType());
    ASSERT_NE(copy->filterParamSet(), nullptr);
    EXPECT_NE(copy->filterParamSet(), sections_[0]->filter()->filterParamSet());
    // Both fields of the copy are overwritten, then the section's filter is read again and must
    // still have the type and parameters of entry 1.
    copy->setFilterType("Changed");
    copy->setFilterParamSet(nullptr);
    EXPECT_EQ(sections_[0]->filter()->filterType(), VEFilmFilter::getFilterClassList()[1]);
    EXPECT_NE(sections_[0]->filter()->filterParamSet(), nullptr);
    // Setting the look started a composition; it is left to finish before TearDown.
    waitForCompositions(1);
}

TEST_F(FilterKernelTest, AfterAnyUndoEverySectionIsWithoutALook) {
    const std::string project = kernel_->filmProject()->UUID();
    kernel_->setFilter(2, sections_[0]->uuid());
    waitForCompositions(1);
    // Waiting after each look keeps the compositions countable: one, two, and a third caused by
    // the undo.
    kernel_->setFilter(7, sections_[1]->uuid());
    waitForCompositions(2);
    kernel_->saveProject();  // a step that touches no section
    kernel_->undo(project);
    ASSERT_EQ(kernel_->videoManager()->segments().size(), 2u);
    // Reads the sections from the manager, because those in `sections_` are the objects taken
    // before the undo. Looks are not stored, so even undoing a step that concerns no section loses
    // them.
    for (const auto& s : kernel_->videoManager()->segments()) {
        const auto section = std::dynamic_pointer_cast<VEVideoSegment>(s);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->filterType(), 0);
        EXPECT_EQ(section->filter(), nullptr);
        EXPECT_EQ(kernel_->getFilmFilterFromSection(section->uuid()), nullptr);
    }
    waitForCompositions(3);
}
