/*
 * Keeps textures and triangle meshes in main memory and makes their GL objects on demand, once a
 * context is current. The pixels and vertices stay after the upload, so that glName() and
 * createGLBuffers() can make the objects again after releaseGL(). releaseGL() has to run with the
 * context current to free the names; without one it just forgets them.
 */
#include "scene/MeshNode.h"

#include <utility>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "gl/GL.h"
#include "gl/Image.h"
#include "gl/Textures.h"
#include "MeshLayout.h"

namespace scene {

std::shared_ptr<Texture> Texture::fromFile(const std::string& path) {
    return fromImage(gl::loadPNG(path), path);
}

std::shared_ptr<Texture> Texture::fromPNGBytes(const std::uint8_t* bytes, std::size_t length, std::string name) {
    // Empty input takes the same way as a failed decode, so both log and return null.
    if (!bytes || !length) return fromImage(std::nullopt, std::move(name));
    return fromImage(gl::decodePNG(fnd::ByteView(bytes, length)), std::move(name));
}

std::shared_ptr<Texture> Texture::named(const std::string& fileName) {
    std::string path = fnd::bundle::pathForResource(fileName, "");
    if (path.empty()) {
        fnd::consoleLog("scene: no texture resource \"%s\"", fileName);
        return nullptr;
    }
    return fromFile(path);
}

std::shared_ptr<Texture> Texture::fromImage(std::optional<gl::Image> image, std::string name) {
    if (!image || image->empty()) {
        fnd::consoleLog("scene: texture \"%s\" is not a readable PNG", name);
        return nullptr;
    }
    auto t = std::shared_ptr<Texture>(new Texture());
    t->name_ = std::move(name);
    t->width_ = image->width;
    t->height_ = image->height;
    t->rgba_ = std::move(image->rgba);
    // Looks at the alpha bytes, at 3, 7, 11 and so on, and stops at the first that is not 255.
    for (std::size_t i = 3; i < t->rgba_.size() && !t->translucent_; i += 4) t->translucent_ = t->rgba_[i] != 255;
    return t;
}

Texture::~Texture() {
    // GL names die with their context; releaseGL() frees them while it is current.
}

unsigned Texture::glName() {
    // Without a current context this returns 0 and stores nothing, so a later call can still make
    // the texture.
    if (glName_ || rgba_.empty() || !detail::hasCurrentContext()) return glName_;
    gl::Image image(width_, height_);
    image.rgba = rgba_;
    glName_ = gl::textureFromImage(image, GL_LINEAR, GL_CLAMP_TO_EDGE);
    return glName_;
}

void Texture::releaseGL() {
    if (glName_ && detail::hasCurrentContext()) glDeleteTextures(1, &glName_);
    glName_ = 0;
}

// Checks what interleave() and the GL upload rely on: whole triples, matching array lengths and
// indices in range. Normals, texture coordinates and colours may each be empty, as interleave()
// fills in defaults.
bool Mesh::valid() const {
    std::size_t n = vertexCount();
    if (positions.size() % 3 || n == 0 || n > 65535) return false;
    if (!normals.empty() && normals.size() != n * 3) return false;
    if (!texCoords.empty() && texCoords.size() != n * 2) return false;
    if (!colors.empty() && colors.size() != n * 4) return false;
    if (indices.size() % 3) return false;
    for (auto i : indices)
        if (i >= n) return false;
    return true;
}

MeshNode::MeshNode(std::string name, MeshPtr mesh) : Node(std::move(name)) { setMesh(std::move(mesh)); }

MeshNode::~MeshNode() = default;

bool MeshNode::isTranslucent() const {
    return diffuse_.a < 1 || opacityInTree() < 1 || (texture_ && texture_->hasTranslucency());
}

// Visits a parent before its children, depth first, and passes over nodes that are not meshes.
void forEachMesh(Node& root, const std::function<void(MeshNode&)>& fn) {
    if (auto* m = dynamic_cast<MeshNode*>(&root)) fn(*m);
    for (auto& c : root.children()) forEachMesh(*c, fn);
}

void MeshNode::setMesh(MeshPtr mesh) {
    if (mesh && !mesh->valid()) {
        fnd::consoleLog("scene: mesh of \"%s\" is inconsistent; not drawn", name());
        // The node stays in the tree, with no mesh.
        mesh = nullptr;
    }
    mesh_ = std::move(mesh);
    vbo_ = ibo_ = 0;
}

bool MeshNode::createGLBuffers() {
    // The two buffers are made together, so vbo_ alone tells that both exist.
    if (vbo_) return true;
    if (!hasContent() || !detail::hasCurrentContext()) return false;
    std::vector<float> interleaved = detail::interleave(*mesh_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh_->indices.size() * sizeof(std::uint16_t)),
                 mesh_->indices.data(), GL_STATIC_DRAW);
    // Unbound so that later buffer calls cannot change these by accident.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void MeshNode::releaseGL() {
    if (detail::hasCurrentContext()) {
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (ibo_) glDeleteBuffers(1, &ibo_);
    }
    vbo_ = ibo_ = 0;
    // Other nodes may share the texture. It gets a new name the next time one of them asks
    // glName().
    if (texture_) texture_->releaseGL();
}

}  // namespace scene
