// View helpers and the button family.

#include "ui/Image.h"
#include "ui/SegmentedControl.h"
#include "ui/TextView.h"
#include "ZYRWidget/SeperatorView.h"
#include "ZYRWidget/ZYRCustomButton.h"
#include "ZYRWidget/ZYRGroupView.h"
#include "ZYRWidget/ZYRIndicatorView.h"
#include "ZYRWidget/ZYRMutexButton.h"
#include "ZYRWidget/ZYRNotifyButton.h"
#include "ZYRWidget/ZYRSegmentedControl.h"
#include "ZYRWidget/ZYRSortDataButton.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRWaitingView.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "KitTest.h"

namespace {

// Each test builds its own views, calls the helper or button under test and reads frames, alpha,
// flags or counters back. Pure helpers are checked on loose views, while those that need layout,
// touches or animation first go into the fixture's window with showView and are then driven by
// layout, settle, tap or touchDown and touchUp. The steps inside a test build on one another, so
// an expectation often depends on the state left by the calls above it.
TEST_F(KitTest, GeometryHelpers) {
    auto v = std::make_shared<ui::View>(ui::Rect(10, 10, 100, 50));
    EXPECT_FLOAT_EQ(restrainValue(-3, 0, 5), 0);
    EXPECT_FLOAT_EQ(restrainValue(9, 0, 5), 5);
    EXPECT_TRUE(isPointInside(*v, {100, 50}));
    EXPECT_FALSE(isPointInside(*v, {-0.1, 0}));
    // The centre is in the view's own coordinates: half of 100 by 50, without the frame origin of
    // (10, 10).
    EXPECT_EQ(pointInCenter(*v), ui::Point(50, 25));
    // The view ends at x = 10 + 100 and y = 10 + 50, so the two rectangles share just the corner
    // (110, 60).
    EXPECT_TRUE(checkIsIntersectRect(*v, {110, 60, 5, 5})) << "touching counts";
    // Moving a layer's anchor alone would shift the view by half its size; the helper has to move
    // the position too, which the unchanged frame shows.
    setAnchorPoint(*v, {0, 0});
    EXPECT_EQ(v->frame(), ui::Rect(10, 10, 100, 50));
    setRotation(*v, 0.5f);
    EXPECT_NEAR(rotation(*v), 0.5, 1e-6);
    // The angle is absolute: after 0.5 it reads -2.0, not -1.5. It also lies beyond a quarter
    // turn, so the sign and the quadrant must both survive the reading.
    setRotation(*v, -2.0f);
    EXPECT_NEAR(rotation(*v), -2.0, 1e-6);
    // A name with no counterpart comes back unchanged.
    EXPECT_EQ(opposite("push"), "push");
    EXPECT_EQ(opposite("pageCurl"), "pageUnCurl");
    EXPECT_EQ(opposite("fromLeft"), "fromRight");
    v->setAlpha(0.8);
    setCustomEnable(*v, false);
    EXPECT_DOUBLE_EQ(v->alpha(), 0.4);
    // Disabling halves the alpha once, 0.8 to 0.4. A repeated call must not halve it again to 0.2.
    setCustomEnable(*v, false);
    EXPECT_DOUBLE_EQ(v->alpha(), 0.4);
}

TEST_F(KitTest, SegmentItemsAndBorders) {
    auto seg = std::make_shared<ui::SegmentedControl>();
    // The third item has neither a title nor an image and so adds no segment: three items give
    // two.
    setItems(*seg, {ZYRSegmentItem{std::nullopt, ui::Image::solid(ui::Color::red(), {10, 10})},
                    ZYRSegmentItem{std::string("two"), nullptr}, ZYRSegmentItem{std::nullopt, nullptr, true}});
    EXPECT_EQ(seg->numberOfSegments(), 2);
    auto v = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 40));
    showView(v);
    addBorderWithBorderPosition(*v, ZYRBorderPositionBottom, ui::Color::red(), 0.2f);
    addBorderWithBorderPosition(*v, ZYRBorderPositionBottom, ui::Color::blue(), 0.2f);
    layout();
    // The bottom line is found by its tag, which is also how a test can tell it from the view's
    // other subviews.
    auto line = v->viewWithTag(1002);
    ASSERT_TRUE(line);
    EXPECT_EQ(v->subviews().size(), 1u) << "the same side reuses its line";
    EXPECT_EQ(line->backgroundColor(), ui::Color::blue());
    // The asked 0.2 is raised to 0.5 points, so the line starts at 40 - 0.5 = 39.5.
    EXPECT_EQ(line->frame(), ui::Rect(0, 39.5, 100, 0.5)) << "one pixel on a 2x screen";
}

TEST_F(KitTest, GroupViewPassesTouchesOutsideItsBounds) {
    auto group = std::make_shared<ZYRGroupView>(ui::Rect(100, 100, 10, 10));
    auto button = std::make_shared<ui::Button>(ui::Rect(20, 0, 60, 30));
    group->addSubview(button);
    showView(group);
    // The point is outside the 10 by 10 group but within the button, which spans x 20 to 80 and y
    // 0 to 30.
    EXPECT_EQ(group->hitTest({40, 10}, nullptr), button);
    // This point is inside the group but on no subview; the group never offers itself, so the
    // touch can reach what lies behind.
    EXPECT_FALSE(group->hitTest({5, 5}, nullptr));
}

TEST_F(KitTest, LogViewFollowsItsEndOnlyAtTheBottom) {
    auto tv = std::make_shared<ui::TextView>(ui::Rect(0, 0, 200, 60));
    showView(tv);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
    setText(*tv, text + "end", true);
    layout();
    double bottom = tv->contentOffset().y;
    EXPECT_GT(bottom, 0);
    // Moves well away from the end, so that the next setText must leave the offset alone although
    // it is again asked to follow.
    tv->setContentOffset({0, 20});
    setText(*tv, text + "end\nmore", true);
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, 20) << "scrolled up: keeps the place";
    // A missing text clears the view instead of keeping the old one.
    setText(*tv, std::nullopt, false);
    EXPECT_EQ(tv->text(), "");
}

TEST_F(KitTest, ColoursAndFonts) {
    EXPECT_EQ(UIColorZYRUIKit::colorWithR(0, 216, 255, 1), UIColorZYRUIKit::zyrBrilliantBlueColor());
    EXPECT_EQ(UIColorZYRUIKit::reverseColor(ui::Color::white()), ui::Color::black());
    // Only the colour channels are inverted; the alpha of 0.4 is kept.
    EXPECT_EQ(UIColorZYRUIKit::reverseColor(ui::Color(0, 0, 0, 0.4)), ui::Color(1, 1, 1, 0.4));
    EXPECT_FALSE(UIFontZYRUIKit::fontWithCustom(2, 12));
    ui::Label l;
    l.setFont(ui::Font::systemFont(11));
    // With no font to be had for this number, the label keeps its 11 points instead of taking size
    // 20 in some other font.
    setFontByCustom(l, 2, 20);
    EXPECT_DOUBLE_EQ(l.font().pointSize(), 11);
    auto s = NSAttributedStringZYRUIKit::getValueUnitStringWithValueString("12.5", "m", ui::Color::white(),
                                                                           ui::Color::red(), 20, 10);
    EXPECT_EQ(s.string(), "12.5 m");
    // One run each for the value, the space and the unit, so size and colour can differ on either
    // side of the space.
    ASSERT_EQ(s.runs().size(), 3u);
    EXPECT_DOUBLE_EQ(s.runs()[0].attributes.font->pointSize(), 20);
    EXPECT_EQ(s.runs()[1].attributes, ui::TextAttributes()) << "the space carries no attributes";
    EXPECT_EQ(s.runs()[2].attributes.color, ui::Color::red());
    ui::Label wide(ui::Rect(5, 5, 10, 10));
    wide.setText(std::string(200, 'w'));
    // The width stops at 300, so a text this long has to wrap and the label grows beyond one line.
    autoAdaptiveToText(wide);
    EXPECT_LE(wide.frame().width(), 300);
    EXPECT_GT(wide.frame().height(), wide.font().lineHeight());
}

TEST_F(KitTest, ButtonFamily) {
    auto notify = std::make_shared<ZYRNotifyButton>(ui::Rect(0, 0, 40, 40));
    showView(notify);
    // Clearing the mark on a fresh button creates no dot; the view first exists once the mark is
    // set.
    notify->setHasNotify(false);
    EXPECT_FALSE(notify->notifyView());
    notify->setHasNotify(true);
    ASSERT_TRUE(notify->notifyView());
    EXPECT_EQ(notify->notifyView()->frame().size, ui::Size(6, 6));
    // The dot is added fully transparent and fades in, hence the settle before alpha 1 is
    // expected.
    EXPECT_DOUBLE_EQ(notify->notifyView()->alpha(), 0);
    settle();
    EXPECT_DOUBLE_EQ(notify->notifyView()->alpha(), 1);

    auto sort = std::make_shared<ZYRSortDataButton>();
    sort->setButtonStateDecrease();
    EXPECT_TRUE(sort->imageForState(ui::ControlStateNormal)) << "the image is in the bundle";
    sort->switchButtonSortedState();
    EXPECT_EQ(sort->buttonState(), 1);
    sort->switchButtonSortedState();
    EXPECT_EQ(sort->buttonState(), 0);
    // Switching flips between 0 and 1 only. State 2 is outside that pair and stays as it is.
    sort->setButtonState(2);
    sort->switchButtonSortedState();
    EXPECT_EQ(sort->buttonState(), 2);

    auto mutex = std::make_shared<ZYRMutexButton>(ui::Rect(0, 0, 30, 30));
    EXPECT_TRUE(mutex->isHidden()) << "every mutex button starts hidden";
    showView(mutex);
    mutex->setIsShow(true, true);
    // Repeats the call before the first one has settled; the button must still end visible and
    // fully opaque.
    mutex->setIsShow(true, true);
    settle();
    EXPECT_FALSE(mutex->isHidden());
    EXPECT_DOUBLE_EQ(mutex->alpha(), 1);

    auto custom = ZYRView::create<ZYRCustomButton>();
    ASSERT_TRUE(custom);
    showView(custom);
    EXPECT_TRUE(custom->selectedView()->isHidden());
    // The faces exclude each other: selecting hides the normal face, and a press brings up the
    // highlight face until the touch ends.
    custom->setSelected(true);
    EXPECT_TRUE(custom->normalView()->isHidden());
    touchDown(centerOf(*custom));
    EXPECT_FALSE(custom->highlightView()->isHidden()) << "the pressed face";
    touchUp(centerOf(*custom));
    EXPECT_TRUE(custom->highlightView()->isHidden());
}

TEST_F(KitTest, SegmentedControlReportsEveryTapOnce) {
    auto seg = std::make_shared<ZYRSegmentedControl>(std::vector<std::string>{"A", "B"});
    seg->setFrame({100, 100, 200, 30});
    seg->setSelectedSegmentIndex(0);
    showView(seg);
    int changes = 0;
    seg->addAction([&](ui::Control&, const ui::Event*) { ++changes; }, ui::ControlEventValueChanged);
    // The control covers x 100 to 300, 100 points per segment, so 150 hits segment 0, already
    // selected, and 250 hits segment 1. Both taps count as a change.
    tap({150, 115});
    EXPECT_EQ(changes, 1) << "the selected segment again";
    tap({250, 115});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
}

TEST_F(KitTest, IndicatorProgressAndWaiting) {
    ZYRIndicatorView ind(ui::Rect(0, 0, 100, 10));
    ind.setPageCount(3);
    ind.setCurrentCount(2);
    // The current page is a zero-based index kept below the page count: shrinking from 3 to 2
    // pulls index 2 back to 1, and 7 of 4 pages becomes 3.
    ind.setPageCount(2);
    EXPECT_EQ(ind.currentCount(), 1u);
    ind.setPageCount(4);
    ind.setCurrentCount(7);
    EXPECT_EQ(ind.currentCount(), 3u);
    ZYRIndicatorView loaded;
    EXPECT_EQ(loaded.pageCount(), 1u);
    auto p = std::make_shared<ZYRProgressView>(ui::Rect{0, 0, 100, 8});
    // The progress is not limited to 1: the fill is 100 * 1.5 = 150 wide, past the end of the bar.
    p->setProgress(1.5f, false);
    EXPECT_DOUBLE_EQ(p->progressView()->frame().width(), 150);
    p->setProgress(0, false);
    EXPECT_DOUBLE_EQ(p->progressView()->frame().width(), 0);
    // As a layout makes it: the frame comes after creation; the fill takes the bar's height.
    auto laidOut = std::make_shared<ZYRProgressView>();
    showView(laidOut);
    laidOut->setFrame({10, 10, 120, 6});
    laidOut->setProgress(0.5f, false);
    // The fill gets its size here: 120 * 0.5 = 60 wide and 6 high, with a corner radius of half
    // that height.
    layout();
    EXPECT_EQ(laidOut->progressView()->frame(), (ui::Rect{0, 0, 60, 6}));
    EXPECT_DOUBLE_EQ(laidOut->progressView()->layer()->cornerRadius(), 3);
    auto w = std::make_shared<ZYRWaitingView>(ui::Rect{0, 0, 100, 100});
    showView(w);
    w->setHidden(true);
    // Showing twice and closing twice must end as a single pair would: hidden, with the spinner
    // stopped.
    w->show();
    w->show();
    EXPECT_TRUE(w->activityIndicatorView()->isAnimating());
    w->close();
    w->close();
    EXPECT_TRUE(w->isHidden());
    EXPECT_FALSE(w->activityIndicatorView()->isAnimating());
}

}  // namespace
