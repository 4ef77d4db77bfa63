// The editor's looks and the filter picker: the list of eight, still
// pictures through each look on the real GLES context (from several threads
// at once), the strip and its previews (a new picture cancelling the jobs
// not started, every preview cleared first), selection and picks, and the
// cells' colours and frame fade on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Filter/VEFilmFilterPool.h"
#include "VEKernel/VEKernel.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEFilterHelper.h"
#include "editor/ZYRVEFilterImageCell.h"
#include "editor/ZYRVEFilterPickView.h"
#include "editor/ZYRVEFilterRenderOperation.h"
#include "fnd/Singleton.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace zyrvefilterpicktest {

// Red across, green down, blue in 4-point checks: every look changes it.
std::shared_ptr<ui::Image> pattern(int w, int h, double scale = 1, std::uint8_t blueLow = 30) {
    // Four bytes a pixel, rows packed with no gap. The gradients below divide by w - 1 and h - 1,
    // so both sides must be at least 2.
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            // Integer steps from exactly 0 in the first column to exactly 255 in the last: for w =
            // 48, x = 5 gives 5 * 255 / 47 = 27.
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            // A different blueLow gives pictures that differ in content as well as in size.
            p[2] = ((x / 4 + y / 4) % 2) ? 220 : blueLow;
            p[3] = 255;
        }
    return ui::Image::fromRGBA(rgba.data(), w, h, 0, scale);
}

// The largest difference of one byte in any channel, 0 to 255. Pictures of unequal byte counts
// give 256, which no pair of bytes can reach, so they never pass as equal; a test that expects a
// difference has to check the size itself.
int maxDifference(const ui::Image& a, const ui::Image& b) {
    const auto x = a.rgbaBytes(), y = b.rgbaBytes();
    if (x.size() != y.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
    return worst;
}

// The type doubles as the index into the list, which holds only while the list stays in type
// order. A type outside 0 to 7 throws from at(), -1 included, since the cast makes it huge. The
// caller gets its own copy.
ZYRVEFilterObject look(std::int32_t type) {
    return ZYRVEFilterHelper::instance()->getFilterList().at(std::size_t(type));
}

// Records the picks in the order told. Clearing `answers` makes it a delegate that declines the
// call, so a test can see that the picker asks first.
struct Picks : ZYRVEFilterPickDelegate {
    bool answers = true;
    std::vector<std::int32_t> picked;
    bool respondsToDidPickFilter() const override { return answers; }
    void didPickFilter(std::int32_t type) override { picked.push_back(type); }
};

// A queue whose first job waits until the test opens it.
struct HeldQueue {
    // Serial, so the one waiting job holds back everything queued behind it.
    dispatch::QueuePtr queue = dispatch::createSerialQueue("filterpicktest.held");
    std::shared_ptr<dispatch::Semaphore> gate = std::make_shared<dispatch::Semaphore>(0);
    HeldQueue() {
        // The job holds its own reference to the semaphore, so the semaphore outlives this struct
        // if the job is still waiting then.
        queue->async([g = gate] { g->wait(); });
    }
    // One signal for the one waiting job. Call it before draining the queue, or the drain waits on
    // a job that cannot end.
    void open() { gate->signal(); }
};

class FilterPickTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        kernel = VEKernel::defaultKernel();  // the editor screen starts it before any preview
    }
    // The order matters: render jobs end first, the step then runs what they sent to the main
    // queue, and only then do the picker and after it the kernel go. Tests that never made a
    // picker skip the drain.
    void TearDown() override {
        if (picker && picker->renderQueue()) picker->renderQueue()->drain();
        step(0.01);
        picker.reset();
        kernel.reset();
        ScreenTest::TearDown();
    }
    void makePicker() {
        picker = ZYRVEFilterPickView::create({0, 200, 667, 74});
        ASSERT_TRUE(picker);
        showView(picker);
        settle();
    }
    // Lets the previews finish and reach their cells.
    void finishPreviews() {
        // Drain before step: the results are queued for the main thread by the render jobs, so a
        // step taken first could find none. Only the queue set at this moment is drained; jobs
        // left on an earlier one are not waited for.
        picker->renderQueue()->drain();
        step(0.01);
    }

    std::shared_ptr<VEKernel> kernel;
    std::shared_ptr<ZYRVEFilterPickView> picker;
};

}  // namespace zyrvefilterpicktest

using namespace zyrvefilterpicktest;

// The other tests index the list by type through look(), so this order is what they stand on.
TEST_F(FilterPickTest, TheListHoldsTheEightLooksInTypeOrderWithTheirNames) {
    auto helper = ZYRVEFilterHelper::instance();
    EXPECT_EQ(helper, ZYRVEFilterHelper::instance());
    const auto& list = helper->getFilterList();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(&list, &helper->getFilterList());  // built once
    const std::vector<std::string> names{"None", "Vivid", "Soft", "Warm", "Cool", "Mono", "Painted", "Vignette"};
    for (std::int32_t type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        const auto& entry = list[std::size_t(type)];
        EXPECT_EQ(entry.filterType(), type);
        EXPECT_EQ(entry.filterClassName(), VEFilmFilter::getFilterClassList()[std::size_t(type)]);
        EXPECT_EQ(entry.localizedName(), names[std::size_t(type)]);
        // The key is the class name behind a fixed prefix. The fallback is empty, so a missing
        // string cannot match the names checked above.
        EXPECT_EQ(ui::localizedString("ve_filter_" + entry.filterClassName(), ""), entry.localizedName());
    }
    EXPECT_TRUE(list[0].filterClassName().empty());  // type 0 takes the bare key
}

// Four ways to have no look: a null filter, type 0, a class name that does not exist and a
// negative type. Each must give the same pixels, size and scale.
TEST_F(FilterPickTest, NoLookTypeZeroAndUnknownClassesGiveAnUnfilteredCopy) {
    auto helper = ZYRVEFilterHelper::instance();
    const auto picture = pattern(32, 18, 2);
    const ZYRVEFilterObject unknown(9, "NoSuchFilter", "?");
    const ZYRVEFilterObject negative(-1, "", "?");
    const ZYRVEFilterObject none = look(0);
    // The cast gives all four entries one type; a braced list mixing a bare nullptr with pointers
    // does not compile here.
    for (const ZYRVEFilterObject* filter : {static_cast<const ZYRVEFilterObject*>(nullptr), &none, &unknown, &negative}) {
        // -100 marks the null filter in a failure message, apart from the -1 of `negative`.
        SCOPED_TRACE(filter ? filter->filterType() : -100);
        auto out = helper->render(picture, filter);
        ASSERT_TRUE(out);
        // Compares the pointers: even with nothing to apply, the result is a new image and not the
        // one passed in.
        EXPECT_NE(out, picture);
        EXPECT_EQ(out->pixelWidth(), 32);
        EXPECT_EQ(out->pixelHeight(), 18);
        EXPECT_EQ(out->scale(), 2);
        EXPECT_EQ(maxDifference(*out, *picture), 0);
    }
    EXPECT_EQ(helper->render(nullptr, &none), nullptr);
}

TEST_F(FilterPickTest, EveryLookChangesThePictureAtItsSizeAndGoesBackToThePool) {
    auto helper = ZYRVEFilterHelper::instance();
    const auto picture = pattern(48, 27);
    for (std::int32_t type = 1; type < 8; ++type) {
        SCOPED_TRACE(type);
        const auto entry = look(type);
        auto out = helper->render(picture, &entry);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->pixelWidth(), 48);
        EXPECT_EQ(out->pixelHeight(), 27);
        // More than 5 steps of 255 in some channel, so rounding on the way through the GPU does
        // not count as a change.
        EXPECT_GT(maxDifference(*out, *picture), 5);
        // Looked up after the render has returned: the filter it used must be idle again, and the
        // idle ones of a kind stay within the pool's limit.
        const auto idle = VEFilmFilterPool::instance().filtersListDic()[entry.filterClassName()];
        EXPECT_GE(idle.size(), 1u);
        EXPECT_LE(idle.size(), VEFilmFilterPool::kMaximumIdlePerKind);
    }

    // Saturation spreads each channel from the luminance by 1.5; grayscale gives R = G = B.
    const auto vivid = look(1), mono = look(5);
    const auto saturated = helper->render(picture, &vivid);
    const auto gray = helper->render(picture, &mono);
    for (auto [x, y] : {std::pair{5, 3}, std::pair{20, 13}, std::pair{40, 25}}) {
        SCOPED_TRACE(x * 100 + y);
        const ui::Color in = picture->pixel(x, y), s = saturated->pixel(x, y), g = gray->pixel(x, y);
        // The weights add up to 1. At (5, 3) the input bytes are 27, 29 and 220, so l is about
        // 42.3. Saturated red is 42.3 + (27 - 42.3) * 1.5, about 19; green is about 22; blue comes
        // to about 309 and is clamped to 255.
        const double l = 0.2125 * in.r + 0.7154 * in.g + 0.0721 * in.b;
        for (auto [before, after] : {std::pair{in.r, s.r}, std::pair{in.g, s.g}, std::pair{in.b, s.b}})
            EXPECT_NEAR(after, std::clamp(l + (before - l) * 1.5, 0.0, 1.0), 2.5 / 255);
        EXPECT_NEAR(g.r, g.g, 1.0 / 255);
        EXPECT_NEAR(g.g, g.b, 1.0 / 255);
        EXPECT_NEAR(g.r, l, 2.5 / 255);
    }
}

// The expected pictures are rendered first, one at a time on the test's thread. The same work is
// then repeated from four threads and must match byte for byte.
TEST_F(FilterPickTest, PreviewThreadsAtOnceGetWhatOneThreadGets) {
    auto helper = ZYRVEFilterHelper::instance();
    constexpr int kThreads = 4;
    std::vector<std::shared_ptr<ui::Image>> pictures;
    std::vector<std::vector<std::shared_ptr<ui::Image>>> expected(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // Every thread has its own size and blue, from 32x18 with 0 to 56x24 with 60, so a result
        // that reached the wrong thread would show.
        pictures.push_back(pattern(32 + 8 * t, 18 + 2 * t, 1, std::uint8_t(20 * t)));
        for (std::int32_t type = 0; type < 8; ++type) {
            const auto entry = look(type);
            expected[std::size_t(t)].push_back(helper->render(pictures.back(), &entry));
        }
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // `t` is captured by value because the loop goes on changing it while the threads run; the
    // rest is shared by reference and outlives them through the join.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round)
                for (std::int32_t type = 0; type < 8; ++type) {
                    const auto entry = look(type);
                    auto out = helper->render(pictures[std::size_t(t)], &entry);
                    // Threads only count their failures in the atomic; the one check is made after
                    // the join.
                    if (!out || maxDifference(*out, *expected[std::size_t(t)][std::size_t(type)]) != 0) ++wrong;
                }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FilterPickTest, TheStripHoldsOneCellPerLookInTheKitsContainer) {
    makePicker();
    EXPECT_EQ(picker->containerView()->frame(), picker->bounds());
    ASSERT_EQ(picker->filterList().size(), 8u);
    auto strip = picker->collectionView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->numberOfItemsInSection(0), 8);
    EXPECT_EQ(picker->collectionViewNumberOfItemsInSection(*strip, 1), 0);
    ASSERT_TRUE(picker->collectionLayout());
    EXPECT_EQ(picker->collectionLayout()->itemSize(), picker->filterList().front()->frame().size);
    EXPECT_EQ(picker->collectionLayout()->scrollDirection(), ui::CollectionViewScrollDirection::Horizontal);
    ASSERT_TRUE(picker->renderQueue());
    EXPECT_EQ(picker->renderQueue()->kind(), dispatch::QueueKind::Concurrent);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto item = strip->cellForItemAtIndexPath({0, row});
        ASSERT_TRUE(item);
        EXPECT_EQ(item->reuseIdentifier(), "cell");
        const auto& cell = picker->filterList()[std::size_t(row)];
        // The picker's own cell view sits inside the strip's reusable item. The count of one below
        // shows that no second look is stacked in the same item.
        EXPECT_EQ(cell->superviewPtr(), item->contentView().get());
        EXPECT_EQ(item->contentView()->subviews().size(), 1u);
        EXPECT_EQ(cell->titleLabel()->text(), look(row).localizedName());
    }
}

TEST_F(FilterPickTest, PreviewsShowEachLookOfThePicture) {
    makePicker();
    const auto picture = pattern(64, 36);
    picker->renderFiltersByImage(picture);
    finishPreviews();
    for (const auto& cell : picker->filterList()) {
        SCOPED_TRACE(cell->filter().filterType());
        ASSERT_TRUE(cell->thumbnailImage());
        EXPECT_EQ(cell->thumbnailView()->image(), cell->thumbnailImage());
        // The preview keeps the picture's full 64 pixels of width, which also lets the bytes be
        // compared directly.
        EXPECT_EQ(cell->thumbnailImage()->pixelWidth(), 64);
        const int difference = maxDifference(*cell->thumbnailImage(), *picture);
        if (cell->filter().filterType() == 0) EXPECT_EQ(difference, 0);
        else EXPECT_GT(difference, 5);
    }
}

TEST_F(FilterPickTest, ANewPictureClearsEveryPreviewAndCancelsTheJobsNotStarted) {
    makePicker();
    picker->renderFiltersByImage(pattern(16, 9));
    finishPreviews();
    // Without previews in place first, the check that they are cleared would prove nothing.
    for (const auto& cell : picker->filterList()) ASSERT_TRUE(cell->thumbnailImage());

    // The first picture's jobs wait on a held queue; the second's run on another.
    HeldQueue held;
    picker->setRenderQueue(held.queue);
    // Widths tell the pictures apart: 16 for the first, 24 for the held one, 40 for the last.
    picker->renderFiltersByImage(pattern(24, 12));
    for (const auto& cell : picker->filterList()) {
        EXPECT_FALSE(cell->thumbnailImage());  // cleared at once
        EXPECT_FALSE(cell->thumbnailView()->image());
    }
    // A second queue lets the 40-wide picture finish while the 24-wide one's jobs are still stuck
    // behind the gate.
    picker->setRenderQueue(dispatch::createSerialQueue("filterpicktest.second"));
    picker->renderFiltersByImage(pattern(40, 20));
    finishPreviews();
    // Opened only now, so a job that had not been cancelled would deliver last and leave a 24-wide
    // preview over the 40-wide one. The drain and the step give it every chance to do so.
    held.open();
    held.queue->drain();
    step(0.01);
    for (const auto& cell : picker->filterList()) {
        SCOPED_TRACE(cell->filter().filterType());
        ASSERT_TRUE(cell->thumbnailImage());
        EXPECT_EQ(cell->thumbnailImage()->pixelWidth(), 40);
    }
}

TEST_F(FilterPickTest, SelectionIgnoresTypesOutsideTheListAndAPickIsToldWithItsRow) {
    makePicker();
    const auto& cells = picker->filterList();
    auto selectedCount = [&] {
        return std::count_if(cells.begin(), cells.end(), [](const auto& c) { return c->selected(); });
    };
    // The valid types are 0 to 7; 8 is the first one past the end.
    for (std::int32_t outside : {-1, 8, 100}) picker->selectFilter(outside);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_FALSE(picker->selectedFilter());

    picker->selectFilter(3);
    EXPECT_TRUE(cells[3]->selected());
    EXPECT_EQ(selectedCount(), 1);
    ASSERT_TRUE(picker->selectedFilter());
    EXPECT_EQ(picker->selectedFilter()->filterType(), 3);
    // With a selection in place, an outside type leaves it as it was, unlike the index action
    // below.
    picker->selectFilter(8);
    EXPECT_TRUE(cells[3]->selected());
    // An index of no cell deselects them all and keeps the look.
    picker->selectFilterIndexAction(20);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(picker->selectedFilter()->filterType(), 3);

    auto picks = std::make_shared<Picks>();
    picker->setDelegate(picks);
    tap(*cells[0]);
    step(0.01);
    tap(*cells[5]);
    step(0.01);
    EXPECT_EQ(picks->picked, (std::vector<std::int32_t>{0, 5}));
    EXPECT_TRUE(cells[5]->selected());
    EXPECT_FALSE(cells[0]->selected());
    EXPECT_EQ(picker->selectedFilter()->filterType(), 5);

    // A delegate that does not answer is not told; the cell is still selected.
    picks->answers = false;
    tap(*cells[2]);
    step(0.01);
    EXPECT_EQ(picks->picked.size(), 2u);
    EXPECT_TRUE(cells[2]->selected());
}

TEST_F(FilterPickTest, CellsTakeTheirColoursAndFadeTheirFrame) {
    auto cell = ZYRVEFilterImageCell::create(look(6));
    ASSERT_TRUE(cell);
    showView(cell);
    const ui::Color highlight(168 / 255.0, 81 / 255.0, 188 / 255.0, 1), normal(168 / 255.0, 168 / 255.0, 168 / 255.0, 1);
    EXPECT_EQ(cell->highlightColor(), highlight);
    EXPECT_EQ(cell->normalColor(), normal);
    auto frame = cell->selectBoundView();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(frame->layer()->borderWidth(), 3);
    EXPECT_EQ(frame->layer()->borderColor(), highlight);
    EXPECT_EQ(cell->titleLabel()->textColor(), normal);
    EXPECT_EQ(cell->titleLabel()->text(), "Painted");

    const auto preview = pattern(8, 8);
    cell->setThumbnailImage(preview);
    EXPECT_EQ(cell->thumbnailView()->image(), preview);

    cell->setSelected(true);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_EQ(cell->titleLabel()->textColor(), highlight);
    // The two steps bracket the fade: partly done at 0.15 s, complete by 0.35 s.
    step(0.15);
    EXPECT_GT(frame->alpha(), 0.05);
    EXPECT_LT(frame->alpha(), 0.95);
    step(0.2);
    EXPECT_DOUBLE_EQ(frame->alpha(), 1);

    cell->setSelected(false);
    // The title changes colour at once, while the frame is hidden only when its fade has ended.
    EXPECT_EQ(cell->titleLabel()->textColor(), normal);
    step(0.15);
    EXPECT_FALSE(frame->isHidden());  // still fading
    step(0.2);
    EXPECT_TRUE(frame->isHidden());

    // Selected again during the fade out: the frame stays.
    cell->setSelected(true);
    step(0.35);
    cell->setSelected(false);
    step(0.1);
    cell->setSelected(true);
    // Runs well past the moment the interrupted fade out would have ended, so a late hide from it
    // would be caught.
    step(0.5);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_DOUBLE_EQ(frame->alpha(), 1);
}
