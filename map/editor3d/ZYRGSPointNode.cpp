/*
 * Supplies the markers' shared mesh and each marker's number picture. The number set on a node is
 * painted into an image, turned into a texture by updateIndexTextrue(), and handed to the shared
 * model at each draw.
 */
#include "map/editor3d/ZYRGSPointNode.h"

#include <string>

#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include "map/editor3d/ZYRGSPointMesh.inc"

const ZYRGSPointMeshData& ZYRGSPointMesh() {
    static const ZYRGSPointMeshData mesh{kZYRGSPointMeshPositions, kZYRGSPointMeshNormals, kZYRGSPointMeshTexCoords,
                                         kZYRGSPointMeshVertexCount};
    return mesh;
}

std::shared_ptr<ZYR3DModel> ZYRGSPointNode::makeMarkerModel() {
    const auto& mesh = ZYRGSPointMesh();
    auto model = std::make_shared<ZYR3DModel>();
    // The lengths count floats, not vertices: 36 vertices need 108 for positions, 108 for normals
    // and 72 for texture coordinates.
    model->setVertexLocationData(mesh.positions, mesh.vertexCount * 3);
    model->setVertexNormalData(mesh.normals, mesh.vertexCount * 3);
    model->setVertexTexCoordData(mesh.texCoords, mesh.vertexCount * 2);
    return model;
}

std::shared_ptr<ui::Image> ZYRGSPointNode::indexImage(std::uint32_t index) {
    const ui::Size size{double(kTextureWidth), double(kTextureHeight)};
    ui::ImageContext context(size, 1.0, false);
    auto& canvas = context.canvas();
    canvas.clearRect({0, 0, size.width, size.height});
    const std::string text = std::to_string(index);
    const ui::Font font = ui::Font::systemFont(12);
    const ui::Size measured = font.sizeOfText(text);
    // Half the space left over goes on each side: text measuring 14 x 15 starts at 25, 8.5 in the
    // 64 x 32 image.
    const double dx = (size.width - measured.width) / 2, dy = (size.height - measured.height) / 2;
    const ui::Rect box{dx, dy, measured.width, measured.height};
    canvas.fillRect(box, ui::Color::orange());
    canvas.drawText(text, box.origin, font, ui::Color::black());
    return context.takeImage();
}

void ZYRGSPointNode::updateIndexTextrue() {
    auto image = indexImage(nodeIndex_);
    indexTextrueInfo_ = image ? scene::TextureLoader::textureWithImage(*image, {.originBottomLeft = true}) : nullptr;
}

void ZYRGSPointNode::draw() {
    if (!model()) return;
    // Set at each draw, because the model still holds the texture of whichever node drew before.
    model()->setTextureInfo(indexTextrueInfo_);
    // A number texture that failed leaves no stale name in the effect.
    if (!indexTextrueInfo_) effect()->texture2d0().name = 0;
    ZYRModelNode::draw();
}
