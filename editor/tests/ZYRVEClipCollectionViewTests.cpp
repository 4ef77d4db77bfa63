// The clip strip: cells in order of their clips' starts, 16 points apart
// inside 32-point insets, a tap that toggles one cell, a long press that
// lifts a cell and deletes it when let go outside, removing all without a
// word to the delegate; the cell's length text and picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/ZYRVEClipCollectionCellView.h"
#include "editor/ZYRVEClipCollectionView.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/timeline/ZYRVETimelineLook.h"
#include "fnd/Format.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/testing/ScreenTest.h"

namespace clipstriptest {

struct StripCalls : ZYRVEClipCollectionViewDelegate {
    std::vector<std::string> calls;
    bool answers = true;
    bool respondsToCall(ZYRVEClipCollectionViewCall) const override { return answers; }
    void selectClip(const std::shared_ptr<ZYRVEClipModel>& clip) override {
        calls.push_back(clip ? fnd::format("select %g", clip->clipStartTime()) : "select none");
    }
    void removeClip(const std::shared_ptr<ZYRVEClipModel>& clip) override {
        calls.push_back(fnd::format("remove %g", clip->clipStartTime()));
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

ui::ImagePtr picture(double grey) { return ui::Image::solid(ui::Color(grey, grey, grey, 1), {32, 18}); }

std::shared_ptr<ZYRVEClipModel> clip(double start, double end, ui::ImagePtr image = picture(0.5)) {
    auto c = std::make_shared<ZYRVEClipModel>();
    c->setClipStartTime(start);
    c->setClipEndTime(end);
    if (image) {
        auto t = std::make_shared<ZYRVESingleThumbnail>();
        t->setTime(ZYRVEMediaTime::withSeconds(start, 600));
        t->setThumbnailSize(image->size());
        t->setImage(image);
        c->setThumbnails({t});
    }
    return c;
}

class ClipStripTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        strip = std::make_shared<ZYRVEClipCollectionView>(ui::Rect(20, 150, 500, 80));
        calls = std::make_shared<StripCalls>();
        strip->setCollectionDelegate(calls);
        strip->setupUI();
        showView(strip);
    }
    // A point of the strip in window points.
    ui::Point at(ui::Point p) const { return strip->convertPointTo(p, nullptr); }
    ui::Point centreOf(std::size_t index) const {
        const auto& cell = strip->clipArray().at(index);
        return cell->convertPointTo({cell->bounds().width() / 2, cell->bounds().height() / 2}, nullptr);
    }
    // Presses the cell past the long press, moves the finger to `to` (strip points) and lets go.
    void dragCell(std::size_t index, ui::Point to) {
        const ui::Point from = centreOf(index);
        touchDown(from);
        step(ZYRVEClipCollectionView::kLongPressSeconds + 0.05);
        ASSERT_EQ(strip->status(), ZYRVEClipCollectionView::StatusDragging);
        touchMove({(from.x + at(to).x) / 2, (from.y + at(to).y) / 2});
        touchMove(at(to));
        touchUp(at(to));
    }
    double starts(std::size_t index) const { return strip->getClips().at(index)->clipStartTime(); }

    std::shared_ptr<ZYRVEClipCollectionView> strip;
    std::shared_ptr<StripCalls> calls;
};

}  // namespace clipstriptest

using clipstriptest::ClipStripTest;
using clipstriptest::clip;
using clipstriptest::picture;

TEST_F(ClipStripTest, CellsLieInOrderOfTheirStarts) {
    strip->addClip(clip(30, 40), false, {});
    strip->addClip(clip(10, 20), false, {});
    strip->addClip(clip(20, 30), false, {});
    ASSERT_EQ(strip->getCount(), 3u);
    EXPECT_EQ(strip->getClips().size(), 3u);
    EXPECT_EQ((std::vector<double>{starts(0), starts(1), starts(2)}), (std::vector<double>{10, 20, 30}));
    const double w = strip->clipArray()[0]->frame().width(), h = strip->clipArray()[0]->frame().height();
    ASSERT_GT(w, 0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(strip->clipArray()[i]->frame(), ui::Rect(double(i) * (w + 16), 0, w, h));
    EXPECT_EQ(strip->scroller()->contentSize(), ui::Size(3 * (w + 16), 1));
    EXPECT_EQ(strip->scroller()->contentInset(), ui::EdgeInsets(0, 32, 0, 32));
    EXPECT_FALSE(strip->scroller()->alwaysBounceVertical());
    EXPECT_TRUE(strip->scroller()->alwaysBounceHorizontal());
    // The container centred on the last cell; the scroll view's pan waits for the long press.
    EXPECT_EQ(strip->collectionContainer()->frame(), ui::Rect(0, 40 - h / 2, 3 * (w + 16), h));
    const auto& waits = strip->scroller()->panGestureRecognizer()->failureRequirements();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].lock(), strip->longPressGR());
    EXPECT_DOUBLE_EQ(strip->longPressGR()->minimumPressDuration, 0.4);
    // Animated, a cell flies from the point given (in the strip) into its place.
    strip->addClip(clip(15, 16), true, {-154, 8});
    const auto& flying = strip->clipArray()[1];
    EXPECT_EQ(flying->clip()->clipStartTime(), 15);
    step(0.0001);
    // On screen it starts near the point (the strip's x = -154 is left of the container's 0).
    EXPECT_LT(flying->layer()->presentation().position.x, 0);
    settle();
    EXPECT_EQ(flying->frame(), ui::Rect(w + 16, 0, w, h));
    EXPECT_EQ(strip->clipArray()[3]->frame().x(), 3 * (w + 16));
    EXPECT_TRUE(calls->take().empty());
}

TEST_F(ClipStripTest, ATapTogglesOneCellAndATapBesideThemSelectsNone) {
    // Beside every cell, with nothing selected: still none.
    strip->addClip(clip(10, 20), false, {});
    strip->addClip(clip(20, 30), false, {});
    const ui::Point beside = at({450, 40});
    tap(beside);
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"select none"}));
    tap(centreOf(0));
    EXPECT_TRUE(strip->clipArray()[0]->selected());
    EXPECT_EQ(strip->clipArray()[0]->layer()->borderWidth(), 2);
    tap(centreOf(1));
    EXPECT_FALSE(strip->clipArray()[0]->selected());
    EXPECT_EQ(strip->clipArray()[0]->layer()->borderWidth(), 0);
    tap(centreOf(1));
    tap(centreOf(0));
    tap(beside);
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"select 10", "select 20", "select none", "select 10", "select none"}));
    EXPECT_FALSE(strip->clipArray()[0]->selected());
    // A delegate that answers neither call is not called.
    calls->answers = false;
    tap(centreOf(1));
    EXPECT_TRUE(strip->clipArray()[1]->selected());
    EXPECT_TRUE(calls->take().empty());
}

TEST_F(ClipStripTest, ACellLetGoInsideGoesBackAndOneLetGoOutsideIsDeleted) {
    strip->addClip(clip(10, 20), false, {});
    strip->addClip(clip(20, 30), false, {});
    strip->addClip(clip(30, 40), false, {});
    const ui::Rect home = strip->clipArray()[0]->frame();
    // Lifted: in front, centred on the finger with its bottom edge there.
    const ui::Point from = centreOf(0);
    touchDown(from);
    step(0.45);
    settle();
    const auto& held = strip->holdingCell();
    ASSERT_TRUE(held);
    EXPECT_EQ(strip->collectionContainer()->subviews().back(), held);
    const ui::Rect lifted = held->convertRectTo(held->bounds(), nullptr);
    EXPECT_NEAR(lifted.midX(), from.x, 0.01);
    EXPECT_NEAR(lifted.maxY(), from.y, 0.01);
    touchMove({from.x + 100, from.y});
    touchMove({from.x + 200, from.y});
    EXPECT_NEAR(held->convertRectTo(held->bounds(), nullptr).midX(), from.x + 200, 0.01);
    touchUp({from.x + 200, from.y});
    settle();
    EXPECT_EQ(strip->getCount(), 3u);
    EXPECT_EQ(strip->clipArray()[0]->frame(), home);
    EXPECT_EQ(strip->status(), ZYRVEClipCollectionView::StatusIdle);
    EXPECT_TRUE(calls->take().empty());
    // The selected middle cell let go above the strip: a deselection, then the deletion.
    tap(centreOf(1));
    calls->take();
    auto leaving = strip->clipArray()[1];
    dragCell(1, {200, -60});
    EXPECT_EQ(strip->getCount(), 2u);
    EXPECT_TRUE(calls->calls.empty());  // told when the shrink ends
    settle();
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"select none", "remove 20"}));
    EXPECT_FALSE(leaving->superviewPtr());
    EXPECT_FALSE(strip->holdingCell());
    EXPECT_EQ((std::vector<double>{starts(0), starts(1)}), (std::vector<double>{10, 30}));
    EXPECT_EQ(strip->clipArray()[1]->frame().x(), home.width() + 16);
    // An unselected one let go below: only the deletion.
    dragCell(0, {100, 140});
    settle();
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"remove 10"}));
    // A long press beside every cell lifts nothing.
    touchDown(at({450, 40}));
    step(0.5);
    EXPECT_EQ(strip->status(), ZYRVEClipCollectionView::StatusIdle);
    touchUp(at({450, -60}));
    settle();
    EXPECT_EQ(strip->getCount(), 1u);
    EXPECT_TRUE(calls->take().empty());
}

TEST_F(ClipStripTest, RemovingAllTellsNobody) {
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        strip->addClip(clip(10, 20), false, {});
        strip->addClip(clip(20, 30), false, {});
        tap(centreOf(0));
        calls->take();
        auto cells = strip->clipArray();
        strip->removeAllClipWithAnimation(animated);
        if (animated) {
            step(0.1);
            EXPECT_TRUE(cells[0]->superviewPtr());
            EXPECT_LT(cells[0]->frame().width(), 96);
            settle();
            EXPECT_EQ(cells[1]->frame().height(), 54);
        }
        EXPECT_EQ(strip->getCount(), 0u);
        EXPECT_FALSE(cells[0]->superviewPtr());
        EXPECT_TRUE(calls->take().empty());
    }
}

TEST_F(ClipStripTest, TheCellShowsTheLengthAndKeepsItsPictureWhenAnUpdateBringsNone) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{59.6, "01:00"}, Case{9.6, "00:10"}, Case{75.4, "01:15"}, Case{6000, "100:00"},
                          Case{5999.4, "99:59"}, Case{0.4, "00:00"}, Case{-3, "00:00"}, Case{6125, "102:05"}})
        EXPECT_EQ(ZYRVEClipCollectionCellView::durationText(c.seconds), c.text) << c.seconds;
    const auto first = picture(0.2);
    auto shown = clip(3, 62.6, first);
    strip->addClip(shown, false, {});
    const auto& cell = strip->clipArray()[0];
    EXPECT_EQ(cell->durationLabel()->text(), "01:00");
    EXPECT_EQ(cell->thumbnailView()->image(), first);
    EXPECT_EQ(cell->layer()->borderWidth(), 0);
    EXPECT_EQ(cell->layer()->borderColor(), zyrveHighlightColor());
    // No thumbnail: the length changes, the picture stays.
    shown->setThumbnails({});
    shown->setClipEndTime(78.4);
    strip->updateClip(shown);
    EXPECT_EQ(cell->durationLabel()->text(), "01:15");
    EXPECT_EQ(cell->thumbnailView()->image(), first);
    // A new first thumbnail replaces it; another clip object of the same times changes nothing.
    const auto second = picture(0.8);
    shown->setThumbnails(clip(3, 4, second)->thumbnails());
    strip->updateClip(clip(3, 4));
    EXPECT_EQ(cell->thumbnailView()->image(), first);
    strip->updateClip(shown);
    EXPECT_EQ(cell->thumbnailView()->image(), second);
}

TEST_F(ClipStripTest, MediaTimesAndClipLengths) {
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
