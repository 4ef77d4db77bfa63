// The clip strip: cells added at the end (animated from a point), removed
// one by one or all at once, selection and removal told to the delegate;
// the clip's and the thumbnail's records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/ZYRVEClipCollectionView.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/testing/ScreenTest.h"

namespace {

struct ClipStripCalls : ZYRVEClipCollectionViewDelegate {
    std::vector<std::string> calls;
    void removeClip(ZYRVEClipCollectionView& view, const std::shared_ptr<ZYRVEClipModel>& clip) override {
        calls.push_back("remove " + std::to_string(clip->clipStartTime()) + " left " + std::to_string(view.getCount()));
    }
    void selectClip(ZYRVEClipCollectionView&, const std::shared_ptr<ZYRVEClipModel>& clip) override {
        calls.push_back("select " + std::to_string(clip->clipStartTime()));
    }
};

class ClipCollectionViewTest : public ui::testing::ScreenTest {
protected:
    static std::shared_ptr<ZYRVEClipModel> clip(double start, double end) {
        auto c = std::make_shared<ZYRVEClipModel>();
        c->setClipStartTime(start);
        c->setClipEndTime(end);
        auto t = std::make_shared<ZYRVESingleThumbnail>();
        t->setTime(ZYRVEMediaTime::withSeconds(start, 600));
        auto image = ui::Image::solid(ui::Color(0.3, 0.5, 0.7, 1), {32, 18});
        t->setThumbnailSize(image->size());
        t->setImage(image);
        c->setThumbnails({t});
        return c;
    }
};

TEST_F(ClipCollectionViewTest, ClipsComeInAndGo) {
    auto strip = std::make_shared<ZYRVEClipCollectionView>(ui::Rect(10, 10, 600, 80));
    auto calls = std::make_shared<ClipStripCalls>();
    strip->setCollectionDelegate(calls);
    strip->setupUI();
    showView(strip);
    EXPECT_EQ(strip->getCount(), 0u);
    strip->addClip(clip(95, 100), true, {-154, 8});
    // Animated from the point given to its place at the start of the strip.
    EXPECT_EQ(strip->cells()[0]->frame().x(), -154);
    settle();
    EXPECT_EQ(strip->cells()[0]->frame(), strip->cellFrame(0));
    strip->addClip(clip(10, 25), false, {});
    strip->addClip(clip(30, 45), false, {});
    ASSERT_EQ(strip->getCount(), 3u);
    EXPECT_EQ(strip->cells()[2]->frame(), strip->cellFrame(2));
    EXPECT_GT(strip->cellFrame(1).x(), strip->cellFrame(0).maxX());
    EXPECT_EQ(strip->cellFrame(0).height(), 72);
    // The cell shows the first thumbnail.
    auto image = strip->cells()[1]->findFirst<ui::ImageView>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->image(), strip->clips()[1]->thumbnails()[0]->image());
    // A tap selects; the remove button takes the cell out and the rest close up.
    tap(*strip->cells()[1]);
    tap(*strip->removeButtonOfCell(0));
    settle();
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"select 10.000000", "remove 95.000000 left 2"}));
    EXPECT_EQ(strip->cells()[0]->frame(), strip->cellFrame(0));
    EXPECT_EQ(strip->clips()[0]->clipStartTime(), 10);
    // All at once, animated: the cells fade, then leave.
    auto leaving = strip->cells();
    strip->removeAllClip(true);
    EXPECT_EQ(strip->getCount(), 0u);
    EXPECT_TRUE(leaving[0]->superviewPtr());
    settle();
    EXPECT_FALSE(leaving[0]->superviewPtr());
    strip->addClip(clip(1, 2), false, {});
    strip->removeAllClip(false);
    EXPECT_EQ(strip->getCount(), 0u);
    // Out-of-range indexes and a null clip change nothing.
    strip->removeClipAtIndex(4);
    strip->selectClipAtIndex(4);
    strip->addClip(nullptr, false, {});
    EXPECT_EQ(strip->getCount(), 0u);
    EXPECT_EQ(calls->calls.size(), 2u);
}

TEST_F(ClipCollectionViewTest, MediaTimesAndClipLengths) {
    const auto t = ZYRVEMediaTime::withSeconds(95.5, 600);
    EXPECT_EQ(t.value, 57300);
    EXPECT_EQ(t.timescale, 600);
    EXPECT_DOUBLE_EQ(t.seconds(), 95.5);
    EXPECT_EQ(ZYRVEMediaTime::withSeconds(3, 0), ZYRVEMediaTime{});
    EXPECT_EQ(ZYRVEMediaTime{}.seconds(), 0);
    auto c = clip(20, 35);
    EXPECT_EQ(c->duration(), 15);
    c->setClipEndTime(10);
    EXPECT_EQ(c->duration(), 0);
}

}  // namespace
