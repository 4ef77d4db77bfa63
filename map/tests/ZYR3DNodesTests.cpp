/*
 * Checks the 3D map's mesh, model, marker and label nodes by running them against a real GL
 * context and looking at both their state and the pixels they leave. The fixture makes a context
 * current, binds a small offscreen target and clears it to opaque black, so a pixel that is not
 * black was drawn by the test. Vertex streams go into a model, setupGL turns them into buffers,
 * and a node lends the model its effect, matrix and texture when drawn. The setup, draw and
 * teardown calls need the fixture's context current, so tests that clear or switch it make it
 * current again before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fnd/testing/Testing.h"
#include "gl/Context.h"
#include "gl/Textures.h"
#include "map/editor3d/ZYR3DLabelNode.h"
#include "map/editor3d/ZYR3DModel.h"
#include "map/editor3d/ZYRGSPointNode.h"
#include "map/editor3d/ZYRModelNode.h"
#include "ui/Font.h"
#include "ui/Image.h"

namespace {

// The pixel positions in the tests follow from this side: with no projection set, one pixel spans
// 2/32 = 0.0625 of the -1…1 range.
constexpr int kNodesTargetSide = 32;

// A current context drawing into a small offscreen target.
class ZYR3DNodesTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        // The base comes first here and last in TearDown, so the GL objects live wholly within its
        // setup. A failed ASSERT below skips the test body, but GoogleTest still runs TearDown,
        // which therefore has to cope with a null context.
        fnd::testing::AppTest::SetUp();
        context_ = gl::Context::create();
        ASSERT_TRUE(context_) << gl::Context::lastError();
        ASSERT_TRUE(context_->makeCurrent());
        ASSERT_TRUE(target_.create(kNodesTargetSide, kNodesTargetSide));
        target_.bind();
        glViewport(0, 0, kNodesTargetSide, kNodesTargetSide);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // A test may end with no context or another one current. The target's GL names mean
        // something only in the context that made them, so that one is made current before they
        // are deleted.
        if (context_ && context_->makeCurrent()) target_.destroy();
        if (context_) context_->doneCurrent();
        fnd::testing::AppTest::TearDown();
    }
    // The target's pixel, x from the left and y from the top.
    std::array<int, 4> pixel(int x, int y) const {
        // Reads the whole target back on each call, so it shows what has been drawn up to that
        // moment.
        const gl::Image image = target_.read();
        const std::uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // A square of side 2·half around the origin facing +z, as a model.
    static std::shared_ptr<ZYR3DModel> square(float half) {
        const float h = half;
        // Two triangles of three corners each, both counter-clockwise seen from +z and sharing the
        // diagonal from bottom left to top right.
        const float positions[] = {-h, -h, 0, h, -h, 0, h, h, 0, -h, -h, 0, h, h, 0, -h, h, 0};
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const float texCoords[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        auto model = std::make_shared<ZYR3DModel>();
        // The counts are numbers of floats, not of vertices: 6 vertices give 6 · 3 = 18 for
        // locations and normals and 6 · 2 = 12 for texture coordinates.
        model->setVertexLocationData(positions, 18);
        model->setVertexNormalData(normals, 18);
        model->setVertexTexCoordData(texCoords, 12);
        return model;
    }

    gl::ContextPtr context_;
    gl::OffscreenTarget target_;
};

// Uses no fixture, since the mesh is plain data and can be checked without a GL context.
TEST(ZYRGSPointMeshTest, APinInsideTheMarkersBoxWithUnitNormals) {
    const auto& mesh = ZYRGSPointMesh();
    ASSERT_GT(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.vertexCount % 3, 0);
    // The first vertex exactly as the marker's top.
    EXPECT_FLOAT_EQ(mesh.positions[0], 0.0148f);
    EXPECT_FLOAT_EQ(mesh.positions[1], 0.1624f);
    EXPECT_FLOAT_EQ(mesh.positions[2], -0.0059f);
    EXPECT_EQ((std::array<float, 3>{mesh.normals[0], mesh.normals[1], mesh.normals[2]}),
              (std::array<float, 3>{0, 1, 0}));
    EXPECT_FLOAT_EQ(mesh.texCoords[0], 0.9995f);
    EXPECT_FLOAT_EQ(mesh.texCoords[1], 1.0f);

    // Both start beyond the opposite side of the expected box, so the first vertex replaces them
    // whatever its position in it.
    std::array<float, 3> lo{1, 1, 1}, hi{-1, -1, -1};
    for (int i = 0; i < mesh.vertexCount; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[std::size_t(c)] = std::min(lo[std::size_t(c)], mesh.positions[i * 3 + c]);
            hi[std::size_t(c)] = std::max(hi[std::size_t(c)], mesh.positions[i * 3 + c]);
        }
        const float* n = mesh.normals + i * 3;
        ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-5f) << "normal " << i;
        const float* t = mesh.texCoords + i * 2;
        ASSERT_TRUE(t[0] >= 0 && t[0] <= 1 && t[1] >= 0 && t[1] <= 1) << "coordinate " << i;
    }
    // Inside x −0.044…0.074, y −0.011…0.1624, z −0.065…0.053, and filling it.
    const std::array<float, 3> boxLo{-0.044f, -0.011f, -0.065f}, boxHi{0.074f, 0.1624f, 0.053f};
    // Each side is checked both ways: the mesh must stay in the box but also come within 0.002 of
    // it. On x, the lowest value has to lie between -0.044 and -0.042, so a mesh scaled down or
    // shifted fails too.
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_GE(lo[c], boxLo[c] - 1e-6f) << "axis " << c;
        EXPECT_LE(hi[c], boxHi[c] + 1e-6f) << "axis " << c;
        EXPECT_LT(lo[c], boxLo[c] + 0.002f) << "axis " << c;
        EXPECT_GT(hi[c], boxHi[c] - 0.002f) << "axis " << c;
    }
}

TEST_F(ZYR3DNodesTest, WithoutACurrentContextTheModelDoesNothing) {
    auto model = square(0.5f);
    model->setEffect(std::make_shared<scene::BaseEffect>());
    gl::Context::clearCurrent();
    model->setupGL();
    EXPECT_FALSE(model->isSetUp());
    model->draw();
    EXPECT_EQ(model->drawCount(), 0);

    ASSERT_TRUE(context_->makeCurrent());
    model->setupGL();
    ASSERT_TRUE(model->isSetUp());
    const GLuint buffer = model->locationBuffer();
    EXPECT_TRUE(glIsBuffer(buffer));
    // The model now owns buffers but has no context to reach them in. Tearing down must leave it
    // set up, for if it forgot the names here, the later teardown could no longer delete them.
    gl::Context::clearCurrent();
    model->draw();
    model->tearDownGL();
    EXPECT_EQ(model->drawCount(), 0);
    EXPECT_TRUE(model->isSetUp());

    // Nor with another context current, whose names are others.
    auto other = gl::Context::create();
    ASSERT_TRUE(other && other->makeCurrent());
    model->draw();
    model->tearDownGL();
    EXPECT_EQ(model->drawCount(), 0);
    EXPECT_TRUE(model->isSetUp());

    ASSERT_TRUE(context_->makeCurrent());
    // The buffer has outlived both refused teardowns. Deleting it works once the context that made
    // it is current again.
    EXPECT_TRUE(glIsBuffer(buffer));
    model->tearDownGL();
    EXPECT_FALSE(model->isSetUp());
    EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(ZYR3DNodesTest, TheModelKeepsCopiesOfItsStreamsAndDrawsThem) {
    float positions[] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
    ZYR3DModel model;
    model.setVertexLocationData(positions, 9);
    // Changing the caller's array after the call shows that the model holds its own copy: it still
    // reads -1.
    positions[0] = 42;
    EXPECT_EQ(model.locationData()[0], -1);
    EXPECT_EQ(model.locationDataCount(), 9);
    // A null stream counts as empty whatever count comes with it, so the model below draws from
    // locations alone.
    model.setVertexNormalData(nullptr, 9);
    EXPECT_EQ(model.normalDataCount(), 0);

    auto effect = std::make_shared<scene::BaseEffect>();
    effect->setConstantColor({0, 1, 0, 1});
    model.setEffect(effect);
    model.setupGL();
    model.draw();
    EXPECT_EQ(model.drawCount(), 1);
    // The centre of pixel (16, 20) is at about (0.03, -0.28), where the triangle reaches 0.64 to
    // either side. Pixel (1, 1) is at about (-0.91, 0.91), beside the narrow tip, and keeps the
    // clear colour.
    EXPECT_EQ(pixel(16, 20), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(1, 1), (std::array<int, 4>{0, 0, 0, 255}));
    model.tearDownGL();
}

TEST_F(ZYR3DNodesTest, AModelNodeDrawsItsModelLitAtItsLocation) {
    ZYRModelNode node;
    auto model = square(0.25f);
    model->setupGL();
    node.setModel(model);
    // The square then covers x 0.25…0.75 and y -0.25…0.25, which is columns 20 to 27 and rows 12
    // to 19. Pixel (24, 16) lies inside it, and (8, 16) would be covered only if the move went the
    // wrong way.
    node.setLocation({0.5f, 0, 0});
    node.draw();
    EXPECT_TRUE(node.effect()->light0().enabled);
    EXPECT_EQ(node.effect()->light0().diffuseColor, ZYRModelNode::kDiffuseColor);
    EXPECT_EQ(model->effect(), node.effect());
    EXPECT_EQ(model->modelViewMatrix(), scene::translation(0.5f, 0, 0));
    // Purple right of the middle, where the square was moved to.
    EXPECT_EQ(pixel(24, 16), (std::array<int, 4>{71, 10, 153, 255}));
    EXPECT_EQ(pixel(8, 16), (std::array<int, 4>{0, 0, 0, 255}));
    model->tearDownGL();
}

TEST_F(ZYR3DNodesTest, MarkerSevensTextureIsABlackSevenOnAnOrangeBoxInTheMiddle) {
    const auto image = ZYRGSPointNode::indexImage(7);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 64);
    ASSERT_EQ(image->pixelHeight(), 32);
    // The bounds start inside out, so the first visible pixel sets all four.
    int left = 64, right = -1, top = 32, bottom = -1, black = 0, orange = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const ui::Color c = image->pixel(x, y);
            if (c.a < 0.01) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            // Smoothed edges of the digit mix black with orange, so the limits take in pixels that
            // are mostly black and not just pure ones.
            if (c.a > 0.9 && c.r < 0.5 && c.g < 0.3 && c.b < 0.1) ++black;
            if (c.r > 0.95 && std::fabs(c.g - 0.5) < 0.03 && c.b < 0.05) ++orange;
        }
    const ui::Size text = ui::Font::systemFont(12).sizeOfText("7");
    // The text size may be fractional while the box is counted in whole pixels, hence the
    // tolerance of one.
    EXPECT_NEAR(right - left + 1, text.width, 1.0);
    EXPECT_NEAR(bottom - top + 1, text.height, 1.0);
    // Compares the empty margins on both sides: a box from column 28 to 35 leaves 28 columns left
    // and 63 - 35 = 28 right.
    EXPECT_LE(std::abs(left - (63 - right)), 1);
    EXPECT_LE(std::abs(top - (31 - bottom)), 1);
    EXPECT_GT(black, 5);
    EXPECT_GT(orange, (right - left) * (bottom - top) / 3);
    EXPECT_LT(image->pixel(0, 0).a, 0.01);
    EXPECT_LT(image->pixel(63, 31).a, 0.01);

    // As a texture with the origin at the bottom left: its first row is the
    // picture's last.
    ZYRGSPointNode node;
    node.setNodeIndex(7);
    node.updateIndexTextrue();
    ASSERT_TRUE(node.indexTextrueInfo());
    EXPECT_EQ(node.indexTextrueInfo()->width(), 64);
    EXPECT_EQ(node.indexTextrueInfo()->height(), 32);
    auto pixels = scene::TextureLoader::readPixels(*node.indexTextrueInfo());
    ASSERT_TRUE(pixels);
    const std::vector<std::uint8_t> rgba = image->rgbaBytes();
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c)
                differing += std::abs(pixels->pixel(x, 31 - y)[c] - rgba[std::size_t((y * 64 + x) * 4 + c)]) > 1;
    EXPECT_EQ(differing, 0);

    // Without a context there is no texture.
    gl::Context::clearCurrent();
    // The node already holds a texture here, so the update must drop it and not keep the old one.
    node.updateIndexTextrue();
    EXPECT_FALSE(node.indexTextrueInfo());
    ASSERT_TRUE(context_->makeCurrent());
}

TEST_F(ZYR3DNodesTest, AMarkerDrawsItsNumberOnTheSharedMesh) {
    auto model = ZYRGSPointNode::makeMarkerModel();
    EXPECT_EQ(model->locationDataCount(), ZYRGSPointMesh().vertexCount * 3);
    // The buffers are set up once and serve both nodes, which differ in their effect and texture.
    model->setupGL();
    ZYRGSPointNode first, second;
    first.setModel(model);
    second.setModel(model);
    first.setNodeIndex(1);
    second.setNodeIndex(2);
    first.updateIndexTextrue();
    second.updateIndexTextrue();
    // A close look at the pin: it fills much of the target.
    const scene::Mat4 projection = scene::orthographic(-0.1f, 0.1f, -0.02f, 0.18f, -1, 1);
    // Drawing hands the node's own texture to the shared model, so the second pass also shows that
    // the first marker's number does not stick to it.
    for (ZYRGSPointNode* n : {&first, &second}) {
        n->setProjectionMatrix(projection);
        n->draw();
        EXPECT_EQ(model->textureInfo(), n->indexTextrueInfo());
        EXPECT_EQ(n->effect()->texture2d0().name, n->indexTextrueInfo()->name());
        EXPECT_EQ(n->effect()->texture2d0().envMode, scene::TextureEnvMode::Decal);
        EXPECT_EQ(n->effect()->lastProgram(), scene::BaseEffect::Program::LitTexture);
    }
    EXPECT_NE(first.indexTextrueInfo()->name(), second.indexTextrueInfo()->name());
    // Pixel (17, 8) looks at about x 0.009, y 0.127 under this projection, in the upper part of
    // the pin. Its colour depends on light and texture, so it is only required to differ from the
    // background.
    const auto middle = pixel(kNodesTargetSide / 2 + 1, kNodesTargetSide / 4);
    EXPECT_NE(middle, (std::array<int, 4>{0, 0, 0, 255}));
    model->tearDownGL();
}

TEST_F(ZYR3DNodesTest, ALabelIsSizedRelativeToTheScreenAndRendersOnlyNewText) {
    const ui::Font font = ui::Font::systemFont(12);
    ZYR3DLabelNode label("12.5 m", font);
    // Made without rendering.
    EXPECT_EQ(label.textureRenderCount(), 0);
    EXPECT_FALSE(label.textureInfo());
    const ui::Size text = font.sizeOfText("12.5 m");
    // A label a fifth of the screen wide (120 points of 600) is 0.2 wide.
    label.setScreenSize({text.width * 5, text.height * 10});
    // The quad is the text size divided by the screen size: width / (5 · width) = 0.2 and height /
    // (10 · height) = 0.1.
    label.recreateNodeData();
    EXPECT_EQ(label.textureRenderCount(), 1);
    EXPECT_FLOAT_EQ(label.quadWidth(), 0.2f);
    EXPECT_FLOAT_EQ(label.quadHeight(), 0.1f);
    ASSERT_TRUE(label.textureInfo());
    const GLuint name = label.textureInfo()->name();

    // Setting an equal text or font must keep the texture, while a real change renders at once,
    // with no further call to recreateNodeData.
    label.setString("12.5 m");
    EXPECT_EQ(label.textureRenderCount(), 1);
    EXPECT_EQ(label.textureInfo()->name(), name);
    label.setFont(font);
    EXPECT_EQ(label.textureRenderCount(), 1);
    label.setString("13 m");
    EXPECT_EQ(label.textureRenderCount(), 2);
    label.setFont(ui::Font::systemFont(20));
    EXPECT_EQ(label.textureRenderCount(), 3);

    // A text wider than any texture gets none, and a quad all the same.
    label.setString(std::string(2000, 'W'));
    // The quad's size comes from the measured text and not from a texture, so it is there even
    // when the texture is not.
    EXPECT_FALSE(label.textureInfo());
    EXPECT_GT(label.quadWidth(), 1.0f);

    // Facing the viewer: the scene's turn in rotation is taken back.
    label.setLocation({0.1f, 0.2f, 0.3f});
    label.setRotation(0.4f);
    label.draw();
    // Translation comes first and the turn second, so the label turns about its own location and
    // does not swing around the scene's origin.
    const scene::Mat4 expected = scene::rotate(scene::translation(0.1f, 0.2f, 0.3f), -0.4f, {0, 1, 0});
    EXPECT_EQ(label.effect()->transform().modelviewMatrix, expected);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // This pair of factors suits colours already multiplied by their alpha. The test reads the
    // state after draw, so draw has to leave blending switched on.
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    label.tearDownGL();
}

}  // namespace
