// The export session's animation tool: each composed frame drawn in the
// video layer's place, the parent's other layers under and over it in tree
// order, all scaled from the render size to the output size.

#include <gtest/gtest.h>

#include "av/AssetExportSession.h"
#include "av/ImageGenerator.h"
#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/ExportFixtures.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/Layer.h"

namespace {

// Exports a composition of grey clips through an animation tool, reads single frames back from the
// written movie and compares a few pixels with the colours that layering and scaling predict.
// exportWith makes the fixture's clips when the composition has none, runs the export to its end
// and returns its status; frameAt then decodes one moment of the file, and rgbAt and near judge
// its pixels. The first test sends one layer tree through two exports, with and without a
// compositor. The second sets up its own session, because its render size, frame rate and clips
// differ from those of exportWith.
struct Rgb {
    int r, g, b;
};

Rgb rgbAt(const ui::Image& image, int x, int y) {
    const ui::Color c = image.pixel(x, y);
    // Adding 0.5 before the cast rounds to the nearest step instead of down: a channel of 0.5
    // gives 127.5 + 0.5 = 128.
    return {int(c.r * 255 + 0.5), int(c.g * 255 + 0.5), int(c.b * 255 + 0.5)};
}

// Close enough after the 4:2:0 round trip and the encoder.
::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 24) {
    // Each channel has to pass by itself, and a difference equal to the tolerance still passes.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.r << "," << got.g << "," << got.b << ") is not near ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

}  // namespace

class AnimationToolExportTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        ui::ImageContext warm(ui::Size{1, 1}, 1.0);  // Qt's application, on the main thread
        folder_ = fnd::files::join(fnd::container::tmpPath(), "tool");
        fnd::files::createDirectories(folder_);
    }

    // `clip` (a grey clip of luma 200) at 320×180 with `tool`; no compositor unless given.
    av::AssetExportSessionStatus exportWith(const std::shared_ptr<av::VideoCompositionCoreAnimationTool>& tool,
                                            const std::string& out, std::shared_ptr<avexport::GreyCompositor> compositor = {}) {
        // Made once per fixture, so a second call in the same test exports the same composition.
        // EXPECT is used because ASSERT returns without a value, which a function with a result
        // does not allow.
        if (clips_.composition->tracksWithMediaType(av::MediaType::Video).empty()) {
            EXPECT_TRUE(clips_.make(folder_, 6, 6, false));
        }
        auto vc = compositor ? clips_.videoComposition(compositor) : std::make_shared<av::MutableVideoComposition>();
        // Without a compositor the composition starts out blank, so frame duration, render size
        // and one instruction spanning both clips are set here. With one, clips_.videoComposition
        // supplies the composition and only the tool is added.
        if (!compositor) {
            vc->setFrameDuration(av::Time::make(1, 30));
            vc->setRenderSize({avexport::kWidth, avexport::kHeight});
            vc->setInstructions({std::make_shared<avexport::TrackInstruction>(
                avexport::range(0, clips_.aSeconds + clips_.bSeconds), std::vector<std::int32_t>{1})});
        }
        vc->setAnimationTool(tool);
        auto session = av::AssetExportSession::make(clips_.composition, av::AVAssetExportPresetMediumQuality);
        session->setVideoComposition(vc);
        session->setOutputURL(out);
        session->setOutputFileType(av::AVFileTypeQuickTimeMovie);
        dispatch::Semaphore done;
        session->exportAsynchronously([&] { done.signal(); });
        // The export runs asynchronously; waiting for the handler's signal makes the status read
        // below the final one.
        EXPECT_TRUE(done.wait(60));
        return session->status();
    }

    // Null when the movie does not open, so a caller asserts the result before it reads pixels.
    // The generator's error is dropped.
    static std::shared_ptr<ui::Image> frameAt(const std::string& path, double seconds) {
        auto asset = av::Asset::open(path);
        if (!asset) return nullptr;
        av::AssetImageGenerator generator(asset);
        fnd::Error error;
        // At 600 units a second the times used here are whole numbers: 0.3 is 180, 0.25 is 150,
        // 0.45 is 270.
        return generator.copyCGImageAtTime(av::Time::makeWithSeconds(seconds, 600), nullptr, &error);
    }

    std::string folder_;
    // Has to be filled by make before an export: exportWith does it on demand, the picture test
    // does it directly with other lengths.
    avexport::TwoClips clips_;
};

// Four points cover the four combinations: x = 60 lies left of the video layer and x = 260 inside
// it, y = 60 lies outside the band and y = 160 inside it.
TEST_F(AnimationToolExportTest, TheVideoShowsInItsLayersFrameBetweenTheLayersUnderAndOverIt) {
    // Parent red (under); the video layer on the right half; a half-transparent
    // blue band over the bottom quarter, drawn after the video layer.
    auto parent = ui::Layer::make();
    parent->setFrame({0, 0, 320, 180});
    parent->setBackgroundColor(ui::Color(1, 0, 0, 1));
    auto video = ui::Layer::make();
    video->setFrame({160, 0, 160, 180});
    parent->addSublayer(video);
    auto band = ui::Layer::make();
    band->setFrame({0, 135, 320, 45});
    band->setBackgroundColor(ui::Color(0, 0, 1, 0.5));
    parent->addSublayer(band);
    const auto tool =
        av::VideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayer(video, parent);

    struct Case {
        const char* name;
        bool compositor;
    };
    for (const Case c : {Case{"passthrough.mov", false}, Case{"composed.mov", true}}) {
        SCOPED_TRACE(c.name);
        const std::string out = fnd::files::join(folder_, c.name);
        ASSERT_EQ(exportWith(tool, out, c.compositor ? std::make_shared<avexport::GreyCompositor>() : nullptr),
                  av::AssetExportSessionStatus::Completed);
        // Clip B (luma 200) in its second half.
        const auto frame = frameAt(out, 0.3);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->pixelWidth(), 320);
        const int grey = 213;  // luma 200 in full range
        EXPECT_TRUE(near(rgbAt(*frame, 60, 60), {255, 0, 0}));
        // Its level kept: a '420f' frame read as video range would come out 17 brighter.
        EXPECT_TRUE(near(rgbAt(*frame, 260, 60), {grey, grey, grey}, 6));
        // The band's alpha of 0.5 halves what lies under it and adds half of blue: red 255 becomes
        // 128 with blue 128, and grey 213 becomes 106, 106, 234.
        EXPECT_TRUE(near(rgbAt(*frame, 60, 160), {128, 0, 128}));
        EXPECT_TRUE(near(rgbAt(*frame, 260, 160), {grey / 2, grey / 2, 128 + grey / 2}));
    }
    // The caller's tree is as it was.
    EXPECT_FALSE(video->isHidden());
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(parent->backgroundColor(), ui::Color(1, 0, 0, 1));
}

// The picture hides the video layer completely, so no grey may show at any time. Scaling by 2/3
// moves the colour edge from x = 960 to 640, and the samples at 300 and 980 lie 340 pixels to
// either side of it.
TEST_F(AnimationToolExportTest, APictureOverTheWholeFrameIsEveryFrameScaledToTheOutput) {
    // Drawn at 1920×1080, written at the preset's 1280×720.
    auto picture = [] {
        ui::ImageContext c(ui::Size{1920, 1080}, 1.0);
        c.canvas().fillRect({0, 0, 960, 1080}, ui::Color(0, 1, 0, 1));
        c.canvas().fillRect({960, 0, 960, 1080}, ui::Color(1, 1, 0, 1));
        return c.takeImage();
    }();
    auto parent = ui::Layer::make();
    parent->setFrame({0, 0, 1920, 1080});
    auto video = ui::Layer::make();
    video->setFrame({0, 0, 1920, 1080});
    parent->addSublayer(video);
    // Added after the video layer and therefore drawn over it; in the other order the clip would
    // cover the picture.
    auto image = ui::Layer::make();
    image->setFrame({0, 0, 1920, 1080});
    image->setContents(picture);
    parent->addSublayer(image);
    ASSERT_TRUE(clips_.make(folder_, 6, 9, false));
    auto vc = std::make_shared<av::MutableVideoComposition>();
    // A rate other than exportWith's 30 makes the frame count telling: half a second gives 12
    // frames at 24 but would give 15 at 30.
    vc->setFrameDuration(av::Time::make(1, 24));
    vc->setRenderSize({1920, 1080});
    vc->setInstructions({std::make_shared<avexport::TrackInstruction>(avexport::range(0, 0.5), std::vector<std::int32_t>{1})});
    vc->setAnimationTool(
        av::VideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayer(video, parent));
    auto session = av::AssetExportSession::make(clips_.composition, av::AVAssetExportPresetMediumQuality);
    session->setVideoComposition(vc);
    const std::string out = fnd::files::join(folder_, "picture.mov");
    session->setOutputURL(out);
    // No output file type has been set, unlike in exportWith, and the export still has to
    // complete.
    dispatch::Semaphore done;
    session->exportAsynchronously([&] { done.signal(); });
    ASSERT_TRUE(done.wait(60));
    ASSERT_EQ(session->status(), av::AssetExportSessionStatus::Completed);
    const auto decoded = avexport::decodeMovie(out);
    EXPECT_EQ(decoded.width, 1280);
    EXPECT_EQ(decoded.height, 720);
    EXPECT_EQ(decoded.frameTimes.size(), 12u);  // 0.5 s at 24 a second
    // The start, the middle and a moment close to the end: 0.45 × 24 = 10.8 falls in frame 10 of 0
    // to 11.
    for (double t : {0.0, 0.25, 0.45}) {
        const auto frame = frameAt(out, t);
        ASSERT_TRUE(frame) << t;
        EXPECT_TRUE(near(rgbAt(*frame, 300, 360), {0, 255, 0})) << t;
        EXPECT_TRUE(near(rgbAt(*frame, 980, 360), {255, 255, 0})) << t;
    }
}
