// Values of animatable properties: interpolation and key-path access.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "LayerInternal.h"
#include "ui/Animation.h"

namespace ui {

namespace {

// Working form of a matrix whose parts can be blended or replaced one at a time. The defaults
// describe the identity, so a field that decompose leaves alone has no effect in compose. Angles
// are in radians, as atan2 and asin give them.
struct Decomposed {
    double tx = 0, ty = 0, tz = 0, sx = 1, sy = 1, sz = 1, rx = 0, ry = 0, rz = 0;
};

// Transform = scale, then rotations about x, y, z, then translation.
Transform3D compose(const Decomposed& d) {
    Transform3D t = Transform3D::scale(d.sx, d.sy, d.sz);
    // A zero angle skips its matrix, which saves a product and keeps a flat transform free of
    // rounding noise. The order x, y, z must match the formulas in decompose.
    if (d.rx != 0) t = t.concat(Transform3D::rotation(d.rx, 1, 0, 0));
    if (d.ry != 0) t = t.concat(Transform3D::rotation(d.ry, 0, 1, 0));
    if (d.rz != 0) t = t.concat(Transform3D::rotation(d.rz, 0, 0, 1));
    // Translation comes last, so it is neither scaled nor rotated, and decompose can read tx, ty
    // and tz straight from the bottom row.
    return t.concat(Transform3D::translation(d.tx, d.ty, d.tz));
}

// Splits a matrix into the parts that compose multiplies together. The length of a row of the
// upper 3x3 block gives a scale, and the row divided by that length gives the entries from which
// the angles are read.
Decomposed decompose(const Transform3D& m) {
    Decomposed d;
    d.tx = m.m41; d.ty = m.m42; d.tz = m.m43;
    // A matrix that stays in the plane needs a single angle, and here a mirror can be told from
    // the determinant.
    if (m.m13 == 0 && m.m23 == 0 && m.m31 == 0 && m.m32 == 0 && m.m33 == 1) {
        d.sx = std::hypot(m.m11, m.m12);
        d.sy = std::hypot(m.m21, m.m22);
        double det = m.m11 * m.m22 - m.m12 * m.m21;
        // hypot loses the sign, so a negative determinant puts the mirror on y. For scale(-1, 1)
        // the result is sx 1, sy -1 and rz pi, which compose turns back into the same matrix.
        if (det < 0) d.sy = -d.sy;
        d.rz = std::atan2(m.m12, m.m11);
        return d;
    }
    d.sx = std::sqrt(m.m11 * m.m11 + m.m12 * m.m12 + m.m13 * m.m13);
    d.sy = std::sqrt(m.m21 * m.m21 + m.m22 * m.m22 + m.m23 * m.m23);
    d.sz = std::sqrt(m.m31 * m.m31 + m.m32 * m.m32 + m.m33 * m.m33);
    // The divisions below need nonzero lengths. A collapsed axis has no direction to read, so the
    // angles stay 0.
    if (d.sx == 0 || d.sy == 0 || d.sz == 0) return d;
    // Rows of the rotation R = Rx * Ry * Rz (row vectors).
    double r13 = m.m13 / d.sx, r11 = m.m11 / d.sx, r12 = m.m12 / d.sx;
    double r23 = m.m23 / d.sy, r33 = m.m33 / d.sz;
    // The first row of R is (cos ry cos rz, cos ry sin rz, -sin ry), hence the minus sign.
    // Rounding can push r13 slightly past 1, and without the clamp asin would return NaN.
    d.ry = std::asin(std::clamp(-r13, -1.0, 1.0));
    // At a quarter turn about y, cos(ry) vanishes and the entries used for rx and rz are all close
    // to 0. The x and z rotations then turn about the same axis, so rx is fixed at 0 and rz takes
    // the whole angle from the second row.
    if (std::abs(std::cos(d.ry)) > 1e-9) {
        d.rx = std::atan2(r23, r33);
        d.rz = std::atan2(r12, r11);
    } else {
        d.rx = 0;
        d.rz = std::atan2(-m.m21 / d.sy, m.m22 / d.sy);
    }
    return d;
}

// t is not limited to 0..1. Springs overshoot and rely on this: lerpd(10, 20, 1.1) is 21.
double lerpd(double a, double b, double t) { return a + (b - a) * t; }

// Copies v into out if it holds a T. On another type out stays untouched, and apply depends on
// that because it passes the layer's fields directly as out.
template <class T>
bool get(const AnimValue& v, T& out) {
    if (auto p = std::get_if<T>(&v)) { out = *p; return true; }
    return false;
}

// A number given where a size or point is expected stands for both components.
AnimValue promote(const AnimValue& v, const AnimValue& like) {
    if (v.index() == like.index()) return v;
    // Numbers are the one type that is widened. Other mismatches come back unchanged, so callers
    // must compare the indexes again afterwards.
    if (auto d = std::get_if<double>(&v)) {
        if (std::holds_alternative<Size>(like)) return Size{*d, *d};
        if (std::holds_alternative<Point>(like)) return Point{*d, *d};
    }
    return v;
}

}  // namespace

AnimValue interpolate(const AnimValue& from0, const AnimValue& to, double t) {
    // from takes the type of to first, then to takes the type of the result, so a lone number on
    // either side adapts. With 2 and Size{4, 6} the ends become Size{2, 2} and Size{4, 6}, which
    // gives Size{3, 5} at t = 0.5.
    AnimValue from = promote(from0, to);
    AnimValue to2 = promote(to, from);
    // Types that cannot be blended switch over at the halfway point. The check also protects
    // std::get below, which throws if the two alternatives differ.
    if (from.index() != to2.index()) return t < 0.5 ? from : to2;
    return std::visit([&](const auto& a) -> AnimValue {
        using T = std::decay_t<decltype(a)>;
        const T& b = std::get<T>(to2);
        if constexpr (std::is_same_v<T, double>) return lerpd(a, b, t);
        else if constexpr (std::is_same_v<T, Point>) return Point{lerpd(a.x, b.x, t), lerpd(a.y, b.y, t)};
        else if constexpr (std::is_same_v<T, Size>) return Size{lerpd(a.width, b.width, t), lerpd(a.height, b.height, t)};
        else if constexpr (std::is_same_v<T, Rect>)
            return Rect{lerpd(a.x(), b.x(), t), lerpd(a.y(), b.y(), t), lerpd(a.width(), b.width(), t),
                        lerpd(a.height(), b.height(), t)};
        else if constexpr (std::is_same_v<T, Color>) return a.lerp(b, t);
        else {
            // Matrices are blended by parts so that a rotation stays rigid. Halfway between 0 and
            // 90 degrees about z this gives 45 degrees at scale 1, while averaged elements would
            // shrink the picture to about 0.71.
            Decomposed da = decompose(a), db = decompose(b), r;
            if ((a.m34 != 0 || b.m34 != 0 || a.m14 != 0 || b.m14 != 0 || a.m24 != 0 || b.m24 != 0)) {
                // Perspective terms: element-wise.
                Transform3D m;
                // Decomposed has no place for these terms. The loop walks from m11 through sixteen
                // doubles, so it needs Transform3D to keep its elements contiguous.
                const double* pa = &a.m11; const double* pb = &b.m11; double* pm = &m.m11;
                for (int i = 0; i < 16; ++i) pm[i] = lerpd(pa[i], pb[i], t);
                return m;
            }
            r.tx = lerpd(da.tx, db.tx, t); r.ty = lerpd(da.ty, db.ty, t); r.tz = lerpd(da.tz, db.tz, t);
            r.sx = lerpd(da.sx, db.sx, t); r.sy = lerpd(da.sy, db.sy, t); r.sz = lerpd(da.sz, db.sz, t);
            // Angles are blended as plain numbers. Those read from a matrix lie within -pi..pi, so
            // two matrices a full turn apart show no motion; animating "transform.rotation.z" with
            // numbers can go round more than once.
            r.rx = lerpd(da.rx, db.rx, t); r.ry = lerpd(da.ry, db.ry, t); r.rz = lerpd(da.rz, db.rz, t);
            return compose(r);
        }
    }, from);
}

// Sum used for by-values, additive and cumulative animations. If the types still differ after
// promotion, the first operand is returned unchanged. For matrices b0 acts first and a0 after it,
// so the order of the arguments matters.
AnimValue addValues(const AnimValue& a0, const AnimValue& b0) {
    AnimValue a = promote(a0, b0), b = promote(b0, a);
    if (a.index() != b.index()) return a;
    return std::visit([&](const auto& x) -> AnimValue {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, double>) return x + y;
        else if constexpr (std::is_same_v<T, Point>) return x + y;
        else if constexpr (std::is_same_v<T, Size>) return Size{x.width + y.width, x.height + y.height};
        else if constexpr (std::is_same_v<T, Rect>)
            return Rect{x.x() + y.x(), x.y() + y.y(), x.width() + y.width(), x.height() + y.height()};
        else if constexpr (std::is_same_v<T, Color>) return Color{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
        else return y.concat(x);
    }, a);
}

// For matrices the difference is a0 followed by the inverse of b0, so two equal invertible
// matrices give the identity. Types that do not match return the first operand, as in addValues.
AnimValue subtractValues(const AnimValue& a0, const AnimValue& b0) {
    AnimValue a = promote(a0, b0), b = promote(b0, a);
    if (a.index() != b.index()) return a;
    return std::visit([&](const auto& x) -> AnimValue {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, double>) return x - y;
        else if constexpr (std::is_same_v<T, Point>) return x - y;
        else if constexpr (std::is_same_v<T, Size>) return Size{x.width - y.width, x.height - y.height};
        else if constexpr (std::is_same_v<T, Rect>)
            return Rect{x.x() - y.x(), x.y() - y.y(), x.width() - y.width(), x.height() - y.height()};
        else if constexpr (std::is_same_v<T, Color>) return Color{x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
        else return x.concat(y.inverted());
    }, a);
}

// Length that keyframeValue uses to pace key frames. It has to be comparable just within one list
// of values: points (0, 0) and (3, 4) are 5 apart, while colours and matrices sum the absolute
// differences of their elements. Mismatched types count as 0 apart.
double valueDistance(const AnimValue& a0, const AnimValue& b0) {
    AnimValue a = promote(a0, b0), b = promote(b0, a);
    if (a.index() != b.index()) return 0;
    return std::visit([&](const auto& x) -> double {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, double>) return std::abs(x - y);
        else if constexpr (std::is_same_v<T, Point>) return std::hypot(x.x - y.x, x.y - y.y);
        else if constexpr (std::is_same_v<T, Size>) return std::hypot(x.width - y.width, x.height - y.height);
        else if constexpr (std::is_same_v<T, Rect>)
            return std::hypot(x.x() - y.x(), x.y() - y.y()) + std::hypot(x.width() - y.width(), x.height() - y.height());
        else if constexpr (std::is_same_v<T, Color>)
            return std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b) + std::abs(x.a - y.a);
        else {
            double s = 0;
            const double* p = &x.m11; const double* q = &y.m11;
            for (int i = 0; i < 16; ++i) s += std::abs(p[i] - q[i]);
            return s;
        }
    }, a);
}

namespace anim {

static bool num(const AnimValue& v, double& out) { return get(v, out); }

// Stores v in the property named by k. Returns false for an unknown key or a value of the wrong
// type and then leaves p as it was. Numbers are not promoted here, so a number for "position" is
// refused. A new key belongs in read as well, because addAnimation takes missing ends from there.
bool apply(LayerProps& p, const std::string& k, const AnimValue& v) {
    double d;
    if (k == "position") return get(v, p.position);
    if (k == "position.x") return num(v, p.position.x);
    if (k == "position.y") return num(v, p.position.y);
    if (k == "bounds") return get(v, p.bounds);
    if (k == "bounds.size" || k == "size") {
        if (get(v, p.bounds.size)) return true;
        return false;
    }
    if (k == "bounds.origin") return get(v, p.bounds.origin);
    if (k == "bounds.size.width") return num(v, p.bounds.size.width);
    if (k == "bounds.size.height") return num(v, p.bounds.size.height);
    if (k == "frame") {
        Rect r;
        if (!get(v, r)) return false;
        p.bounds.size = r.size;
        // The frame is not stored; it is turned into a size and a position, and bounds.origin
        // keeps its value. Frame (10, 20, 100, 50) with anchor (0.5, 0.5) gives position (60, 45).
        p.position = {r.x() + r.width() * p.anchorPoint.x, r.y() + r.height() * p.anchorPoint.y};
        return true;
    }
    if (k == "anchorPoint") return get(v, p.anchorPoint);
    if (k == "zPosition") return num(v, p.zPosition);
    if (k == "opacity") return num(v, p.opacity);
    // A flag animates as a number, so a blend from 0 to 1 hides the layer once it has passed 0.5.
    if (k == "hidden") { if (!num(v, d)) return false; p.hidden = d > 0.5; return true; }
    if (k == "transform") return get(v, p.transform);
    if (k == "sublayerTransform") return get(v, p.sublayerTransform);
    if (k.rfind("transform.", 0) == 0) {
        // The matrix is split, the named part replaced in the copy c, and the matrix rebuilt at
        // the end. The prefix "transform." is 10 characters long, so "transform.scale.x" leaves
        // "scale.x".
        Decomposed c = decompose(p.transform);
        std::string sub = k.substr(10);
        Size s;
        Point pt;
        if (sub == "scale") {
            // A number scales all three axes, while a Size sets x and y and leaves z alone.
            if (num(v, d)) { c.sx = c.sy = c.sz = d; }
            else if (get(v, s)) { c.sx = s.width; c.sy = s.height; }
            else return false;
        } else if (sub == "scale.x") { if (!num(v, c.sx)) return false; }
        else if (sub == "scale.y") { if (!num(v, c.sy)) return false; }
        else if (sub == "scale.z") { if (!num(v, c.sz)) return false; }
        else if (sub == "rotation" || sub == "rotation.z") { if (!num(v, c.rz)) return false; }
        else if (sub == "rotation.x") { if (!num(v, c.rx)) return false; }
        else if (sub == "rotation.y") { if (!num(v, c.ry)) return false; }
        else if (sub == "translation") {
            if (get(v, s)) { c.tx = s.width; c.ty = s.height; }
            else if (get(v, pt)) { c.tx = pt.x; c.ty = pt.y; }
            else return false;
        } else if (sub == "translation.x") { if (!num(v, c.tx)) return false; }
        else if (sub == "translation.y") { if (!num(v, c.ty)) return false; }
        else if (sub == "translation.z") { if (!num(v, c.tz)) return false; }
        else return false;
        // Reached after a value was accepted. The early returns above leave p.transform untouched,
        // since they have changed nothing but c.
        p.transform = compose(c);
        return true;
    }
    if (k == "backgroundColor") return get(v, p.backgroundColor);
    if (k == "borderColor") return get(v, p.borderColor);
    if (k == "borderWidth") return num(v, p.borderWidth);
    if (k == "cornerRadius") return num(v, p.cornerRadius);
    if (k == "shadowColor") return get(v, p.shadowColor);
    if (k == "shadowOpacity") return num(v, p.shadowOpacity);
    if (k == "shadowOffset") return get(v, p.shadowOffset);
    if (k == "shadowRadius") return num(v, p.shadowRadius);
    if (k == "contentsRect") return get(v, p.contentsRect);
    if (k == "contentsCenter") return get(v, p.contentsCenter);
    if (k == "fillColor") return get(v, p.fillColor);
    if (k == "strokeColor") return get(v, p.strokeColor);
    if (k == "lineWidth") return num(v, p.lineWidth);
    if (k == "strokeStart") return num(v, p.strokeStart);
    if (k == "strokeEnd") return num(v, p.strokeEnd);
    if (k == "lineDashPhase") return num(v, p.lineDashPhase);
    return false;
}

// Counterpart of apply with the same keys; an unknown key gives nullopt. The type returned here
// decides how a number at the other end of an animation is promoted.
std::optional<AnimValue> read(const LayerProps& p, const std::string& k) {
    if (k == "position") return p.position;
    if (k == "position.x") return p.position.x;
    if (k == "position.y") return p.position.y;
    if (k == "bounds") return p.bounds;
    if (k == "bounds.size" || k == "size") return p.bounds.size;
    if (k == "bounds.origin") return p.bounds.origin;
    if (k == "bounds.size.width") return p.bounds.size.width;
    if (k == "bounds.size.height") return p.bounds.size.height;
    // Inverse of the frame case in apply: position (60, 45), size 100 by 50 and anchor (0.5, 0.5)
    // give back the origin (10, 20).
    if (k == "frame")
        return Rect{p.position.x - p.bounds.width() * p.anchorPoint.x, p.position.y - p.bounds.height() * p.anchorPoint.y,
                    p.bounds.width(), p.bounds.height()};
    if (k == "anchorPoint") return p.anchorPoint;
    if (k == "zPosition") return p.zPosition;
    if (k == "opacity") return p.opacity;
    if (k == "hidden") return p.hidden ? 1.0 : 0.0;
    if (k == "transform") return p.transform;
    if (k == "sublayerTransform") return p.sublayerTransform;
    if (k.rfind("transform.", 0) == 0) {
        Decomposed c = decompose(p.transform);
        std::string sub = k.substr(10);
        // Given as a Size, so a target of 2 is promoted to Size{2, 2}. Blending then yields Size
        // values, and apply leaves the z scale alone.
        if (sub == "scale") return Size{c.sx, c.sy};
        if (sub == "scale.x") return c.sx;
        if (sub == "scale.y") return c.sy;
        if (sub == "scale.z") return c.sz;
        if (sub == "rotation" || sub == "rotation.z") return c.rz;
        if (sub == "rotation.x") return c.rx;
        if (sub == "rotation.y") return c.ry;
        if (sub == "translation") return Size{c.tx, c.ty};
        if (sub == "translation.x") return c.tx;
        if (sub == "translation.y") return c.ty;
        if (sub == "translation.z") return c.tz;
        return std::nullopt;
    }
    if (k == "backgroundColor") return p.backgroundColor;
    if (k == "borderColor") return p.borderColor;
    if (k == "borderWidth") return p.borderWidth;
    if (k == "cornerRadius") return p.cornerRadius;
    if (k == "shadowColor") return p.shadowColor;
    if (k == "shadowOpacity") return p.shadowOpacity;
    if (k == "shadowOffset") return p.shadowOffset;
    if (k == "shadowRadius") return p.shadowRadius;
    if (k == "contentsRect") return p.contentsRect;
    if (k == "contentsCenter") return p.contentsCenter;
    if (k == "fillColor") return p.fillColor;
    if (k == "strokeColor") return p.strokeColor;
    if (k == "lineWidth") return p.lineWidth;
    if (k == "strokeStart") return p.strokeStart;
    if (k == "strokeEnd") return p.strokeEnd;
    if (k == "lineDashPhase") return p.lineDashPhase;
    return std::nullopt;
}

}  // namespace anim
}  // namespace ui
