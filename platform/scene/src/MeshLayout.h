#pragma once
// The vertex layout the scene's programs read, shared by meshes and the renderer.

#include <vector>

#include "gl/Context.h"
#include "gl/GL.h"
#include "scene/MeshNode.h"

namespace scene::detail {

// position 3, normal 3, texture coordinate 2, colour 4 floats per vertex.
constexpr int kFloatsPerVertex = 12;
constexpr GLuint kPositionAttribute = 0, kNormalAttribute = 1, kColorAttribute = 2, kTexCoordAttribute = 3;

inline std::vector<float> interleave(const Mesh& mesh) {
    std::size_t n = mesh.vertexCount();
    std::vector<float> out(n * kFloatsPerVertex);
    for (std::size_t i = 0; i < n; ++i) {
        float* v = out.data() + i * kFloatsPerVertex;
        for (int k = 0; k < 3; ++k) v[k] = mesh.positions[i * 3 + k];
        for (int k = 0; k < 3; ++k) v[3 + k] = mesh.normals.empty() ? (k == 2 ? 1.0f : 0.0f) : mesh.normals[i * 3 + k];
        for (int k = 0; k < 2; ++k) v[6 + k] = mesh.texCoords.empty() ? 0.0f : mesh.texCoords[i * 2 + k];
        for (int k = 0; k < 4; ++k) v[8 + k] = mesh.colors.empty() ? 1.0f : mesh.colors[i * 4 + k];
    }
    return out;
}

inline bool hasCurrentContext() { return gl::Context::anyCurrent(); }

}  // namespace scene::detail
