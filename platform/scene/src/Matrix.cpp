/*
 * Does the vector and matrix arithmetic of the scene's value types, with glm behind the matrix
 * functions. Matrices cross over as sixteen floats in glm's column-major order and act on column
 * vectors, so multiply(a, b) applies b first. Where there is no usable result, as with a singular
 * matrix or a zero axis, the functions return a default value instead of NaNs.
 */
#include "scene/Matrix.h"

#include <cmath>
#include <cstring>

// Every source of this library sees glm the same way (unity batches share
// its headers): default-constructed glm matrices are the identity.
#ifndef GLM_FORCE_CTOR_INIT
#define GLM_FORCE_CTOR_INIT
#endif
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace scene {

namespace {

glm::mat4 matrixToGlm(const Mat4& m) { return glm::make_mat4(m.m.data()); }

Mat4 matrixFromGlm(const glm::mat4& g) {
    Mat4 out;
    std::memcpy(out.m.data(), glm::value_ptr(g), sizeof(float) * 16);
    return out;
}

}  // namespace

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 v) { return std::sqrt(dot(v, v)); }

Vec3 normalize(Vec3 v) {
    const float l = length(v);
    // The negated test catches a NaN length as well as zero.
    if (!(l > 0.0f)) return {};
    return v * (1.0f / l);
}

// Takes the elements in reading order, row by row: row 1, column 3 comes from index 7.
Mat4 Mat4::fromRows(const std::array<float, 16>& rows) {
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.at(r, c) = rows[std::size_t(r * 4 + c)];
    return out;
}

Mat4 perspective(float fovyRadians, float aspect, float nearZ, float farZ) {
    return matrixFromGlm(glm::perspective(fovyRadians, aspect, nearZ, farZ));
}

Mat4 orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
    return matrixFromGlm(glm::ortho(left, right, bottom, top, nearZ, farZ));
}

Mat4 translation(float x, float y, float z) { return matrixFromGlm(glm::translate(glm::mat4(1.0f), {x, y, z})); }

// The translation goes on the right of m, so it happens first, in m's own space. scale() and
// rotate() follow the same order.
Mat4 translate(const Mat4& m, float x, float y, float z) { return matrixFromGlm(glm::translate(matrixToGlm(m), {x, y, z})); }

Mat4 scaling(float x, float y, float z) { return matrixFromGlm(glm::scale(glm::mat4(1.0f), {x, y, z})); }

Mat4 scale(const Mat4& m, float x, float y, float z) { return matrixFromGlm(glm::scale(matrixToGlm(m), {x, y, z})); }

Mat4 rotation(float radians, Vec3 axis) {
    // An axis of any nonzero length gives the same rotation, since only its direction is used.
    const Vec3 n = normalize(axis);
    if (n == Vec3{}) return {};
    return matrixFromGlm(glm::rotate(glm::mat4(1.0f), radians, glm::vec3(n.x, n.y, n.z)));
}

Mat4 rotate(const Mat4& m, float radians, Vec3 axis) { return multiply(m, rotation(radians, axis)); }

// The flag may be null for callers that don't need it. On failure the result is a default Mat4, so
// only the flag tells failure for certain.
Mat4 invert(const Mat4& m, bool* invertible) {
    // In double precision: the editor inverts products of a projection and
    // a model-view, whose float inverse loses the markers' last bits.
    const glm::dmat4 d(matrixToGlm(m));
    const double det = glm::determinant(d);
    if (!std::isfinite(det) || det == 0.0) {
        if (invertible) *invertible = false;
        return {};
    }
    const glm::mat4 inverse(glm::inverse(d));
    Mat4 out = matrixFromGlm(inverse);
    // The way back to float can overflow although the determinant was fine: a scale of 1e-39 has
    // the inverse 1e39, beyond float's largest value of about 3.4e38.
    for (float v : out.m) {
        if (!std::isfinite(v)) {
            if (invertible) *invertible = false;
            return {};
        }
    }
    if (invertible) *invertible = true;
    return out;
}

Mat4 transpose(const Mat4& m) { return matrixFromGlm(glm::transpose(matrixToGlm(m))); }

Mat4 multiply(const Mat4& a, const Mat4& b) { return matrixFromGlm(matrixToGlm(a) * matrixToGlm(b)); }

Vec4 multiply(const Mat4& m, Vec4 v) {
    const glm::vec4 r = matrixToGlm(m) * glm::vec4(v.x, v.y, v.z, v.w);
    return {r.x, r.y, r.z, r.w};
}

Vec3 multiplyVector3(const Mat4& m, Vec3 v) {
    // With w = 0 the translation column drops out, which suits directions.
    const Vec4 r = multiply(m, Vec4{v.x, v.y, v.z, 0.0f});
    return {r.x, r.y, r.z};
}

// Here w = 1 lets the translation act. The result is not divided by w, so use project() when the
// matrix has perspective.
Vec3 multiplyPoint3(const Mat4& m, Vec3 v) {
    const Vec4 r = multiply(m, Vec4{v.x, v.y, v.z, 1.0f});
    return {r.x, r.y, r.z};
}

bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool isFinite(const Mat4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

Mat4 normalMatrix(const Mat4& modelView) {
    // The inverse transpose keeps normals at right angles to a surface under uneven scaling: a
    // scale of (2, 1, 1) becomes (0.5, 1, 1). The lengths change, so the normals need normalizing
    // after it.
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(matrixToGlm(modelView))));
    return matrixFromGlm(glm::mat4(n));
}

// Maps a point to window coordinates, the viewport being x, y, width and height. After the
// division by w, x = 0.5 in a viewport 800 wide starting at 0 gives 800 * 1.5 * 0.5 = 600, and z
// runs from 0 at the near plane to 1 at the far one.
Vec3 project(Vec3 object, const Mat4& model, const Mat4& projection, Vec4 viewport) {
    const Vec4 v = multiply(multiply(projection, model), Vec4{object.x, object.y, object.z, 1.0f});
    if (v.w == 0.0f) return {};
    const double w = v.w;
    const double x = double(viewport.x) + double(viewport.z) * (double(v.x) / w + 1.0) * 0.5;
    const double y = double(viewport.y) + double(viewport.w) * (double(v.y) / w + 1.0) * 0.5;
    const double z = (double(v.z) / w + 1.0) * 0.5;
    return {float(x), float(y), float(z)};
}

Vec3 unproject(Vec3 window, const Mat4& model, const Mat4& projection, Vec4 viewport) {
    bool invertible = false;
    const Mat4 inverse = invert(multiply(projection, model), &invertible);
    if (!invertible) return {};
    // Undoes the steps of project(): 600 in a viewport 800 wide gives 600 / 800 * 2 - 1 = 0.5.
    const Vec4 in{(window.x - viewport.x) / viewport.z * 2.0f - 1.0f, (window.y - viewport.y) / viewport.w * 2.0f - 1.0f,
                  2.0f * window.z - 1.0f, 1.0f};
    const Vec4 out = multiply(inverse, in);
    // With w this near zero the point lies practically at infinity, and dividing would blow it up.
    if (std::fabs(out.w) <= 1e-6f) return {};
    return {out.x / out.w, out.y / out.w, out.z / out.w};
}

}  // namespace scene
