#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <set>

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
    view.finish();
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

// The picture is drawn at the size it is shown (the fitted frame times the
// host's scale), not at its own, in both the plain and the shader's road.
TEST_F(MovieGLViewTest, DrawsAtTheSizeItIsShown) {
    struct ScaledHost : FixedHost {
        using FixedHost::FixedHost;
        double hostScale() const override { return 2.0; }
    };
    auto host = std::make_shared<ScaledHost>(VideoSize{667, 375});
    auto view = MovieGLView::initWithFrame({0, 0, 667, 375}, host->hostScale());
    ASSERT_TRUE(view);
    view->setSuperview(host);
    gl::ImagePtr shown;
    view->setPresentHandler([&](const gl::ImagePtr& image) { shown = image; });
    // Dark top-left quarter.
    Picture big(1920, 1080, [](int x, int y) { return std::uint8_t(x < 960 && y < 540 ? 40 : 220); });
    view->render(&big.frame);
    view->finish();
    // 1333.3 pixels wide, in rows of whole groups of 8.
    EXPECT_EQ(view->backingWidth(), 1336);
    EXPECT_EQ(view->backingHeight(), 750);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 1336);
    EXPECT_EQ(shown->height, 750);
    EXPECT_DOUBLE_EQ(shown->scale, 2.0);
    EXPECT_NEAR(shown->pixel(300, 100)[0], 40, 3);
    EXPECT_NEAR(shown->pixel(300, 650)[0], 220, 3);
    EXPECT_NEAR(shown->pixel(1000, 100)[0], 220, 3);
    // A luminance scale: the same picture, darker.
    view->setLuminanceScale(0.5f);
    view->render(nullptr);
    view->finish();
    EXPECT_NEAR(shown->pixel(300, 100)[0], 20, 3);
    EXPECT_NEAR(shown->pixel(300, 650)[0], 110, 3);
    view->setLuminanceScale(1.0f);
    // A smaller host: the next picture is drawn smaller.
    host->size = {320, 180};
    view->render(&big.frame);
    view->finish();
    EXPECT_EQ(view->backingWidth(), 640);
    EXPECT_EQ(view->backingHeight(), 360);
    EXPECT_NEAR(shown->pixel(100, 50)[0], 40, 3);
    EXPECT_NEAR(shown->pixel(100, 300)[0], 220, 3);
}

// The plain picture reaches the compositor in its own order without the
// framebuffer, a drawn one as GL reads it back: the same colours either way,
// and the plain one again after the shader's (its rows turned back for GL).
// The plain picture and its snapshot need no GL context; the shader makes it.
TEST_F(MovieGLViewTest, PlainPicturesGoInTheCompositorsOrderWithTheSameColours) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    gl::ImagePtr shown;
    view->setPresentHandler([&](const gl::ImagePtr& image) { shown = image; });
    // Red above, blue below (Y 120, Cr 200 / Cb 200).
    Picture red(64, 36, [](int, int) { return 120; }, 110, 200);
    const auto rgb = [&](int x, int y) {
        const std::uint8_t* p = shown->pixel(x, y);
        return shown->order == gl::PixelOrder::BGRA ? std::array<int, 3>{p[2], p[1], p[0]}
                                                     : std::array<int, 3>{p[0], p[1], p[2]};
    };
    view->render(&red.frame);
    view->finish();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->order, gl::PixelOrder::BGRA);
    const auto plain = rgb(10, 10);
    EXPECT_GT(plain[0], 200);
    EXPECT_LT(plain[2], 120);
    gl::ImagePtr still = snapshot(*view, nullptr);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->order, gl::PixelOrder::RGBA);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(still->pixel(10, 10)[c], plain[c], 1) << c;
    EXPECT_FALSE(view->hasMadeGL());
    // Through the shader (the overexposure mark, which this picture is too dark to show).
    view->setOverExposedMark(0.99f);
    view->render(nullptr);
    view->finish();
    EXPECT_TRUE(view->hasMadeGL());
    EXPECT_EQ(shown->order, gl::PixelOrder::RGBA);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb(10, 10)[c], plain[c], 3) << c;
    view->setOverExposedMark(0);
    view->render(&red.frame);
    view->finish();
    EXPECT_EQ(shown->order, gl::PixelOrder::BGRA);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb(10, 10)[c], plain[c], 1) << c;
}

// The last picture greyed when the picture is lost, and pictures scaled in
// luminance, are finished from the converted picture without a GL context
// (whose software rasteriser would stay loaded, some 70 MB), within a step of
// what the shader draws of the same picture.
TEST_F(MovieGLViewTest, GreyAndLuminanceScaleNeedNoGLAndMatchTheShader) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    gl::ImagePtr shown;
    view->setPresentHandler([&](const gl::ImagePtr& image) { shown = image; });
    // Red-tinted rows from dark to light: scaled by 1.4 the red clamps, and no
    // row is bright enough for the mark used below to show.
    Picture picture(64, 36, [](int, int y) { return std::uint8_t(30 + y * 4); }, 110, 190);
    view->render(&picture.frame);
    view->finish();
    struct Case {
        bool grey;
        float luminance;
    };
    const Case cases[] = {{true, 1.0f}, {false, 0.5f}, {false, 1.4f}, {true, 1.4f}, {true, 0.6f}};
    const auto pixels = [&] {
        std::vector<std::array<int, 3>> out;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::uint8_t* p = shown->pixel(x, y);
                out.push_back(shown->order == gl::PixelOrder::BGRA ? std::array<int, 3>{p[2], p[1], p[0]}
                                                                   : std::array<int, 3>{p[0], p[1], p[2]});
            }
        return out;
    };
    const auto drawn = [&](const Case& c) {
        view->setGrayScale(c.grey);
        view->setLuminanceScale(c.luminance);
        view->render(nullptr);
        view->finish();
        return pixels();
    };
    std::vector<std::vector<std::array<int, 3>>> withoutGL;
    for (const Case& c : cases) withoutGL.push_back(drawn(c));
    EXPECT_FALSE(view->hasMadeGL());
    EXPECT_EQ(shown->order, gl::PixelOrder::BGRA);
    view->setOverExposedMark(0.999f);  // the shader's road
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto shader = drawn(cases[i]);
        ASSERT_TRUE(view->hasMadeGL());
        int most = 0;
        for (std::size_t p = 0; p < shader.size(); ++p)
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(shader[p][c] - withoutGL[i][p][c]));
        EXPECT_LE(most, 1) << "case " << i;
        if (cases[i].grey) {
            for (const auto& p : withoutGL[i]) EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "case " << i;
        }
    }
    EXPECT_EQ(withoutGL[2][20 * 64][0], 255);  // the red clamped
    EXPECT_LT(withoutGL[1][20 * 64][0], 128);
}

// A plain picture is converted straight into a picture of the drawable's pool
// and handed over as it is: one the compositor still shows is never written,
// and a stream reuses the few the consumer lets go of.
TEST_F(MovieGLViewTest, PlainPicturesAreConvertedIntoThePoolAndNotWrittenOnceShown) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    std::deque<gl::ImagePtr> kept;  // the one shown and the one on its way
    std::set<const gl::Image*> seen;
    view->setPresentHandler([&](const gl::ImagePtr& image) {
        kept.push_back(image);
        if (kept.size() > 2) kept.pop_front();
        seen.insert(image.get());
    });
    Picture dark(64, 36, [](int, int) { return 30; }), light(64, 36, [](int, int) { return 220; });
    view->render(&dark.frame);
    view->finish();
    ASSERT_EQ(kept.size(), 1u);
    const gl::ImagePtr first = kept.back();
    const std::uint8_t darkGreen = first->pixel(5, 5)[1];
    for (int i = 0; i < 20; ++i) {
        view->render(i % 2 ? &light.frame : &dark.frame);
        view->finish();
    }
    EXPECT_EQ(first->pixel(5, 5)[1], darkGreen);
    EXPECT_LT(darkGreen, 60);
    EXPECT_GT(kept.back()->pixel(5, 5)[1], 200);
    EXPECT_LE(seen.size(), 4u);
    EXPECT_FALSE(view->hasMadeGL());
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
    view->render(nullptr);  // no picture yet: nothing to draw, and no GL made for it
    view->finish();
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(view->hasMadeGL());
    Picture big(2001, 1080, [](int, int) { return 200; });
    view->render(&big.frame);
    view->finish();
    EXPECT_EQ(presented, 0);
    Picture ok(64, 36, [](int, int) { return 200; });
    view->render(&ok.frame);
    view->finish();
    EXPECT_EQ(presented, 1);
    ASSERT_TRUE(last);
    EXPECT_GT(last->pixel(10, 10)[0], 150);
}

// A view nobody shows any more (its host removed it) lets its pictures go:
// the pool's, the last presented and the converted one. Drawn again with
// nothing kept, it draws nothing (a snapshot gets none) and makes no GL; the
// next picture is shown as before.
TEST_F(MovieGLViewTest, AViewNobodyShowsLetsItsPicturesGo) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    std::vector<std::weak_ptr<const gl::Image>> presented;
    gl::ImagePtr shown;
    view->setPresentHandler([&](const gl::ImagePtr& image) { presented.push_back(image); });
    Picture picture(64, 36, [](int, int) { return 200; });
    for (int i = 0; i < 3; ++i) {
        view->render(&picture.frame);
        view->finish();
    }
    ASSERT_EQ(presented.size(), 3u);
    EXPECT_FALSE(presented.back().expired());
    view->setPresentHandler(nullptr);
    view->finish();
    for (const auto& p : presented) EXPECT_TRUE(p.expired());
    gl::ImagePtr still = std::make_shared<gl::Image>(1, 1);
    view->setSnapshoutCallback([&](const gl::ImagePtr& image) { still = image; });
    view->render(nullptr);
    view->finish();
    fnd::testing::pumpMain();
    EXPECT_FALSE(still);
    EXPECT_FALSE(view->hasMadeGL());
    view->setPresentHandler([&](const gl::ImagePtr& image) { shown = image; });
    view->render(&picture.frame);
    view->finish();
    ASSERT_TRUE(shown);
    EXPECT_GT(shown->pixel(10, 10)[0], 150);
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

// Every request set before a draw is answered by it: two callers (the record's moment picture, the
// playback's swipe) never cancel each other.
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
    EXPECT_EQ(firstCalls, 0);  // both wait for the draw
    gl::ImagePtr thumb, thumb2;
    view->setSnapshoutThumbnailCallback([&](const gl::ImagePtr& image) { thumb = image; });
    view->setSnapshoutThumbnailCallback([&](const gl::ImagePtr& image) { thumb2 = image; });
    view->render(&picture.frame);
    view->finish();
    EXPECT_FALSE(second);  // delivered on the main queue
    fnd::testing::pumpMain();
    EXPECT_EQ(firstCalls, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 1280);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width, 1280);
    EXPECT_EQ(second->height, 720);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb2, thumb);
    EXPECT_EQ(thumb->width, 154);
    EXPECT_EQ(thumb->height, 87);
    EXPECT_LT(thumb->pixel(20, 40)[0], 60);
    EXPECT_GT(thumb->pixel(134, 40)[0], 180);
    EXPECT_FALSE(view->hasMadeGL());  // made from the converted picture
    // The shader's road (a mark too high to show) gives the same thumbnail.
    view->setOverExposedMark(0.99f);
    gl::ImagePtr drawn;
    view->setSnapshoutThumbnailCallback([&](const gl::ImagePtr& image) { drawn = image; });
    view->render(nullptr);
    view->finish();
    fnd::testing::pumpMain();
    EXPECT_TRUE(view->hasMadeGL());
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->rgba.size(), thumb->rgba.size());
    long difference = 0;
    for (std::size_t i = 0; i < thumb->rgba.size(); ++i) difference += std::abs(int(drawn->rgba[i]) - int(thumb->rgba[i]));
    EXPECT_LE(double(difference) / double(thumb->rgba.size()), 2.0);
}

TEST_F(MovieGLViewTest, TheMarkScrollsByHalfItsTextureASecondOnTheClock) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    VeloraGLRenderer_YUV::resetZebraForTesting();
    Picture picture(64, 36, [](int, int) { return 250; });
    view->setOverExposedMark(0.9f);
    view->render(&picture.frame);  // the first advance measures from itself
    view->finish();
    EXPECT_FLOAT_EQ(VeloraGLRenderer_YUV::zebraPhase(), 0.0f);
    advance(0.5);
    view->render(nullptr);
    view->finish();
    EXPECT_NEAR(VeloraGLRenderer_YUV::zebraPhase(), 0.25f, 1e-4);
    advance(3.0);  // wraps back to 1 or less
    view->render(nullptr);
    view->finish();
    EXPECT_NEAR(VeloraGLRenderer_YUV::zebraPhase(), 0.75f, 1e-4);
    view->setOverExposedMark(0);  // off: no advance
    advance(1.0);
    view->render(nullptr);
    view->finish();
    EXPECT_NEAR(VeloraGLRenderer_YUV::zebraPhase(), 0.75f, 1e-4);
}

// render() hands the picture over and returns; what the view then draws must
// not depend on when its render thread gets to it.
TEST_F(MovieGLViewTest, HandedOverPicturesAreCopiedAndTheNewestIsDrawnLast) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    std::vector<std::unique_ptr<Picture>> pictures;
    for (int i = 0; i < 20; ++i)
        pictures.push_back(std::make_unique<Picture>(64, 36, [i](int, int) { return std::uint8_t(20 + i * 10); }));
    for (auto& p : pictures) view->render(&p->frame);
    // The caller may reuse its planes as soon as render() returns.
    std::memset(pictures.back()->frame.luma, 0, 64 * 36);
    gl::ImagePtr last = snapshot(*view, nullptr);
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->pixel(10, 10)[0], 20 + 19 * 10, 2);
    EXPECT_EQ(view->submittedPictureCount(), 20u);
    EXPECT_GE(view->drawnPictureCount(), 1u);
    EXPECT_LE(view->drawnPictureCount(), 20u);

    // The previewer's grey redraw right behind a picture: that picture, in
    // grey, whether or not it was drawn in colour first.
    // A red inside the RGB range: grey is the luma of the colour shown.
    Picture red(64, 36, [](int, int) { return 120; }, 110, 200);
    view->render(&red.frame);
    view->setGrayScale(true);
    view->render(nullptr);
    view->setGrayScale(false);
    gl::ImagePtr grey = snapshot(*view, nullptr);  // drawn with grey off again
    ASSERT_TRUE(grey);
    EXPECT_GT(grey->pixel(10, 10)[0], grey->pixel(10, 10)[2] + 60);  // red in colour
    view->setGrayScale(true);
    grey = snapshot(*view, nullptr);
    EXPECT_NEAR(grey->pixel(10, 10)[0], 120, 2);
    EXPECT_NEAR(grey->pixel(10, 10)[2], 120, 2);
}

TEST_F(MovieGLViewTest, PixelBuffersAreHeldUntilDrawnAndReadAtTheirRowSpacing) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    constexpr int w = 64, h = 36, stride = 80, cstride = 48;
    auto planes = std::make_shared<std::vector<std::uint8_t>>(std::size_t(stride) * h + 2 * std::size_t(cstride) * h / 2, 0);
    std::uint8_t* y = planes->data();
    std::uint8_t* u = y + stride * h;
    std::uint8_t* v = u + cstride * h / 2;
    for (int r = 0; r < h; ++r) std::memset(y + r * stride, r < h / 2 ? 40 : 200, w);  // padding stays 0
    for (int r = 0; r < h / 2; ++r) {
        std::memset(u + r * cstride, 128, w / 2);
        std::memset(v + r * cstride, 128, w / 2);
    }
    const std::uint8_t* addresses[3] = {y, u, v};
    const std::size_t rows[3] = {stride, cstride, cstride};
    std::weak_ptr<std::vector<std::uint8_t>> weakPlanes = planes;
    auto buffer = vt::PixelBuffer::createWithPlanarBytes(w, h, vt::kPixelFormat_420YpCbCr8Planar, addresses, rows,
                                                         std::move(planes));
    ASSERT_TRUE(buffer);
    gl::ImagePtr got;
    view->setSnapshoutCallback([&](const gl::ImagePtr& image) { got = image; });
    view->renderPixelBuffer(buffer);
    buffer.reset();  // the view holds it until drawn
    view->finish();
    fnd::testing::pumpMain();
    ASSERT_TRUE(got);
    for (int x = 2; x < w; x += 9) {
        EXPECT_NEAR(got->pixel(x, 4)[0], 40, 2) << x;
        EXPECT_NEAR(got->pixel(x, h - 4)[0], 200, 2) << x;
        EXPECT_NEAR(got->pixel(x, h - 4)[1], 200, 2) << x;
    }
    EXPECT_TRUE(weakPlanes.expired());  // released once drawn
}

TEST_F(MovieGLViewTest, AtMostOneDrawPerRefreshAndFinishDrawsWhatWaits) {
    auto view = makeView(64, 36);
    ASSERT_TRUE(view);
    view->setRefreshInterval(3600);  // no second draw starts by itself during the test
    std::vector<std::unique_ptr<Picture>> pictures;
    for (int i = 0; i < 10; ++i)
        pictures.push_back(std::make_unique<Picture>(64, 36, [i](int, int) { return std::uint8_t(30 + i * 20); }));
    for (auto& p : pictures) view->render(&p->frame);
    gl::ImagePtr shown = snapshot(*view, nullptr);  // finish() does not wait for the refresh
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->pixel(10, 10)[0], 30 + 9 * 20, 2);
    // The first picture may have been drawn before the others came; then
    // only the newest waited.
    EXPECT_LE(view->drawnPictureCount(), 2u);
    EXPECT_GE(view->drawnPictureCount(), 1u);
    EXPECT_EQ(view->submittedPictureCount(), 10u);
}
