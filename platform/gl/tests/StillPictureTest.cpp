// Still pictures through one filter each, as the editor's previews take
// them: from several threads at once, at the picture's size and scale, and
// refused when the picture cannot be a texture.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl/GL.h"
#include "gl/Image.h"
#include "gl/filters/Looks.h"
#include "gl/filters/ProcessingContext.h"
#include "gl/filters/Sources.h"

namespace stillpicturetest {

gl::Image flatPicture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    gl::Image image(w, h);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = r, image.rgba[i + 1] = g, image.rgba[i + 2] = b, image.rgba[i + 3] = 255;
    }
    return image;
}

// The saturation look's colour of a flat pixel, as the shader computes it.
int saturatedChannel(int channel, const std::uint8_t* p, float saturation) {
    const float l = gl::kLuminanceRed * p[0] / 255.0f + gl::kLuminanceGreen * p[1] / 255.0f +
                    gl::kLuminanceBlue * p[2] / 255.0f;
    const float v = l + (p[channel] / 255.0f - l) * saturation;
    return int(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
}

}  // namespace stillpicturetest

using namespace stillpicturetest;

TEST(StillPicture, ThreadsAtOnceEachGetTheirOwnPictureThroughTheirOwnFilter) {
    ASSERT_NE(gl::ProcessingContext::shared(), nullptr) << gl::Context::lastError();
    constexpr int kThreads = 4, kRounds = 6;
    std::atomic<int> wrong{0}, missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A size and a colour of each thread's own: a picture mixed up
            // with another thread's shows in either.
            gl::Image picture = flatPicture(40 + 8 * t, 24 + 2 * t, std::uint8_t(60 + 40 * t), 140, 200);
            picture.scale = 2;
            auto filter = std::make_shared<gl::SaturationFilter>();
            const float saturation = 0.5f * float(t);
            filter->setSaturation(saturation);
            for (int round = 0; round < kRounds; ++round) {
                auto out = gl::filterStillImage(picture, filter);
                if (!out) {
                    ++missing;
                    continue;
                }
                if (out->width != picture.width || out->height != picture.height || out->scale != 2) ++wrong;
                const std::uint8_t* p = out->pixel(out->width / 2, out->height / 2);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(p[c]) - saturatedChannel(c, picture.pixel(0, 0), saturation)) > 2) ++wrong;
                if (p[3] != 255) ++wrong;
            }
            if (!filter->targets().empty()) ++wrong;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(StillPicture, PicturesThatCannotBeATextureGiveNone) {
    auto* processing = gl::ProcessingContext::shared();
    ASSERT_TRUE(processing);
    GLint maximum = 0;
    processing->sync([&] { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum); });
    ASSERT_GT(maximum, 0);
    auto gray = gl::FilterRegistry::shared().makeFilter("GrayscaleFilter");

    EXPECT_FALSE(gl::filterStillImage(flatPicture(maximum + 1, 1, 1, 2, 3), gray));
    EXPECT_FALSE(gl::filterStillImage(gl::Image(), gray));
    gl::Image halfRows = flatPicture(8, 8, 1, 2, 3);
    halfRows.rgba.resize(8 * 4 * 4);  // half its rows
    EXPECT_FALSE(gl::filterStillImage(halfRows, gray));
    gl::PictureSource source(halfRows);
    EXPECT_FALSE(source.processImage());

    // The filter still works afterwards and keeps no link to a capture.
    auto out = gl::filterStillImage(flatPicture(8, 8, 200, 100, 50), gray);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixel(3, 3)[0], out->pixel(3, 3)[2]);
    EXPECT_TRUE(gray->targets().empty());
}
