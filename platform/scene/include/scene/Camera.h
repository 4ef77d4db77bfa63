#pragma once
// The camera: a node that looks at a target node or location.

#include <memory>

#include "scene/Node.h"

namespace scene {

class Camera : public Node {
public:
    // The field of view a new camera has, in degrees.
    static constexpr float kDefaultFieldOfView = 30;

    explicit Camera(std::string name) : Node(std::move(name)) {}

    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float nearClip() const { return near_; }
    float farClip() const { return far_; }
    void setClipping(float nearClip, float farClip) { near_ = nearClip; far_ = farClip; }

    // A target node wins over a target location while it exists.
    void setTarget(const NodePtr& node) { target_ = node; }
    NodePtr target() const { return target_.lock(); }
    void setTargetLocation(Vec3 location) { targetLocation_ = location; target_.reset(); }
    Vec3 targetLocation() const;

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;

private:
    float fieldOfView_ = kDefaultFieldOfView;
    float near_ = 0.1f, far_ = 1000;
    std::weak_ptr<Node> target_;
    Vec3 targetLocation_{0, 0, -1};
};
using CameraPtr = std::shared_ptr<Camera>;

// A light at a location; a directional one shines from its location towards
// the origin everywhere alike.
class Light : public Node {
public:
    explicit Light(std::string name) : Node(std::move(name)) {}
    bool isDirectionalOnly() const { return directional_; }
    void setDirectionalOnly(bool d) { directional_ = d; }
    // How much a shadow darkens what it falls on: 0 nothing, 1 black.
    float shadowIntensityFactor() const { return shadowIntensity_; }
    void setShadowIntensityFactor(float f) { shadowIntensity_ = f < 0 ? 0 : (f > 1 ? 1 : f); }

private:
    bool directional_ = true;
    float shadowIntensity_ = 0.5f;
};
using LightPtr = std::shared_ptr<Light>;

}  // namespace scene
