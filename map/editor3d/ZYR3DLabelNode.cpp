/*
 * Renders a string into a bitmap, uploads it as a texture and draws it on two triangles sized
 * against the screen. The constructor makes the buffers while the quad still has no size;
 * recreateTexture then measures the text, rewrites the positions and replaces the texture, so the
 * screen size and the colour must be set before it runs. draw uses what that left, and the
 * recorded context identifier decides whether drawing and teardown touch GL at all.
 */
#include "map/editor3d/ZYR3DLabelNode.h"

#include <cmath>

#include "gl/Context.h"
#include "gl/VertexArray.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace {

constexpr double kLabelDefaultFontSize = 12;
// Longer texts get no texture rather than a bitmap beyond any texture size.
constexpr double kLabelMaxPixels = 4096;

GLuint labelBuffer(const void* data, std::size_t bytes, GLenum usage) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, usage);
    return buffer;
}

}  // namespace

ZYR3DLabelNode::ZYR3DLabelNode(std::string string, ui::Font font)
    : effect_(std::make_shared<scene::BaseEffect>()) {
    effect_->setUseConstantColor(true);
    normalData_.fill({0, 0, 1});
    // v runs against y: the quad's lower edge takes v = 1 and its upper edge v = 0. The six
    // entries follow the vertex order of vertexData_.
    texCoord_ = {scene::Vec2{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
    setupGL();
    font_ = std::move(font);
    string_ = std::move(string);
}

ZYR3DLabelNode::~ZYR3DLabelNode() { tearDownGL(); }

void ZYR3DLabelNode::setString(const std::string& string) {
    if (string == string_) return;
    string_ = string;
    recreateNodeData();
}

void ZYR3DLabelNode::setFont(const ui::Font& font) {
    if (font == font_) return;
    font_ = font;
    recreateTexture();
}

void ZYR3DLabelNode::recreateNodeData() { recreateTexture(); }

void ZYR3DLabelNode::recreateTexture() {
    const ui::Font font = font_ ? font_ : ui::Font::systemFont(kLabelDefaultFontSize);
    const ui::Size text = font.sizeOfText(string_);
    // A text 100 wide on a screen 400 wide gives w = 0.25. A later change of the screen size shows
    // only after another call.
    const ui::Size screen = screenSize();
    // No screen yet: a quad of no size rather than infinite numbers.
    const float w = screen.width > 0 ? float(text.width / screen.width) : 0.0f;
    const float h = screen.height > 0 ? float(text.height / screen.height) : 0.0f;
    vertexData_ = {scene::Vec3{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, 0, 0}, {w, h, 0}, {0, h, 0}};
    // Without the context only the array changes; a setupGL that builds the buffers later uploads
    // it from there.
    if (inItsContext()) {
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertexData_), vertexData_.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ++renderCount_;
    // Dropped before the size check, so that a text that gets no bitmap does not go on showing the
    // previous one.
    textureInfo_.reset();
    const double pw = std::ceil(text.width), ph = std::ceil(text.height);
    // Sizes are rounded up so that no edge is cut: 50.2 becomes 51. 4096 still passes, 4097 does
    // not.
    if (pw < 1 || ph < 1 || pw > kLabelMaxPixels || ph > kLabelMaxPixels) return;
    ui::ImageContext context({pw, ph}, 1.0, false);
    auto& canvas = context.canvas();
    canvas.clearRect({0, 0, pw, ph});
    canvas.drawText(string_, {0, 0, pw, ph}, font, fontColor_);
    if (auto image = context.takeImage()) textureInfo_ = scene::TextureLoader::textureWithImage(*image, {});
}

bool ZYR3DLabelNode::inItsContext() const {
    return vertexArray_ && context_ != 0 && gl::Context::currentIdentifier() == context_;
}

void ZYR3DLabelNode::setupGL() {
    const std::uint64_t context = gl::Context::currentIdentifier();
    // Existing objects are kept, so a second call does not leak them. After a teardown this
    // rebuilds the buffers but not the texture, which needs recreateTexture.
    if (context == 0 || vertexArray_) return;
    context_ = context;
    vertexArray_ = std::make_unique<gl::VertexArray>();
    vertexBuffer_ = labelBuffer(vertexData_.data(), sizeof(vertexData_), GL_DYNAMIC_DRAW);
    vertexArray_->setAttribute(scene::VertexAttribPosition, vertexBuffer_, 3, GL_FLOAT, GL_FALSE, 0, 0);
    normalBuffer_ = labelBuffer(normalData_.data(), sizeof(normalData_), GL_STATIC_DRAW);
    vertexArray_->setAttribute(scene::VertexAttribNormal, normalBuffer_, 3, GL_FLOAT, GL_FALSE, 0, 0);
    texCoordsBuffer_ = labelBuffer(texCoord_.data(), sizeof(texCoord_), GL_STATIC_DRAW);
    vertexArray_->setAttribute(scene::VertexAttribTexCoord0, texCoordsBuffer_, 2, GL_FLOAT, GL_FALSE, 0, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ZYR3DLabelNode::tearDownGL() {
    if (!inItsContext()) return;
    const GLuint buffers[] = {vertexBuffer_, normalBuffer_, texCoordsBuffer_};
    glDeleteBuffers(3, buffers);
    vertexBuffer_ = normalBuffer_ = texCoordsBuffer_ = 0;
    if (vertexArray_) vertexArray_->destroy();
    vertexArray_.reset();
    textureInfo_.reset();
}

void ZYR3DLabelNode::draw() {
    if (!inItsContext()) return;
    const scene::Vec3 at = location();
    effect_->transform().projectionMatrix = projectionMatrix();
    scene::Mat4 mv = scene::translate(modelViewMatrix(), at.x, at.y, at.z);
    // Rotating after the translation turns the label about its own lower left corner, not about
    // the scene's origin.
    effect_->transform().modelviewMatrix = scene::rotate(mv, -rotation(), {0, 1, 0});
    auto& unit = effect_->texture2d0();
    unit.name = textureInfo_ ? textureInfo_->name() : 0;
    unit.target = textureInfo_ ? textureInfo_->target() : GLenum(GL_TEXTURE_2D);
    unit.envMode = scene::TextureEnvMode::Decal;
    if (!effect_->prepareToDraw()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    vertexArray_->bind();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    vertexArray_->unbind();
}
