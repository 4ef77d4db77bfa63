#include "map/editor3d/ZYR3DModel.h"

#include "gl/Context.h"
#include "gl/VertexArray.h"

namespace {

void keep(std::vector<float>& into, const float* data, int count) {
    if (!data || count < 1) {
        into.clear();
        return;
    }
    into.assign(data, data + count);
}

GLuint staticBuffer(const std::vector<float>& data) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    return buffer;
}

}  // namespace

ZYR3DModel::ZYR3DModel() = default;

// GL names left here go with their context.
ZYR3DModel::~ZYR3DModel() = default;

void ZYR3DModel::setVertexLocationData(const float* data, int count) { keep(locationData_, data, count); }

void ZYR3DModel::setVertexNormalData(const float* data, int count) { keep(normalData_, data, count); }

void ZYR3DModel::setVertexTexCoordData(const float* data, int count) { keep(texCoordData_, data, count); }

void ZYR3DModel::setupGL() {
    if (!gl::Context::anyCurrent()) return;
    if (vertexArray_) tearDownGL();
    vertexArray_ = std::make_unique<gl::VertexArray>();
    if (!locationData_.empty()) {
        locationBuffer_ = staticBuffer(locationData_);
        vertexArray_->setAttribute(scene::VertexAttribPosition, locationBuffer_, 3, GL_FLOAT, GL_FALSE, 0, 0);
    }
    if (!normalData_.empty()) {
        normalBuffer_ = staticBuffer(normalData_);
        vertexArray_->setAttribute(scene::VertexAttribNormal, normalBuffer_, 3, GL_FLOAT, GL_FALSE, 0, 0);
    }
    if (!texCoordData_.empty()) {
        texCoordBuffer_ = staticBuffer(texCoordData_);
        vertexArray_->setAttribute(scene::VertexAttribTexCoord0, texCoordBuffer_, 2, GL_FLOAT, GL_FALSE, 0, 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ZYR3DModel::draw() {
    if (!gl::Context::anyCurrent() || !vertexArray_) return;
    if (textureInfo_ && effect_) {
        auto& unit = effect_->texture2d0();
        unit.name = textureInfo_->name();
        unit.target = textureInfo_->target();
        unit.envMode = scene::TextureEnvMode::Decal;
    }
    if (effect_) {
        effect_->transform().projectionMatrix = projectionMatrix_;
        effect_->transform().modelviewMatrix = modelViewMatrix_;
        if (!effect_->prepareToDraw()) return;
    }
    vertexArray_->bind();
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(locationData_.size() / 3));
    vertexArray_->unbind();
    ++drawCount_;
}

void ZYR3DModel::tearDownGL() {
    if (!gl::Context::anyCurrent()) return;
    const GLuint buffers[] = {locationBuffer_, normalBuffer_, texCoordBuffer_};
    glDeleteBuffers(3, buffers);
    locationBuffer_ = normalBuffer_ = texCoordBuffer_ = 0;
    if (vertexArray_) vertexArray_->destroy();
    vertexArray_.reset();
    textureInfo_.reset();
}
