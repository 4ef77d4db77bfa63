/*
 * Checks the static functions of VEHelper against results written out by hand: finding a UUID in a
 * URL, reading a track's transform, fading title layers, keeping sizes in the user defaults,
 * turning pictures upright and filling a range of a track with the blank movie. Pure functions are
 * tested with plain TEST. Those that use the defaults, the log, the bundle or the animation clock
 * run on a fixture derived from AppTest. The fade tests move that clock with `advance` and read
 * the presented opacity; the picture tests compare pixel by pixel.
 */
#include <gtest/gtest.h>

#include <functional>

#include "VEKernel/Helper/VEHelper.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "av/Composition.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/Layer.h"

namespace vehelpertests {

// A timescale of 600 holds the times used here exactly: 2.5 s is 1500/600. Times can therefore be
// compared with EXPECT_EQ.
av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }

// The four arguments are the turning and scaling part of the transform; the translation stays
// zero, so the cases differ in nothing else.
av::AssetTrack trackWith(double a, double b, double c, double d) {
    av::AssetTrack track;
    track.preferredTransform = {a, b, c, d, 0, 0};
    return track;
}

// A 3 x 2 picture whose every pixel has its own colour.
std::shared_ptr<ui::Image> numberedPicture() {
    // Red gives the column (10, 50, 90) and green the row (20, 120). Pixel (2, 1), for example, is
    // 90, 120, 7, 255, so a misplaced pixel tells where it came from.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(40 * x + 10), std::uint8_t(100 * y + 20), 7, 255});
    return ui::Image::fromRGBA(rgba.data(), 3, 2);
}

// Ticks first so that the animations are worked out for the current clock. The presentation is
// read because the layer's own opacity() does not show a running animation.
double presentedOpacity(const ui::Layer& layer) {
    ui::Animator::tick();
    return layer.presentation().opacity;
}

// Runs the body with the bundle pointed at an empty folder.
void withoutBundleResources(const std::function<void()>& body) {
    // The resource path is shared by the whole process, so it is put back for the tests that
    // follow. The empty folder lives until this function returns and so outlasts the body.
    const std::string saved = fnd::bundle::resourcePath();
    fnd::testing::TempDir empty;
    fnd::bundle::setResourcePath(empty.path());
    body();
    fnd::bundle::setResourcePath(saved);
}

class VEHelperTest : public fnd::testing::AppTest {};

// A match is five groups of 8, 4, 4, 4 and 12 word characters joined by hyphens. Without one the
// result is an empty string, as for the URL that has three groups.
TEST(VEHelperUUID, FromAnAssetLibraryURLOrNone) {
    const std::string id = "1A2B3C4D-00FF-4E5F-8A9B-ABCDEF012345";
    EXPECT_EQ(VEHelper::UUIDFromURL("assets-library://asset/asset.MOV?id=" + id + "&ext=MOV"), id);
    // Word characters, not only hexadecimal digits; the first group wins.
    const std::string letters = "abcdefgh-ijkl-mnop-qrst-uvwxyz012345";
    EXPECT_EQ(VEHelper::UUIDFromURL("x/" + letters + "/" + id), letters);
    EXPECT_EQ(VEHelper::UUIDFromURL("assets-library://asset/asset.MOV?id=1A2B3C4D-00FF-4E5F&ext=MOV"), "");
    EXPECT_EQ(VEHelper::UUIDFromURL(""), "");
    // A run may begin inside a longer word, and may hold underscores; a
    // last group short of 12 is no match.
    EXPECT_EQ(VEHelper::UUIDFromURL("id=xy" + id), id);
    EXPECT_EQ(VEHelper::UUIDFromURL("a_b_c_d_-e_f_-0000-1111-22223333444_"), "a_b_c_d_-e_f_-0000-1111-22223333444_");
    EXPECT_EQ(VEHelper::UUIDFromURL("1A2B3C4D-00FF-4E5F-8A9B-ABCDEF01234"), "");
    const std::string made = VEHelper::createUUID();
    EXPECT_EQ(VEHelper::UUIDFromURL("file:///videos/" + made + ".mov"), made);
}

TEST(VEHelperNumbers, TheLargestAsAFloatAndZeroForNone) {
    EXPECT_EQ(VEHelper::maxForNumbers({}), 0.0f);
    // All values are negative, so a search that began at zero would wrongly return 0.
    EXPECT_EQ(VEHelper::maxForNumbers({-4.0, -2.5}), -2.5f);
    EXPECT_EQ(VEHelper::maxForNumbers({1.5, 7.25, 3.0}), 7.25f);
}

// Orientation and portrait are separate answers. The mirrored quarter turn equals none of the
// three turned matrices, so its orientation falls back to up, yet it swaps width and height and so
// counts as portrait. A null track gives up and not portrait.
TEST(VEHelperTrack, OrientationAndPortraitFromThePreferredTransform) {
    struct Case {
        const char* name;
        av::AssetTrack track;
        int orientation;
        bool portrait;
    };
    const Case cases[] = {
        {"identity", trackWith(1, 0, 0, 1), VEHelper::kOrientationUp, false},
        {"quarter turn clockwise", trackWith(0, 1, -1, 0), VEHelper::kOrientationRight, true},
        {"quarter turn anticlockwise", trackWith(0, -1, 1, 0), VEHelper::kOrientationLeft, true},
        {"half turn", trackWith(-1, 0, 0, -1), VEHelper::kOrientationDown, false},
        {"mirrored quarter turn", trackWith(0, 1, 1, 0), VEHelper::kOrientationUp, true},
        {"scaled", trackWith(2, 0, 0, 2), VEHelper::kOrientationUp, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VEHelper::orientationWithTrack(&c.track), c.orientation) << c.name;
        EXPECT_EQ(VEHelper::portraitWithTrack(&c.track), c.portrait) << c.name;
    }
    EXPECT_EQ(VEHelper::orientationWithTrack(nullptr), VEHelper::kOrientationUp);
    EXPECT_FALSE(VEHelper::portraitWithTrack(nullptr));
}

TEST_F(VEHelperTest, ATitleStartingAtZeroIsOpaqueAndFadesOutAtItsEnd) {
    const auto title = ui::Layer::make();
    ui::Layer& layer = *title;
    // Starts from 0 so that the opacity of 1 below can come from nothing but the call.
    layer.setOpacity(0);
    VEHelper::generateFadeAnimationForLayer(layer, av::Time::zero(), seconds(3));
    EXPECT_EQ(layer.opacity(), 1.0);
    EXPECT_FALSE(layer.animationForKey("fadeIn"));
    const auto out = std::dynamic_pointer_cast<ui::BasicAnimation>(layer.animationForKey("fadeOut"));
    ASSERT_TRUE(out);
    // The fade begins at the title's end, 0 + 3 = 3 s, and runs until 3.25 s.
    EXPECT_EQ(out->beginTime, 3.0);
    EXPECT_EQ(out->duration, 0.25);
    EXPECT_FALSE(out->removedOnCompletion);
    EXPECT_FALSE(out->autoreverses);
    EXPECT_EQ(out->fillMode, ui::FillMode::Forwards);
    EXPECT_NEAR(presentedOpacity(layer), 1.0, 1e-9);
    // At 3.125 s half of the 0.25 s fade has passed: 0.125 / 0.25 = 0.5.
    advance(3.125);
    EXPECT_NEAR(presentedOpacity(layer), 0.5, 0.02);
    advance(1);
    EXPECT_NEAR(presentedOpacity(layer), 0.0, 1e-9);  // stays faded out
}

TEST_F(VEHelperTest, ALaterTitleIsTransparentUntilItsStartThenFadesInAndOut) {
    const auto title = ui::Layer::make();
    ui::Layer& layer = *title;
    VEHelper::generateFadeAnimationForLayer(layer, seconds(2), seconds(3));
    const auto in = std::dynamic_pointer_cast<ui::BasicAnimation>(layer.animationForKey("fadeIn"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->beginTime, 2.0);
    // The backwards fill shows the fade's first value before it begins, which keeps the title
    // hidden from 0 to 2 s.
    EXPECT_EQ(in->fillMode, ui::FillMode::Backwards);
    EXPECT_FALSE(in->removedOnCompletion);
    ASSERT_TRUE(layer.animationForKey("fadeOut"));
    // Start plus duration: 2 + 3 = 5 s.
    EXPECT_EQ(layer.animationForKey("fadeOut")->beginTime, 5.0);
    EXPECT_NEAR(presentedOpacity(layer), 0.0, 1e-9);
    // The clock stops at 2.125 s (half faded in), 3.125 s (opaque), 5.125 s (half faded out) and
    // 6.125 s (gone).
    advance(2.125);
    EXPECT_NEAR(presentedOpacity(layer), 0.5, 0.02);
    advance(1);
    EXPECT_NEAR(presentedOpacity(layer), 1.0, 1e-9);
    advance(2);
    EXPECT_NEAR(presentedOpacity(layer), 0.5, 0.02);
    advance(1);
    EXPECT_NEAR(presentedOpacity(layer), 0.0, 1e-9);
}

TEST_F(VEHelperTest, TheSizesLiveInTheUserDefaultsAsFloats) {
    // Nothing has been written in this test's container yet, and missing keys read as zero.
    EXPECT_EQ(VEHelper::playbackSize(), ui::Size(0, 0));
    EXPECT_EQ(VEHelper::renderSize(), ui::Size(0, 0));
    EXPECT_EQ(VEHelper::scale(), 0.0f);
    VEHelper::setPlaybackSize({320, 180});
    VEHelper::setRenderSize({1920, 1080});
    VEHelper::setScale(35.1f);
    auto& defaults = fnd::UserDefaults::standard();
    // Writes the defaults out and loads them again, so that the checks below see stored values and
    // not the ones just set in memory.
    ASSERT_TRUE(defaults.synchronize());
    defaults.reload();
    EXPECT_EQ(defaults.floatForKey("playback.width"), 320.0f);
    EXPECT_EQ(defaults.floatForKey("playback.height"), 180.0f);
    EXPECT_EQ(defaults.floatForKey("render.width"), 1920.0f);
    EXPECT_EQ(defaults.floatForKey("render.height"), 1080.0f);
    EXPECT_EQ(defaults.floatForKey("scale.width"), 35.1f);
    EXPECT_EQ(VEHelper::playbackSize(), ui::Size(320, 180));
    EXPECT_EQ(VEHelper::renderSize(), ui::Size(1920, 1080));
    EXPECT_EQ(VEHelper::scale(), 35.1f);
    EXPECT_EQ(VEHelper::documentsDirectory(), fnd::container::documentsPath());
    // Finding the home path at position 0 means that the documents directory lies inside it.
    EXPECT_EQ(VEHelper::documentsDirectory().rfind(home(), 0), 0u);
}

TEST_F(VEHelperTest, PicturesAreTurnedUprightPixelByPixel) {
    const auto stored = numberedPicture();
    const int w = 3, h = 2;
    struct Case {
        int orientation;
        bool portrait;
        // The stored pixel shown at (x, y) of the upright picture.
        std::function<std::pair<int, int>(int, int)> source;
    };
    // Each case gives the inverse mapping, from upright to stored. For orientation 3 the upright
    // picture is 2 x 3: its (0, 0) comes from stored (0, 1), the lower left corner, and its (1, 2)
    // from stored (2, 0), the upper right.
    const Case cases[] = {
        {0, false, [](int x, int y) { return std::pair(x, y); }},
        {1, false, [&](int x, int y) { return std::pair(w - 1 - x, h - 1 - y); }},          // half turn
        {2, true, [&](int x, int y) { return std::pair(w - 1 - y, x); }},                   // quarter anticlockwise
        {3, true, [&](int x, int y) { return std::pair(y, h - 1 - x); }},                   // quarter clockwise
        {4, false, [&](int x, int y) { return std::pair(w - 1 - x, y); }},                  // left to right
        {5, false, [&](int x, int y) { return std::pair(x, h - 1 - y); }},                  // top to bottom
        {6, true, [](int x, int y) { return std::pair(y, x); }},                            // main diagonal
        {7, true, [&](int x, int y) { return std::pair(w - 1 - y, h - 1 - x); }},           // other diagonal
    };
    for (const Case& c : cases) {
        // Begins as the opposite of the expected answer, so a call that leaves the flag alone
        // fails.
        bool portrait = !c.portrait;
        const auto upright = VEHelper::fixImageOrientation(*stored, c.orientation, &portrait);
        ASSERT_TRUE(upright) << c.orientation;
        EXPECT_EQ(portrait, c.portrait) << c.orientation;
        ASSERT_EQ(upright->pixelWidth(), c.portrait ? h : w) << c.orientation;
        ASSERT_EQ(upright->pixelHeight(), c.portrait ? w : h) << c.orientation;
        for (int y = 0; y < upright->pixelHeight(); ++y)
            for (int x = 0; x < upright->pixelWidth(); ++x) {
                const auto [sx, sy] = c.source(x, y);
                EXPECT_EQ(upright->pixel(x, y), stored->pixel(sx, sy)) << c.orientation << " at " << x << "," << y;
            }
    }
}

TEST_F(VEHelperTest, AnOrientationOutsideTheEightIsTakenAsUpAndLogged) {
    const auto stored = numberedPicture();
    for (int orientation : {9, -1}) {
        bool portrait = true;
        const auto upright = VEHelper::fixImageOrientation(*stored, orientation, &portrait);
        ASSERT_TRUE(upright);
        EXPECT_FALSE(portrait);
        // Equal bytes mean that the picture was not turned at all.
        EXPECT_EQ(upright->rgbaBytes(), stored->rgbaBytes());
    }
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("invalid orientation 9"), std::string::npos);
    EXPECT_TRUE(VEHelper::fixImageOrientation(*stored, 2));  // the flag is optional
}

// insertBlankTimeRange stretches this movie, and the next test expects a source range of exactly 0
// to 1 s, so the resource must keep its length.
TEST_F(VEHelperTest, TheBundlesBlankMovieIsOneSecondOfSmallVideo) {
    const std::string path = fnd::bundle::pathForResource("blank", "mov");
    ASSERT_FALSE(path.empty());
    fnd::Error error;
    const auto blank = av::Asset::open(path, &error);
    ASSERT_TRUE(blank) << error.description();
    const auto video = blank->tracksWithMediaType(av::MediaType::Video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_TRUE(blank->tracksWithMediaType(av::MediaType::Audio).empty());
    EXPECT_EQ(video[0].naturalSize, (av::Size{64, 36}));
    EXPECT_EQ(video[0].timeRange.duration, av::Time::make(1, 1));
    EXPECT_EQ(blank->duration(), av::Time::make(1, 1));
}

TEST_F(VEHelperTest, TheBlankMovieIsStretchedOverTheRange) {
    av::CompositionTrack track(1, av::MediaType::Video);
    // An empty first second puts the insertion point at 1 s, so the blank becomes segment 1 and
    // its start is checked as well.
    track.insertEmptyTimeRange({av::Time::zero(), seconds(1)});
    ASSERT_TRUE(VEHelper::insertBlankTimeRange({seconds(1), seconds(2.5)}, track));
    ASSERT_EQ(track.segments().size(), 2u);
    const av::CompositionTrackSegment& blank = track.segments()[1];
    EXPECT_FALSE(blank.isEmpty);
    EXPECT_EQ(blank.sourcePath, av::filePathOfURL(fnd::bundle::pathForResource("blank", "mov")));
    // The whole second of the source is spread over 2.5 s, from 1 s to 3.5 s on the track.
    EXPECT_EQ(blank.source, (av::TimeRange{av::Time::zero(), seconds(1)}));
    EXPECT_EQ(blank.target, (av::TimeRange{seconds(1), seconds(2.5)}));
    EXPECT_EQ(track.timeRange().end(), seconds(3.5));
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("insert blank succeeded"), std::string::npos);
}

TEST_F(VEHelperTest, WithoutTheBlankMovieNothingIsInserted) {
    av::CompositionTrack track(1, av::MediaType::Video);
    withoutBundleResources([&] {
        EXPECT_FALSE(VEHelper::insertBlankTimeRange({av::Time::zero(), seconds(2.5)}, track));
    });
    // Failure leaves the track as it was, without a half-made segment, and the success message is
    // not logged.
    EXPECT_TRUE(track.segments().empty());
    EXPECT_EQ(ZYRLogCenter::defaultCenter()->logContent().find("insert blank"), std::string::npos);
}

}  // namespace vehelpertests
