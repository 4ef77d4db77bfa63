/*
 * Builds a camera's view and projection matrices from its location, target and lens fields, with
 * glm doing the maths and the scene's own Mat4 as the result.
 */
#include "scene/Camera.h"

#include "GlmBridge.h"

namespace scene {

Vec3 Camera::targetLocation() const {
    if (auto t = target_.lock()) return t->globalLocation();
    return targetLocation_;
}

Mat4 Camera::viewMatrix() const {
    glm::vec3 eye = detail::toGlm(location());
    glm::vec3 at = detail::toGlm(targetLocation());
    // An eye on its target would give normalize() a zero vector and the matrix NaNs, so the camera
    // then looks along -z.
    if (glm::length(at - eye) < 1e-6f) at = eye + glm::vec3(0, 0, -1);
    glm::vec3 dir = glm::normalize(at - eye);
    // Straight up or down: any horizontal "up" will do.
    glm::vec3 up = std::abs(dir.y) > 0.999f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    return detail::fromGlm(glm::lookAt(eye, at, up));
}

Mat4 Camera::projectionMatrix(float aspect) const {
    float fov = glm::clamp(fieldOfView_, 1.0f, 179.0f);
    return detail::fromGlm(glm::perspective(glm::radians(fov), aspect > 0 ? aspect : 1.0f, near_, far_));
}

}  // namespace scene
