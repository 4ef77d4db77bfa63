// The drawing surface over the ground station's map: strokes by synthetic
// touches on the manual clock, the corner rule as a table of strokes, the
// sample buffer's growth.

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "map/groundstation/ZYRHandPaintedView.h"
#include "ui/testing/ScreenTest.h"

namespace {

using Points = std::vector<ui::Point>;

// Puts a hand-drawing view on a test screen, drags a synthetic finger over it and compares the
// points it hands back. stroke() turns a list of view points into a touch down, one move per
// sample and a lift; the completion handler set in SetUp() counts calls in calls_ and copies the
// points to handed_ for expectPoints(). Strokes run either through the view's own pan recognizer,
// which hands over each sample, or through panAction, which drops samples that are no corner;
// useCornerHandler() picks the second and has to run before the first touch.
class HandPaintedViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        view_ = std::make_shared<ZYRHandPaintedView>(ui::Rect{0, 0, 600, 360});
        showView(view_);
        origin_ = frameInWindow(*view_).origin;
        // The points are copied before clear() runs, so emptying the view cannot change what the
        // test compares. clearOnEnd_ is read at each call, so a test may switch it between
        // strokes.
        view_->setCompletionHanlder([this](ZYRHandPaintedView& v, const Points& points) {
            ++calls_;
            handed_ = points;
            if (clearOnEnd_) v.clear();
        });
    }

    // Binds `panAction` in place of the view's own handler, as a layout may.
    void useCornerHandler() {
        // The view's own recognizer goes off first; left on, it would see the same touches and add
        // its points as well.
        view_->panGesture()->setEnabled(false);
        corners_ = std::make_shared<ui::PanGestureRecognizer>([this](ui::GestureRecognizer& g) {
            view_->panAction(static_cast<ui::PanGestureRecognizer&>(g));
        });
        corners_->maximumNumberOfTouches = 1;
        view_->addGestureRecognizer(corners_);
    }

    ui::Point inWindow(ui::Point p) const { return {origin_.x + p.x, origin_.y + p.y}; }

    // The finger lands 12 points left of the first sample, so the pan begins
    // exactly there; every further point is one sample; it lifts at `up`
    // (the last sample when not given).
    void stroke(const Points& samples, std::optional<ui::Point> up = std::nullopt) {
        // A first sample at (100, 100) puts the finger down at (88, 100), and the first move then
        // covers the 12 points.
        touchDown(inWindow({samples.front().x - 12, samples.front().y}));
        for (const auto& p : samples) {
            step(0.016);
            touchMove(inWindow(p));
        }
        step(0.016);
        touchUp(inWindow(up.value_or(samples.back())));
    }

    std::shared_ptr<ZYRHandPaintedView> view_;
    std::shared_ptr<ui::PanGestureRecognizer> corners_;
    ui::Point origin_;
    int calls_ = 0;
    Points handed_;
    bool clearOnEnd_ = false;
};

// A size mismatch leaves just this function, before the loop could index past the shorter list;
// the calling test goes on.
void expectPoints(const Points& actual, const Points& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3) << "point " << i;
    }
}

// The angle is a heading from the x axis, not a turn from the previous segment: along({130, 100},
// 20, 30) gives about (158.2, 110.3). A bend is therefore the difference between two successive
// headings.
ui::Point along(ui::Point from, double degrees, double length) {
    const double r = degrees * std::numbers::pi / 180;
    return {from.x + length * std::cos(r), from.y + length * std::sin(r)};
}

TEST_F(HandPaintedViewTest, Defaults) {
    EXPECT_EQ(view_->pointSpace(), 1000u);
    EXPECT_EQ(view_->pointCount(), 0u);
    EXPECT_EQ(view_->startingPoint(), ui::Point(-1, -1));
    EXPECT_EQ(view_->centerPoint(), ui::Point(-1, -1));
    EXPECT_TRUE(view_->filteredPoints().empty());
    EXPECT_FALSE(view_->isMultipleTouchEnabled());
    EXPECT_EQ(view_->panGesture()->minimumNumberOfTouches, 1);
    EXPECT_EQ(view_->panGesture()->maximumNumberOfTouches, 1);
    EXPECT_EQ(view_->strokeColor(), ui::Color::rgb(0, 211, 224));
}

TEST_F(HandPaintedViewTest, DrawnStrokeHandsOverEverySampleAndDrawsIt) {
    clearOnEnd_ = true;  // as the ground station does
    stroke({{100, 100}, {150, 100}, {200, 100}, {250, 100}});
    EXPECT_EQ(calls_, 1);
    // Began, the changes, and the end location once more.
    expectPoints(handed_, {{100, 100}, {150, 100}, {200, 100}, {250, 100}, {250, 100}});
    EXPECT_TRUE(view_->filteredPoints().empty());
    EXPECT_TRUE(view_->bezierPath().isEmpty());

    // This stroke has to stay in the view, since the pixels are read after the lift: (200, 200)
    // lies midway on it, (200, 250) is 50 points off.
    clearOnEnd_ = false;
    stroke({{100, 200}, {300, 200}});
    layout();
    EXPECT_LT(colorDistance(pixelAt(inWindow({200, 200})), ui::Color::rgb(0, 211, 224)), 0.05);
    EXPECT_GT(colorDistance(pixelAt(inWindow({200, 250})), ui::Color::rgb(0, 211, 224)), 0.2);
}

TEST_F(HandPaintedViewTest, StrokeEndingRightAfterItBeganHandsOverTwoPoints) {
    stroke({{100, 100}}, ui::Point{104, 103});
    EXPECT_EQ(calls_, 1);
    expectPoints(handed_, {{100, 100}, {104, 103}});
}

// Each stroke adds three points, its lift repeating the last sample, so the second call receives
// all six and not just its own three.
TEST_F(HandPaintedViewTest, WithoutClearSecondStrokeAddsToTheFirst) {
    stroke({{100, 100}, {200, 100}});
    stroke({{100, 200}, {200, 200}});
    EXPECT_EQ(calls_, 2);
    expectPoints(handed_, {{100, 100}, {200, 100}, {200, 100}, {100, 200}, {200, 200}, {200, 200}});
}

TEST_F(HandPaintedViewTest, WithoutCompletionTheEndOnlyAppends) {
    view_->setCompletionHanlder(nullptr);
    stroke({{100, 100}, {200, 100}}, ui::Point{220, 100});
    expectPoints(view_->filteredPoints(), {{100, 100}, {200, 100}, {220, 100}});
}

TEST_F(HandPaintedViewTest, EndAtTheRightEdgeIsKept) {
    // The end location is kept wherever it lies, also at x = width.
    stroke({{500, 100}, {590, 100}}, ui::Point{600, 100});
    expectPoints(handed_, {{500, 100}, {590, 100}, {600, 100}});
}

struct CornerCase {
    const char* name;
    Points samples;
    Points expected;
};

TEST_F(HandPaintedViewTest, CornerRule) {
    useCornerHandler();
    const ui::Point p0{100, 100}, p1{130, 100};
    // Headings 20, 40, 40 after a flat first segment: bends of 20 at p1 and 20 at same2 sum to 40,
    // past the limit of 30, and the last segment adds none.
    const ui::Point same2 = along(p1, 20, 30), same3 = along(same2, 40, 30), same4 = along(same3, 40, 30);
    // Heading 0 again turns back by 20, which counts by its size: 20 + 20 = 40, where signed turns
    // would cancel to 0.
    const ui::Point opp3{same2.x + 30, same2.y}, opp4{same2.x + 60, same2.y};
    // Headings 20 and 35 bend by 20 and 15; neither passes 30 alone, the sum of 35 does.
    const ui::Point ten2 = along(p1, 20, 30), ten3 = along(ten2, 35, 30);
    // In the row about nearness the bend at (105, 100) lies 5 from the kept (100, 100) and is
    // passed over. (105, 103) is kept instead; the sample after it is about 11.2 away.
    const CornerCase cases[] = {
        {"straight: first and last only",
         {{100, 100}, {120, 100}, {140, 100}, {160, 100}, {180, 100}, {200, 100}},
         {{100, 100}, {200, 100}}},
        {"right angle far enough: the corner sample itself",
         {{100, 100}, {120, 100}, {140, 100}, {140, 120}, {140, 140}},
         {{100, 100}, {140, 100}, {140, 140}}},
        {"two 20-degree bends the same way sum to 40: the second is kept",
         {p0, p1, same2, same3, same4},
         {p0, same2, same4}},
        {"two 20-degree bends the opposite ways also sum to 40",
         {p0, p1, same2, opp3, opp4},
         {p0, same2, opp4}},
        {"one 20-degree bend alone is no corner",
         {p0, p1, ten2, along(ten2, 20, 30)},
         {p0, along(ten2, 20, 30)}},
        {"20 then 15 degrees pass 30: the second bend is the corner",
         {p0, p1, ten2, ten3, along(ten3, 35, 30)},
         {p0, ten2, along(ten3, 35, 30)}},
        {"a corner nearer than 10 to the last kept point waits for the next sample",
         {{100, 100}, {105, 100}, {105, 103}, {105, 110}, {105, 130}},
         {{100, 100}, {105, 103}, {105, 130}}},
        {"repeated samples add no angle: the corner between them is never seen",
         {{100, 100}, {120, 100}, {120, 100}, {120, 120}, {120, 140}},
         {{100, 100}, {120, 140}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view and the call count carry over from row to row, so both are reset; handed_ is
        // not, and the count of 1 shows it was filled anew.
        calls_ = 0;
        view_->clear();
        stroke(c.samples);
        EXPECT_EQ(calls_, 1);
        expectPoints(handed_, c.expected);
        EXPECT_EQ(view_->pointCount(), c.samples.size());
    }
}

TEST_F(HandPaintedViewTest, CornerStateAfterATurn) {
    useCornerHandler();
    stroke({{100, 100}, {120, 100}, {140, 100}, {140, 120}, {160, 120}});
    // The second turn, at (140, 120), is kept at the last sample and the sum starts again.
    EXPECT_EQ(view_->startingPoint(), ui::Point(140, 100));
    EXPECT_EQ(view_->centerPoint(), ui::Point(140, 120));
    EXPECT_FLOAT_EQ(view_->angles(), 0);
    expectPoints(handed_, {{100, 100}, {140, 100}, {140, 120}, {160, 120}});
}

TEST_F(HandPaintedViewTest, SampleBufferDoublesWhenFullAndClearShrinksIt) {
    useCornerHandler();
    view_->setCompletionHanlder(nullptr);
    Points samples;
    // Rows of 500 keep the stroke inside the 600 by 360 view: sample 999 is (529, 120), sample
    // 2000 is (30, 180). i / 500 is integer division, so y changes only between rows.
    for (int i = 0; i < 2001; ++i) samples.push_back({30.0 + (i % 500), 100.0 + (i / 500) * 20});
    // Written out instead of calling stroke(), because the capacity has to be read between moves.
    touchDown(inWindow({samples[0].x - 12, samples[0].y}));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        touchMove(inWindow(samples[i]));
        // Room for 1000 until the 1001st sample, then for 2000.
        if (i == 999 || i == 1000 || i == 1999) {
            EXPECT_EQ(view_->pointSpace(), i < 1000 ? 1000u : 2000u) << i;
        }
    }
    touchUp(inWindow(samples.back()));
    EXPECT_EQ(view_->pointCount(), 2001u);
    EXPECT_EQ(view_->pointSpace(), 4000u);
    // What was there survives each growth.
    for (std::uint32_t i : {0u, 999u, 1000u, 1999u, 2000u}) {
        EXPECT_FLOAT_EQ(view_->pointAt(i).x, float(samples[i].x)) << i;
        EXPECT_FLOAT_EQ(view_->pointAt(i).y, float(samples[i].y)) << i;
    }
    view_->clear();
    EXPECT_EQ(view_->pointCount(), 0u);
    EXPECT_EQ(view_->pointSpace(), 1000u);
    EXPECT_TRUE(view_->filteredPoints().empty());
    EXPECT_TRUE(view_->bezierPath().isEmpty());
    EXPECT_FLOAT_EQ(view_->angles(), 0);
    EXPECT_EQ(view_->centerPoint(), ui::Point(-1, -1));
}

}  // namespace
