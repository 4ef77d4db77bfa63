#pragma once
// Vector paths: lines, curves, arcs (both ways), arc-to-point, rounded rects
// with chosen corners, ellipses. Non-zero or even-odd containment.

#include <memory>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

enum class RectCorner : unsigned {
    TopLeft = 1,
    TopRight = 2,
    BottomLeft = 4,
    BottomRight = 8,
    All = 15,
};
constexpr unsigned operator|(RectCorner a, RectCorner b) { return unsigned(a) | unsigned(b); }
constexpr unsigned operator|(unsigned a, RectCorner b) { return a | unsigned(b); }

enum class FillRule { NonZero, EvenOdd };

class Path {
public:
    enum class Op { Move, Line, Quad, Cubic, Close };
    struct Element {
        Op op;
        Point p[3];
    };

    Path() = default;
    static Path rect(const Rect& r);
    static Path ellipse(const Rect& r);
    static Path roundedRect(const Rect& r, double radius);
    // Only the corners in `corners` (RectCorner bits) rounded, radii per axis.
    static Path roundedRect(const Rect& r, unsigned corners, Size radii);
    // An arc from start to end angle (radians, 0 = +x, angles grow towards +y).
    static Path arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

    void moveTo(Point p);
    void lineTo(Point p);
    void quadTo(Point control, Point end);
    void curveTo(Point c1, Point c2, Point end);
    void close();
    // `clockwise` as seen on screen (y down). Connects from the current point with a line.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The arc tangent to (current -> p1) and (p1 -> p2) with the radius; a
    // line to the tangent point first.
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect& r);
    void addEllipse(const Rect& r);
    void addRoundedRect(const Rect& r, unsigned corners, Size radii);
    void addPath(const Path& other);
    void addLines(const std::vector<Point>& points);

    bool isEmpty() const { return elements_.empty(); }
    Point currentPoint() const { return current_; }
    const std::vector<Element>& elements() const { return elements_; }
    // Bounds of the points, control points included.
    Rect boundingBox() const;
    // Bounds of the curve itself.
    Rect pathBoundingBox() const;
    bool contains(Point p, FillRule rule = FillRule::NonZero) const;
    Path transformed(const AffineTransform& t) const;
    // Polyline approximation of each subpath (flatness in points).
    std::vector<std::vector<Point>> flattened(double flatness = 0.25) const;
    // Length along the flattened path.
    double length() const;
    // Point and tangent angle at `distance` along the path.
    Point pointAtLength(double distance, double* angle = nullptr) const;
    bool operator==(const Path& o) const;

private:
    std::vector<Element> elements_;
    Point current_;
    Point subpathStart_;
    bool hasCurrent_ = false;
};

}  // namespace ui
