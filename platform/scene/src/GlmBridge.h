#pragma once
// Between the scene's value types and glm, inside the scene layer only.

#include <cstring>
#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "scene/Node.h"

namespace scene::detail {

inline glm::vec3 toGlm(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromGlm(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::mat4 toGlm(const Mat4& t) { return glm::make_mat4(t.m.data()); }
inline Mat4 fromGlm(const glm::mat4& m) {
    Mat4 t;
    std::memcpy(t.m.data(), glm::value_ptr(m), sizeof(float) * 16);
    return t;
}
// Euler degrees about x, then y, then z (fixed axes) and back.
inline glm::quat quatFromEulerDegrees(Vec3 degrees) { return glm::quat(glm::radians(toGlm(degrees))); }
inline Vec3 eulerDegreesFromQuat(const glm::quat& q) { return fromGlm(glm::degrees(glm::eulerAngles(q))); }

}  // namespace scene::detail
