// Buttons: per-state values, insets, touch events.

#include <gtest/gtest.h>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Sets up buttons and checks what they show, how they place their parts and which events they
// send. State changes are mostly made through the setters and read back at once from the button,
// its image view and its title label, so those must stay in step without a layout pass. Geometry
// is checked against rectangles the button computes for itself, which keeps the tests free of font
// sizes. Only the touch test needs the button on screen, because it sends real touches through the
// window.
class ButtonTest : public ui::testing::ScreenTest {};

TEST_F(ButtonTest, StateImagesFollowTheStateWithNormalAsFallback) {
    auto normal = Image::solid(Color::red(), {20, 20});
    auto pressed = Image::solid(Color::green(), {20, 20});
    auto selected = Image::solid(Color::blue(), {20, 20});
    auto disabled = Image::solid(Color::gray(0.5), {20, 20});
    auto bg = Image::solid(Color::white(), {60, 30});
    auto b = Button::make();
    b->setFrame({0, 0, 100, 40});
    b->setImage(normal);
    b->setImage(pressed, ControlStateHighlighted);
    b->setImage(selected, ControlStateSelected);
    b->setImage(disabled, ControlStateDisabled);
    b->setBackgroundImage(bg);
    b->setTitle("Go");
    b->setTitle("Going", ControlStateHighlighted);
    b->setTitleColor(Color::red(), ControlStateSelected);

    struct Case { bool enabled, selected, highlighted; ImagePtr image; const char* title; };
    for (Case c : {Case{true, false, false, normal, "Go"}, Case{true, false, true, pressed, "Going"},
                   Case{true, true, false, selected, "Go"}, Case{false, false, false, disabled, "Go"},
                   // selected + highlighted has no value of its own: the normal one.
                   Case{true, true, true, normal, "Go"}}) {
        // All three flags are set for each case, so nothing carries over from the case before,
        // although they share one button.
        b->setEnabled(c.enabled);
        b->setSelected(c.selected);
        b->setHighlighted(c.highlighted);
        EXPECT_EQ(b->currentImage(), c.image);
        // The subviews are checked as well as the current values: a button could pick the right
        // image for its state and still show the old one.
        EXPECT_EQ(b->imageView()->image(), c.image);
        EXPECT_EQ(b->currentTitle().value_or(""), c.title);
        EXPECT_EQ(b->titleLabel()->text(), c.title);
        // The background was given for the normal state only, so every case has to fall back to
        // it.
        EXPECT_EQ(b->currentBackgroundImage(), bg);
    }
    // The last case left the button selected and highlighted, a combination with no colour of its
    // own; the highlight must go before the selected colour can show.
    b->setEnabled(true);
    b->setHighlighted(false);
    b->setSelected(true);
    EXPECT_EQ(b->currentTitleColor(), Color::red());
    b->setSelected(false);
    EXPECT_EQ(b->currentTitleColor(), Color::white());  // a custom button's default
    // Removing the normal image leaves states without one of their own empty.
    b->setImage(nullptr);
    EXPECT_EQ(b->currentImage(), nullptr);
    // With no image for the state, the image view is hidden and not just left empty.
    EXPECT_TRUE(b->imageView()->isHidden());
}

TEST_F(ButtonTest, PressedAndDisabledImagesAreAdjustedWhenTheStateHasNone) {
    auto b = Button::make();
    b->setImage(Image::solid(Color::red(), {10, 10}));
    b->setHighlighted(true);
    // Only a normal image exists, so it stands in for the pressed one and is darkened to show the
    // press.
    EXPECT_TRUE(b->imageView()->isDarkened());
    b->setAdjustsImageWhenHighlighted(false);
    // Turning the adjustment off takes effect during the press, not at the next state change.
    EXPECT_FALSE(b->imageView()->isDarkened());
    b->setHighlighted(false);
    b->setEnabled(false);
    EXPECT_DOUBLE_EQ(b->imageView()->imageAlpha(), 0.5);
    b->setImage(Image::solid(Color::blue(), {10, 10}), ControlStateDisabled);
    EXPECT_DOUBLE_EQ(b->imageView()->imageAlpha(), 1.0);
}

TEST_F(ButtonTest, InsetsMoveImageAboveTitle) {
    auto b = Button::make();
    b->setFrame({0, 0, 120, 100});
    b->setImage(Image::solid(Color::red(), {30, 30}));
    b->setTitle("Album");
    b->layoutIfNeeded();
    Rect content = b->contentRectForBounds(b->bounds());
    // Taken before any insets are set: these are the sizes the insets below are computed from.
    Rect img0 = b->imageRectForContentRect(content), title0 = b->titleRectForContentRect(content);
    // Side by side, centred as a group.
    EXPECT_NEAR(img0.maxX(), title0.minX(), 1e-9);
    EXPECT_NEAR((img0.minX() + title0.maxX()) / 2, 60, 1e-9);
    // The icon-above-title insets of the kit (spacing 6).
    double spacing = 6;
    Size is = img0.size, ts = title0.size;
    // The order is top, left, bottom, right, and a negative inset widens the area a part is
    // centred in. With the 30 point image, left -30 moves the title 15 to the left and bottom -36
    // moves it 18 down. The image goes right by half the title's width and up by half of its
    // height plus spacing. Both end up centred on 60, one above the other.
    b->setTitleEdgeInsets({0, -is.width, -(is.height + spacing), 0});
    b->setImageEdgeInsets({-(ts.height + spacing), 0, 0, -ts.width});
    b->layoutIfNeeded();
    Rect img = b->imageView()->frame(), title = b->titleLabel()->frame();
    EXPECT_NEAR(img.midX(), 60, 1e-9);
    EXPECT_NEAR(title.midX(), 60, 1e-9);
    EXPECT_NEAR(title.minY() - img.maxY(), spacing, 1e-9);
    // Content insets shrink the content rect.
    b->setContentEdgeInsets({5, 10, 5, 10});
    // From 120 by 100, 10 goes at the left and right and 5 at the top and bottom, leaving 100 by
    // 90 at 10, 5.
    EXPECT_EQ(b->contentRectForBounds(b->bounds()), (Rect{10, 5, 100, 90}));
}

TEST_F(ButtonTest, TapSendsTouchEventsAndDisabledButtonIgnoresTouches) {
    auto b = Button::make();
    b->setFrame({100, 100, 80, 40});
    b->setTitle("Take off");
    showView(b);
    int down = 0, upInside = 0, upOutside = 0;
    b->addAction([&](Control&, const Event*) { ++down; }, ControlEventTouchDown);
    b->addAction([&](Control&, const Event*) { ++upInside; }, ControlEventTouchUpInside);
    b->addAction([&](Control&, const Event*) { ++upOutside; }, ControlEventTouchUpOutside);
    Point c = centerOf(*b);
    touchDown(c);
    EXPECT_TRUE(b->isHighlighted());
    touchUp(c);
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(down, 1);
    EXPECT_EQ(upInside, 1);
    // Released far away: up-outside.
    touchDown(c);
    // The button is 80 by 40, so 200 across and 150 down from its centre is far beyond any margin
    // a control may allow a drifting finger.
    touchMove({c.x + 200, c.y + 150});
    touchUp({c.x + 200, c.y + 150});
    EXPECT_EQ(upInside, 1);
    EXPECT_EQ(upOutside, 1);
    b->setEnabled(false);
    tap(c);
    // Two presses came from the earlier touches; the tap on the disabled button adds neither a
    // press nor a release.
    EXPECT_EQ(down, 2);
    EXPECT_EQ(upInside, 1);
}

TEST_F(ButtonTest, SizeToFitCoversImageTitleAndInsets) {
    auto b = Button::make();
    b->setImage(Image::solid(Color::red(), {24, 24}));
    b->setTitle("Settings");
    b->setContentEdgeInsets({2, 4, 2, 4});
    Size s = b->sizeThatFits({});
    Size ts = b->titleLabel()->sizeThatFits({});
    // The parts add up with no gap between image and title: 24, the title's width, and 4 on each
    // side, rounded up to a whole point. The height takes the taller of the two parts plus 2 above
    // and below.
    EXPECT_DOUBLE_EQ(s.width, std::ceil(24 + ts.width + 8));
    EXPECT_DOUBLE_EQ(s.height, std::ceil(std::max(24.0, ts.height) + 4));
}

}  // namespace
