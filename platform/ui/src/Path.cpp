/*
 * Builds vector paths as a list of move, line, quad, cubic and close elements, and answers
 * questions about them. The adding methods reduce arcs, ellipses and rounded corners to cubics,
 * and keep current_ and subpathStart_ in step so that the next segment knows where to begin. Hit
 * tests, lengths, tight bounds and points along the path do not solve the curves: they call
 * flattened() and work on its polylines, so their results for curves are approximate.
 */
#include "ui/Path.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
}  // namespace

Path Path::rect(const Rect& r) { Path p; p.addRect(r); return p; }
Path Path::ellipse(const Rect& r) { Path p; p.addEllipse(r); return p; }
Path Path::roundedRect(const Rect& r, double radius) {
    Path p;
    p.addRoundedRect(r, unsigned(RectCorner::All), {radius, radius});
    return p;
}
Path Path::roundedRect(const Rect& r, unsigned corners, Size radii) {
    Path p;
    p.addRoundedRect(r, corners, radii);
    return p;
}
Path Path::arc(Point c, double radius, double a0, double a1, bool cw) {
    Path p;
    p.addArc(c, radius, a0, a1, cw);
    return p;
}

void Path::moveTo(Point p) {
    elements_.push_back({Op::Move, {p, {}, {}}});
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
}
void Path::lineTo(Point p) {
    // Without a current point a line has nowhere to start, so it becomes a move.
    if (!hasCurrent_) { moveTo(p); return; }
    elements_.push_back({Op::Line, {p, {}, {}}});
    current_ = p;
}
void Path::quadTo(Point c, Point e) {
    // With no current point the curve starts at its first control point.
    if (!hasCurrent_) moveTo(c);
    elements_.push_back({Op::Quad, {c, e, {}}});
    current_ = e;
}
void Path::curveTo(Point c1, Point c2, Point e) {
    if (!hasCurrent_) moveTo(c1);
    elements_.push_back({Op::Cubic, {c1, c2, e}});
    current_ = e;
}
void Path::close() {
    if (!hasCurrent_) return;
    elements_.push_back({Op::Close, {}});
    // The pen returns to the subpath's start: after (0,0), (10,0), (10,10) and close, the next
    // line begins at (0,0).
    current_ = subpathStart_;
}

// Adds an arc from angle a0 to a1, with `cw` meaning growing angles. A sweep against that
// direction is wrapped: from 0 to -π/2 with cw gives 3π/2, drawn as three cubics. A sweep of more
// than one turn is cut to a full circle.
void Path::addArc(Point c, double r, double a0, double a1, bool cw) {
    double delta = a1 - a0;
    if (cw) {
        if (delta < 0) {
            delta = std::fmod(delta, kTwoPi) + kTwoPi;
        } else if (delta > kTwoPi) {
            delta = kTwoPi;
        }
    } else {
        if (delta > 0) {
            delta = std::fmod(delta, kTwoPi) - kTwoPi;
        } else if (delta < -kTwoPi) {
            delta = -kTwoPi;
        }
    }
    Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    // An open path is joined to the arc's start by a straight line.
    if (hasCurrent_) lineTo(start);
    else moveTo(start);
    if (r <= 0 || delta == 0) return;
    // At most a quarter turn per cubic keeps the error small. The 1e-9 stops rounding from giving
    // an exact quarter a second segment.
    int segs = int(std::ceil(std::abs(delta) / (kPi / 2) - 1e-9));
    if (segs < 1) segs = 1;
    double step = delta / segs;
    // Handle length for a unit circle, about 0.5523 for a quarter turn. It takes the sign of step,
    // so the handles also point the right way for falling angles.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0;
    for (int i = 0; i < segs; ++i) {
        double b = a + step;
        Point p0{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        Point p3{c.x + r * std::cos(b), c.y + r * std::sin(b)};
        Point c1{p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
        Point c2{p3.x + k * r * std::sin(b), p3.y - k * r * std::cos(b)};
        curveTo(c1, c2, p3);
        a = b;
    }
}

// Rounds the corner at p1 with a circle touching both legs. From (0,0) with p1 (10,0), p2 (10,10)
// and radius 2, the tangent points are (8,0) and (10,2) and the centre is (8,2); the path runs to
// (8,0) and then turns a quarter.
void Path::addArcToPoint(Point p1, Point p2, double radius) {
    if (!hasCurrent_) { moveTo(p1); return; }
    Point p0 = current_;
    double l0 = dist(p0, p1), l2 = dist(p1, p2);
    if (radius <= 0 || l0 < 1e-9 || l2 < 1e-9) { lineTo(p1); return; }
    Point u{(p0.x - p1.x) / l0, (p0.y - p1.y) / l0};
    Point v{(p2.x - p1.x) / l2, (p2.y - p1.y) / l2};
    double cosT = u.x * v.x + u.y * v.y;
    // Rounding can push the cosine just past 1, where acos would give NaN.
    double theta = std::acos(std::clamp(cosT, -1.0, 1.0));
    // Legs that fold back or run straight on have no corner to round, and the divisions below
    // would be by zero or nearly so.
    if (theta < 1e-9 || std::abs(theta - kPi) < 1e-9) { lineTo(p1); return; }
    double d = radius / std::tan(theta / 2);
    Point t1{p1.x + u.x * d, p1.y + u.y * d};
    Point t2{p1.x + v.x * d, p1.y + v.y * d};
    Point bis{u.x + v.x, u.y + v.y};
    double bl = std::hypot(bis.x, bis.y);
    double cd = radius / std::sin(theta / 2);
    Point c{p1.x + bis.x / bl * cd, p1.y + bis.y / bl * cd};
    double a0 = std::atan2(t1.y - c.y, t1.x - c.x);
    double a1 = std::atan2(t2.y - c.y, t2.x - c.x);
    // The short way round.
    double cross = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
    lineTo(t1);
    addArc(c, radius, a0, a1, cross > 0);
}

void Path::addRect(const Rect& r0) {
    Rect r = r0.standardized();
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addEllipse(const Rect& r0) {
    Rect r = r0.standardized();
    double rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
    // The same handle length as in addArc() for a quarter turn, 4/3·tan(π/8).
    constexpr double k = 0.5522847498307936;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    close();
}

void Path::addRoundedRect(const Rect& r0, unsigned corners, Size radii) {
    Rect r = r0.standardized();
    // A radius reaches at most half its side: on a 100 by 40 rect, radii of 30 become 30 across
    // and 20 down.
    double rx = std::clamp(radii.width, 0.0, r.width() / 2), ry = std::clamp(radii.height, 0.0, r.height() / 2);
    if (corners == 0 || rx <= 0 || ry <= 0) { addRect(r); return; }
    constexpr double k = 0.5522847498307936;
    auto has = [&](RectCorner c) { return (corners & unsigned(c)) != 0; };
    double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    // Starts after the top left curve, which is drawn last and ends at this point.
    moveTo({has(RectCorner::TopLeft) ? x0 + rx : x0, y0});
    if (has(RectCorner::TopRight)) {
        lineTo({x1 - rx, y0});
        curveTo({x1 - rx + k * rx, y0}, {x1, y0 + ry - k * ry}, {x1, y0 + ry});
    } else {
        lineTo({x1, y0});
    }
    if (has(RectCorner::BottomRight)) {
        lineTo({x1, y1 - ry});
        curveTo({x1, y1 - ry + k * ry}, {x1 - rx + k * rx, y1}, {x1 - rx, y1});
    } else {
        lineTo({x1, y1});
    }
    if (has(RectCorner::BottomLeft)) {
        lineTo({x0 + rx, y1});
        curveTo({x0 + rx - k * rx, y1}, {x0, y1 - ry + k * ry}, {x0, y1 - ry});
    } else {
        lineTo({x0, y1});
    }
    // A square top left corner needs no branch of its own: close() draws the edge back to the
    // start.
    if (has(RectCorner::TopLeft)) {
        lineTo({x0, y0 + ry});
        curveTo({x0, y0 + ry - k * ry}, {x0 + rx - k * rx, y0}, {x0 + rx, y0});
    }
    close();
}

void Path::addPath(const Path& o) {
    for (const auto& e : o.elements_) elements_.push_back(e);
    // The pen carries on from the other path's end; a path without a current point leaves ours
    // alone.
    if (o.hasCurrent_) {
        current_ = o.current_;
        subpathStart_ = o.subpathStart_;
        hasCurrent_ = true;
    }
}

void Path::addLines(const std::vector<Point>& pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (i == 0) moveTo(pts[i]);
        else lineTo(pts[i]);
    }
}

// Takes in control points too, so the box can be larger than the curve. A quad from (0,0) over
// (5,10) to (10,0) gives a height of 10, while pathBoundingBox() gives about 5.
Rect Path::boundingBox() const {
    Rect b = Rect::null();
    for (const auto& e : elements_) {
        int n = e.op == Op::Move || e.op == Op::Line ? 1 : e.op == Op::Quad ? 2 : e.op == Op::Cubic ? 3 : 0;
        for (int i = 0; i < n; ++i) b = b.united({e.p[i], {0, 0}});
    }
    return b;
}

Rect Path::pathBoundingBox() const {
    Rect b = Rect::null();
    for (const auto& poly : flattened(0.05))
        for (const auto& p : poly) b = b.united({p, {0, 0}});
    return b;
}

// Turns each subpath into a polyline; a smaller flatness gives more points, with 0.01 as the
// floor. Subpaths of a single point, such as a lone move, are dropped at the end.
std::vector<std::vector<Point>> Path::flattened(double flatness) const {
    std::vector<std::vector<Point>> out;
    Point cur, start;
    auto ensure = [&]() {
        if (out.empty()) out.push_back({cur});
    };
    for (const auto& e : elements_) {
        switch (e.op) {
            case Op::Move:
                out.push_back({e.p[0]});
                cur = start = e.p[0];
                break;
            case Op::Line:
                ensure();
                out.back().push_back(e.p[0]);
                cur = e.p[0];
                break;
            case Op::Quad: {
                ensure();
                double len = dist(cur, e.p[0]) + dist(e.p[0], e.p[1]);
                // The step count grows with the root of the control polygon's length: length 100
                // at flatness 0.1 gives 31 steps here, and 47 for a cubic.
                int n = std::clamp(int(std::sqrt(len / std::max(flatness, 0.01))), 2, 200);
                for (int i = 1; i <= n; ++i) {
                    double t = double(i) / n;
                    out.back().push_back(lerp(lerp(cur, e.p[0], t), lerp(e.p[0], e.p[1], t), t));
                }
                cur = e.p[1];
                break;
            }
            case Op::Cubic: {
                ensure();
                double len = dist(cur, e.p[0]) + dist(e.p[0], e.p[1]) + dist(e.p[1], e.p[2]);
                int n = std::clamp(int(std::sqrt(len / std::max(flatness, 0.01)) * 1.5), 2, 300);
                for (int i = 1; i <= n; ++i) {
                    double t = double(i) / n;
                    Point a = lerp(cur, e.p[0], t), b = lerp(e.p[0], e.p[1], t), c = lerp(e.p[1], e.p[2], t);
                    out.back().push_back(lerp(lerp(a, b, t), lerp(b, c, t), t));
                }
                cur = e.p[2];
                break;
            }
            case Op::Close:
                if (!out.empty() && !out.back().empty()) out.back().push_back(start);
                cur = start;
                // A following segment starts a new subpath at the start point.
                out.push_back({start});
                break;
        }
    }
    std::vector<std::vector<Point>> cleaned;
    for (auto& poly : out)
        if (poly.size() > 1) cleaned.push_back(std::move(poly));
    return cleaned;
}

// Counts the edges crossed by a ray from p towards larger x. For a square inside another drawn the
// same way round, a point in the inner one has winding 2 and 2 crossings: inside by NonZero,
// outside by the other rule.
bool Path::contains(Point p, FillRule rule) const {
    int winding = 0, crossings = 0;
    for (const auto& poly : flattened(0.1)) {
        // Every subpath is implicitly closed for filling.
        std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            Point a = poly[i], b = poly[(i + 1) % n];
            // One end counts as on the ray's line and the other does not, so a vertex shared by
            // two edges is not counted twice.
            if (a.y <= p.y) {
                if (b.y > p.y) {
                    double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
                    if (cross > 0) { ++winding; ++crossings; }
                }
            } else if (b.y <= p.y) {
                double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
                if (cross < 0) { --winding; ++crossings; }
            }
        }
    }
    return rule == FillRule::NonZero ? winding != 0 : (crossings % 2) == 1;
}

Path Path::transformed(const AffineTransform& t) const {
    Path out = *this;
    for (auto& e : out.elements_)
        for (auto& pt : e.p) pt = t.apply(pt);
    // The pen moves along with the elements, so later segments join the transformed end.
    out.current_ = t.apply(current_);
    out.subpathStart_ = t.apply(subpathStart_);
    return out;
}

// Sums the straight pieces, including closing edges but not the jumps between subpaths.
double Path::length() const {
    double len = 0;
    for (const auto& poly : flattened(0.1))
        for (std::size_t i = 1; i < poly.size(); ++i) len += dist(poly[i - 1], poly[i]);
    return len;
}

// Walks the pieces and uses up d. On (0,0), (10,0), (10,10) with d 15, the first takes 10 and the
// remaining 5 land at (10,5) with angle π/2. A negative d gives the start; one past the end gives
// the last point and direction.
Point Path::pointAtLength(double d, double* angle) const {
    Point last;
    double ang = 0;
    bool any = false;
    for (const auto& poly : flattened(0.1)) {
        for (std::size_t i = 1; i < poly.size(); ++i) {
            double l = dist(poly[i - 1], poly[i]);
            // A piece without length has no direction, and dividing by it below would fail.
            if (l <= 0) continue;
            ang = std::atan2(poly[i].y - poly[i - 1].y, poly[i].x - poly[i - 1].x);
            if (d <= l) {
                if (angle) *angle = ang;
                return lerp(poly[i - 1], poly[i], std::max(0.0, d) / l);
            }
            d -= l;
            last = poly[i];
            any = true;
        }
        if (!any && !poly.empty()) last = poly.front();
    }
    if (angle) *angle = ang;
    return last;
}

bool Path::operator==(const Path& o) const {
    if (elements_.size() != o.elements_.size()) return false;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const auto &a = elements_[i], &b = o.elements_[i];
        if (a.op != b.op) return false;
        for (int k = 0; k < 3; ++k)
            if (!(a.p[k] == b.p[k])) return false;
    }
    return true;
}

}  // namespace ui
