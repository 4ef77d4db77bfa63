/*
 * Provides plain value types in doubles for points, sizes, rects, insets and transforms. Rect
 * reserves one value, the null rect with an infinite origin, as the answer of intersection and
 * insetBy when nothing is left, and united treats it as nothing to add. Both transform types share
 * one order: concat runs this first, while translated, scaled and rotated put their step in front.
 * Projection cuts either transform down to the nine numbers a flat layer needs, and
 * AffineTransform maps rects through it. No state is shared; results come back as new values,
 * except that Projection's invert and map write to an out argument.
 */
#pragma once
// Geometry of the view tree, in points: top-left origin, y grows downwards.
// Transforms use the row-vector convention of the layer model: a point p maps
// to p * M, so A.concat(B) applies A first, then B.

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

struct Point {
    double x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(double ax, double ay) : x(ax), y(ay) {}
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    constexpr Size operator*(double s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size&) const = default;
    // A negative side counts as empty here, whereas Rect::isEmpty() tests for exactly 0, because a
    // rect with negative sides still covers an area.
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
    // Compares the stored numbers exactly, so {10, 0, -4, 5} and {6, 0, 4, 5} are unequal although
    // they cover the same area.
    constexpr bool operator==(const Rect&) const = default;

    // Null means no rect at all and differs from the default rect, which is empty but has a place
    // at (0, 0).
    static Rect null() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {inf, inf, 0, 0};
    }
    // One infinite coordinate is enough. Moving a null rect by a finite amount leaves it null,
    // since infinity plus a number stays infinite.
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

    // A rect with negative sizes is read as its standardised form.
    Rect standardized() const {
        Rect r = *this;
        // The origin must move before the sign flips: x 10 with width -4 becomes x 6 with width 4.
        if (r.size.width < 0) { r.origin.x += r.size.width; r.size.width = -r.size.width; }
        if (r.size.height < 0) { r.origin.y += r.size.height; r.size.height = -r.size.height; }
        return r;
    }
    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // The min and max accessors accept negative sizes without standardising first: x 10 with width
    // -4 gives minX 6 and maxX 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // Half-open containment (a point on the right or bottom edge is outside).
    bool contains(Point p) const {
        return !isNull() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Edges are inclusive here, unlike for a point, so a rect contains itself. Null neither
    // contains nor is contained.
    bool contains(const Rect& r) const {
        if (isNull() || r.isNull()) return false;
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    // Rects that only share an edge do not intersect: their intersection is not null but has a
    // zero side, so the isEmpty test is needed as well.
    bool intersects(const Rect& r) const { return !intersection(r).isNull() && !intersection(r).isEmpty(); }
    Rect intersection(const Rect& r) const {
        if (isNull() || r.isNull()) return null();
        double x0 = std::max(minX(), r.minX()), x1 = std::min(maxX(), r.maxX());
        double y0 = std::max(minY(), r.minY()), y1 = std::min(maxY(), r.maxY());
        // Strictly less, so touching rects keep their shared edge: {0, 0, 10, 10} and {10, 0, 5,
        // 10} give {10, 0, 0, 10}, and only a real gap gives null.
        if (x1 < x0 || y1 < y0) return null();
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Rect united(const Rect& r) const {
        // Null is the neutral start for gathering a bounding box. The default rect is not: united
        // with {10, 10, 5, 5} it gives {0, 0, 15, 15}, because its corner at (0, 0) counts.
        if (isNull()) return r.standardized();
        if (r.isNull()) return standardized();
        double x0 = std::min(minX(), r.minX()), x1 = std::max(maxX(), r.maxX());
        double y0 = std::min(minY(), r.minY()), y1 = std::max(maxY(), r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Negative amounts grow the rect. Shrinking {0, 0, 10, 10} by 5 on each side leaves the empty
    // rect {5, 5, 0, 0}; by 6 the sizes would be -2 and the result is null.
    Rect insetBy(double dx, double dy) const {
        Rect r = standardized();
        r.origin.x += dx; r.origin.y += dy; r.size.width -= 2 * dx; r.size.height -= 2 * dy;
        if (r.size.width < 0 || r.size.height < 0) return null();
        return r;
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Smallest rect of whole numbers containing this one.
    Rect integral() const {
        // Without this return a null rect would compute infinity minus infinity, which is NaN.
        if (isNull()) return *this;
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        // Each edge is rounded outwards by itself, so the size can grow by more than rounding it
        // up would: {0.5, 0.5, 1, 1} becomes {0, 0, 2, 2}.
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    constexpr EdgeInsets() = default;
    // The order runs top, left, bottom, right, so the vertical inset comes before the horizontal
    // one, unlike x and y elsewhere.
    constexpr EdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}
    constexpr bool operator==(const EdgeInsets&) const = default;
    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    Rect apply(const Rect& r) const {
        // Works on the stored origin and size without standardising or clamping, so callers pass a
        // rect with positive sizes. Negative insets enlarge it.
        return {r.origin.x + left, r.origin.y + top, r.size.width - left - right, r.size.height - top - bottom};
    }
};

// 2D affine transform [a b 0; c d 0; tx ty 1].
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    constexpr bool operator==(const AffineTransform&) const = default;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians) {
        double s = std::sin(radians), co = std::cos(radians);
        // Sends (1, 0) to (cos, sin). As y grows downwards, a positive angle turns clockwise on
        // screen.
        return {co, s, -s, co, 0, 0};
    }
    constexpr bool isIdentity() const { return *this == AffineTransform(); }

    // this first, then t.
    constexpr AffineTransform concat(const AffineTransform& t) const {
        // Order matters: scale(2, 2).concat(translation(10, 0)) sends x = 1 to 12, while the
        // reverse order sends it to 22.
        return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
                tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // Prepends an operation, as the platform's "translate/scale/rotate" do.
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    // The new step acts on the point before what is already there, so scale(2, 2).translated(10,
    // 0) moves by 20.
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    double determinant() const { return a * d - b * c; }
    // The identity's inverse is itself; a singular transform is returned unchanged.
    AffineTransform inverted() const {
        double det = determinant();
        // Only an exact 0 counts as singular. The result alone does not tell, so a caller that
        // must know checks determinant() first.
        if (det == 0) return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A size has no position, so tx and ty are left out. Sides keep their sign: a mirroring
    // scale(-1, 1) turns width 5 into -5.
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    Rect apply(const Rect& r) const;
};

// 4x4 transform of the layer model (m34 carries perspective).
struct Transform3D {
    // With row vectors the translation sits in the last row (m41, m42, m43), and the last column
    // yields w.
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    constexpr bool operator==(const Transform3D&) const = default;

    static constexpr Transform3D identity() { return {}; }
    static Transform3D translation(double x, double y, double z);
    static Transform3D scale(double sx, double sy, double sz);
    // Rotation by `angle` radians about the axis (x, y, z).
    static Transform3D rotation(double angle, double x, double y, double z);
    static Transform3D fromAffine(const AffineTransform& t);

    bool isIdentity() const { return *this == Transform3D(); }
    bool isAffine() const;
    AffineTransform toAffine() const;
    // this first, then t.
    Transform3D concat(const Transform3D& t) const;
    // Like the affine versions, these prepend: the new step runs before the existing transform.
    Transform3D translated(double x, double y, double z) const { return translation(x, y, z).concat(*this); }
    Transform3D scaled(double sx, double sy, double sz) const { return scale(sx, sy, sz).concat(*this); }
    Transform3D rotated(double angle, double x, double y, double z) const {
        return rotation(angle, x, y, z).concat(*this);
    }
    Transform3D inverted() const;  // unchanged when singular
};

// The flat projection of a layer plane (z = 0) through a 3D transform:
// a 3x3 homogeneous matrix, row-vector convention (x' = (x*m11 + y*m21 + m31) / w).
struct Projection {
    // The third column gives the divisor w = x*m13 + y*m23 + m33, and the third row holds the
    // translation.
    double m11 = 1, m12 = 0, m13 = 0;
    double m21 = 0, m22 = 1, m23 = 0;
    double m31 = 0, m32 = 0, m33 = 1;

    static Projection fromTransform(const Transform3D& t) {
        // The third row is multiplied by z = 0 and the resulting z is not needed, so both are
        // dropped. Perspective in m34 therefore shows only once a concat has carried it into m14,
        // m24 or m44, as when a tilt comes before it.
        return {t.m11, t.m12, t.m14, t.m21, t.m22, t.m24, t.m41, t.m42, t.m44};
    }
    static Projection fromAffine(const AffineTransform& t) { return {t.a, t.b, 0, t.c, t.d, 0, t.tx, t.ty, 1}; }
    // Under these three conditions w is 1 for every point, so no division is needed.
    bool isAffine() const { return m13 == 0 && m23 == 0 && m33 == 1; }
    Projection concat(const Projection& o) const;
    // False when singular.
    bool invert(Projection& out) const;
    // A point behind the eye (w <= 0) gives false.
    bool map(Point p, Point& out) const;
    Rect mapRect(const Rect& r) const;  // bounding box of the mapped corners
};

// Defined down here because it needs the complete Projection type. A rotated rect comes back as
// its upright bounding box, so applying the inverse need not restore the original.
inline Rect AffineTransform::apply(const Rect& r) const { return Projection::fromAffine(*this).mapRect(r); }

}  // namespace ui
