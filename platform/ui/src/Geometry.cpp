/*
 * Does the matrix arithmetic for transforms in row-vector form: the point stands on the left,
 * translation sits in the last row, and a.concat(b) applies a first and then b. Transform3D holds
 * the 4x4 case and Projection the 3x3 case for points in a plane, where the result is divided by
 * w. The two treat a matrix without an inverse differently: Transform3D hands back itself,
 * Projection returns false.
 */
#include "ui/Geometry.h"

#include <algorithm>
#include <cmath>

namespace ui {

Transform3D Transform3D::translation(double x, double y, double z) {
    Transform3D t;
    t.m41 = x; t.m42 = y; t.m43 = z;
    return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
    Transform3D t;
    t.m11 = sx; t.m22 = sy; t.m33 = sz;
    return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    Transform3D t;
    // A zero axis has no direction, so there is no turn; dividing by its length would give NaN.
    if (len == 0) return t;
    x /= len; y /= len; z /= len;
    double c = std::cos(angle), s = std::sin(angle), ic = 1 - c;
    // Row-vector form of the right-handed rotation (y down on screen, so a
    // positive z angle turns clockwise as seen).
    t.m11 = x * x * ic + c;     t.m12 = x * y * ic + z * s; t.m13 = x * z * ic - y * s;
    t.m21 = y * x * ic - z * s; t.m22 = y * y * ic + c;     t.m23 = y * z * ic + x * s;
    t.m31 = z * x * ic + y * s; t.m32 = z * y * ic - x * s; t.m33 = z * z * ic + c;
    return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a) {
    Transform3D t;
    // The six affine numbers go into the x, y and translation rows; z passes through unchanged.
    t.m11 = a.a; t.m12 = a.b; t.m21 = a.c; t.m22 = a.d; t.m41 = a.tx; t.m42 = a.ty;
    return t;
}

// Compares exactly, with no tolerance: rounding left over from a rotation about x or y is enough
// to make it false, as is a scale or offset in z.
bool Transform3D::isAffine() const {
    return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 && m34 == 0 &&
           m43 == 0 && m44 == 1;
}

// Drops depth and perspective without a check, so ask isAffine first where they matter.
AffineTransform Transform3D::toAffine() const { return {m11, m12, m21, m22, m41, m42}; }

// The order matters: a translation by 10 followed by a scale of 2 gives m41 = 20, whereas the
// scale followed by the translation gives 10.
Transform3D Transform3D::concat(const Transform3D& b) const {
    const double A[4][4] = {{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}};
    const double B[4][4] = {{b.m11, b.m12, b.m13, b.m14}, {b.m21, b.m22, b.m23, b.m24},
                            {b.m31, b.m32, b.m33, b.m34}, {b.m41, b.m42, b.m43, b.m44}};
    double R[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += A[i][k] * B[k][j];
            R[i][j] = s;
        }
    Transform3D r;
    r.m11 = R[0][0]; r.m12 = R[0][1]; r.m13 = R[0][2]; r.m14 = R[0][3];
    r.m21 = R[1][0]; r.m22 = R[1][1]; r.m23 = R[1][2]; r.m24 = R[1][3];
    r.m31 = R[2][0]; r.m32 = R[2][1]; r.m33 = R[2][2]; r.m34 = R[2][3];
    r.m41 = R[3][0]; r.m42 = R[3][1]; r.m43 = R[3][2]; r.m44 = R[3][3];
    return r;
}

Transform3D Transform3D::inverted() const {
    double m[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
    double inv[16];
    // Each entry is a signed 3x3 determinant of the source, stored already transposed; dividing
    // all of them by the determinant below gives the inverse.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row, reusing the cofactors just computed.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero is caught, and the caller gets the matrix back unchanged with no sign of
    // failure.
    if (det == 0) return *this;
    for (double& v : inv) v /= det;
    Transform3D r;
    r.m11 = inv[0]; r.m12 = inv[1]; r.m13 = inv[2]; r.m14 = inv[3];
    r.m21 = inv[4]; r.m22 = inv[5]; r.m23 = inv[6]; r.m24 = inv[7];
    r.m31 = inv[8]; r.m32 = inv[9]; r.m33 = inv[10]; r.m34 = inv[11];
    r.m41 = inv[12]; r.m42 = inv[13]; r.m43 = inv[14]; r.m44 = inv[15];
    return r;
}

Projection Projection::concat(const Projection& b) const {
    Projection r;
    // Row times column as in Transform3D, so this projection is applied first and b second.
    r.m11 = m11 * b.m11 + m12 * b.m21 + m13 * b.m31;
    r.m12 = m11 * b.m12 + m12 * b.m22 + m13 * b.m32;
    r.m13 = m11 * b.m13 + m12 * b.m23 + m13 * b.m33;
    r.m21 = m21 * b.m11 + m22 * b.m21 + m23 * b.m31;
    r.m22 = m21 * b.m12 + m22 * b.m22 + m23 * b.m32;
    r.m23 = m21 * b.m13 + m22 * b.m23 + m23 * b.m33;
    r.m31 = m31 * b.m11 + m32 * b.m21 + m33 * b.m31;
    r.m32 = m31 * b.m12 + m32 * b.m22 + m33 * b.m32;
    r.m33 = m31 * b.m13 + m32 * b.m23 + m33 * b.m33;
    return r;
}

// The result must be a different object from this one: o is written while the source entries are
// still being read. On failure o is left untouched.
bool Projection::invert(Projection& o) const {
    double det = m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) + m13 * (m21 * m32 - m22 * m31);
    // The limit is absolute, so a strong shrink fails as well: a scale of 1e-7 both ways has
    // determinant 1e-14.
    if (std::abs(det) < 1e-12) return false;
    double id = 1.0 / det;
    o.m11 = (m22 * m33 - m23 * m32) * id;
    o.m12 = (m13 * m32 - m12 * m33) * id;
    o.m13 = (m12 * m23 - m13 * m22) * id;
    o.m21 = (m23 * m31 - m21 * m33) * id;
    o.m22 = (m11 * m33 - m13 * m31) * id;
    o.m23 = (m13 * m21 - m11 * m23) * id;
    o.m31 = (m21 * m32 - m22 * m31) * id;
    o.m32 = (m12 * m31 - m11 * m32) * id;
    o.m33 = (m11 * m22 - m12 * m21) * id;
    return true;
}

bool Projection::map(Point p, Point& out) const {
    double w = p.x * m13 + p.y * m23 + m33;
    // At w near zero the division would blow up, and with a negative w the point would appear
    // mirrored from behind the viewer. Such points are refused and out keeps its value.
    if (w <= 1e-9) return false;
    out = {(p.x * m11 + p.y * m21 + m31) / w, (p.x * m12 + p.y * m22 + m32) / w};
    return true;
}

Rect Projection::mapRect(const Rect& r) const {
    if (r.isNull()) return r;
    Rect s = r.standardized();
    if (m12 == 0 && m21 == 0 && m13 == 0 && m23 == 0 && m33 == 1) {
        // Offset and scale only (nearly every layer): two corners give the box, with the same sums.
        const double xa = s.minX() * m11 + m31, xb = s.maxX() * m11 + m31;
        const double ya = s.minY() * m22 + m32, yb = s.maxY() * m22 + m32;
        // A negative scale swaps the edges: x from 10 to 30 with m11 = -1 gives -10 and -30, hence
        // x0 = -30 and width 20.
        const double x0 = std::min(xa, xb), y0 = std::min(ya, yb);
        return {x0, y0, std::max(xa, xb) - x0, std::max(ya, yb) - y0};
    }
    Point c[4] = {{s.minX(), s.minY()}, {s.maxX(), s.minY()}, {s.maxX(), s.maxY()}, {s.minX(), s.maxY()}};
    // Start values beyond any real coordinate, so the first mapped corner replaces them all.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    int n = 0;
    for (auto& p : c) {
        Point q;
        // Corners that cannot be mapped are left out, so the box then spans only the remaining
        // ones; with none left the result is the null rectangle.
        if (!map(p, q)) continue;
        ++n;
        x0 = std::min(x0, q.x); y0 = std::min(y0, q.y); x1 = std::max(x1, q.x); y1 = std::max(y1, q.y);
    }
    if (n == 0) return Rect::null();
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ui
