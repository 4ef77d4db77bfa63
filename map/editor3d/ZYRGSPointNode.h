#pragma once
// The waypoint marker: the marker mesh with the waypoint's number on it as
// a texture (a black number on an orange rectangle, centred in a
// transparent 64 x 32 image, origin bottom left).

#include <cstdint>
#include <memory>

#include "map/editor3d/ZYRModelNode.h"

namespace ui {
class Image;
}

// The built-in marker mesh: a triangle list, per vertex 3 position floats,
// 3 normal floats (unit length) and 2 texture floats (within 0…1).
struct ZYRGSPointMeshData {
    const float* positions;
    const float* normals;
    const float* texCoords;
    int vertexCount;
};
const ZYRGSPointMeshData& ZYRGSPointMesh();

class ZYRGSPointNode : public ZYRModelNode {
public:
    ZYRGSPointNode() = default;

    // The waypoint number shown, counted from 1.
    std::uint32_t nodeIndex() const { return nodeIndex_; }
    void setNodeIndex(std::uint32_t index) { nodeIndex_ = index; }
    const scene::TextureInfoPtr& indexTextrueInfo() const { return indexTextrueInfo_; }

    // Renders the number texture (needs a current context; a failure leaves
    // indexTextrueInfo null).
    void updateIndexTextrue();
    // Gives the model the number texture, then draws as a model node.
    void draw() override;

    static constexpr int kTextureWidth = 64;
    static constexpr int kTextureHeight = 32;
    // The number texture's picture (top row first).
    static std::shared_ptr<ui::Image> indexImage(std::uint32_t index);
    // A model of the marker mesh, its streams set (setupGL is the caller's).
    static std::shared_ptr<ZYR3DModel> makeMarkerModel();

private:
    std::uint32_t nodeIndex_ = 0;
    scene::TextureInfoPtr indexTextrueInfo_;
};
