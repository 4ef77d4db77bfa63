// Sliders, switches, segmented controls and page controls: value-changed
// events from the user, silence for programmatic changes.

#include <gtest/gtest.h>

#include "ui/PageControl.h"
#include "ui/ProgressView.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Works value controls with simulated taps and drags and compares their state with a counter of
// value-changed events. A test attaches the counter to its control and then mixes user input,
// which should raise it, with calls from code, which should not. Progress views and activity
// indicators send nothing here; they are checked by stepping the test clock. Touch points are
// built by adding the control's origin to a rectangle it reports in its own coordinates.
class ValueControlTest : public ui::testing::ScreenTest {
protected:
    int changes = 0;
    void count(Control& c) {
        c.addAction([this](Control&, const Event*) { ++changes; }, ControlEventValueChanged);
    }
};

TEST_F(ValueControlTest, SliderDragChangesValueContinuouslyOrOnce) {
    auto s = std::make_shared<Slider>(Rect{100, 100, 228, 31});
    s->setMinimumValue(0);
    s->setMaximumValue(100);
    s->setValue(0);
    showView(s);
    count(*s);
    // The thumb's place follows from the track and the current value, so it has to be asked for
    // again after the value has moved.
    Rect thumb = s->thumbRectForBounds(s->bounds(), s->trackRectForBounds(s->bounds()), s->value());
    Point start{100 + thumb.midX(), 100 + thumb.midY()};
    // The track is 228 wide, the thumb 28: 200 points of travel for 100 units.
    drag(start, {start.x + 100, start.y}, 0.3, 10);
    // Half of the 200 points of travel gives half of the range: 100 / 200 * 100 = 50.
    EXPECT_NEAR(s->value(), 50, 0.5);
    EXPECT_GE(changes, 5);
    EXPECT_FALSE(s->isTracking());

    s->setContinuous(false);
    changes = 0;
    thumb = s->thumbRectForBounds(s->bounds(), s->trackRectForBounds(s->bounds()), s->value());
    start = {100 + thumb.midX(), 100 + thumb.midY()};
    // Starts at 50 with 100 points of travel left, so 500 overshoots by far. With continuous off,
    // the whole drag yields one event.
    drag(start, {start.x + 500, start.y}, 0.3, 10);
    EXPECT_DOUBLE_EQ(s->value(), 100);  // clamped at the end
    EXPECT_EQ(changes, 1);

    // Programmatic values are clamped and silent; a touch beside the thumb does nothing.
    changes = 0;
    s->setValue(-5);
    EXPECT_DOUBLE_EQ(s->value(), 0);
    // At value 0 the thumb covers roughly x 100 to 128, so a tap at 300 lands on bare track.
    tap({100 + 200, 115});
    EXPECT_DOUBLE_EQ(s->value(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(ValueControlTest, SwitchTogglesOnTapAndDragOnlyFromTheUser) {
    // The 10 x 10 size is ignored: a switch keeps its fixed width and height and takes just the
    // origin from the frame.
    auto sw = std::make_shared<Switch>(Rect{50, 50, 10, 10});
    EXPECT_EQ(sw->frame().size, (Size{Switch::kWidth, Switch::kHeight}));
    showView(sw);
    count(*sw);
    sw->setOn(true);
    EXPECT_EQ(changes, 0);
    sw->setOn(false);
    tap(*sw);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    tap(*sw);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(changes, 2);
    // A drag past the middle turns it on; one short of it changes nothing.
    Point left{50 + 10, 50 + 15};
    // Goes from x 60 to 90 on a switch that starts at 50, which carries the knob across the
    // middle.
    drag(left, {left.x + 30, left.y});
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 3);
    // Moves back five points, from 90 to 85, and stays on the "on" side; the knob must then settle
    // at its end, not where the finger left it.
    drag({50 + 40, 65}, {50 + 35, 65});
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 3);
    EXPECT_DOUBLE_EQ(sw->knobPosition(), 1.0);
}

TEST_F(ValueControlTest, SegmentedControlSendsOneEventPerChangedSelection) {
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"Photo", "Video", "Timelapse"});
    seg->setFrame({40, 40, 300, 29});
    // Index 3 equals the current count, so this appends.
    seg->insertSegmentWithImage(Image::solid(Color::white(), {12, 12}), 3);
    EXPECT_EQ(seg->numberOfSegments(), 4);
    EXPECT_EQ(seg->titleForSegment(1).value_or(""), "Video");
    EXPECT_TRUE(seg->imageForSegment(3));
    seg->setSelectedSegmentIndex(0);
    showView(seg);
    count(*seg);
    EXPECT_EQ(changes, 0);
    Rect r1 = seg->rectForSegment(1);
    tap({40 + r1.midX(), 40 + r1.midY()});
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    EXPECT_EQ(changes, 1);
    // The selected segment again: no change, no event from the base control.
    tap({40 + r1.midX(), 40 + r1.midY()});
    EXPECT_EQ(changes, 1);
    // A disabled segment cannot be chosen.
    seg->setEnabledForSegment(false, 2);
    Rect r2 = seg->rectForSegment(2);
    tap({40 + r2.midX(), 40 + r2.midY()});
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    // Momentary segments report and deselect.
    seg->setMomentary(true);
    Rect r0 = seg->rectForSegment(0);
    int seen = -2;
    // The selection is read inside the event because a momentary control clears it afterwards: 0
    // during the call, no segment once the tap is over.
    seg->addAction([&](Control& c, const Event*) { seen = static_cast<SegmentedControl&>(c).selectedSegmentIndex(); },
                   ControlEventValueChanged);
    tap({40 + r0.midX(), 40 + r0.midY()});
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    // Removing segments keeps the selection index consistent.
    seg->setMomentary(false);
    // Segment 2 is still disabled, which bars taps but not selection from code. Removing segment 0
    // shifts the selection from 2 to 1; removing the selected segment itself then clears it.
    seg->setSelectedSegmentIndex(2);
    seg->removeSegment(0);
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    seg->removeSegment(1);
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
}

TEST_F(ValueControlTest, PageControlMovesOnePageTowardTheTap) {
    auto pc = std::make_shared<PageControl>(Rect{0, 200, 200, 37});
    pc->setNumberOfPages(4);
    pc->setCurrentPage(1);
    showView(pc);
    count(*pc);
    // Far right of the middle, yet the page moves by one, from 1 to 2, not to the dot nearest the
    // tap.
    tap({190, 218});
    EXPECT_EQ(pc->currentPage(), 2);
    tap({5, 218});
    EXPECT_EQ(pc->currentPage(), 1);
    EXPECT_EQ(changes, 2);
    pc->setCurrentPage(9);
    EXPECT_EQ(pc->currentPage(), 3);
    // Shrinking to two pages pulls the current page from 3 back to the new last index, 1.
    pc->setNumberOfPages(2);
    EXPECT_EQ(pc->currentPage(), 1);
    pc->setHidesForSinglePage(true);
    pc->setNumberOfPages(1);
    EXPECT_TRUE(pc->isHidden());
}

TEST_F(ValueControlTest, ProgressAnimatesOnTheClockAndIndicatorSpins) {
    auto p = std::make_shared<ProgressView>();
    showView(p);
    p->setProgress(1.5);
    EXPECT_DOUBLE_EQ(p->progress(), 1.0);
    p->setProgress(0);
    // The logical progress jumps to 0.8 at once; the displayed one starts from 0 and catches up as
    // the clock is stepped, and has arrived after 0.325 seconds.
    p->setProgress(0.8, true);
    EXPECT_DOUBLE_EQ(p->progress(), 0.8);
    EXPECT_DOUBLE_EQ(p->displayedProgress(), 0.0);
    step(0.125);
    EXPECT_GT(p->displayedProgress(), 0.0);
    EXPECT_LT(p->displayedProgress(), 0.8);
    step(0.2);
    EXPECT_DOUBLE_EQ(p->displayedProgress(), 0.8);

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->frame().size, (Size{37, 37}));
    EXPECT_TRUE(spinner->isHidden());
    showView(spinner);
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    int p0 = spinner->phase();
    // The extra millisecond keeps rounding from leaving the third tick just outside the step. The
    // phase wraps at 12.
    step(ActivityIndicatorView::kStepInterval * 3 + 0.001);
    EXPECT_EQ(spinner->phase(), (p0 + 3) % 12);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
}

}  // namespace
