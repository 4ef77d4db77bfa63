#pragma once
// Flat meshes in the node's x-y plane facing +z: centred rectangles and disks.

#include "scene/MeshNode.h"

namespace scene {

struct TextureRect {
    float x = 0, y = 0, width = 1, height = 1;
};

class PlaneNode : public MeshNode {
public:
    explicit PlaneNode(std::string name) : MeshNode(std::move(name)) {}

    // A width × height rectangle centred on the node; the texture, when
    // given, covers the rectangle with the part `rect` of the picture.
    static std::shared_ptr<PlaneNode> rectangle(std::string name, float width, float height,
                                                TexturePtr texture = nullptr, TextureRect rect = {});
    // A disk of `radius` made of `rings` rings of `sectors` sectors
    // (tessellation (4, 48) is smooth at the sizes the scenes use).
    static std::shared_ptr<PlaneNode> disk(std::string name, float radius, int rings, int sectors);
};
using PlaneNodePtr = std::shared_ptr<PlaneNode>;

}  // namespace scene
