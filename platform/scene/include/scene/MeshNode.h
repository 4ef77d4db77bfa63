#pragma once
// Meshes (triangles with normals, texture coordinates and optional vertex
// colours), textures, and the node that draws a mesh with a material.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/Node.h"

namespace gl {
struct Image;
}

namespace scene {

// A PNG picture that becomes a GL texture the first time it is drawn in a
// context; rows as the picture stores them, t = 0 at its top, so texture
// coordinates keep glTF's top-left origin.
class Texture {
public:
    // Null (with a logged reason) when the file is missing or not a PNG.
    static std::shared_ptr<Texture> fromFile(const std::string& path);
    static std::shared_ptr<Texture> fromPNGBytes(const std::uint8_t* bytes, std::size_t length, std::string name);
    // A resource of the bundle by file name ("fan1.png").
    static std::shared_ptr<Texture> named(const std::string& fileName);
    ~Texture();

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Some texel is not opaque: what it covers is drawn with the translucent.
    bool hasTranslucency() const { return translucent_; }
    // The GL name, created in the current context on first use (0 without one).
    unsigned glName();
    void releaseGL();

private:
    Texture() = default;
    static std::shared_ptr<Texture> fromImage(std::optional<gl::Image> image, std::string name);
    std::string name_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgba_;
    bool translucent_ = false;
    unsigned glName_ = 0;
};
using TexturePtr = std::shared_ptr<Texture>;

struct Mesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> normals;    // empty or one per vertex
    std::vector<float> texCoords;  // empty or u, v per vertex
    std::vector<float> colors;     // empty or r, g, b, a per vertex
    std::vector<std::uint16_t> indices;
    std::size_t vertexCount() const { return positions.size() / 3; }
    // Consistent: arrays of matching lengths, indices in range.
    bool valid() const;
};
using MeshPtr = std::shared_ptr<Mesh>;

class MeshNode : public Node {
public:
    explicit MeshNode(std::string name = {}, MeshPtr mesh = nullptr);
    ~MeshNode() override;

    const MeshPtr& mesh() const { return mesh_; }
    void setMesh(MeshPtr mesh);

    Color diffuseColor() const { return diffuse_; }
    void setDiffuseColor(Color c) { diffuse_ = c; }
    Color emissionColor() const { return emission_; }
    void setEmissionColor(Color c) { emission_ = c; }
    float shininess() const { return shininess_; }
    // 0-128, as GL's materials take it.
    void setShininess(float s) { shininess_ = s < 0 ? 0 : (s > 128 ? 128 : s); }
    bool normalsFlipped() const { return flipNormals_; }
    void setNormalsFlipped(bool f) { flipNormals_ = f; }
    const TexturePtr& texture() const { return texture_; }
    void setTexture(TexturePtr t) { texture_ = std::move(t); }

    bool hasContent() const override { return mesh_ && !mesh_->indices.empty(); }
    // Drawn after the opaque meshes, without writing depth.
    bool isTranslucent() const;

    // GPU buffers, made in the current context on first draw.
    bool createGLBuffers();
    void releaseGL();
    unsigned vertexBuffer() const { return vbo_; }
    unsigned indexBuffer() const { return ibo_; }

private:
    MeshPtr mesh_;
    Color diffuse_{0.8f, 0.8f, 0.8f, 1};
    Color emission_{0, 0, 0, 1};
    float shininess_ = 0;
    bool flipNormals_ = false;
    TexturePtr texture_;
    unsigned vbo_ = 0, ibo_ = 0;
};
using MeshNodePtr = std::shared_ptr<MeshNode>;

// Every mesh node of a tree (a model's materials are set through it).
void forEachMesh(Node& root, const std::function<void(MeshNode&)>& fn);

}  // namespace scene
