/*
 * Builds flat meshes in the z = 0 plane, facing +z and centred on the origin, and wraps them in
 * shared nodes. A rectangle is four corners with a chosen part of a picture; a disk is a centre
 * vertex and concentric rings joined by triangles.
 */
#include "scene/PlaneNode.h"

#include <algorithm>
#include <cmath>

namespace scene {

std::shared_ptr<PlaneNode> PlaneNode::rectangle(std::string name, float width, float height, TexturePtr texture,
                                                TextureRect rect) {
    auto mesh = std::make_shared<Mesh>();
    float w = width / 2, h = height / 2;
    mesh->positions = {-w, -h, 0, w, -h, 0, w, h, 0, -w, h, 0};
    mesh->normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // The picture's top row (t = 0) at the rectangle's top edge.
    float u0 = rect.x, u1 = rect.x + rect.width, t0 = rect.y, t1 = rect.y + rect.height;
    // With a rect of 0, 0, 1, 1 the bottom left corner gets (0, 1) and the top right (1, 0).
    mesh->texCoords = {u0, t1, u1, t1, u1, t0, u0, t0};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    auto node = std::make_shared<PlaneNode>(std::move(name));
    node->setMesh(mesh);
    node->setTexture(std::move(texture));
    return node;
}

std::shared_ptr<PlaneNode> PlaneNode::disk(std::string name, float radius, int rings, int sectors) {
    // The limits give at most 1 + 64 × 256 = 16385 vertices, which 16-bit indices can still
    // address.
    rings = std::clamp(rings, 1, 64);
    sectors = std::clamp(sectors, 3, 256);
    auto mesh = std::make_shared<Mesh>();
    auto vertex = [&](float x, float y) {
        mesh->positions.insert(mesh->positions.end(), {x, y, 0});
        mesh->normals.insert(mesh->normals.end(), {0, 0, 1});
        mesh->texCoords.insert(mesh->texCoords.end(), {0.5f + x / (2 * radius), 0.5f - y / (2 * radius)});
    };
    vertex(0, 0);
    const float kTwoPi = 6.28318530717958647692f;
    for (int r = 1; r <= rings; ++r) {
        float rr = radius * float(r) / float(rings);
        for (int s = 0; s < sectors; ++s) {
            float a = kTwoPi * float(s) / float(sectors);
            vertex(rr * std::cos(a), rr * std::sin(a));
        }
    }
    // Vertex 0 is the centre, so with 8 sectors ring 1 starts at 1 and ring 2 at 9.
    auto ringStart = [&](int r) { return std::uint16_t(1 + (r - 1) * sectors); };
    for (int s = 0; s < sectors; ++s) {
        // The modulo joins the last sector to the first: with 8 sectors, vertex 8 is followed by
        // vertex 1.
        auto a = std::uint16_t(ringStart(1) + s), b = std::uint16_t(ringStart(1) + (s + 1) % sectors);
        mesh->indices.insert(mesh->indices.end(), {0, a, b});
    }
    for (int r = 2; r <= rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            auto i0 = std::uint16_t(ringStart(r - 1) + s), i1 = std::uint16_t(ringStart(r - 1) + (s + 1) % sectors);
            auto o0 = std::uint16_t(ringStart(r) + s), o1 = std::uint16_t(ringStart(r) + (s + 1) % sectors);
            // Two triangles fill each cell between neighbouring rings, wound counterclockwise like
            // the centre fan.
            mesh->indices.insert(mesh->indices.end(), {i0, o0, o1, i0, o1, i1});
        }
    auto node = std::make_shared<PlaneNode>(std::move(name));
    node->setMesh(mesh);
    return node;
}

}  // namespace scene
