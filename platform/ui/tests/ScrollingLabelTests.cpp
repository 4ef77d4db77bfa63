// The scrolling label: plain while its text fits; otherwise one pass of the
// text and its gap every scroll duration, faded edges, and frames that redraw
// the label's own area only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/Compositor.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/ScrollingLabel.h"
#include "ui/View.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Checks a label that scrolls its text only when the text is too wide, using white text on a black
// root so that brightness shows where glyphs are. The tests advance the clock and compare the
// label's offset with a pass length worked out from the font, or render the window and look at
// bands of pixels. The last test renders through the compositor directly and examines which area
// was redrawn.
class ScrollingLabelTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        root = std::make_shared<View>(Rect{0, 0, 667, 375});
        root->setBackgroundColor(Color::black());
        showView(root);
        label = std::make_shared<ScrollingLabel>(Rect{100, 100, 200, 24});
        label->setFont(Font::systemFont(14));
        label->setTextColor(Color::white());
        root->addSubview(label);
    }
    // The distance after which the picture repeats: the text width rounded up, so 700.3 counts as
    // 701, plus the gap.
    double passLength(const std::string& text) const {
        return std::ceil(label->font().sizeOfText(text).width) + label->gap();
    }
    // The brightest red channel in a band of window columns [x0, x1) across the label.
    double brightest(double x0, double x1) {
        auto image = render();
        double s = image->scale(), best = 0;
        // Points become pixels through the image's scale: at scale 2 the band from 100 to 102 is
        // pixel columns 200 to 203. The rows stay a point inside the label's top and bottom edges.
        for (int x = int(x0 * s); x < int(x1 * s); ++x)
            for (int y = int(101 * s); y < int(123 * s); ++y) best = std::max(best, image->pixel(x, y).r);
        return best;
    }
    std::shared_ptr<View> root;
    std::shared_ptr<ScrollingLabel> label;
    const std::string longText = std::string(60, 'M');
};

TEST_F(ScrollingLabelTest, TextThatFitsStaysStill) {
    label->setText("Ready");
    EXPECT_FALSE(label->isScrolling());
    EXPECT_FALSE(label->scrollLayer());
    step(3);
    EXPECT_EQ(label->currentOffset(), 0);
    EXPECT_GT(brightest(100, 300), 0.5) << "drawn as a plain label";
}

TEST_F(ScrollingLabelTest, OnePassOfTextAndGapEveryScrollDuration) {
    label->setText(longText);
    ASSERT_TRUE(label->isScrolling());
    double pass = passLength(longText);
    EXPECT_DOUBLE_EQ(label->scrollDuration(), 8.0);
    step(2.0);
    // Two of eight seconds is a quarter of a pass; the offset is negative because the text moves
    // left.
    EXPECT_NEAR(label->currentOffset(), -pass / 4, 1.0);
    step(2.0);
    EXPECT_NEAR(label->currentOffset(), -pass / 2, 1.0);
    // 8.5 seconds in all, which is half a second into the second pass: 0.5 / 8 = 1/16.
    step(4.5);
    EXPECT_NEAR(label->currentOffset(), -pass / 16, 1.0) << "the second pass begins where the first did";
    // Setting the same text again keeps the pass where it is.
    double before = label->currentOffset();
    label->setText(longText);
    label->setTextColor(Color::white());
    EXPECT_NEAR(label->currentOffset(), before, 1e-9);

    label->setText("Ready");
    EXPECT_FALSE(label->isScrolling());
    EXPECT_FALSE(label->scrollLayer());
    EXPECT_FALSE(label->layer()->mask()) << "no fade left on plain text";
}

TEST_F(ScrollingLabelTest, AWiderLabelThatFitsStopsAndANarrowerOneStarts) {
    label->setText("Compass error, calibrate");
    ASSERT_FALSE(label->isScrolling());
    // The text is unchanged, so the new frame alone must make the label measure again.
    label->setFrame({100, 100, 80, 24});
    EXPECT_TRUE(label->isScrolling());
    label->setFrame({100, 100, 400, 24});
    EXPECT_FALSE(label->isScrolling());
    label->setFadeLength(-3);  // refused
    // The refused value leaves the length at its former 25.
    EXPECT_DOUBLE_EQ(label->fadeLength(), 25);
}

TEST_F(ScrollingLabelTest, EdgesFadeOverTheirLength) {
    label->setText(longText);
    step(0.5);
    double edge = brightest(100, 102), middle = brightest(180, 220);
    EXPECT_GT(middle, 0.8);
    // A straight fade has reached only 2 / 25 = 8 percent at two points in, well under the 20
    // percent allowed.
    EXPECT_LT(edge, middle * 0.2) << "the outer two points of a 25-point fade";
    EXPECT_LT(brightest(298, 300), middle * 0.2);
}

TEST_F(ScrollingLabelTest, AFrameRedrawsOnlyTheLabel) {
    label->setText(longText);
    auto& comp = window().compositor();
    // This first render takes in the whole window, so that the loop sees only what one step
    // changes.
    comp.render(*window().layer(), 2);
    for (int i = 0; i < 5; ++i) {
        step(1.0 / 60);
        auto stats = comp.render(*window().layer(), 2);
        // A null area would mean the text had not moved, leaving nothing for the checks below to
        // judge.
        ASSERT_FALSE(stats.redrawnRect.isNull());
        EXPECT_FALSE(stats.fullRedraw);
        // A negative inset grows the frame by one point on every side, to 99 through 301 across.
        Rect allowed = label->frame().insetBy(-1, -1);
        EXPECT_TRUE(allowed.contains(stats.redrawnRect.origin) &&
                    stats.redrawnRect.maxX() <= allowed.maxX() && stats.redrawnRect.maxY() <= allowed.maxY())
            << stats.redrawnRect.x() << "," << stats.redrawnRect.y() << " " << stats.redrawnRect.width() << "x"
            << stats.redrawnRect.height();
    }
}

}  // namespace
