/*
 * Runs still pictures and two-plane video frames through GL filters and compares what comes back
 * with a CPU calculation or with a second GL path. Single filters go through filterStillImage().
 * Read-back and plane tests build a chain by hand: a source, its targets, then one call that
 * pushes a frame through. Since a shortcut must give the same picture as the long way, pixels
 * cannot show which path ran, so those tests also watch counters on the source or target.
 * Tolerances of 1 or 2 steps allow for rounding in the shaders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Container.h"
#include "gl/Image.h"
#include "gl/filters/Looks.h"
#include "gl/filters/PixelReadbackTarget.h"
#include "gl/filters/Sources.h"

namespace filterchaintest {

// A picture with every channel varying: red across, green down, blue in
// checks, alpha opaque.
gl::Image colourPattern(int w, int h) {
    // Both sides must be at least 2, since the ramps divide by w - 1 and h - 1.
    gl::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            // The ramp reaches both ends: with w = 32, x = 0 gives 0, x = 5 gives 41 and x = 31
            // gives 255.
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            // Squares of 4 by 4 pixels: (0, 0) is in an even square and gets 30, (4, 0) in an odd
            // one and gets 220.
            p[2] = ((x / 4 + y / 4) % 2) ? 220 : 30;
            p[3] = 255;
        }
    return image;
}

// Clamped before the conversion, as a float outside the byte range must not be cast. 0.5 gives
// 127.5, which rounds to 128.
std::uint8_t toByte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Largest difference of any channel.
int maxDifference(const gl::Image& a, const gl::Image& b) {
    int worst = 0;
    // Only the bytes both pictures have are compared, alpha included. A smaller or empty picture
    // can therefore give 0, so the size needs a check of its own where it matters.
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}

gl::Image saturated(const gl::Image& in, float saturation) {
    gl::Image out = in;
    for (std::size_t i = 0; i < in.rgba.size(); i += 4) {
        const float r = in.rgba[i] / 255.0f, g = in.rgba[i + 1] / 255.0f, b = in.rgba[i + 2] / 255.0f;
        const float l = gl::kLuminanceRed * r + gl::kLuminanceGreen * g + gl::kLuminanceBlue * b;
        out.rgba[i] = toByte(l + (r - l) * saturation);
        out.rgba[i + 1] = toByte(l + (g - l) * saturation);
        out.rgba[i + 2] = toByte(l + (b - l) * saturation);
    }
    return out;
}

}  // namespace filterchaintest

using namespace filterchaintest;

TEST(FilterChain, RegistryMakesEveryLookAndKeepsTheSizeAndAlpha) {
    ASSERT_NE(gl::ProcessingContext::shared(), nullptr) << gl::Context::lastError();
    const gl::Image picture = colourPattern(32, 18);
    const auto names = gl::FilterRegistry::shared().kindNames();
    // A look added to or removed from the registry has to change this number too.
    ASSERT_EQ(names.size(), 7u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto filter = gl::FilterRegistry::shared().makeFilter(name);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->kindName(), name);
        auto out = gl::filterStillImage(picture, filter);  // a shader that fails to build gives none
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->width, 32);
        EXPECT_EQ(out->height, 18);
        EXPECT_EQ(out->pixel(5, 5)[3], 255);
    }
    EXPECT_FALSE(gl::FilterRegistry::shared().makeFilter("NoSuchFilter"));
    EXPECT_FALSE(gl::FilterRegistry::shared().makeFilter(""));
}

TEST(FilterChain, SaturationAndGrayscaleMatchTheCpu) {
    const gl::Image picture = colourPattern(40, 24);
    // With no filter the round trip must be exact, so differences in the checks below come from
    // the look and not from upload or read-back.
    auto unfiltered = gl::filterStillImage(picture, nullptr);
    ASSERT_TRUE(unfiltered);
    EXPECT_EQ(maxDifference(*unfiltered, picture), 0);

    auto saturation = std::make_shared<gl::SaturationFilter>();
    // The two fixed points, grey and unchanged, and one value above 1 that drives some channels
    // into the clamp.
    for (float s : {0.0f, 1.0f, 1.5f}) {
        SCOPED_TRACE(s);
        saturation->setSaturation(s);
        auto out = gl::filterStillImage(picture, saturation);
        ASSERT_TRUE(out);
        EXPECT_LE(maxDifference(*out, saturated(picture, s)), 2);
    }
    auto gray = gl::filterStillImage(picture, gl::FilterRegistry::shared().makeFilter("GrayscaleFilter"));
    ASSERT_TRUE(gray);
    // Grayscale is held to the same reference as saturation 0, so both must use the same luminance
    // weights.
    EXPECT_LE(maxDifference(*gray, saturated(picture, 0.0f)), 2);
}

TEST(FilterChain, VignetteDarkensCornersAndKuwaharaKeepsFlatAreas) {
    // One colour everywhere, so a difference between pixels can come only from the look.
    gl::Image flat(32, 32);
    for (std::size_t i = 0; i < flat.rgba.size(); i += 4) {
        flat.rgba[i] = 200, flat.rgba[i + 1] = 100, flat.rgba[i + 2] = 50, flat.rgba[i + 3] = 255;
    }
    auto vignette = gl::filterStillImage(flat, gl::FilterRegistry::shared().makeFilter("VignetteFilter"));
    ASSERT_TRUE(vignette);
    // The middle must keep its exact value, while the corner's red has to fall from 200 to below
    // 60.
    EXPECT_EQ(vignette->pixel(16, 16)[0], 200);
    EXPECT_LT(vignette->pixel(0, 0)[0], 60);
    auto kuwahara = gl::filterStillImage(flat, gl::FilterRegistry::shared().makeFilter("KuwaharaRadius3Filter"));
    ASSERT_TRUE(kuwahara);
    // Averaging equal pixels gives the same colour again, which leaves room for rounding only.
    EXPECT_LE(maxDifference(*kuwahara, flat), 1);
}

TEST(FilterChain, LookupPicturesAreOurLayoutAndLooksChangeColours) {
    // The bundle's pictures must be 512x512 tiles (else the look falls back to no change).
    for (const char* name : {"lookup_a", "lookup_b", "lookup_soft_elegance_1", "lookup_soft_elegance_2"}) {
        SCOPED_TRACE(name);
        auto picture = gl::loadPNG(fnd::bundle::pathForResource(name, "png"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 512);
        EXPECT_EQ(picture->height, 512);
    }
    const gl::Image picture = colourPattern(16, 16);
    for (const char* name : {"LookupFilterA", "LookupFilterB", "SoftEleganceFilter"}) {
        SCOPED_TRACE(name);
        auto out = gl::filterStillImage(picture, gl::FilterRegistry::shared().makeFilter(name));
        ASSERT_TRUE(out);
        // More than the rounding allowed elsewhere, so a look that fell back to no change fails
        // here.
        EXPECT_GT(maxDifference(*out, picture), 5);
    }
}

TEST(FilterChain, FramebuffersOfASizeAreReused) {
    auto* processing = gl::ProcessingContext::shared();
    ASSERT_TRUE(processing);
    // The cache is used inside sync(), as work on the processing context.
    processing->sync([&] {
        auto& cache = processing->framebufferCache();
        auto first = cache.fetch({24, 8});
        EXPECT_EQ(first->lockCount(), 1);
        // A fetched buffer comes locked once. Unlocking gives it back, and only then may the next
        // fetch of that size return it.
        first->unlock();
        auto again = cache.fetch({24, 8});
        EXPECT_EQ(again, first);
        // The same 192 pixels in another shape; the buffer already fetched does not fit it.
        auto other = cache.fetch({8, 24});
        EXPECT_NE(other, first);
        again->unlock();
        other->unlock();
    });
}

TEST(FilterChain, ReadbackSwapsRedAndBlueDropsWithoutDestinationAndRebuildsOnNewSize) {
    auto target = std::make_shared<gl::PixelReadbackTarget>();
    ASSERT_TRUE(target->isValid());
    target->setReadsDirectly(false);  // every frame drawn (the straight read has its own test)
    const gl::Image picture = colourPattern(16, 8);

    // No destination: nothing drawn, the input frame buffer goes back.
    gl::PictureSource source(picture);
    source.addTarget(target);
    ASSERT_TRUE(source.processImage());
    EXPECT_FALSE(target->heldInput());
    EXPECT_EQ(target->renderbuffersMade(), 0);

    // Prefilled with 7, so that bytes the read-back fails to write stand out against the picture.
    std::vector<std::uint8_t> bgra(16 * 8 * 4, 7);
    target->setDestination({bgra.data(), 16 * 4, {16, 8}});
    ASSERT_TRUE(source.processImage());
    for (int y : {0, 3, 7})
        for (int x : {0, 9, 15}) {
            // Rows are 16 pixels of 4 bytes without padding: pixel (9, 3) starts at byte (3 * 16 +
            // 9) * 4 = 228.
            const std::uint8_t* p = bgra.data() + (std::size_t(y) * 16 + std::size_t(x)) * 4;
            const std::uint8_t* q = picture.pixel(x, y);
            // The destination is BGRA and the picture RGBA, so bytes 0 and 2 change places and
            // green stays.
            EXPECT_EQ(p[0], q[2]);
            EXPECT_EQ(p[1], q[1]);
            EXPECT_EQ(p[2], q[0]);
        }
    // A second frame of the same size must use the render buffer made for the first.
    ASSERT_TRUE(source.processImage());
    EXPECT_EQ(target->renderbuffersMade(), 1);

    // A larger buffer with padded rows: a new render buffer, the padding left alone.
    std::vector<std::uint8_t> padded(std::size_t(40 * 4 + 16) * 20, 0);
    target->setDestination({padded.data(), 40 * 4 + 16, {40, 20}});
    ASSERT_TRUE(source.processImage());
    EXPECT_EQ(target->renderbuffersMade(), 2);
    EXPECT_EQ(target->renderbufferSize(), (gl::FrameSize{40, 20}));
    // Byte 163 lies in the first row's padding, where an alpha of 255 would land if the rows were
    // packed wrongly. The next two checks find the alpha of the first pixel and, at byte 3503, of
    // the last.
    EXPECT_EQ(padded[40 * 4 + 3], 0);
    EXPECT_EQ(padded[3], 255);
    EXPECT_EQ(padded[std::size_t(40 * 4 + 16) * 19 + 39 * 4 + 3], 255);
}

TEST(FilterChain, ReadbackReadsAFrameOfItsSizeStraightWithTheSameBytes) {
    auto drawn = std::make_shared<gl::PixelReadbackTarget>();
    auto straight = std::make_shared<gl::PixelReadbackTarget>();
    ASSERT_TRUE(drawn->isValid() && straight->isValid());
    if (!straight->readsBGRA()) GTEST_SKIP() << "the driver reads no BGRA";
    drawn->setReadsDirectly(false);
    const gl::Image picture = colourPattern(24, 10);
    // Returns the whole destination, padding included. It is filled with 7 first, so padding
    // written by either path makes the comparison fail. Each call sets its own destination before
    // a frame goes through, because the one set earlier points into the bytes of a finished call.
    auto readThrough = [&](const std::shared_ptr<gl::PixelReadbackTarget>& target, int width, int height,
                           std::size_t padding) {
        std::vector<std::uint8_t> bytes((std::size_t(width) * 4 + padding) * std::size_t(height), 7);
        target->setDestination({bytes.data(), std::size_t(width) * 4 + padding, {width, height}});
        gl::PictureSource source(picture);
        source.addTarget(target);
        EXPECT_TRUE(source.processImage());
        return bytes;
    };
    // Of its size, padded rows or not: the drawn path's bytes, padding left alone, no render buffer.
    for (std::size_t padding : {std::size_t(0), std::size_t(12)}) {
        // With 12 bytes of padding a row is 108 bytes for 96 bytes of pixels.
        SCOPED_TRACE(padding);
        // The target is kept from one round to the next, so the count is compared with its value
        // before the frame.
        const int before = straight->framesReadDirectly();
        EXPECT_EQ(readThrough(straight, 24, 10, padding), readThrough(drawn, 24, 10, padding));
        EXPECT_EQ(straight->framesReadDirectly(), before + 1);
    }
    EXPECT_EQ(straight->renderbuffersMade(), 0);
    EXPECT_EQ(straight->framesRead(), 2);
    // Another size is scaled by a draw.
    EXPECT_EQ(readThrough(straight, 48, 20, 0), readThrough(drawn, 48, 20, 0));
    // The larger destination has to go through a render buffer, so the direct count stays at 2
    // while the total rises to 3.
    EXPECT_EQ(straight->renderbuffersMade(), 1);
    EXPECT_EQ(straight->framesReadDirectly(), 2);
    EXPECT_EQ(straight->framesRead(), 3);
}

// A draw texel for pixel samples nearest (the same picture); the frame
// buffer's texture is bilinear again for the next reader, which scales it.
TEST(FilterChain, OneToOneDrawsLeaveTheirInputsBilinear) {
    gl::Image stripes(8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = stripes.pixel(x, y);
            // Neighbouring columns differ as much as they can, so the slightest blend between them
            // shows.
            p[0] = p[1] = p[2] = x % 2 ? 255 : 0;
            p[3] = 255;
        }
    auto saturation = std::make_shared<gl::SaturationFilter>();
    saturation->setSaturation(1.0f);
    auto same = gl::filterStillImage(stripes, saturation);
    ASSERT_TRUE(same);
    EXPECT_EQ(maxDifference(*same, stripes), 0);
    // The same cached frame buffer, read at twice the width: blends between the stripes.
    auto wide = std::make_shared<gl::SaturationFilter>();
    wide->setSaturation(1.0f);
    // Twice the width puts output centres between texel centres. Pixel 1 samples at 0.75, a
    // quarter of the way from column 0 to column 1, and gives about 64; pixel 2 samples at 1.25
    // and gives about 191.
    wide->forceProcessingAtSize({16, 2});
    auto scaled = gl::filterStillImage(stripes, wide);
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->width, 16);
    int between = 0;
    for (int x = 0; x < 16; ++x) {
        const int v = scaled->pixel(x, 0)[0];
        if (v > 20 && v < 235) ++between;
    }
    // Nearest sampling would give only 0 and 255 and a count of 0, so this fails if the texture
    // was left on nearest.
    EXPECT_GE(between, 8);
}

TEST(FilterChain, QuadCoversTheWidthOrTheTurnedHeight) {
    // The scale expected of the quad, where 1 reaches the edge of the output and more than 1 is
    // cut off. In the second row the picture needs a height of 240 in an output of 180, so y is
    // 1.333. In the third the turned picture is 180 high and 101.25 wide in an output of 320, so x
    // is about 0.316.
    struct Case {
        int orientation;
        gl::FrameSize input, output;
        float x, y;
    } cases[] = {
        {0, {320, 180}, {320, 180}, 1.0f, 1.0f},
        {0, {240, 180}, {320, 180}, 1.0f, 320.0f / (240.0f / 180.0f) / 180.0f},  // 4:3 cut at top and bottom
        {2, {320, 180}, {320, 180}, 180.0f / (320.0f / 180.0f) / 320.0f, 1.0f},  // pillarboxed
        {1, {320, 180}, {320, 180}, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const auto v = gl::YUVSource::squareVertices(c.orientation, c.input, c.output);
        // Elements 6 and 7 are the last corner's x and y, and element 0 is the first corner's x,
        // which must mirror it.
        EXPECT_FLOAT_EQ(v[6], c.x);
        EXPECT_FLOAT_EQ(v[7], c.y);
        EXPECT_FLOAT_EQ(v[0], -c.x);
    }
    // An orientation with no case of its own gets the unrotated coordinates.
    EXPECT_EQ(gl::YUVSource::squareTextureCoordinates(7), gl::textureCoordinates(gl::Rotation::None));
    EXPECT_EQ(gl::YUVSource::squareTextureCoordinates(3), (std::array<float, 8>{0, 1, 0, 0, 1, 1, 1, 0}));
}

namespace filterchainplanes {

// A 4:2:0 frame with every plane varying: a luma ramp with fine checks and
// chroma sweeping both ways, far enough to leave the RGB cube in places.
struct PlanarPicture {
    int width, height;
    std::vector<std::uint8_t> luma, chroma;
    PlanarPicture(int w, int h) : width(w), height(h) {
        // Chroma has half the resolution, rounded up so that an odd last column or row still has a
        // sample: 33 by 19 gives 17 by 10 pairs.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        luma.resize(std::size_t(w) * std::size_t(h));
        chroma.resize(std::size_t(cw) * std::size_t(ch) * 2);
        // The luma sum wraps at 256: in a 64 wide picture the last pixel of row 0 is 255 + 40 =
        // 295 and is stored as 39. The width must be at least 2.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                luma[std::size_t(y * w + x)] = std::uint8_t((x * 255 / (w - 1) + ((x + y) % 2) * 40) % 256);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                // The first byte of a pair rises along the row and the second falls down the rows.
                // The max() avoids a division by zero when there is only one column or row of
                // chroma.
                chroma[std::size_t(y * cw + x) * 2] = std::uint8_t(x * 255 / std::max(cw - 1, 1));
                chroma[std::size_t(y * cw + x) * 2 + 1] = std::uint8_t(255 - y * 255 / std::max(ch - 1, 1));
            }
    }
    // The frame only points at this picture's planes and at the conversion, so both have to
    // outlive its use.
    gl::BiPlanarFrame frame(const gl::ColorConversion& conversion) const {
        gl::BiPlanarFrame f;
        f.width = width;
        f.height = height;
        f.luminance = luma.data();
        f.luminanceBytesPerRow = std::size_t(width);
        f.chrominance = chroma.data();
        // Bytes, not pairs: a width of 33 gives 17 pairs and so 34 bytes.
        f.chrominanceBytesPerRow = std::size_t((width + 1) / 2) * 2;
        f.conversion = &conversion;
        return f;
    }
};

// The frame through the source and the look (and `extra`, a second target, when given).
std::optional<gl::Image> throughLook(gl::YUVSource& source, const gl::BiPlanarFrame& frame, const gl::FilterPtr& look,
                                     const gl::InputPtr& extra = nullptr) {
    std::optional<gl::Image> out;
    gl::ProcessingContext::shared()->sync([&] {
        auto capture = std::make_shared<gl::ImageCapture>();
        // Targets are cleared before and after, so a source and look can be used for many frames
        // without earlier captures still attached.
        source.removeAllTargets();
        source.addTarget(look);
        if (extra) source.addTarget(extra);
        look->addTarget(capture);
        // The result stays empty when the source refuses the frame, and also when nothing reaches
        // the capture.
        if (source.processFrame(frame)) out = capture->image();
        look->removeAllTargets();
        source.removeAllTargets();
    });
    return out;
}

}  // namespace filterchainplanes

// A look drawn straight from the planes gives the picture of the source's
// draw followed by the look's, for every look and conversion.
TEST(FilterChain, LooksDrawnFromThePlanesMatchTheTwoDraws) {
    using namespace filterchainplanes;
    ASSERT_NE(gl::ProcessingContext::shared(), nullptr) << gl::Context::lastError();
    // The odd size tests the chroma rounded up at the right and bottom edges in both paths.
    const PlanarPicture even(64, 36), odd(33, 19);
    gl::YUVSource fused, separate;
    // This source is kept to two draws and serves as the reference for the other.
    separate.setDrawsIntoLook(false);
    for (const auto& name : gl::FilterRegistry::shared().kindNames()) {
        for (const auto* conversion : {&gl::kColorConversion601FullRange, &gl::kColorConversion709VideoRange}) {
            for (const auto* picture : {&even, &odd}) {
                SCOPED_TRACE(name + " " + std::to_string(picture->width) +
                             (conversion == &gl::kColorConversion601FullRange ? " 601 full" : " 709 video"));
                auto look = gl::FilterRegistry::shared().makeFilter(name);
                // Above 1, so that the saturation look really changes the colours and differs from
                // a plain copy.
                if (auto* saturation = dynamic_cast<gl::SaturationFilter*>(look.get())) saturation->setSaturation(1.5f);
                // One source serves all the looks, conversions and sizes, so its count is compared
                // with the value before each frame.
                const int drawnByLook = fused.framesDrawnByLook();
                const auto one = throughLook(fused, picture->frame(*conversion), look);
                const auto two = throughLook(separate, picture->frame(*conversion), look);
                ASSERT_TRUE(one && two);
                ASSERT_EQ(one->width, picture->width);
                ASSERT_EQ(one->height, picture->height);
                // The chroma leaves the RGB cube in places, so this also requires the single draw
                // to treat out-of-range colours as the two draws do.
                EXPECT_LE(maxDifference(*one, *two), 2);
                // Kuwahara reads 49 texels a pixel and two lookups in a row
                // triple a step: they keep the source's draw.
                const bool keepsTwoDraws = name == "KuwaharaRadius3Filter" || name == "SoftEleganceFilter";
                // The look's own answer and the source's count must agree: a look that cannot draw
                // from planes leaves the count where it was.
                EXPECT_EQ(look->drawsFromPlanes(), !keepsTwoDraws);
                EXPECT_EQ(fused.framesDrawnByLook(), drawnByLook + (keepsTwoDraws ? 0 : 1));
            }
        }
    }
    EXPECT_EQ(separate.framesDrawnByLook(), 0);
}

// Any other chain keeps the source's draw: a second target, a turned frame,
// a scaled one, a look drawing at another size, two inputs, a disabled look.
TEST(FilterChain, OnlyOneLookAtTheFramesOwnSizeDrawsFromThePlanes) {
    using namespace filterchainplanes;
    ASSERT_NE(gl::ProcessingContext::shared(), nullptr) << gl::Context::lastError();
    const PlanarPicture picture(32, 18);
    const auto frame = picture.frame(gl::kColorConversion601FullRange);
    gl::YUVSource source;
    auto look = std::make_shared<gl::SaturationFilter>();
    ASSERT_TRUE(throughLook(source, frame, look));
    // The plain chain takes the short way once. The count must then stay at 1 through all the
    // variations down to the last two lines.
    ASSERT_EQ(source.framesDrawnByLook(), 1);

    EXPECT_TRUE(throughLook(source, frame, look, std::make_shared<gl::ImageCapture>()));
    // Each setting on the source is put back after its own check, so that only one condition at a
    // time rules out the single draw.
    source.setInputOrientation(2);
    const auto turned = throughLook(source, frame, look);
    source.setInputOrientation(0);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 32);  // the output keeps its size; the picture turns inside it
    source.forceProcessingAtSize({64, 36});
    EXPECT_TRUE(throughLook(source, frame, look));
    source.forceProcessingAtSize({});
    auto smaller = std::make_shared<gl::SaturationFilter>();
    // Here the look is scaled and not the source, so a fresh one is used and the shared look stays
    // as it was.
    smaller->forceProcessingAtSize({16, 9});
    const auto small = throughLook(source, frame, smaller);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 16);
    // The 2 asks for two inputs, and a single frame's planes can stand in for only one of them.
    auto blend = std::make_shared<gl::Filter>("Blend", gl::kPassthroughFragmentShader, 2);
    EXPECT_FALSE(blend->drawsFromPlanes());
    look->setEnabled(false);
    EXPECT_FALSE(throughLook(source, frame, look));  // nothing reaches the capture
    look->setEnabled(true);
    EXPECT_EQ(source.framesDrawnByLook(), 1);
    // A look whose program reads its input other than through texture2D cannot.
    EXPECT_FALSE(std::make_shared<gl::Filter>("Odd", "uniform sampler2D inputImageTexture; void main() { "
                                                     "gl_FragColor = texture2DProj(inputImageTexture, vec3(0.5)); }")
                     ->drawsFromPlanes());
    // With every setting restored the single draw is taken again, so none of the variations
    // switched it off for good.
    EXPECT_TRUE(throughLook(source, frame, look));
    EXPECT_EQ(source.framesDrawnByLook(), 2);
}
