// The range view over a timeline object: the masks, body, handles and centre
// frame laid out from a start and a length in points, the look rebuilt on a
// height change, the three presses reported to the handler, cancelling a
// press, and the flash of the indicators.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/timeline/ZYRVETimeLineObjectRangeSelectView.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Plays the handler of the range view and writes down each press report, so tests can check both
// which part was pressed and how the press went on.
struct RangeReports : ZYRVETimeLineRangeSelectDelegate {
    // Given as the answer to respondsToRangeSelectReport(), which decides whether the view reports
    // at all.
    bool answers = true;
    std::vector<std::pair<RangeGestureType, ui::GestureState>> reports;
    std::shared_ptr<ui::View> lastHost;
    bool respondsToRangeSelectReport() const override { return answers; }
    void rangeSelectHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                      const std::shared_ptr<ui::View>& object) override {
        // The state is copied at the moment of the report, because the recognizer moves on to
        // other states afterwards.
        reports.emplace_back(type, sender.state());
        lastHost = object;
    }
};

// Puts a range view over a plain host view on screen. The host is 200 × 55, and the expected
// frames in the tests are worked out from these two numbers.
class RangeSelectViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        host = std::make_shared<ui::View>(ui::Rect{50, 100, 200, 55});
        range = ZYRVETimeLineObjectRangeSelectView::create();
        ASSERT_TRUE(range);
        // The range view covers its host exactly, so positions along the range are also positions
        // along the host.
        range->setFrame(host->bounds());
        range->setContainterObject(host);
        handler = std::make_shared<RangeReports>();
        range->setHandlerDelegate(handler);
        host->addSubview(range);
        showView(host);
        // Handle and indicator widths are read from the view rather than written down, so the
        // layout checks hold for whatever widths it uses.
        hw = range->leftHandleView()->frame().width();
        iw = range->leftHandleIndicator()->frame().width();
    }
    ui::Point inWindow(const std::shared_ptr<ui::View>& view) { return centerOf(*view); }

    std::shared_ptr<ui::View> host;
    std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> range;
    std::shared_ptr<RangeReports> handler;
    double hw = 0, iw = 0;
};

TEST_F(RangeSelectViewTest, LayoutClampsTheRangeToTheView) {
    struct Case {
        float start, length;
        // The expected left and right ends after clamping. The right end is taken from the start
        // as given: -10 with length 50 ends at 40, not at 50.
        double s, e;
    };
    for (const auto& c : std::vector<Case>{
             {20, 100, 20, 120},
             {-10, 50, 0, 40},      // a negative start draws from the left edge
             {150, 100, 150, 200},  // past the right edge ends there
             {50, -20, 50, 50},     // a negative length is a zero range at s
         }) {
        range->selectStart(c.start, c.length);
        SCOPED_TRACE(testing::Message() << c.start << " " << c.length);
        // Each mask reaches 5 points into the selection. For 20 and 100 the left one covers 0 to
        // 25 and the right one 115 to 200.
        EXPECT_EQ(range->leftTransparentView()->frame(), ui::Rect(0, 0, c.s + 5, 55));
        EXPECT_EQ(range->rightTransparentView()->frame(), ui::Rect(c.e - 5, 0, 200 - c.e + 5, 55));
        EXPECT_EQ(range->selectRangeView()->frame(), ui::Rect(c.s, 0, c.e - c.s, 55));
        EXPECT_EQ(range->leftHandleView()->frame(), ui::Rect(0, 0, hw, 55));
        // In the body's own coordinates. Normally the right handle ends flush with the body, but
        // its right edge is never nearer than two indicator widths to the left edge, so the
        // indicators do not collapse onto each other in a short range.
        double rightX = std::max(2 * iw - hw, c.e - c.s - hw);
        EXPECT_EQ(range->rightHandleView()->frame(), ui::Rect(rightX, 0, hw, 55));
        // The frame overlaps each indicator by one point, so no gap shows between them. At the
        // shortest spacing it is still 2 points wide.
        EXPECT_EQ(range->rangeCenterView()->frame(), ui::Rect(iw - 1, 0, hw + rightX - 2 * iw + 2, 55));
        // Both handles show, even for a zero range.
        EXPECT_FALSE(range->rightHandleView()->isHidden());
    }
}

TEST_F(RangeSelectViewTest, EqualValuesLayOutNothingAndAHeightChangeRebuildsTheLook) {
    range->selectStart(20, 100);
    // A deliberately wrong frame: it survives the next call only if equal values are skipped
    // without laying out.
    range->selectRangeView()->setFrame({1, 2, 3, 4});
    range->selectStart(20, 100);
    EXPECT_EQ(range->selectRangeView()->frame(), ui::Rect(1, 2, 3, 4));
    range->selectStart(20, 101);

    auto left = range->leftHandleIndicator();
    ASSERT_TRUE(left->layer()->mask());
    // The indicator's shape comes from a mask made for one height. It has to be made again when
    // the height goes from 55 to 40, and selfHeight() tells which height the look was built for.
    EXPECT_EQ(left->layer()->mask()->frame().height(), 55);
    range->setFrame({0, 0, 200, 40});
    range->updateUI();
    EXPECT_EQ(range->selfHeight(), 40);
    EXPECT_EQ(left->layer()->mask()->frame().height(), 40);
    EXPECT_EQ(*left->backgroundColor(), ui::Color(1.0, 0.945, 0.231, 1));
    EXPECT_EQ(range->rangeCenterView()->layer()->borderWidth(), 1);
}

TEST_F(RangeSelectViewTest, PressesAreReportedAsLeftRightAndBody) {
    // A range this wide keeps the centres of the two handles and the body well apart, so each
    // press can hit only its own part.
    range->selectStart(20, 160);
    // Both gestures are off until the host turns them on.
    EXPECT_FALSE(range->canRangeSelect());
    EXPECT_FALSE(range->leftGR()->isEnabled());
    EXPECT_FALSE(range->centerGR()->isEnabled());
    longPress(inWindow(range->leftHandleView()), 0.5);
    EXPECT_TRUE(handler->reports.empty());

    range->setCanRangeSelect(true);
    range->setCanRangePan(true);
    // One flag governs both handles; the body has its own.
    EXPECT_TRUE(range->rightGR()->isEnabled());
    longPress(inWindow(range->leftHandleView()), 0.5);
    longPress(inWindow(range->rightHandleView()), 0.5);
    longPress(inWindow(range->rangeCenterView()), 0.5);
    // A press also reports its later states, so only the beginnings are collected, one per press.
    std::vector<RangeGestureType> began;
    for (auto [type, state] : handler->reports)
        if (state == ui::GestureState::Began) began.push_back(type);
    // The types are single bits, 1 left, 2 right and 4 body, which is why flash() can take them
    // combined as a mask.
    EXPECT_EQ(began, (std::vector<RangeGestureType>{1, 2, 4}));
    EXPECT_EQ(handler->lastHost, host);
}

TEST_F(RangeSelectViewTest, SwitchingHandlesOffDuringAPressCancelsIt) {
    range->setCanRangeSelect(true);
    range->selectStart(20, 160);
    auto p = inWindow(range->leftHandleView());
    touchDown(p);
    // Long enough for the press to begin while the finger stays down, so there is a running
    // gesture to cancel.
    step(0.2);
    ASSERT_FALSE(handler->reports.empty());
    EXPECT_EQ(handler->reports.back().second, ui::GestureState::Began);
    range->setCanRangeSelect(false);
    // No step lies between the switch and this check, so the cancellation must be reported within
    // the call itself.
    EXPECT_EQ(handler->reports.back(), std::make_pair(RangeGestureTypeLeft, ui::GestureState::Cancelled));
    // The finger has to be lifted before the second half, or the next touchDown would not start a
    // new press.
    touchUp(p);
    // cancelGesture does the same and brings the recognizers back as the flags say.
    range->setCanRangeSelect(true);
    touchDown(p);
    step(0.2);
    range->cancelGesture();
    EXPECT_EQ(handler->reports.back().second, ui::GestureState::Cancelled);
    EXPECT_TRUE(range->leftGR()->isEnabled());
    // Panning was never switched on here, so restoring the recognizers must not enable the one for
    // the body.
    EXPECT_FALSE(range->centerGR()->isEnabled());
    touchUp(p);
}

TEST_F(RangeSelectViewTest, AHandlerWithoutTheReportHearsNothing) {
    handler->answers = false;
    range->setCanRangeSelect(true);
    range->selectStart(20, 160);
    // The same press that is reported in the other tests; only the handler's answer differs.
    longPress(inWindow(range->leftHandleView()), 0.5);
    EXPECT_TRUE(handler->reports.empty());
}

TEST_F(RangeSelectViewTest, FlashBlinksTheIndicatorsOfTheMask) {
    // A blink is recognised by the animation its layer holds under the given key, so it must be
    // looked up while it is still running.
    auto animated = [&](const std::shared_ptr<ui::View>& v, const char* key) {
        return v->layer()->animationForKey(key) != nullptr;
    };
    struct Case {
        RangeGestureType mask;
        bool left, right, frame;
    };
    // The body bit takes precedence and blinks both indicators and the frame, with or without the
    // handle bits. Without it the left bit wins over the right.
    for (const auto& c : std::vector<Case>{{0, false, false, false},
                                           {1, true, false, false},
                                           {2, false, true, false},
                                           {3, true, false, false},  // both handle bits: the left only
                                           {4, true, true, true},
                                           {7, true, true, true}}) {
        SCOPED_TRACE(c.mask);
        range->flash(c.mask);
        EXPECT_EQ(animated(range->leftHandleIndicator(), "backgroundColor"), c.left);
        EXPECT_EQ(animated(range->rightHandleIndicator(), "backgroundColor"), c.right);
        EXPECT_EQ(animated(range->rangeCenterView(), "borderColor"), c.frame);
        // Lets the blink finish, so its animations are gone before the next mask is checked.
        settle();
    }
    range->flash(1);
    auto blink = std::dynamic_pointer_cast<ui::BasicAnimation>(
        range->leftHandleIndicator()->layer()->animationForKey("backgroundColor"));
    // Stops here if there is no animation under the key or it is of another kind, since the checks
    // below dereference it.
    ASSERT_TRUE(blink);
    EXPECT_TRUE(blink->autoreverses);
    EXPECT_DOUBLE_EQ(blink->duration, 0.3);
    EXPECT_EQ(std::get<ui::Color>(*blink->toValue), ui::Color::white());
}

}  // namespace
