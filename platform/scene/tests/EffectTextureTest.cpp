/*
 * Checks the effect's choice of program and the texture loader by drawing with real GL and reading
 * pixels back. The fixture makes a new context and a 16 × 16 target for each test, so program
 * counts start from nothing. Tests draw a quad over the whole target, then compare single pixels
 * with colours worked out by hand. The last test needs no fixture, as it covers the loader without
 * a context.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "fnd/testing/Testing.h"
#include "gl/Context.h"
#include "gl/Textures.h"
#include "scene/BaseEffect.h"
#include "scene/TextureLoader.h"
#include "ui/Image.h"

namespace {

constexpr int kTargetSide = 16;

// A current context drawing into a small offscreen target, and a
// full-target quad facing the viewer (normals +z, texture 0…1).
class SceneDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = gl::Context::create();
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks context_ for null.
        ASSERT_TRUE(context_) << gl::Context::lastError();
        ASSERT_TRUE(context_->makeCurrent());
        ASSERT_TRUE(target_.create(kTargetSide, kTargetSide));
        target_.bind();
        glViewport(0, 0, kTargetSide, kTargetSide);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // The target and the buffers belong to the context, so they go before it stops being
        // current.
        target_.destroy();
        for (GLuint b : buffers_) glDeleteBuffers(1, &b);
        if (context_) context_->doneCurrent();
    }

    void drawQuad(scene::BaseEffect& effect) {
        // A failed assertion leaves drawQuad only; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(effect.prepareToDraw());
        static const float positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        static const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        // Corner -1 maps to 0 and corner 1 to 1, so the centre of pixel column 2 samples at 2.5 /
        // 16, about 0.16.
        static const float texCoords[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        stream(scene::VertexAttribPosition, positions, sizeof positions, 3);
        stream(scene::VertexAttribNormal, normals, sizeof normals, 3);
        stream(scene::VertexAttribTexCoord0, texCoords, sizeof texCoords, 2);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        for (GLuint a : {0u, 1u, 3u}) glDisableVertexAttribArray(a);
    }
    void stream(GLuint attribute, const float* data, std::size_t bytes, int size) {
        GLuint b = 0;
        glGenBuffers(1, &b);
        // Kept for TearDown, because the draw call still reads from the buffer after this returns.
        buffers_.push_back(b);
        glBindBuffer(GL_ARRAY_BUFFER, b);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
        glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(attribute);
    }
    // The target's pixel at (x, y), y counted from the top of the picture.
    std::array<int, 4> pixel(int x, int y) {
        const gl::Image image = target_.read();
        const std::uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    static void expectColor(std::array<int, 4> got, std::array<int, 4> want, const char* what) {
        // A tolerance of 2 out of 255 allows for rounding in the shader and the target.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], 2) << what << " channel " << i;
    }

    // Left half opaque green, right half transparent; top row first.
    static std::shared_ptr<ui::Image> halfGreen(int w = 8, int h = 8) {
        // Zero-filled, so the right half is already transparent black and the loop writes the
        // green texels alone.
        std::vector<std::uint8_t> rgba(std::size_t(w * h * 4), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x) {
                std::uint8_t* p = &rgba[std::size_t((y * w + x) * 4)];
                p[1] = 255;
                p[3] = 255;
            }
        return ui::Image::fromRGBA(rgba.data(), w, h);
    }

    gl::ContextPtr context_;
    gl::OffscreenTarget target_;
    std::vector<GLuint> buffers_;
};

TEST_F(SceneDrawing, EachSettingDrawsWithItsProgram) {
    // Constant colour.
    scene::BaseEffect flat;
    flat.setConstantColor({1, 0, 0, 1});
    drawQuad(flat);
    EXPECT_EQ(flat.lastProgram(), scene::BaseEffect::Program::ConstantColor);
    expectColor(pixel(8, 8), {255, 0, 0, 255}, "constant colour");

    // Light 0 from the viewer: ambient 0.2 × 0.2 plus diffuse × material 0.8.
    scene::BaseEffect lit;
    lit.light0().enabled = true;
    lit.light0().diffuseColor = {0.3f, 0, 0.7f, 1};
    drawQuad(lit);
    EXPECT_EQ(lit.lastProgram(), scene::BaseEffect::Program::Lit);
    // Red is 0.04 + 0.3 × 0.8 = 0.28, or 71 of 255; green is the ambient 0.04, or 10; blue is 0.04
    // + 0.7 × 0.8 = 0.6, or 153.
    expectColor(pixel(8, 8), {71, 10, 153, 255}, "lit");

    // Decal: the texture where it is opaque, the lit colour where it is clear.
    std::string error;
    auto texture = scene::TextureLoader::textureWithImage(*halfGreen(), {}, &error);
    ASSERT_TRUE(texture) << error;
    lit.texture2d0().name = texture->name();
    lit.texture2d0().envMode = scene::TextureEnvMode::Decal;
    drawQuad(lit);
    EXPECT_EQ(lit.lastProgram(), scene::BaseEffect::Program::LitTexture);
    // Columns 2 and 13 fall at texels 1.25 and 6.75 of 8, well away from the edge at 4 where
    // linear filtering mixes the halves.
    expectColor(pixel(2, 8), {0, 255, 0, 255}, "decal, opaque texel");
    expectColor(pixel(13, 8), {71, 10, 153, 255}, "decal, clear texel");

    // A label's program: constant colour under the texture.
    scene::BaseEffect label;
    label.setConstantColor({0, 0, 1, 1});
    label.texture2d0().name = texture->name();
    label.texture2d0().envMode = scene::TextureEnvMode::Decal;
    drawQuad(label);
    EXPECT_EQ(label.lastProgram(), scene::BaseEffect::Program::ColorTexture);
    expectColor(pixel(2, 8), {0, 255, 0, 255}, "label, opaque texel");
    expectColor(pixel(13, 8), {0, 0, 255, 255}, "label, clear texel");
    label.texture2d0().envMode = scene::TextureEnvMode::Modulate;
    drawQuad(label);
    // Modulate multiplies channel by channel: (0, 1, 0) times (0, 0, 1) is black, and alpha stays
    // 1.
    expectColor(pixel(2, 8), {0, 0, 0, 255}, "modulate, green times blue");

    // A disabled unit, or one without a texture, draws the colour alone.
    label.texture2d0().enabled = false;
    drawQuad(label);
    EXPECT_EQ(label.lastProgram(), scene::BaseEffect::Program::ConstantColor);
}

TEST_F(SceneDrawing, ProgramsAreCompiledOncePerContext) {
    scene::BaseEffect a, b;
    drawQuad(a);
    drawQuad(b);
    // Two effects with the same settings share one program, so the second draw adds none.
    EXPECT_EQ(scene::BaseEffect::compiledProgramCount(), 1);
    b.light0().enabled = true;
    drawQuad(b);
    // Turning on the light calls for a second program; the first stays.
    EXPECT_EQ(scene::BaseEffect::compiledProgramCount(), 2);

    // Another context builds its own; the first keeps its programs.
    auto other = gl::Context::create();
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->makeCurrent());
    // The count is that of the current context, and nothing has been prepared in this one yet.
    EXPECT_EQ(scene::BaseEffect::compiledProgramCount(), 0);
    // The same effect object works in the second context, which gets its own program on demand.
    EXPECT_TRUE(a.prepareToDraw());
    EXPECT_EQ(scene::BaseEffect::compiledProgramCount(), 1);
    ASSERT_TRUE(context_->makeCurrent());
    // Back in the first context, both of its programs are still there.
    EXPECT_EQ(scene::BaseEffect::compiledProgramCount(), 2);

    gl::Context::clearCurrent();
    EXPECT_FALSE(a.prepareToDraw());
    // A failed prepare also resets the last program, so the value from the earlier draw does not
    // linger.
    EXPECT_EQ(a.lastProgram(), scene::BaseEffect::Program::None);
    // TearDown deletes GL objects, so the fixture's context must be current again.
    ASSERT_TRUE(context_->makeCurrent());
}

TEST_F(SceneDrawing, TexturesKeepTheRowsOrFlipThemToABottomLeftOrigin) {
    // Top row red, bottom row blue.
    const std::uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    auto image = ui::Image::fromRGBA(rgba, 2, 2);
    // The same image goes through both settings, so the flipped rows are the only difference
    // between the rounds.
    for (bool bottomLeft : {false, true}) {
        auto texture = scene::TextureLoader::textureWithImage(*image, {.originBottomLeft = bottomLeft});
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), 2);
        EXPECT_EQ(texture->height(), 2);
        EXPECT_EQ(texture->target(), GLenum(GL_TEXTURE_2D));
        EXPECT_EQ(texture->originBottomLeft(), bottomLeft);
        auto pixels = scene::TextureLoader::readPixels(*texture);
        ASSERT_TRUE(pixels);
        // Row 0 is t = 0, the bottom of what GL draws.
        EXPECT_EQ(pixels->pixel(0, 0)[0], bottomLeft ? 0 : 255) << "bottom left " << bottomLeft;
        // Red and blue are checked together: unflipped, the first row read back is the image's red
        // top row; flipped, it is the blue bottom row.
        EXPECT_EQ(pixels->pixel(0, 0)[2], bottomLeft ? 255 : 0) << "bottom left " << bottomLeft;
    }
}

TEST_F(SceneDrawing, TexturesAreDeletedWithTheirInfoInTheirContext) {
    auto texture = scene::TextureLoader::textureWithImage(*halfGreen(), {});
    ASSERT_TRUE(texture);
    const GLuint name = texture->name();
    // GL counts a name as a texture only once it has been bound, which the upload has done.
    EXPECT_TRUE(glIsTexture(name));
    // This is the last reference, so the info's destructor runs now, with its context still
    // current.
    texture.reset();
    EXPECT_FALSE(glIsTexture(name));
}

TEST(SceneTextureLoader, WithoutAContextThereIsNoneAndTheReasonIsLogged) {
    // An earlier test in the same process could have left a context current.
    gl::Context::clearCurrent();
    std::string error;
    auto image = ui::Image::solid(ui::Color::white(), {4, 4});
    fnd::testing::ConsoleCapture console;
    EXPECT_FALSE(scene::TextureLoader::textureWithImage(*image, {}, &error));
    EXPECT_EQ(error, "no current GL context");
    // The reason reaches the caller's string bare and the console with a prefix, exactly once.
    EXPECT_EQ(console.linesWith("TextureLoader: no current GL context"), 1);
}

}  // namespace
