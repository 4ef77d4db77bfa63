#pragma once
// Small float vectors and 4 x 4 matrices for GL drawing, column-major as GL
// reads them, with the operations the 3D views are written in. Matrix
// products follow the usual convention: translate(m, ...) is m × T, so the
// translation applies first to a vector multiplied from the right.

#include <array>

namespace scene {

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vec4&) const = default;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
float length(Vec3 v);
// The zero vector stays zero.
Vec3 normalize(Vec3 v);

struct Mat4 {
    // m[column * 4 + row]; identity by default.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    // From 16 values given row by row, as a matrix is written on paper.
    static Mat4 fromRows(const std::array<float, 16>& rows);
    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    const float* data() const { return m.data(); }
    bool operator==(const Mat4&) const = default;
};

Mat4 perspective(float fovyRadians, float aspect, float nearZ, float farZ);
Mat4 orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
Mat4 translation(float x, float y, float z);
Mat4 translate(const Mat4& m, float x, float y, float z);
Mat4 scaling(float x, float y, float z);
Mat4 scale(const Mat4& m, float x, float y, float z);
// About an axis through the origin (normalised here); a zero axis gives the
// identity.
Mat4 rotation(float radians, Vec3 axis);
Mat4 rotate(const Mat4& m, float radians, Vec3 axis);
// The inverse, or the identity with *invertible false when the matrix is
// singular (or has a value that is not a number).
Mat4 invert(const Mat4& m, bool* invertible = nullptr);
Mat4 transpose(const Mat4& m);
Mat4 multiply(const Mat4& a, const Mat4& b);
Vec4 multiply(const Mat4& m, Vec4 v);
// m × (v, 0): directions, no translation.
Vec3 multiplyVector3(const Mat4& m, Vec3 v);
// m × (v, 1) without the division by w: points of affine transforms.
Vec3 multiplyPoint3(const Mat4& m, Vec3 v);
// No value infinite or not a number.
bool isFinite(Vec3 v);
bool isFinite(const Mat4& m);
// The upper-left 3 x 3 inverted and transposed (normals), in a Mat4.
Mat4 normalMatrix(const Mat4& modelView);

// Viewport as (x, y, width, height) in pixels, window y up from the bottom.
// v = projection × model × (p, 1); v.w exactly 0 gives (0, 0, 0); otherwise
// the window position, worked out in double precision, with z in 0..1.
Vec3 project(Vec3 object, const Mat4& model, const Mat4& projection, Vec4 viewport);
// The reverse through the inverse of projection × model; |w| ≤ 1e-6 (or a
// singular product) gives (0, 0, 0).
Vec3 unproject(Vec3 window, const Mat4& model, const Mat4& projection, Vec4 viewport);

constexpr float kPi = 3.14159265358979323846f;
constexpr float degreesToRadians(float degrees) { return degrees * kPi / 180.0f; }

}  // namespace scene
