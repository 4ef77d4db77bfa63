#pragma once
// A model loaded from a file (glTF 2.0 binaries and the other formats the
// model importer reads): its node tree with their names, meshes with normals,
// texture coordinates and base-colour textures, and its frame animation.

#include <memory>
#include <string>

#include "scene/Animation.h"
#include "scene/MeshNode.h"

namespace scene {

class ModelNode : public Node {
public:
    explicit ModelNode(std::string name) : Node(std::move(name)) {}
    ~ModelNode() override;

    // Null with the reason in `error` when the file cannot be read, holds no
    // mesh, or holds a mesh the GL cannot draw (more than 65535 vertices).
    static std::shared_ptr<ModelNode> load(const std::string& path, std::string name = {}, std::string* error = nullptr);
    // A bundle resource by file name ("droneFin6.glb").
    static std::shared_ptr<ModelNode> named(const std::string& fileName, std::string* error = nullptr);

    Animation* animation() override { return animation_.get(); }

private:
    std::unique_ptr<Animation> animation_;
};
using ModelNodePtr = std::shared_ptr<ModelNode>;

}  // namespace scene
