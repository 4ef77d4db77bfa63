// Slide to confirm past 60 %, the switch (with a cancelled drag that no
// longer blocks it), the drag view and the stepper.

#include "ZYRWidget/ZYRDragView.h"
#include "ZYRWidget/ZYRIncreaseReduceView.h"
#include "ZYRWidget/ZYRSlideButton.h"
#include "ZYRWidget/ZYRSwitch.h"
#include "KitTest.h"

namespace {

// Counts the confirmations, so a repeated call shows as well as a missing one.
class Confirm : public ZYRSlideButtonDelegate {
public:
    int calls = 0;
    void slideButtonAction(ZYRSlideButton&) override { ++calls; }
};

// The button is 240 wide and the thumb's centre runs from 22 to 218, half a thumb in from either
// end. The expected numbers in the tests follow from that.
class SlideTest : public KitTest {
protected:
    // The base set-up must run first. A failed ASSERT here is fatal, so the test body is skipped
    // and does not go on with a null button.
    void SetUp() override {
        KitTest::SetUp();
        button = ZYRView::create<ZYRSlideButton>();
        ASSERT_TRUE(button);
        button->setFrame({100, 100, 240, 44});
        button->setDelegate(confirm);
        showView(button);
    }
    // Calls the handler directly with exact translations instead of sending touches, so edge
    // values are hit precisely. With end false the gesture is left open and the thumb's position
    // during the drag can be read.
    void slide(double tx, bool end = true) {
        auto h = [this](ui::PanGestureRecognizer& g) { button->panGestureAction(g); };
        pan(h, ui::GestureState::Began, {0, 0});
        pan(h, ui::GestureState::Changed, {tx, 0});
        if (end) pan(h, ui::GestureState::Ended, {tx, 0});
    }
    std::shared_ptr<ZYRSlideButton> button;
    std::shared_ptr<Confirm> confirm = std::make_shared<Confirm>();
};

// The fill ends at the thumb's centre. From 22, a move of -50 would give -28 and is held at 22; a
// move of 500 would give 522 and is held at 218.
TEST_F(SlideTest, PinsTheThumbAndTheFillFollows) {
    ASSERT_TRUE(button->panGesture());
    EXPECT_DOUBLE_EQ(button->slideOnView()->frame().width(), 22);
    slide(-50, false);
    EXPECT_DOUBLE_EQ(button->slideIcon()->center().x, 22);
    slide(500, false);
    EXPECT_DOUBLE_EQ(button->slideIcon()->center().x, 240 - 22);
    EXPECT_DOUBLE_EQ(button->slideOnView()->frame().width(), 240 - 22);
}

// The limit itself does not count. 0.6 * 240 - 22 is 122, which brings the centre from 22 to 144,
// exactly 60 % of 240, and the thumb glides back.
TEST_F(SlideTest, ExactlySixtyPercentGoesBack) {
    slide(0.6 * 240 - 22);
    EXPECT_DOUBLE_EQ(button->slideIcon()->center().x, 144);
    EXPECT_FALSE(button->checkIsAction());
    settle();
    EXPECT_DOUBLE_EQ(button->slideIcon()->center().x, 22);
    EXPECT_EQ(confirm->calls, 0);
    EXPECT_TRUE(button->isUserInteractionEnabled());
}

// One point further, at 145, completes. Touches are switched off at once, so a second slide cannot
// begin during the glide, and the delegate is called when it ends.
TEST_F(SlideTest, PastSixtyPercentCompletesOnceAfterTheGlide) {
    slide(0.6 * 240 - 22 + 1);
    EXPECT_FALSE(button->isUserInteractionEnabled());
    EXPECT_EQ(confirm->calls, 0) << "only after the glide";
    settle();
    EXPECT_EQ(confirm->calls, 1);
    EXPECT_DOUBLE_EQ(button->slideIcon()->center().x, 218);
    // During the drag the fill stops at the thumb's centre, at most 218; after completion it
    // covers the full 240.
    EXPECT_DOUBLE_EQ(button->slideOnView()->frame().width(), 240);
}

// Goes through touches, so it also covers the recogniser's link to the handler. The second drag,
// back to the left, must not confirm again.
TEST_F(SlideTest, ARealDragCompletes) {
    drag(centerOf(*button->slideIcon()), centerOf(*button->slideIcon()) + ui::Point(200, 0), 0.3, 12);
    settle();
    EXPECT_EQ(confirm->calls, 1);
    drag(centerOf(*button->slideIcon()), centerOf(*button->slideIcon()) - ui::Point(200, 0), 0.3, 12);
    settle();
    EXPECT_EQ(confirm->calls, 1) << "one slide per button";
}

// A move of 200 passes the limit and starts the completing glide. The button is then taken off
// screen and the fixture's reference dropped; the recorder is still alive, so a late call would be
// counted.
TEST_F(SlideTest, NoCallWhenTheButtonGoesDuringTheGlide) {
    slide(200);
    std::weak_ptr<ZYRSlideButton> weak = button;
    button->removeFromSuperview();
    button.reset();
    settle();
    EXPECT_EQ(confirm->calls, 0);
}

class SwitchRecorder : public ZYRSwitchDelegate {
public:
    std::vector<bool> calls;
    void ZYR_switchSwitchTo(ZYRSwitch&, bool on) override { calls.push_back(on); }
};

// The switch is 64 wide; the knob's centre rests at 14 when off and at 50 when on, with the middle
// at 32. Changes are recorded through both the delegate and the block, so the tests can compare
// the two.
class SwitchTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        sw = ZYRView::create<ZYRSwitch>();
        ASSERT_TRUE(sw);
        sw->setFrame({100, 100, 64, 30});
        sw->setDelegate(recorder);
        sw->setSwitchAction([this](bool on) { blocks.push_back(on); });
        showView(sw);
    }
    // Hides, within this fixture, the touch-driven drag that SlideTest uses. The last state is a
    // parameter so that a cancelled drag can be played as well as an ended one.
    void drag(double tx, ui::GestureState end) {
        auto h = [this](ui::PanGestureRecognizer& g) { sw->panGestureAction(g); };
        pan(h, ui::GestureState::Began, {0, 0});
        pan(h, ui::GestureState::Changed, {tx, 0});
        pan(h, end, {tx, 0});
    }
    std::shared_ptr<ZYRSwitch> sw;
    std::shared_ptr<SwitchRecorder> recorder = std::make_shared<SwitchRecorder>();
    std::vector<bool> blocks;
};

// The knob's centre decides: 14 + 10 = 24 and 14 + 18 = 32 go back to off without a report, while
// 14 + 30 = 44 is past 32 and turns it on, with one report through each channel.
TEST_F(SwitchTest, DraggingPastTheMiddleTurnsItOnOnce) {
    EXPECT_DOUBLE_EQ(sw->iconView()->center().x, 14);
    drag(10, ui::GestureState::Ended);
    settle();
    EXPECT_FALSE(sw->on());
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_DOUBLE_EQ(sw->iconView()->center().x, 14);
    drag(18, ui::GestureState::Ended);  // centre exactly in the middle: off
    settle();
    EXPECT_FALSE(sw->on());
    drag(30, ui::GestureState::Ended);
    settle();
    EXPECT_TRUE(sw->on());
    EXPECT_EQ(recorder->calls, std::vector<bool>{true});
    EXPECT_EQ(blocks, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(sw->iconView()->center().x, 64 - 14);
}

// The drag is cancelled with the knob at 44, past the middle. It must leave no switching state
// behind, since that would hold up the setOn call that follows.
TEST_F(SwitchTest, ACancelledDragNoLongerBlocksSetOn) {
    drag(30, ui::GestureState::Cancelled);
    EXPECT_FALSE(sw->isSwitching());
    sw->setOn(true);
    EXPECT_TRUE(sw->on());
    EXPECT_DOUBLE_EQ(sw->iconView()->center().x, 50);
    EXPECT_TRUE(recorder->calls.empty()) << "programmatic changes are silent";
}

TEST_F(SwitchTest, TapTogglesAndEnableHalvesTheAlpha) {
    tap(*sw);
    settle();
    EXPECT_TRUE(sw->on());
    EXPECT_EQ(recorder->calls, std::vector<bool>{true});
    // An odd starting alpha shows that setEnable writes fixed values: 0.5 when disabled, not half
    // of 0.3, and 1.0 when enabled, not the earlier 0.3.
    sw->setAlpha(0.3);
    sw->setEnable(false);
    EXPECT_DOUBLE_EQ(sw->alpha(), 0.5);
    EXPECT_FALSE(sw->isUserInteractionEnabled());
    sw->setEnable(true);
    EXPECT_DOUBLE_EQ(sw->alpha(), 1.0);
    sw->setOn(true);
    // Puts the knob out of place while the value is already on. The forced call must move it back
    // although the value does not change.
    sw->iconView()->setCenter({30, 15});
    sw->setOn(true, false, true);
    EXPECT_DOUBLE_EQ(sw->iconView()->center().x, 50) << "force re-places the knob";
}

class DropRecorder : public ZYRDragViewDelegate {
public:
    std::vector<ui::Point> ups, drops;
    void didDragViewDrapUpInPoint(ZYRDragView&, ui::Point p) override { ups.push_back(p); }
    void didDragViewDropDownInPoint(ZYRDragView&, ui::Point p) override { drops.push_back(p); }
};

// The drag moves the view by its layer's transform alone, so its frame still holds the starting
// place and can be restored by dropping the transform.
TEST_F(KitTest, DragViewReportsTheDropAndSnapsBack) {
    auto v = std::make_shared<ZYRDragView>(ui::Rect(200, 150, 40, 40));
    auto d = std::make_shared<DropRecorder>();
    v->setDelegate(d);
    showView(v);
    // The touch area reaches beyond the 40-point view: 15 points to the left still counts, 25 does
    // not.
    EXPECT_TRUE(v->pointInside({-15, 20}, nullptr));
    EXPECT_FALSE(v->pointInside({-25, 20}, nullptr));
    auto h = [&](ui::PanGestureRecognizer& g) { v->dragAction(g); };
    pan(h, ui::GestureState::Began, {0, 0});
    pan(h, ui::GestureState::Changed, {40, -10});
    EXPECT_DOUBLE_EQ(v->layer()->transform().m41, 40) << "follows by its layer";
    EXPECT_DOUBLE_EQ(v->layer()->transform().m42, -10);
    EXPECT_EQ(v->center(), ui::Point(220, 170)) << "its place does not move";
    pan(h, ui::GestureState::Ended, {40, -10});
    ASSERT_EQ(d->drops.size(), 1u);
    // Both points are origins, not centres: the first is where the drag began, the second that
    // place plus the translation, 200 + 40 and 150 - 10.
    EXPECT_EQ(d->ups[0], ui::Point(200, 150));
    EXPECT_EQ(d->drops[0], ui::Point(240, 140));
    EXPECT_EQ(v->frame().origin, ui::Point(200, 150));
}

// Handles the add press alone and leaves the other delegate calls at their defaults. The number
// lives here, and the delegate writes it to the label.
class PlusOnly : public ZYRIncreaseReduceViewDelegate {
public:
    int value = 0;
    void addActionFromIncreaseReduceView(ZYRIncreaseReduceView& v) override {
        v.valueLabel()->setText(std::to_string(++value));
    }
};

// Two add presses with a delegate give 2. The press before it was set is not counted, and the
// subtract and reset presses leave the label alone, since the view does no arithmetic of its own.
TEST_F(KitTest, StepperOnlyReportsItsPresses) {
    auto s = ZYRView::create<ZYRIncreaseReduceView>();
    ASSERT_TRUE(s);
    s->setFrame({100, 100, 190, 36});
    showView(s);
    tap(*s->addButton());  // no delegate: nothing
    auto d = std::make_shared<PlusOnly>();
    s->setDelegate(d);
    tap(*s->addButton());
    tap(*s->addButton());
    tap(*s->subButton());
    tap(*s->resetButton());
    EXPECT_EQ(d->value, 2);
    EXPECT_EQ(s->valueLabel()->text(), "2");
    EXPECT_DOUBLE_EQ(s->resetButton()->layer()->cornerRadius(), 5.0);
}

}  // namespace
