// Stretch geometry: the slices, the middle resizing in its three directions,
// the cap options, the intro balloon and the hint bubble.

#include "ui/Image.h"
#include "ui/Label.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "ZYRWidget/ZYRStretchTipsView.h"
#include "ZYRWidget/ZYRStretchView.h"
#include "KitTest.h"

namespace {

// The views here are made of three slices, two caps of fixed size and a middle that takes the
// rest, and the tests compare frames with sums worked out from the image sizes. The caps helper
// builds the horizontal form from plain images 20 high with a middle 4 wide, so that the cap
// widths alone tell the cases apart. The intro balloon and the tips bubble are then checked for
// fitting their text and for the timing of their fades.
std::shared_ptr<ZYRStretchView> caps(double left, double right) {
    return ZYRStretchView::initWithLeftImage(ui::Image::solid(ui::Color::red(), {left, 20}),
                                             ui::Image::solid(ui::Color::green(), {4, 20}),
                                             ui::Image::solid(ui::Color::blue(), {right, 20}));
}

TEST_F(KitTest, SlicesShareTheWidth) {
    auto v = caps(10, 12);
    EXPECT_EQ(v->frame().size, ui::Size(26, 20));
    // Narrower than the caps' 10 + 12 = 22, so the middle stops at 0 instead of going to -7.
    v->setFrame({0, 0, 15, 20});
    EXPECT_DOUBLE_EQ(v->middleView()->frame().width(), 0);
    v->setFrame({0, 0, 40, 30});
    // 40 - 22 = 18 is left for the middle, which starts after the left cap; all slices take the
    // new height.
    EXPECT_EQ(v->middleView()->frame(), ui::Rect(10, 0, 18, 30));
    EXPECT_DOUBLE_EQ(v->rightView()->center().x, 34);
    EXPECT_DOUBLE_EQ(v->leftView()->frame().height(), 30);
    auto tall = ZYRStretchView::initWithTopImage(ui::Image::solid(ui::Color::red(), {20, 8}),
                                                 ui::Image::solid(ui::Color::green(), {20, 4}),
                                                 ui::Image::solid(ui::Color::blue(), {20, 6}));
    EXPECT_EQ(tall->frame().size, ui::Size(20, 18));
    tall->setFrame({0, 0, 24, 50});
    // Upright, the left view is the top slice and the right view the bottom one: 50 - 8 - 6 = 36
    // is left between them.
    EXPECT_EQ(tall->middleView()->frame(), ui::Rect(0, 8, 24, 36));
    EXPECT_DOUBLE_EQ(tall->rightView()->center().y, 47);
}

TEST_F(KitTest, MiddleResizingKeepsTheChosenEdge) {
    struct Case {
        unsigned direction;
        double x;
    };
    // A middle of 50 makes the view 70 wide, 30 more than before. Direction 0 shares the growth
    // and starts at 85, 1 keeps the right edge at 140, and 2 keeps the left edge at 100.
    for (auto c : {Case{0, 85}, Case{1, 70}, Case{2, 100}}) {
        auto v = caps(10, 10);
        v->setFrame({100, 0, 40, 20});
        v->setMiddleWidth(50, 0.0f, 0, c.direction, 0);
        EXPECT_EQ(v->frame(), ui::Rect(c.x, 0, 70, 20)) << c.direction;
        EXPECT_DOUBLE_EQ(v->middleView()->frame().width(), 50);
    }
    auto v = caps(10, 10);
    // The last argument, 3, makes both caps transparent; passing 0 afterwards brings them back.
    v->setMiddleWidth(20, 0.0f, 0, 0, 3);
    EXPECT_DOUBLE_EQ(v->leftView()->alpha(), 0);
    EXPECT_DOUBLE_EQ(v->rightView()->alpha(), 0);
    v->setMiddleWidth(20, 0.0f, 0, 0, 0);
    EXPECT_DOUBLE_EQ(v->leftView()->alpha(), 1);
    showView(v);
    v->setFrame({100, 0, 40, 20});
    v->setMiddleWidth(50, 0.3);
    EXPECT_EQ(v->frame(), ui::Rect(85, 0, 70, 20)) << "the model takes the end value at once";
    settle();
    EXPECT_EQ(v->frame(), ui::Rect(85, 0, 70, 20));
}

TEST_F(KitTest, IntroBalloonFitsItsText) {
    auto v = std::make_shared<ZYRStretchIntroView>(ui::Rect{100, 100, 200, 40});
    showView(v);
    v->setIntro("Short", -1);
    double w = v->introLabel()->frame().width();
    EXPECT_GT(w, 0);
    EXPECT_DOUBLE_EQ(v->stretchBgView()->middleView()->frame().width(), w);
    EXPECT_TRUE(v->animationLabel()->isHidden()) << "a negative duration: no cross-fade";
    v->setIntro("A longer explanation of the mode", 0.3);
    // During the change a second label is visible for the cross-fade; it is hidden again at the
    // end.
    EXPECT_FALSE(v->animationLabel()->isHidden());
    settle();
    EXPECT_TRUE(v->animationLabel()->isHidden());
    EXPECT_DOUBLE_EQ(v->introLabel()->alpha(), 1);
    EXPECT_GT(v->introLabel()->frame().width(), w);
}

TEST_F(KitTest, TipsBubbleKeepsItsBottomAndFadesBy) {
    auto v = ZYRStretchTipsView::create({100, 200, 10, 10});
    double bottom = v->frame().maxY();
    double h = v->tipsLabel()->bounds().height();
    // The new text changes the width, to the text plus 40, but the bottom edge must stay at 210.
    v->setContent("Cancel");
    double textWidth = v->tipsLabel()->font().boundingSize(v->tipsLabel()->text(), {0, h}).width;
    EXPECT_DOUBLE_EQ(v->frame().width(), textWidth + 40);
    EXPECT_DOUBLE_EQ(v->frame().maxY(), bottom);
    showView(v);
    v->show();
    EXPECT_DOUBLE_EQ(v->alpha(), 0);
    // 0.6 s is enough for the fade-in. The later loops reach 2.1 s, when the bubble must still be
    // there, and 3.3 s, when it is on its way out.
    for (int i = 0; i < 6; ++i) step(0.1);
    EXPECT_NEAR(v->alpha(), 1, 1e-9);
    for (int i = 0; i < 15; ++i) step(0.1);
    EXPECT_FALSE(v->isHidden()) << "stays 2 s";
    for (int i = 0; i < 12; ++i) step(0.1);
    settle();
    EXPECT_TRUE(v->isHidden());
    v->show();
    // Gets into the fade-in first, so that the second show has some progress to throw away.
    step(0.2);
    v->show();  // shown again: starts over from 0
    EXPECT_DOUBLE_EQ(v->alpha(), 0);
}

}  // namespace
