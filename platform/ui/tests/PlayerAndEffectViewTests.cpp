// The player view shows its newest picture aspect-fit on black; the effect
// view frosts what lies behind it; layouts name both.

#include <gtest/gtest.h>

#include <vector>

#include "ui/ClassRegistry.h"
#include "ui/LayoutResource.h"
#include "ui/PlayerView.h"
#include "ui/View.h"
#include "ui/VisualEffectView.h"
#include "ui/testing/ScreenTest.h"

namespace player_effect_view_tests {

using namespace ui;

// Renders a player view and an effect view, reads back pixels at chosen points, and then builds
// both from a layout string. The fixture adds nothing of its own; the window, layout and pixel
// reading come from ScreenTest. A layout() call comes before the pixel checks that follow a
// change, and the colour found tells whether picture, bar or background lies at that point.
class PlayerAndEffectViewTest : public ui::testing::ScreenTest {};

// The top byte of argb is alpha, so 0xFF0000FF is opaque blue. At full alpha the premultiplied
// values equal the plain ones.
ImagePtr solidPicture(int w, int h, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), argb);
    return Image::fromARGB32Premultiplied(pixels.data(), w, h);
}

TEST_F(PlayerAndEffectViewTest, ThePictureIsAspectFitOnBlackAndTheNewestWins) {
    auto root = std::make_shared<View>(Rect{0, 0, 667, 375});
    root->setBackgroundColor(Color::white());
    showView(root);
    auto player = std::make_shared<PlayerView>(Rect{100, 50, 400, 200});
    root->addSubview(player);
    EXPECT_TRUE(player->videoRect().isNull());
    layout();
    EXPECT_LT(colorDistance(pixelAt({300, 150}), Color::black()), 0.02);  // black before any picture

    player->setPicture(solidPicture(160, 160, 0xFFFF0000));  // square: bars left and right
    player->setPicture(solidPicture(320, 160, 0xFF00FF00));  // 2:1 fills the view exactly
    player->setPicture(solidPicture(100, 100, 0xFF0000FF));
    // Three pictures arrive with no layout between them: each one counts, though only the last is
    // there to be drawn.
    EXPECT_EQ(player->picturesShown(), 3u);
    // In the player's own coordinates. The 100 by 100 picture is scaled by min(400 / 100, 200 /
    // 100) = 2, which leaves bars of (400 - 200) / 2 = 100 on either side.
    const Rect fit = player->videoRect();
    EXPECT_DOUBLE_EQ(fit.origin.x, 100);
    EXPECT_DOUBLE_EQ(fit.size.width, 200);
    EXPECT_DOUBLE_EQ(fit.size.height, 200);
    layout();
    EXPECT_LT(colorDistance(pixelAt({300, 150}), Color::blue()), 0.02);
    EXPECT_LT(colorDistance(pixelAt({150, 150}), Color::black()), 0.02);  // the bar
    EXPECT_LT(colorDistance(pixelAt({50, 150}), Color::white()), 0.02);   // outside the view

    player->setVideoGravity(VideoGravity::ResizeAspectFill);
    // Filling takes the larger scale, 4, so the picture is 400 by 400 and overhangs the view by
    // 100 points above and below.
    EXPECT_DOUBLE_EQ(player->videoRect().size.width, 400);
    layout();
    EXPECT_LT(colorDistance(pixelAt({150, 150}), Color::blue()), 0.02);
    EXPECT_LT(colorDistance(pixelAt({300, 40}), Color::white()), 0.02);  // clipped to the view

    player->setPicture(nullptr);
    layout();
    EXPECT_LT(colorDistance(pixelAt({300, 150}), Color::black()), 0.02);
    EXPECT_EQ(player->contentOverlayView()->frame().size.width, 400);
}

TEST_F(PlayerAndEffectViewTest, TheExtraLightEffectFrostsWhatLiesBehind) {
    auto root = std::make_shared<View>(Rect{0, 0, 667, 375});
    // Over black, the colour read back is the effect's own share alone.
    root->setBackgroundColor(Color::black());
    showView(root);
    auto frost = std::make_shared<VisualEffectView>(Rect{0, 0, 200, 100});
    root->addSubview(frost);
    auto child = std::make_shared<View>(Rect{10, 10, 20, 20});
    child->setBackgroundColor(Color::red());
    frost->contentView()->addSubview(child);
    layout();
    // Inside the frost but clear of the child, which ends at 30 on both axes.
    const Color c = pixelAt({100, 50});
    EXPECT_NEAR(c.r, 0.75, 0.02);  // white at 0.75 over black
    EXPECT_NEAR(c.g, 0.75, 0.02);
    EXPECT_LT(colorDistance(pixelAt({20, 20}), Color::red()), 0.02);  // content is not frosted
    EXPECT_EQ(frost->contentView()->frame().size.width, 200);

    frost->setEffect(BlurEffectStyle::Dark);
    layout();
    EXPECT_LT(pixelAt({100, 50}).r, 0.15);
}

TEST_F(PlayerAndEffectViewTest, LayoutsNameBothClasses) {
    EXPECT_TRUE(ClassRegistry::shared().contains("PlayerView"));
    // The layout below uses the name without the prefix, so both spellings must resolve.
    EXPECT_TRUE(ClassRegistry::shared().contains("UIVisualEffectView"));
    auto r = LayoutResource::loadFromString(R"({"format": 1, "objects": [{"class": "View", "frame": [0, 0, 100, 100],
        "subviews": [{"class": "PlayerView", "id": "p", "frame": [0, 0, 100, 50], "videoGravity": "resizeAspectFill"},
                     {"class": "VisualEffectView", "frame": [0, 50, 100, 50], "effect": "light"}]}]})",
                                            "PlayerAndEffect");
    ASSERT_TRUE(r) << r.error->message;
    auto root = r.contentView();
    auto player = std::dynamic_pointer_cast<PlayerView>(root->subviews().at(0));
    auto frost = std::dynamic_pointer_cast<VisualEffectView>(root->subviews().at(1));
    // The casts give null if the loader made some other class, so this has to hold before either
    // is used.
    ASSERT_TRUE(player && frost);
    EXPECT_EQ(player->videoGravity(), VideoGravity::ResizeAspectFill);
    EXPECT_EQ(frost->effect(), BlurEffectStyle::Light);
    auto bad = LayoutResource::loadFromString(R"({"format": 1, "objects": [{"class": "VisualEffectView", "effect": "neon"}]})",
                                              "BadEffect");
    // An unknown effect name fails the whole load instead of falling back to a default style.
    EXPECT_FALSE(bad);
}

}  // namespace player_effect_view_tests
