#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fnd/testing/Testing.h"
#include "video/MovieGLView.h"
#include "video/VideoFrameExtractor.h"
#include "video/tests/VideoTestSupport.h"

using namespace videotest;

namespace {

struct FixedHost : MovieGLViewHost {
    VideoSize size;
    explicit FixedHost(VideoSize s) : size(s) {}
    VideoSize hostSize() const override { return size; }
};

// A synthetic picture: luma by column band, neutral chroma.
struct Picture {
    YUVFrameBuffer frame{};
    Picture(int w, int h, const std::function<std::uint8_t(int x, int y)>& luma, std::uint8_t u = 128,
            std::uint8_t v = 128) {
        frame.width = w;
        frame.height = h;
        frame.lumaSize = w * h;
        frame.chromaBSize = frame.chromaRSize = w * h / 4;
        frame.luma = static_cast<std::uint8_t*>(std::malloc(std::size_t(w) * h));
        frame.chromaB = static_cast<std::uint8_t*>(std::malloc(std::size_t(w) * h / 4));
        frame.chromaR = static_cast<std::uint8_t*>(std::malloc(std::size_t(w) * h / 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) frame.luma[y * w + x] = luma(x, y);
        std::memset(frame.chromaB, u, std::size_t(w) * h / 4);
        std::memset(frame.chromaR, v, std::size_t(w) * h / 4);
    }
    ~Picture() {
        std::free(frame.luma);
        std::free(frame.chromaB);
        std::free(frame.chromaR);
    }
};

gl::ImagePtr snapshot(MovieGLView& view, const YUVFrameBuffer* frame) {
    gl::ImagePtr got;
    bool called = false;
    view.setSnapshoutCallback([&](const gl::ImagePtr& image) {
        got = image;
        called = true;
    });
    view.render(frame);
    fnd::testing::pumpMain();
    EXPECT_TRUE(called);
    return got;
}

}  // namespace

class MovieGLViewTest : public fnd::testing::AppTest {
protected:
    std::shared_ptr<MovieGLView> makeView(double w, double h) {
        auto view = MovieGLView::initWithFrame({0, 0, w, h});
        EXPECT_TRUE(view);
        return view;
    }
};

TEST_F(MovieGLViewTest, SoftwareDecodedBarsShowInTheSnapshot) {
    auto units = accessUnits(fixture("bars_720p30.h264"));
    VideoFrameExtractor extractor;
    YUVFrameBuffer frame{};
    pthread_rwlock_init(&frame.lock, nullptr);
    for (int i = 0; i < 4; ++i)
        extractor.decodeVideo(units[std::size_t(i)].data(), int(units[std::size_t(i)].size()), [&](bool got) {
            if (got) extractor.getYuvFrame(&frame);
        });
    ASSERT_EQ(frame.width, 1280);
    auto view = makeView(1280, 720);
    ASSERT_TRUE(view);
    auto host = std::make_shared<FixedHost>(VideoSize{1280, 717});
    view->setSuperview(host);
    gl::ImagePtr image = snapshot(*view, &frame);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1280);
    EXPECT_EQ(image->height, 717);
    // Seven bars across the top: grey, yellow, cyan, green, magenta, red, blue.
    struct Bar {
        int r, g, b;  // 1 high, 0 low
    };
    const Bar bars[7] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 7; ++i) {
        const int x = int((i + 0.5) * 1280 / 7);
        const std::uint8_t* p = image->pixel(x, 150);
        const int rgb[3] = {p[0], p[1], p[2]};
        const int want[3] = {bars[i].r, bars[i].g, bars[i].b};
        for (int c = 0; c < 3; ++c) {
            if (want[c])
                EXPECT_GT(rgb[c], 140) << "bar " << i << " channel " << c;
            else
                EXPECT_LT(rgb[c], 60) << "bar " << i << " channel " << c;
        }
    }
    // Grey mode: R = G = B everywhere.
    view->setGrayScale(true);
    gl::ImagePtr grey = snapshot(*view, nullptr);
    ASSERT_TRUE(grey);
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t* p = grey->pixel(int((i + 0.5) * 1280 / 7), 150);
        EXPECT_NEAR(p[0], p[1], 1);
        EXPECT_NEAR(p[1], p[2], 1);
    }
    std::free(frame.luma);
    std::free(frame.chromaB);
    std::free(frame.chromaR);
    pthread_rwlock_destroy(&frame.lock);
}

TEST_F(MovieGLViewTest, FitAndFillFramesInTheSuperview) {
    auto view = makeView(320, 180);
    ASSERT_TRUE(view);
    auto host = std::make_shared<FixedHost>(VideoSize{1024, 768});
    view->setSuperview(host);
    Picture picture(1280, 720, [](int, int) { return 100; });
    view->setType(0);
    view->render(&picture.frame);
    fnd::testing::pumpMain();
    EXPECT_EQ(view->frame(), (VideoRect{0, 96, 1024, 576}));
    view->setType(1);
    view->render(&picture.frame);
    fnd::testing::pumpMain();
    const VideoRect f = view->frame();
    EXPECT_NEAR(f.x, -170.67, 0.01);
    EXPECT_EQ(f.y, 0);
    EXPECT_NEAR(f.width, 1365.33, 0.01);
    EXPECT_EQ(f.height, 768);
    view->setType(7);  // other values leave the frame alone
    view->render(&picture.frame);
    fnd::testing::pumpMain();
    EXPECT_EQ(view->frame(), f);
    // a picture of the host's own aspect fills it
    auto square = std::make_shared<FixedHost>(VideoSize{640, 360});
    view->setSuperview(square);
    view->setType(0);
    view->render(&picture.frame);
    fnd::testing::pumpMain();
    EXPECT_EQ(view->frame(), (VideoRect{0, 0, 640, 360}));
}

TEST_F(MovieGLViewTest, OversizedPicturesAreNotPresentedAndNullDrawsNothingYet) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    int presented = 0;
    gl::ImagePtr last;
    view->setPresentHandler([&](const gl::ImagePtr& image) {
        ++presented;
        last = image;
    });
    view->render(nullptr);  // no picture yet: the cleared buffer
    EXPECT_EQ(presented, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pixel(10, 10)[3], 0);
    Picture big(2001, 1080, [](int, int) { return 200; });
    view->render(&big.frame);
    EXPECT_EQ(presented, 1);
    Picture ok(64, 36, [](int, int) { return 200; });
    view->render(&ok.frame);
    EXPECT_EQ(presented, 2);
    EXPECT_GT(last->pixel(10, 10)[0], 150);
}

TEST_F(MovieGLViewTest, OverExposedPixelsShowTheStripes) {
    auto view = makeView(256, 64);
    ASSERT_TRUE(view);
    // Left half Y = 0.95, right half Y = 0.8.
    Picture picture(256, 64, [](int x, int) { return std::uint8_t(x < 128 ? 242 : 204); });
    view->setOverExposedMark(0.9f);
    view->setLuminanceScale(1.0f);
    gl::ImagePtr image = snapshot(*view, &picture.frame);
    ASSERT_TRUE(image);
    int dark = 0, bright = 0;
    for (int x = 4; x < 124; ++x) {
        const int v = image->pixel(x, 32)[0];
        if (v < 80) ++dark;
        if (v > 200) ++bright;
    }
    EXPECT_GT(dark, 10);    // dark stripes of the pattern
    EXPECT_GT(bright, 10);  // light stripes
    for (int x = 132; x < 252; x += 7) EXPECT_NEAR(image->pixel(x, 32)[0], 204, 3);
    // Mark off: the picture itself.
    view->setOverExposedMark(0);
    gl::ImagePtr plain = snapshot(*view, nullptr);
    for (int x = 4; x < 124; x += 7) EXPECT_NEAR(plain->pixel(x, 32)[0], 242, 3);
}

TEST_F(MovieGLViewTest, SnapshotRequestsAndThumbnail) {
    auto view = makeView(320, 180);
    ASSERT_TRUE(view);
    Picture picture(1280, 720, [](int x, int) { return std::uint8_t(x < 640 ? 30 : 220); });
    int firstCalls = 0;
    gl::ImagePtr first = std::make_shared<gl::Image>(1, 1), second;
    view->setSnapshoutCallback([&](const gl::ImagePtr& image) {
        ++firstCalls;
        first = image;
    });
    view->setSnapshoutCallback([&](const gl::ImagePtr& image) { second = image; });
    EXPECT_EQ(firstCalls, 1);  // at once, with nothing
    EXPECT_FALSE(first);
    gl::ImagePtr thumb;
    view->setSnapshoutThumbnailCallback([&](const gl::ImagePtr& image) { thumb = image; });
    view->render(&picture.frame);
    EXPECT_FALSE(second);  // delivered on the main queue
    fnd::testing::pumpMain();
    EXPECT_EQ(firstCalls, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width, 1280);
    EXPECT_EQ(second->height, 720);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 154);
    EXPECT_EQ(thumb->height, 87);
    EXPECT_LT(thumb->pixel(20, 40)[0], 60);
    EXPECT_GT(thumb->pixel(134, 40)[0], 180);
}

TEST_F(MovieGLViewTest, TheMarkScrollsByHalfItsTextureASecondOnTheClock) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    VeloraGLRenderer_YUV::resetZebraForTesting();
    Picture picture(64, 36, [](int, int) { return 250; });
    view->setOverExposedMark(0.9f);
    view->render(&picture.frame);  // the first advance measures from itself
    EXPECT_FLOAT_EQ(VeloraGLRenderer_YUV::zebraPhase(), 0.0f);
    advance(0.5);
    view->render(nullptr);
    EXPECT_NEAR(VeloraGLRenderer_YUV::zebraPhase(), 0.25f, 1e-4);
    advance(3.0);  // wraps back to 1 or less
    view->render(nullptr);
    EXPECT_NEAR(VeloraGLRenderer_YUV::zebraPhase(), 0.75f, 1e-4);
    view->setOverExposedMark(0);  // off: no advance
    advance(1.0);
    view->render(nullptr);
    EXPECT_NEAR(VeloraGLRenderer_YUV::zebraPhase(), 0.75f, 1e-4);
}
