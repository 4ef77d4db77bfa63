#pragma once
// A node of the 3D editor's scene: placement matrices that its owner
// pushes, a location in scene units and a rotation (radians). draw() and
// update() do nothing here; subclasses draw.

#include <memory>
#include <vector>

#include "gl/Context.h"
#include "scene/Matrix.h"
#include "ui/Geometry.h"

class ZYR3DNode {
public:
    ZYR3DNode() = default;
    virtual ~ZYR3DNode() = default;
    ZYR3DNode(const ZYR3DNode&) = delete;
    ZYR3DNode& operator=(const ZYR3DNode&) = delete;

    const gl::ContextPtr& glContext() const { return glContext_; }
    void setGlContext(gl::ContextPtr context) { glContext_ = std::move(context); }
    float rotation() const { return rotation_; }
    void setRotation(float radians) { rotation_ = radians; }
    const std::vector<std::shared_ptr<ZYR3DNode>>& children() const { return children_; }
    std::vector<std::shared_ptr<ZYR3DNode>>& children() { return children_; }
    // The screen in points.
    ui::Size screenSize() const { return screenSize_; }
    void setScreenSize(ui::Size size) { screenSize_ = size; }
    scene::Vec3 location() const { return location_; }
    void setLocation(scene::Vec3 location) { location_ = location; }
    const scene::Mat4& modelViewMatrix() const { return modelViewMatrix_; }
    void setModelViewMatrix(const scene::Mat4& m) { modelViewMatrix_ = m; }
    const scene::Mat4& projectionMatrix() const { return projectionMatrix_; }
    void setProjectionMatrix(const scene::Mat4& m) { projectionMatrix_ = m; }

    virtual void draw() {}
    virtual void update() {}

private:
    gl::ContextPtr glContext_;
    float rotation_ = 0;
    std::vector<std::shared_ptr<ZYR3DNode>> children_;
    ui::Size screenSize_;
    scene::Vec3 location_;
    scene::Mat4 modelViewMatrix_, projectionMatrix_;
};
