/*
 * Draws small scenes into offscreen targets and checks single pixels to prove depth, stencil,
 * vertex array and line width handling on the running driver. The fixture makes a fresh context
 * and one simple program for each test, so GL state set by one test does not reach the next. Where
 * a driver may lack a feature, the test asks what was obtained and checks that the answer is
 * consistent. The choice of depth and stencil formats is tested without a context, as a table of
 * what is offered and what must follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "gl/Capabilities.h"
#include "gl/Context.h"
#include "gl/Shaders.h"
#include "gl/Textures.h"
#include "gl/VertexArray.h"
#include "gl/testing/OffscreenDrawing.h"

namespace {

// Even, so the scissored left half is exactly columns 0 to 7; the tests probe column 3 inside it
// and column 12 outside.
constexpr int kSide = 16;

// A context current for the test, and a program drawing positions
// (attribute 0) in per-vertex colours (attribute 1).
class GLDrawing : public ::testing::Test {
protected:
    // A failed ASSERT ends SetUp() early and skips the test body, but TearDown() still runs on
    // whatever was made so far.
    void SetUp() override {
        context_ = gl::Context::create();
        ASSERT_TRUE(context_) << gl::Context::lastError();
        ASSERT_TRUE(context_->makeCurrent());
        std::string log;
        GLuint vs = gl::compileShader(GL_VERTEX_SHADER,
                                      "attribute vec4 position; attribute vec4 colour; varying vec4 v;"
                                      "void main() { gl_Position = position; v = colour; }",
                                      &log);
        GLuint fs = gl::compileShader(GL_FRAGMENT_SHADER,
                                      "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }", &log);
        ASSERT_TRUE(vs && fs) << log;
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        // Attribute locations take effect at link time, so they are fixed before linkProgram().
        // The tests then use 0 and 1 without asking the program.
        glBindAttribLocation(program_, 0, "position");
        glBindAttribLocation(program_, 1, "colour");
        ASSERT_TRUE(gl::linkProgram(program_, &log)) << log;
        // The attached program keeps the shaders alive; they go when it is deleted in TearDown().
        glDeleteShader(vs);
        glDeleteShader(fs);
        glUseProgram(program_);
    }
    void TearDown() override {
        // Deleting needs the context current, so the release comes last. The checks cover a
        // SetUp() that stopped before making the context or the program.
        for (GLuint b : buffers_) glDeleteBuffers(1, &b);
        if (program_) glDeleteProgram(program_);
        if (context_) context_->doneCurrent();
    }

    // Leaves the new buffer bound to its target; the fixture deletes it in TearDown().
    GLuint buffer(GLenum target, const void* data, std::size_t bytes) {
        GLuint b = 0;
        glGenBuffers(1, &b);
        glBindBuffer(target, b);
        glBufferData(target, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
        buffers_.push_back(b);
        return b;
    }

    // A full-screen quad at depth z in one colour, drawn per draw.
    void drawQuad(float z, float r, float g, float b) {
        const float quad[] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
        // With buffer 0 bound the pointer below is read as client memory. The array is local, so
        // the draw has to happen before this method returns, and attribute 0 is switched off after
        // it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
        glEnableVertexAttribArray(0);
        // With its array off, attribute 1 takes the constant value set next for all four vertices.
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, r, g, b, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
    }

    gl::ContextPtr context_;
    GLuint program_ = 0;
    std::vector<GLuint> buffers_;
};

// Exact comparison without tolerance; it suits channels drawn as 0 or 1, which are stored as
// exactly 0 or 255.
bool isRGB(const gl::Image& image, int x, int y, int r, int g, int b) {
    const auto* p = image.pixel(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
}

struct DepthCase {
    const char* name;
    gl::OffscreenTarget::Attachment attachment;
    gl::OffscreenTarget::Buffers buffers;
    gl::OffscreenTarget::Packing packing;
};

TEST_F(GLDrawing, DepthTestRejectsTheFartherTrianglesPixels) {
    using T = gl::OffscreenTarget;
    const DepthCase cases[] = {
        {"texture, depth", T::Attachment::Texture, T::Buffers::ColorDepth, T::Packing::PackedWhereOffered},
        {"renderbuffer, depth", T::Attachment::Renderbuffer, T::Buffers::ColorDepth, T::Packing::PackedWhereOffered},
        {"packed depth-stencil", T::Attachment::Renderbuffer, T::Buffers::ColorDepthStencil,
         T::Packing::PackedWhereOffered},
        {"separate depth and stencil", T::Attachment::Renderbuffer, T::Buffers::ColorDepthStencil, T::Packing::Separate},
    };
    glEnable(GL_DEPTH_TEST);
    // Under the default depth range z maps to (z + 1) / 2: the quads at -0.5, 0.5 and -0.8 get
    // depths 0.25, 0.75 and 0.1. Against a buffer cleared to 1 the first passes, the second fails
    // against 0.25 and the third passes.
    glDepthFunc(GL_LESS);
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        T target;
        if (!target.create(kSide, kSide, c.attachment, c.buffers, c.packing)) {
            // Some implementations give no separate stencil with depth; that
            // must say so, not pass silently.
            EXPECT_FALSE(target.error().empty());
            // A refusal is accepted only for separate buffers; for the other cases it fails the
            // test with the target's own reason.
            EXPECT_EQ(c.packing, T::Packing::Separate) << target.error();
            target.destroy();
            continue;
        }
        EXPECT_TRUE(target.hasDepth());
        EXPECT_EQ(target.hasStencil(), c.buffers == T::Buffers::ColorDepthStencil);
        // Only the separate case has a known answer: whether the others are packed depends on the
        // driver.
        if (c.packing == T::Packing::Separate) {
            EXPECT_FALSE(target.isPacked());
        }
        gl::testing::beginDrawing(target);
        drawQuad(-0.5f, 1, 0, 0);  // near, red
        drawQuad(0.5f, 0, 1, 0);   // farther, green: rejected
        // The scissor also limits glClear, so it is switched on after beginDrawing() and off again
        // before the next case clears its target.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kSide / 2, kSide);
        drawQuad(-0.8f, 0, 0, 1);  // nearer still, over the left half only
        glDisable(GL_SCISSOR_TEST);
        const gl::Image image = target.read();
        EXPECT_TRUE(isRGB(image, 12, 8, 255, 0, 0));
        EXPECT_TRUE(isRGB(image, 3, 8, 0, 0, 255));
        target.destroy();
    }
    // Without a depth buffer the later, farther quad covers the nearer one.
    T plain;
    // The depth test is still enabled here. Without a depth buffer it passes every fragment, so
    // the last quad drawn wins.
    ASSERT_TRUE(plain.create(kSide, kSide));
    EXPECT_FALSE(plain.hasDepth());
    gl::testing::beginDrawing(plain);
    drawQuad(-0.5f, 1, 0, 0);
    drawQuad(0.5f, 0, 1, 0);
    EXPECT_TRUE(isRGB(plain.read(), 8, 8, 0, 255, 0));
    plain.destroy();
    glDisable(GL_DEPTH_TEST);
}

// What each implementation gets, including one that offers neither format.
TEST(GLOffscreenTarget, DepthStencilFormatsFollowWhatTheImplementationOffers) {
    using T = gl::OffscreenTarget;
    // One row: what is asked for, what the implementation offers, and the formats or the failure
    // expected.
    struct Case {
        T::Buffers buffers;
        T::Packing packing;
        bool packedOffered, depth24Offered;
        GLenum depth, stencil;
        bool packed, fails;
    };
    // Row 2 asks for depth alone with only the packed format offered and must fail instead of
    // taking the packed one. Row 3 takes the packed format even without 24-bit depth. Row 7
    // insists on separate buffers and fails although a packed format is offered. Failing rows
    // expect both formats to be 0.
    const Case cases[] = {
        {T::Buffers::Color, T::Packing::PackedWhereOffered, false, false, 0, 0, false, false},
        {T::Buffers::ColorDepth, T::Packing::PackedWhereOffered, true, true, 0x81A6, 0, false, false},
        {T::Buffers::ColorDepth, T::Packing::PackedWhereOffered, true, false, 0, 0, false, true},
        {T::Buffers::ColorDepthStencil, T::Packing::PackedWhereOffered, true, false, 0x88F0, 0, true, false},
        {T::Buffers::ColorDepthStencil, T::Packing::PackedWhereOffered, false, true, 0x81A6, GL_STENCIL_INDEX8, false,
         false},
        {T::Buffers::ColorDepthStencil, T::Packing::Separate, true, true, 0x81A6, GL_STENCIL_INDEX8, false, false},
        {T::Buffers::ColorDepthStencil, T::Packing::PackedWhereOffered, false, false, 0, 0, false, true},
        {T::Buffers::ColorDepthStencil, T::Packing::Separate, true, false, 0, 0, false, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // A plain function of its four arguments, so offers that the running driver does not make
        // can be tested too.
        const auto formats = T::chooseDepthStencil(c.buffers, c.packing, c.packedOffered, c.depth24Offered);
        EXPECT_EQ(formats.depth, c.depth);
        EXPECT_EQ(formats.stencil, c.stencil);
        EXPECT_EQ(formats.packed, c.packed);
        EXPECT_EQ(!formats.error.empty(), c.fails) << formats.error;
    }
}

TEST_F(GLDrawing, StencilMasksWhereStencilWasAsked) {
    gl::OffscreenTarget target;
    ASSERT_TRUE(target.create(kSide, kSide, gl::OffscreenTarget::Attachment::Renderbuffer,
                              gl::OffscreenTarget::Buffers::ColorDepthStencil))
        << target.error();
    ASSERT_TRUE(target.hasStencil());
    GLint stencilBits = 0, depthBits = 0;
    target.bind();
    // The bit counts describe the framebuffer bound at the time, hence the bind before them.
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(stencilBits, 8);
    EXPECT_EQ(depthBits, 24);
    gl::testing::beginDrawing(target);
    // Mark the left half 1, then draw only where the mark is.
    glEnable(GL_STENCIL_TEST);
    // Every fragment passes and GL_REPLACE writes the reference value 1. Colour writes are off
    // meanwhile, so this pass leaves only the mark and the picture stays black.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kSide / 2, kSide);
    drawQuad(0, 1, 1, 1);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Now the mark is only compared and kept. The quad covers the whole target, but the right half
    // still holds the cleared 0, fails against 1 and stays black.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    drawQuad(0, 0, 0, 1);
    glDisable(GL_STENCIL_TEST);
    const gl::Image image = target.read();
    EXPECT_TRUE(isRGB(image, 3, 8, 0, 0, 255));
    EXPECT_TRUE(isRGB(image, 12, 8, 0, 0, 0));
    target.destroy();

    // A target asked for no stencil has none.
    gl::OffscreenTarget depthOnly;
    ASSERT_TRUE(depthOnly.create(kSide, kSide, gl::OffscreenTarget::Attachment::Renderbuffer,
                                 gl::OffscreenTarget::Buffers::ColorDepth));
    EXPECT_FALSE(depthOnly.hasStencil());
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(stencilBits, 0);
    depthOnly.destroy();
}

TEST_F(GLDrawing, VertexArrayObjectAndPerDrawBindingDrawTheSamePixels) {
    // Two triangles from one interleaved buffer (position xy, colour rgb) and
    // an index buffer, and a second array from another buffer, drawn in turn
    // so one array's state must not leak into the other's draw.
    const float mesh[] = {-1, -1, 1, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 1, 1, 0};
    // The two triangles share the edge between vertices 1 and 2; the first alone covers the lower
    // left half of the target.
    const GLushort indices[] = {0, 1, 2, 2, 1, 3};
    const float positions[] = {0, 0, 1, 0, 0, 1};
    const float colours[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const GLuint meshBuffer = buffer(GL_ARRAY_BUFFER, mesh, sizeof mesh);
    const GLuint indexBuffer = buffer(GL_ELEMENT_ARRAY_BUFFER, indices, sizeof indices);
    const GLuint positionBuffer = buffer(GL_ARRAY_BUFFER, positions, sizeof positions);
    const GLuint colourBuffer = buffer(GL_ARRAY_BUFFER, colours, sizeof colours);
    // No index buffer may stay bound by accident: the indexed draws must get theirs from the
    // VertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Runs the same scene in the given mode and returns its picture, so the two modes can be
    // compared byte for byte.
    auto draw = [&](gl::VertexArray::Mode mode, bool* usedObject) {
        gl::VertexArray quad(mode), corner(mode);
        quad.setAttribute(0, meshBuffer, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), 0);
        // Each vertex is 5 floats, so the stride is 20 bytes and the colour starts 8 bytes in,
        // after x and y.
        quad.setAttribute(1, meshBuffer, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), 2 * sizeof(float));
        quad.setElementBuffer(indexBuffer);
        *usedObject = quad.usesVertexArrayObject();
        gl::OffscreenTarget target;
        EXPECT_TRUE(target.create(kSide, kSide, gl::OffscreenTarget::Attachment::Renderbuffer));
        gl::testing::beginDrawing(target);
        quad.bind();
        // Setting another array up leaves the bound one bound.
        corner.setAttribute(0, positionBuffer, 2, GL_FLOAT, GL_FALSE, 0, 0);
        corner.setAttribute(1, colourBuffer, 3, GL_FLOAT, GL_FALSE, 0, 0);
        // The null pointer is offset 0 into the element buffer that quad.bind() put in place.
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        quad.unbind();
        corner.bind();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        corner.unbind();
        quad.bind();  // bound again after the other: its pointers again
        // Three indices draw only the lower left triangle, so the white corner drawn before it, in
        // the upper right quarter, is not painted over.
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        quad.unbind();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        gl::Image image = target.read();
        target.destroy();
        quad.destroy();
        corner.destroy();
        return image;
    };
    // Each flag starts at the opposite of a likely or required answer, so a flag that is never
    // written shows up.
    bool objectUsed = false, fallbackUsedObject = true;
    const gl::Image withObject = draw(gl::VertexArray::Mode::Automatic, &objectUsed);
    const gl::Image perDraw = draw(gl::VertexArray::Mode::PerDrawBinding, &fallbackUsedObject);
    EXPECT_EQ(objectUsed, gl::hasExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(fallbackUsedObject);
    // Equal bytes alone would also hold for two empty pictures, hence the pixel checks after this.
    EXPECT_EQ(withObject.rgba, perDraw.rgba);
    // Something was drawn: the corner white, the rest of the quad coloured.
    EXPECT_TRUE(isRGB(perDraw, 9, 6, 255, 255, 255));
    // Pixel (3, 12) has its centre at (-0.5625, -0.5625), inside the first triangle. It mixes
    // about 56% red with 22% each of green and blue, so it is neither the black background nor the
    // corner's white.
    EXPECT_FALSE(isRGB(perDraw, 3, 12, 0, 0, 0));
    EXPECT_FALSE(isRGB(perDraw, 3, 12, 255, 255, 255));
}

TEST_F(GLDrawing, LineWidthsAreClampedToTheReportedRange) {
    const gl::LineWidthRange range = gl::lineWidthRange();
    EXPECT_LE(range.min, 1.0f);
    EXPECT_GE(range.max, 1.0f);
    for (float width : {1.0f, 5.0f, 20.0f}) {
        SCOPED_TRACE(width);
        const float clamped = gl::clampLineWidth(width, range);
        EXPECT_GE(clamped, range.min);
        EXPECT_LE(clamped, range.max);
        // Clamping may change only widths outside the range. The upper bound alone is tested
        // because every width here is at least 1, which the range is known to include.
        if (width <= range.max) {
            EXPECT_EQ(clamped, width);
        }
        gl::setLineWidth(width);
        GLfloat set = 0;
        // Read back from GL, so this checks the width really in force and not just the arithmetic.
        glGetFloatv(GL_LINE_WIDTH, &set);
        EXPECT_EQ(set, clamped);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // A narrow driver's range, and widths no driver draws.
    const gl::LineWidthRange narrow{1.0f, 10.0f};
    EXPECT_EQ(gl::clampLineWidth(20.0f, narrow), 10.0f);
    EXPECT_EQ(gl::clampLineWidth(0.0f, narrow), 1.0f);
    EXPECT_EQ(gl::clampLineWidth(-3.0f, narrow), 1.0f);
    // Comparisons with NaN are false, so an ordinary clamp could hand it through unchanged; the
    // lower bound is expected instead.
    EXPECT_EQ(gl::clampLineWidth(std::numeric_limits<float>::quiet_NaN(), narrow), 1.0f);
    EXPECT_EQ(gl::clampLineWidth(std::numeric_limits<float>::infinity(), narrow), 10.0f);
}

}  // namespace
