#pragma once
// A mesh holder: owns vertex streams (positions, normals, texture
// coordinates) and draws them as triangles with the effect its owner gives
// it. GL work happens only while a GL context is current.

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/BaseEffect.h"
#include "scene/Matrix.h"
#include "scene/TextureLoader.h"

namespace gl {
class VertexArray;
}

class ZYR3DModel {
public:
    ZYR3DModel();
    ~ZYR3DModel();
    ZYR3DModel(const ZYR3DModel&) = delete;
    ZYR3DModel& operator=(const ZYR3DModel&) = delete;

    // Each keeps a copy of `count` floats (3 per vertex for locations and
    // normals, 2 for texture coordinates); a null pointer or a count below 1
    // empties the stream.
    void setVertexLocationData(const float* data, int count);
    void setVertexNormalData(const float* data, int count);
    void setVertexTexCoordData(const float* data, int count);
    const std::vector<float>& locationData() const { return locationData_; }
    int locationDataCount() const { return int(locationData_.size()); }
    const std::vector<float>& normalData() const { return normalData_; }
    int normalDataCount() const { return int(normalData_.size()); }
    const std::vector<float>& texCoordData() const { return texCoordData_; }
    int texCoordDataCount() const { return int(texCoordData_.size()); }

    // Uploads the streams present as static buffers on attributes 0, 1
    // and 3; nothing without a current context. Again: the streams anew.
    void setupGL();
    // Triangles of locationDataCount() / 3 vertices with the effect (its
    // texture unit 0 given textureInfo in decal mode when both are set);
    // nothing unless the context of setupGL is current.
    void draw();
    // Deletes the buffers and the vertex array and drops textureInfo;
    // nothing unless the context of setupGL is current (names of one
    // context mean other things in another). The destructor does the same.
    void tearDownGL();
    bool isSetUp() const { return vertexArray_ != nullptr; }

    GLuint locationBuffer() const { return locationBuffer_; }
    GLuint normalBuffer() const { return normalBuffer_; }
    GLuint texCoordBuffer() const { return texCoordBuffer_; }

    const scene::TextureInfoPtr& textureInfo() const { return textureInfo_; }
    void setTextureInfo(scene::TextureInfoPtr info) { textureInfo_ = std::move(info); }
    const std::shared_ptr<scene::BaseEffect>& effect() const { return effect_; }
    void setEffect(std::shared_ptr<scene::BaseEffect> effect) { effect_ = std::move(effect); }
    const scene::Mat4& modelViewMatrix() const { return modelViewMatrix_; }
    void setModelViewMatrix(const scene::Mat4& m) { modelViewMatrix_ = m; }
    const scene::Mat4& projectionMatrix() const { return projectionMatrix_; }
    void setProjectionMatrix(const scene::Mat4& m) { projectionMatrix_ = m; }

    // Triangles drawn so far (tests).
    int drawCount() const { return drawCount_; }

private:
    std::vector<float> locationData_, normalData_, texCoordData_;
    bool inItsContext() const;
    void deleteBuffers();

    std::unique_ptr<gl::VertexArray> vertexArray_;
    GLuint locationBuffer_ = 0, normalBuffer_ = 0, texCoordBuffer_ = 0;
    std::uint64_t context_ = 0;
    scene::TextureInfoPtr textureInfo_;
    std::shared_ptr<scene::BaseEffect> effect_;
    scene::Mat4 modelViewMatrix_, projectionMatrix_;
    int drawCount_ = 0;
};
