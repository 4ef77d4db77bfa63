/*
 * Keeps copies of up to three vertex streams and turns them into GL buffers under one vertex
 * array. The order matters: fill the streams, call setupGL with a context current, then draw;
 * streams changed later reach GL only through another setupGL. The context identifier stored there
 * guards drawing and deletion.
 */
#include "map/editor3d/ZYR3DModel.h"

#include "gl/Context.h"
#include "gl/VertexArray.h"

namespace {

// `data` must not point into `into` itself: assign does not allow a range taken from its own
// vector.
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

ZYR3DModel::~ZYR3DModel() {
    // Elsewhere the names go with their context.
    if (inItsContext()) deleteBuffers();
}

void ZYR3DModel::setVertexLocationData(const float* data, int count) { keep(locationData_, data, count); }

void ZYR3DModel::setVertexNormalData(const float* data, int count) { keep(normalData_, data, count); }

void ZYR3DModel::setVertexTexCoordData(const float* data, int count) { keep(texCoordData_, data, count); }

bool ZYR3DModel::inItsContext() const {
    return vertexArray_ && context_ != 0 && gl::Context::currentIdentifier() == context_;
}

// The caller has checked the context. A stream that was empty may have the name 0, which
// glDeleteBuffers ignores.
void ZYR3DModel::deleteBuffers() {
    const GLuint buffers[] = {locationBuffer_, normalBuffer_, texCoordBuffer_};
    glDeleteBuffers(3, buffers);
    locationBuffer_ = normalBuffer_ = texCoordBuffer_ = 0;
    if (vertexArray_) vertexArray_->destroy();
    vertexArray_.reset();
}

void ZYR3DModel::setupGL() {
    const std::uint64_t context = gl::Context::currentIdentifier();
    if (context == 0) return;
    // Frees the previous set first, so that repeated calls in one context do not pile up buffers.
    if (inItsContext()) deleteBuffers();
    context_ = context;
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
    if (!inItsContext()) return;
    if (textureInfo_ && effect_) {
        auto& unit = effect_->texture2d0();
        unit.name = textureInfo_->name();
        unit.target = textureInfo_->target();
        unit.envMode = scene::TextureEnvMode::Decal;
    }
    // Without an effect the matrices go unused and whatever program is current does the drawing.
    if (effect_) {
        effect_->transform().projectionMatrix = projectionMatrix_;
        effect_->transform().modelviewMatrix = modelViewMatrix_;
        if (!effect_->prepareToDraw()) return;
    }
    vertexArray_->bind();
    // 18 floats make 6 vertices, so two triangles. The normals and texture coordinates present
    // must cover as many vertices, here 18 and 12 floats.
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(locationData_.size() / 3));
    vertexArray_->unbind();
    // One per draw that gets this far, whatever its number of triangles.
    ++drawCount_;
}

void ZYR3DModel::tearDownGL() {
    if (!inItsContext()) return;
    deleteBuffers();
    // The copied streams stay, so setupGL can rebuild the buffers; the texture has to be given
    // again.
    textureInfo_.reset();
}
