#pragma once
// A text label that faces the viewer: a quad whose size is the text's size
// relative to the screen (W = w / screen width, H = h / screen height),
// textured with the rendered text and blended one, one-minus-source-alpha.
// Made, drawn and torn down with its GL context current (with another one,
// or none, its GL work does nothing).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "map/editor3d/ZYR3DNode.h"
#include "scene/BaseEffect.h"
#include "scene/TextureLoader.h"
#include "ui/Color.h"
#include "ui/Font.h"

namespace gl {
class VertexArray;
}

class ZYR3DLabelNode : public ZYR3DNode {
public:
    // Sets up the GL objects (with a current context) and keeps the string
    // and font without rendering; recreateNodeData renders.
    ZYR3DLabelNode(std::string string, ui::Font font);
    ~ZYR3DLabelNode() override;

    const std::string& string() const { return string_; }
    // An equal string changes nothing; another one is rendered at once.
    void setString(const std::string& string);
    const ui::Font& font() const { return font_; }
    void setFont(const ui::Font& font);
    ui::Color fontColor() const { return fontColor_; }
    void setFontColor(ui::Color color) { fontColor_ = color; }
    const std::shared_ptr<scene::BaseEffect>& effect() const { return effect_; }
    const scene::TextureInfoPtr& textureInfo() const { return textureInfo_; }

    void recreateNodeData();
    void recreateTexture();
    void setupGL();
    void tearDownGL();
    void draw() override;

    const std::array<scene::Vec3, 6>& vertexData() const { return vertexData_; }
    // Width and height of the quad in scene units.
    float quadWidth() const { return vertexData_[1].x; }
    float quadHeight() const { return vertexData_[2].y; }
    // Textures rendered so far (tests).
    int textureRenderCount() const { return renderCount_; }

private:
    bool inItsContext() const;

    std::array<scene::Vec3, 6> vertexData_{};
    std::array<scene::Vec3, 6> normalData_{};
    std::array<scene::Vec2, 6> texCoord_{};
    std::unique_ptr<gl::VertexArray> vertexArray_;
    GLuint vertexBuffer_ = 0, normalBuffer_ = 0, texCoordsBuffer_ = 0;
    std::uint64_t context_ = 0;
    std::string string_;
    ui::Font font_;
    ui::Color fontColor_ = ui::Color::black();
    std::shared_ptr<scene::BaseEffect> effect_;
    scene::TextureInfoPtr textureInfo_;
    int renderCount_ = 0;
};
