#include <gtest/gtest.h>

#include <sys/resource.h>

#include <dirent.h>

#include <algorithm>
#include <deque>
#include <set>
#include <vector>
#include <fstream>
#include <string>
#include <thread>

#include "fnd/testing/Testing.h"
#include "gl/Context.h"
#include "gl/Image.h"
#include "gl/RenderThread.h"
#include "gl/Shaders.h"
#include "gl/Textures.h"
#include "gl/ViewDrawable.h"

TEST(GLContext, HeadlessContextCompilesAndReportsShaderLogs) {
    auto context = gl::Context::create();
    ASSERT_TRUE(context) << gl::Context::lastError();
    gl::ScopedCurrent current(*context);
    ASSERT_TRUE(current.ok());
    std::string log;
    GLuint good = gl::compileShader(GL_VERTEX_SHADER, "attribute vec4 p; void main() { gl_Position = p; }", &log);
    EXPECT_NE(good, 0u);
    GLuint bad = gl::compileShader(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = nope; }", &log);
    EXPECT_EQ(bad, 0u);
    EXPECT_FALSE(log.empty());
    glDeleteShader(good);
}

TEST(GLContext, ReadPixelsGivesTopDownRows) {
    auto context = gl::Context::create();
    ASSERT_TRUE(context);
    gl::ScopedCurrent current(*context);
    gl::OffscreenTarget target;
    ASSERT_TRUE(target.create(8, 4, gl::OffscreenTarget::Attachment::Renderbuffer));
    target.bind();
    glViewport(0, 0, 8, 4);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's bottom row red: it must come out as the picture's last row.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    gl::Image image = target.read();
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 4);
    EXPECT_EQ(image.pixel(3, 3)[0], 255);
    EXPECT_EQ(image.pixel(3, 3)[2], 0);
    EXPECT_EQ(image.pixel(3, 0)[0], 0);
    EXPECT_EQ(image.pixel(3, 0)[2], 255);
    target.destroy();
}

TEST(GLContext, AContextMovesBetweenThreads) {
    auto context = gl::Context::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->makeCurrent());
    context->doneCurrent();
    bool ok = false;
    std::thread t([&] {
        ok = context->makeCurrent();
        context->doneCurrent();
    });
    t.join();
    EXPECT_TRUE(ok);
}

TEST(GLViewDrawable, PresentHandsTheFrameToTheHandler) {
    auto context = gl::Context::create();
    ASSERT_TRUE(context);
    gl::ScopedCurrent current(*context);
    gl::ViewDrawable drawable;
    ASSERT_TRUE(drawable.setSize(10, 6, 2.0));
    EXPECT_EQ(drawable.backingWidth(), 20);
    EXPECT_EQ(drawable.backingHeight(), 12);
    gl::ImagePtr got;
    drawable.setPresentHandler([&](const gl::ImagePtr& image) { got = image; });
    drawable.bind();
    glViewport(0, 0, 20, 12);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawable.present();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 20);
    EXPECT_DOUBLE_EQ(got->pointWidth(), 10.0);
    EXPECT_EQ(got->pixel(5, 5)[1], 255);
    drawable.destroy();
}

// A picture a frame: one the handler let go is read into again, one still
// held keeps its pixels.
TEST(GLViewDrawable, PresentReusesOnlyPicturesNobodyHolds) {
    auto context = gl::Context::create();
    ASSERT_TRUE(context);
    gl::ScopedCurrent current(*context);
    gl::ViewDrawable drawable;
    ASSERT_TRUE(drawable.setSize(8, 4));
    gl::ImagePtr got;
    drawable.setPresentHandler([&](const gl::ImagePtr& image) { got = image; });
    auto presentColour = [&](float green) {
        drawable.bind();
        glViewport(0, 0, 8, 4);
        glClearColor(0, green, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawable.present();
        return got;
    };
    const gl::ImagePtr held = presentColour(1);
    const gl::Image* second = presentColour(0).get();
    EXPECT_NE(second, held.get());
    got.reset();
    presentColour(0);  // the second is still the last presented
    const gl::Image* fourth = presentColour(1).get();
    EXPECT_EQ(held->pixel(2, 2)[1], 255);  // untouched while held
    EXPECT_EQ(fourth, second);  // let go and no longer the last: read into again
    EXPECT_EQ(got->pixel(2, 2)[1], 255);
    drawable.destroy();
}

// A finished picture handed over without the framebuffer, in the order its
// fill gives: a consumer keeping the one it shows and the one on its way gets
// them from the pool, so a picture a frame allocates nothing; the framebuffer
// keeps what it had.
TEST(GLViewDrawable, FilledPicturesComeFromThePoolAndLeaveTheFramebuffer) {
    auto context = gl::Context::create();
    ASSERT_TRUE(context);
    gl::ScopedCurrent current(*context);
    gl::ViewDrawable drawable;
    ASSERT_TRUE(drawable.setSize(8, 4));
    drawable.bind();
    glViewport(0, 0, 8, 4);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::deque<gl::ImagePtr> kept;
    std::set<const gl::Image*> seen;
    drawable.setPresentHandler([&](const gl::ImagePtr& image) {
        kept.push_back(image);
        if (kept.size() > 2) kept.pop_front();
        seen.insert(image.get());
    });
    for (int i = 0; i < 20; ++i)
        drawable.presentFilled([i](gl::Image& into) {
            std::fill(into.rgba.begin(), into.rgba.end(), std::uint8_t(i));
            into.order = gl::PixelOrder::BGRA;
        });
    EXPECT_LE(seen.size(), 4u);
    EXPECT_EQ(kept.front()->rgba[0], 18);
    EXPECT_EQ(kept.back()->rgba[0], 19);
    EXPECT_EQ(kept.back()->order, gl::PixelOrder::BGRA);
    EXPECT_EQ(drawable.lastPresented(), kept.back());
    EXPECT_EQ(drawable.presentCount(), 20u);
    drawable.present();
    EXPECT_EQ(kept.back()->order, gl::PixelOrder::RGBA);
    EXPECT_EQ(kept.back()->pixel(3, 2)[1], 255);
    EXPECT_EQ(kept.back()->pixel(3, 2)[0], 0);
    drawable.destroy();
}

// A consumer that held three pictures for a moment and then only the one it
// shows: the pool lets the extra ones go instead of keeping them for good.
TEST(GLViewDrawable, PicturesHeldForAMomentAreLetGoOnceNobodyHoldsThem) {
    gl::ViewDrawable drawable;
    ASSERT_TRUE(drawable.setSize(8, 4));
    std::deque<gl::ImagePtr> kept;
    std::size_t keep = 3;
    std::vector<std::weak_ptr<const gl::Image>> made;
    drawable.setPresentHandler([&](const gl::ImagePtr& image) {
        kept.push_back(image);
        while (kept.size() > keep) kept.pop_front();
        if (std::none_of(made.begin(), made.end(), [&](const auto& w) { return w.lock() == image; }))
            made.push_back(image);
    });
    auto fill = [](gl::Image& into) { into.order = gl::PixelOrder::BGRA; };
    for (int i = 0; i < 6; ++i) drawable.presentFilled(fill);
    EXPECT_EQ(made.size(), 4u);  // three held and the one filled
    keep = 1;
    for (int i = 0; i < 6; ++i) {
        drawable.presentFilled(fill);
        // The one shown (also the last presented) and at most the one before it.
        const auto alive = std::count_if(made.begin(), made.end(), [](const auto& w) { return !w.expired(); });
        if (i > 0) {
            EXPECT_LE(alive, 2) << "after " << i + 1 << " pictures";
        }
    }
    EXPECT_EQ(made.size(), 4u);  // nothing new was made for it
}

TEST(GLImage, BottomUpRowsAreCopiedTopDownInEitherOrder) {
    // Two rows of two pixels, the bottom row first: red green / blue white.
    const std::uint8_t rows[] = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    gl::Image image(2, 2);
    gl::copyFromBottomUpRGBA(rows, image, gl::PixelOrder::RGBA);
    EXPECT_EQ(image.order, gl::PixelOrder::RGBA);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixel(0, 0), image.pixel(0, 0) + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixel(0, 1), image.pixel(0, 1) + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
    gl::copyFromBottomUpRGBA(rows, image, gl::PixelOrder::BGRA);
    EXPECT_EQ(image.order, gl::PixelOrder::BGRA);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixel(0, 0), image.pixel(0, 0) + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixel(1, 0), image.pixel(1, 0) + 4),
              (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixel(0, 1), image.pixel(0, 1) + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // A PNG of a BGRA picture keeps its colours.
    const auto back = gl::decodePNG(gl::encodePNG(image).view());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixel(0, 0)[0], 255);
    EXPECT_EQ(back->pixel(0, 1)[2], 255);
}

TEST(GLImage, PngRoundTripAndBadInput) {
    gl::Image image(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            auto* p = image.pixel(x, y);
            p[0] = std::uint8_t(x * 80);
            p[1] = std::uint8_t(y * 200);
            p[2] = 7;
            p[3] = 255;
        }
    fnd::Data png = gl::encodePNG(image);
    ASSERT_FALSE(png.empty());
    auto back = gl::decodePNG(png.view());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, image.rgba);
    fnd::Data junk = fnd::Data::fromString("not a png at all");
    EXPECT_FALSE(gl::decodePNG(junk.view()));
    png.resize(png.size() / 2);
    EXPECT_FALSE(gl::decodePNG(png.view()));
}

TEST(GLRenderThread, RunsPostedWorkInOrderWithItsContextCurrent) {
    auto thread = gl::RenderThread::create("gl_test");
    ASSERT_TRUE(thread) << gl::Context::lastError();
    std::vector<int> order;  // touched on the render thread only, read after sync
    std::thread::id ranOn;
    bool hadContext = false;
    for (int i = 0; i < 50; ++i) thread->post([&order, i] { order.push_back(i); });
    thread->sync([&] {
        ranOn = std::this_thread::get_id();
        hadContext = glGetString(GL_VERSION) != nullptr;
        thread->sync([&] { order.push_back(50); });  // from the thread itself: at once
    });
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i) EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(hadContext);
    EXPECT_FALSE(thread->isCurrentThread());
    // Ending the thread runs what is still queued.
    int late = 0;
    for (int i = 0; i < 5; ++i) thread->post([&late] { ++late; });
    thread.reset();
    EXPECT_EQ(late, 5);
}

// Drawing in software must leave the CPU to the decoders first: a software
// rasteriser's workers (Mesa's are named llvmpipe-N) run below normal.
TEST(GLContext, SoftwareRasterThreadsRunBelowNormalPriority) {
    auto context = gl::Context::create();
    ASSERT_TRUE(context);
    {
        gl::ScopedCurrent current(*context);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    const int normal = getpriority(PRIO_PROCESS, 0);
    int workers = 0;
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_TRUE(tasks);
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe", 0) != 0) continue;
        ++workers;
        EXPECT_GT(getpriority(PRIO_PROCESS, id_t(std::stol(entry->d_name))), normal) << name;
    }
    closedir(tasks);
    if (workers == 0) GTEST_SKIP() << "not a software rasteriser: " << context->rendererDescription();
}
