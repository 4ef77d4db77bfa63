/*
 * Keeps circles and polylines in map points and draws them, rect by rect, into a canvas whose
 * origin is the corner of the overlay's bounding box. Changing a look property marks the overlay's
 * rect on the map for redrawing. The general path renderer builds a path on first use and draws it
 * whole; the circle and polyline renderers cut large shapes down to what can reach the rect. Line
 * widths are in screen points, so zoomScale, screen points per map point, converts them wherever a
 * distance is needed in map points.
 */
#include "geo/MapOverlay.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "geo/MapView.h"

namespace geo {

namespace {

// No points give the null rect; a single point gives a rect of zero size at that point, which is
// not null.
MapRect boundsOfPoints(const std::vector<MapPoint>& points) {
    if (points.empty()) return kMapRectNull;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const MapPoint& p : points) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

}  // namespace

// A negative radius becomes 0, and so does NaN, because std::max returns its first argument when
// the comparison fails. The metres are converted at the centre's latitude, which makes the shape a
// true disc in map points.
MapCircle::MapCircle(Coordinate center, double radiusMeters) : center_(center), radius_(std::max(0.0, radiusMeters)) {
    const MapPoint c = mapPointForCoordinate(center);
    const double r = radius_ * mapPointsPerMeterAtLatitude(center.latitude);
    bounds_ = {{c.x - r, c.y - r}, {2 * r, 2 * r}};
}

bool MapCircle::intersectsMapRect(const MapRect& rect) const {
    // The box test is the cheap first step. The clamp below finds the rect's nearest point to the
    // centre: with centre (10, 10), radius 5 and a rect starting at (14, 14), the boxes overlap,
    // but 16 + 16 = 32 exceeds 25, so the answer is false.
    if (!mapRectIntersects(bounds_, rect)) return false;
    const double r = bounds_.size.width / 2;
    const double cx = bounds_.origin.x + r, cy = bounds_.origin.y + r;
    const double dx = cx - std::clamp(cx, rect.minX(), rect.maxX());
    const double dy = cy - std::clamp(cy, rect.minY(), rect.maxY());
    return dx * dx + dy * dy <= r * r;
}

MapPolyline::MapPolyline(const std::vector<Coordinate>& coordinates) {
    points_.reserve(coordinates.size());
    for (const Coordinate& c : coordinates) points_.push_back(mapPointForCoordinate(c));
    bounds_ = boundsOfPoints(points_);
}

// The bounds are worked out from the member, as the parameter has been moved from; this needs
// points_ declared before bounds_ in the class.
MapPolyline::MapPolyline(std::vector<MapPoint> points) : points_(std::move(points)), bounds_(boundsOfPoints(points_)) {}

std::vector<Coordinate> MapPolyline::coordinates() const {
    std::vector<Coordinate> out;
    out.reserve(points_.size());
    for (const MapPoint& p : points_) out.push_back(coordinateForMapPoint(p));
    return out;
}

// The middle of the bounding box, which need not lie on the line. A line without points has no
// middle and gives the invalid coordinate.
Coordinate MapPolyline::coordinate() const {
    if (bounds_.isNull()) return kInvalidCoordinate;
    return coordinateForMapPoint({bounds_.origin.x + bounds_.size.width / 2, bounds_.origin.y + bounds_.size.height / 2});
}

// ---- MapOverlayRenderer

MapOverlayRenderer::MapOverlayRenderer(std::shared_ptr<MapOverlay> overlay) : overlay_(std::move(overlay)) {
    if (overlay_) {
        const MapRect b = overlay_->boundingMapRect();
        // Taken once, when the renderer is made. The four conversions below subtract or add this
        // origin, so paths already built depend on it staying the same.
        if (!b.isNull()) origin_ = b.origin;
    }
}

MapOverlayRenderer::~MapOverlayRenderer() = default;

void MapOverlayRenderer::drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas) {
    (void)mapRect; (void)zoomScale; (void)canvas;
}

void MapOverlayRenderer::setNeedsDisplay() {
    if (overlay_) setNeedsDisplayInMapRect(overlay_->boundingMapRect());
}

void MapOverlayRenderer::setNeedsDisplayInMapRect(const MapRect& rect) {
    // Without a map there is nothing to redraw, and a null rect covers nothing.
    if (map_ && !rect.isNull()) map_->overlayNeedsDisplay(*this, rect);
}

void MapOverlayRenderer::setNeedsDisplayInMapRect(const MapRect& rect, double zoomScale) {
    (void)zoomScale;  // every zoom's tiles of the rect go
    setNeedsDisplayInMapRect(rect);
}

ui::Point MapOverlayRenderer::pointForMapPoint(const MapPoint& p) const { return {p.x - origin_.x, p.y - origin_.y}; }

MapPoint MapOverlayRenderer::mapPointForPoint(ui::Point p) const { return {p.x + origin_.x, p.y + origin_.y}; }

ui::Rect MapOverlayRenderer::rectForMapRect(const MapRect& r) const {
    // Null is passed on as null; shifting it by the origin could turn it into an ordinary rect.
    if (r.isNull()) return ui::Rect::null();
    return {r.origin.x - origin_.x, r.origin.y - origin_.y, r.size.width, r.size.height};
}

MapRect MapOverlayRenderer::mapRectForRect(const ui::Rect& r) const {
    if (r.isNull()) return kMapRectNull;
    const ui::Rect s = r.standardized();
    return {{s.origin.x + origin_.x, s.origin.y + origin_.y}, {s.size.width, s.size.height}};
}

void MapOverlayRenderer::setAlpha(double a) {
    alpha_ = std::clamp(a, 0.0, 1.0);
    setNeedsDisplay();
}

// ---- MapOverlayPathRenderer

void MapOverlayPathRenderer::setFillColor(std::optional<ui::Color> c) { fillColor_ = c; setNeedsDisplay(); }
void MapOverlayPathRenderer::setStrokeColor(std::optional<ui::Color> c) { strokeColor_ = c; setNeedsDisplay(); }
void MapOverlayPathRenderer::setLineWidth(double w) { lineWidth_ = w; setNeedsDisplay(); }
void MapOverlayPathRenderer::setLineJoin(ui::LineJoin j) { lineJoin_ = j; setNeedsDisplay(); }
void MapOverlayPathRenderer::setLineCap(ui::LineCap c) { lineCap_ = c; setNeedsDisplay(); }
void MapOverlayPathRenderer::setMiterLimit(double m) { miterLimit_ = m; setNeedsDisplay(); }

const std::optional<ui::Path>& MapOverlayPathRenderer::path() {
    // Built on first use by the subclass's createPath. When that sets nothing the result is empty,
    // and the next call tries again.
    if (!path_) createPath();
    return path_;
}

void MapOverlayPathRenderer::invalidatePath() {
    path_.reset();
    setNeedsDisplay();
}

void MapOverlayPathRenderer::applyStrokeProperties(ui::Canvas& canvas, double zoomScale) const {
    if (strokeColor_) canvas.setStrokeColor(*strokeColor_);
    // The canvas is in map points, so the width is divided by the scale: 3 points at zoomScale
    // 0.25 are 12 map points. strokeInScreenPoints later replaces this width with its own, so the
    // value counts for drawing that strokes the canvas directly.
    canvas.setLineWidth(zoomScale > 0 ? lineWidth_ / zoomScale : lineWidth_);
    canvas.setLineJoin(lineJoin_);
    canvas.setLineCap(lineCap_);
    canvas.setMiterLimit(miterLimit_);
}

void MapOverlayPathRenderer::applyFillProperties(ui::Canvas& canvas, double zoomScale) const {
    (void)zoomScale;
    if (fillColor_) canvas.setFillColor(*fillColor_);
}

// Applies the canvas transform to the path itself and cancels it on the canvas. The shape lands in
// the same place, but the rasteriser is handed coordinates already at their final size. The
// transform has to be invertible.
void MapOverlayRenderer::fillInScreenPoints(ui::Canvas& canvas, const ui::Path& path) {
    const ui::AffineTransform t = canvas.transform();
    canvas.save();
    canvas.concat(t.inverted());
    canvas.fillPath(path.transformed(t));
    canvas.restore();
}

void MapOverlayRenderer::strokeInScreenPoints(ui::Canvas& canvas, const ui::Path& path, double widthPoints) {
    const ui::AffineTransform t = canvas.transform();
    canvas.save();
    canvas.concat(t.inverted());
    // Set after the transform is cancelled, so the zoom does not scale the width.
    canvas.setLineWidth(widthPoints);
    canvas.strokePath(path.transformed(t));
    canvas.restore();
}

void MapOverlayPathRenderer::fillPath(const ui::Path& path, ui::Canvas& canvas) { fillInScreenPoints(canvas, path); }

void MapOverlayPathRenderer::strokePath(const ui::Path& path, ui::Canvas& canvas) {
    strokeInScreenPoints(canvas, path, lineWidth_);
}

void MapOverlayPathRenderer::drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas) {
    (void)mapRect;
    const std::optional<ui::Path>& p = path();
    if (!p || p->isEmpty()) return;
    // The fill goes first so that the stroke lies over its edge. Each has its own save and
    // restore, which keeps one's settings from leaking into the other.
    if (fillColor_) {
        canvas.save();
        applyFillProperties(canvas, zoomScale);
        fillPath(*p, canvas);
        canvas.restore();
    }
    if (strokeColor_ && lineWidth_ > 0) {
        canvas.save();
        applyStrokeProperties(canvas, zoomScale);
        strokePath(*p, canvas);
        canvas.restore();
    }
}

// How far from its centre line a stroke may paint. A miter tip reaches up to half the miter limit
// times the width: width 4 and limit 10 give 20, plus the edge room. For other joins one full
// width is enough, as even a square cap's corner is about 0.71 widths away.
double MapOverlayPathRenderer::strokeReachPoints() const {
    const double tip = lineJoin_ == ui::LineJoin::Miter ? std::max(1.0, miterLimit_ / 2) : 1.0;
    return lineWidth_ * tip + kEdgeRoomPoints;
}

// ---- Long lines in pieces

namespace {

// Screen points of a piece: a longer segment is stroked in pieces of a fixed
// lattice along it, only those reaching the drawn rect. The rasteriser's
// cost follows the length it is handed (a segment to a point 5,000 km away
// is millions of points long), and the pieces do not depend on the drawn
// rect, so a part of a tile draws the pixels the whole tile draws.
constexpr double kPiecePoints = 1024;

// The parameters [t0, t1] of the segment a→b inside [x0, x1] × [y0, y1]
// (Liang–Barsky), or nothing when it misses it or is not a number.
template <class P>
std::optional<std::pair<double, double>> insideRange(const P& a, const P& b, double x0, double y0, double x1, double y1) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Checked first, because NaN makes the comparisons below false and would let a bad segment
    // through.
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(a.x) || !std::isfinite(a.y)) return std::nullopt;
    double t0 = 0, t1 = 1;
    // One edge: p·t <= q keeps the segment on its inner side.
    auto edge = [&](double p, double q) {
        // The segment runs parallel to this edge, so it is wholly on one side; dividing by p is
        // also ruled out here.
        if (p == 0) return q >= 0;
        const double t = q / p;
        // Negative p means entering through the edge, which raises t0; positive means leaving,
        // which lowers t1. From x 0 to 10 with the box at 2 to 6, the two x edges give 0.2 and
        // 0.6.
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!edge(-dx, a.x - x0) || !edge(dx, x1 - a.x) || !edge(-dy, a.y - y0) || !edge(dy, y1 - a.y)) return std::nullopt;
    return std::pair{t0, t1};
}

// Appends what of a→b can reach the box [x0, x1] × [y0, y1] (`perUnit` screen
// points per unit of a and b): the whole segment when it is short, else its
// run of pieces that meet the box. It continues the open subpath (which ends
// at a) when it starts at a. Answers whether the path now ends at b.
template <class P, class ToPoint>
bool appendReaching(ui::Path& path, bool open, const P& a, const P& b, double perUnit, const ui::Rect& box,
                    ToPoint&& toPoint) {
    const auto range = insideRange(a, b, box.minX(), box.minY(), box.maxX(), box.maxY());
    // Answering false makes the next segment start a new subpath, so the gap is not bridged.
    if (!range) return false;
    const double length = std::hypot(b.x - a.x, b.y - a.y) * perUnit;
    if (!(length > kPiecePoints)) {
        if (!open) path.moveTo(toPoint(a));
        path.lineTo(toPoint(b));
        return true;
    }
    // For a length of 5000 this is 5 pieces of 1000 points. A range of 0.45 to 0.55 gives first =
    // 2 and last = 3, so one piece is drawn, and the answer is false because the path stops short
    // of b.
    const double pieces = std::ceil(length / kPiecePoints);
    auto at = [&](double k) {
        // The ends are returned exactly, not computed, so consecutive segments meet without a
        // rounding gap.
        if (k <= 0) return a;
        if (k >= pieces) return b;
        return P{a.x + (b.x - a.x) * (k / pieces), a.y + (b.y - a.y) * (k / pieces)};
    };
    const double first = std::floor(range->first * pieces);
    // At least one piece even when the range is a single point, but not past b. If the segment
    // touches the box just at b, first equals pieces and only the moveTo is added, from which the
    // next segment can go on.
    const double last = std::min(pieces, std::max(first + 1, std::ceil(range->second * pieces)));
    if (first > 0 || !open) path.moveTo(toPoint(at(first)));
    for (double k = first + 1; k <= last; ++k) path.lineTo(toPoint(at(k)));
    return last == pieces;
}

}  // namespace

// ---- Circle and polyline

MapCircleRenderer::MapCircleRenderer(std::shared_ptr<MapCircle> circle)
    : MapOverlayPathRenderer(circle), circle_(std::move(circle)) {}

void MapCircleRenderer::createPath() {
    if (!circle_) return;
    setPath(ui::Path::ellipse(rectForMapRect(circle_->boundingMapRect())));
}

namespace {

// The polygon cut to the rect (Sutherland–Hodgman, one edge at a time).
std::vector<ui::Point> clipPolygon(std::vector<ui::Point> poly, const ui::Rect& r) {
    // One cut keeps the points on the inner side and adds a crossing wherever an edge changes
    // sides. Its result replaces poly, so the next cut works on what is left. An empty polygon
    // skips the loop, and with it the modulo by zero.
    auto cut = [&](auto inside, auto cross) {
        std::vector<ui::Point> out;
        out.reserve(poly.size() + 4);
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const ui::Point a = poly[i], b = poly[(i + 1) % poly.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
        poly = std::move(out);
    };
    auto atX = [](ui::Point a, ui::Point b, double x) {
        // The division is sound because cross is called only for points on different sides of x,
        // so a.x and b.x differ. From (0, 0) to (10, 20) at x = 5 this gives (5, 10).
        return ui::Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
    };
    auto atY = [](ui::Point a, ui::Point b, double y) {
        return ui::Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
    };
    cut([&](ui::Point p) { return p.x >= r.minX(); }, [&](ui::Point a, ui::Point b) { return atX(a, b, r.minX()); });
    cut([&](ui::Point p) { return p.x <= r.maxX(); }, [&](ui::Point a, ui::Point b) { return atX(a, b, r.maxX()); });
    cut([&](ui::Point p) { return p.y >= r.minY(); }, [&](ui::Point a, ui::Point b) { return atY(a, b, r.minY()); });
    cut([&](ui::Point p) { return p.y <= r.maxY(); }, [&](ui::Point a, ui::Point b) { return atY(a, b, r.maxY()); });
    return poly;
}

}  // namespace

// Compares the rect's nearest point with the radius, then its farthest corner. Touching counts as
// Across: for radius 10 around (0, 0) and a rect from (0, 0) to (6, 8), the far corner gives 36 +
// 64 = 100, which is not below 100.
DiscSide mapRectSideOfDisc(const MapRect& rect, const MapPoint& centre, double radius) {
    if (rect.isNull()) return DiscSide::Outside;
    const double nx = centre.x - std::clamp(centre.x, rect.minX(), rect.maxX());
    const double ny = centre.y - std::clamp(centre.y, rect.minY(), rect.maxY());
    if (nx * nx + ny * ny > radius * radius) return DiscSide::Outside;
    const double fx = std::max(std::fabs(centre.x - rect.minX()), std::fabs(centre.x - rect.maxX()));
    const double fy = std::max(std::fabs(centre.y - rect.minY()), std::fabs(centre.y - rect.maxY()));
    return fx * fx + fy * fy < radius * radius ? DiscSide::Inside : DiscSide::Across;
}

void MapCircleRenderer::drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas) {
    const MapRect b = circle_ ? circle_->boundingMapRect() : kMapRectNull;
    if (!b.isNull() && zoomScale > 0 && !mapRect.isNull()) {
        const double room = (lineWidth() + kEdgeRoomPoints) / zoomScale;
        const MapRect reach = mapRectInset(mapRect, room, room);
        const double radius = b.size.width / 2;
        switch (mapRectSideOfDisc(reach, {b.origin.x + radius, b.origin.y + radius}, radius)) {
            case DiscSide::Outside:
                return;
            // The circle's edge is too far away to show, so a plain rect gives the same fill and
            // no stroke is needed.
            case DiscSide::Inside:
                if (fillColor()) {
                    canvas.save();
                    applyFillProperties(canvas, zoomScale);
                    fillPath(ui::Path::rect(rectForMapRect(reach)), canvas);
                    canvas.restore();
                }
                return;
            case DiscSide::Across:
                break;
        }
    }
    const double radiusPixels = b.size.width / 2 * zoomScale * contentScaleFactor();
    // Small next to the rect: the whole ellipse is cheap enough.
    if (b.isNull() || zoomScale <= 0 || b.size.width <= 4 * std::max(mapRect.size.width, mapRect.size.height)) {
        MapOverlayPathRenderer::drawMapRect(mapRect, zoomScale, canvas);
        return;
    }
    const double r = b.size.width / 2;
    const ui::Point c = pointForMapPoint({b.origin.x + r, b.origin.y + r});
    const double grow = (lineWidth() + 2) / zoomScale;
    const ui::Rect area = rectForMapRect(mapRectInset(mapRect, grow, grow));
    // Vertices close enough that the chords stay within a quarter pixel of the arc.
    const double step = 2 * std::acos(std::max(0.0, 1 - 0.25 / radiusPixels));
    // For a huge radius the step can round to 0, so it is held at 1e-6 before dividing. The clamp
    // bounds the work and the memory for the ring.
    const int n = std::clamp(static_cast<int>(std::ceil(2 * 3.141592653589793 / std::max(step, 1e-6))), 64, 16384);
    std::vector<ui::Point> ring(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        ring[static_cast<std::size_t>(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    if (fillColor()) {
        const auto part = clipPolygon(ring, area);
        // Fewer than three points enclose no area; the rect then lies outside the polygon or just
        // touches it.
        if (part.size() >= 3) {
            ui::Path p;
            p.moveTo(part[0]);
            for (std::size_t i = 1; i < part.size(); ++i) p.lineTo(part[i]);
            p.close();
            canvas.save();
            applyFillProperties(canvas, zoomScale);
            fillPath(p, canvas);
            canvas.restore();
        }
    }
    if (strokeColor() && lineWidth() > 0) {
        // The chords of a huge circle are long: only their pieces reaching the rect are stroked.
        const double out = strokeReachPoints() / zoomScale;
        const ui::Rect reach = rectForMapRect(mapRectInset(mapRect, out, out));
        ui::Path p;
        bool open = false;
        // The last chord returns to vertex 0 through the modulo. Closing the path instead would
        // draw a straight line across the parts left out.
        for (int i = 0; i < n; ++i) {
            const ui::Point a = ring[static_cast<std::size_t>(i)], e = ring[static_cast<std::size_t>((i + 1) % n)];
            open = appendReaching(p, open, a, e, zoomScale, reach, [](ui::Point q) { return q; });
        }
        if (!p.isEmpty()) {
            canvas.save();
            applyStrokeProperties(canvas, zoomScale);
            strokePath(p, canvas);
            canvas.restore();
        }
    }
}

MapPolylineRenderer::MapPolylineRenderer(std::shared_ptr<MapPolyline> polyline)
    : MapOverlayPathRenderer(polyline), polyline_(std::move(polyline)) {}

// Used for the whole-path drawing, such as a filled polyline. Fewer than two points leave the path
// unset, and then nothing is drawn.
void MapPolylineRenderer::createPath() {
    if (!polyline_ || polyline_->pointCount() < 2) return;
    ui::Path p;
    const auto& pts = polyline_->points();
    p.moveTo(pointForMapPoint(pts[0]));
    for (std::size_t i = 1; i < pts.size(); ++i) p.lineTo(pointForMapPoint(pts[i]));
    setPath(std::move(p));
}

// Picks the points worth drawing at this zoom and groups them into runs with bounding boxes. The
// result is kept until the zoom changes, so the rects of one zoom share the work. It needs a
// polyline with at least one point and a positive zoomScale, which drawMapRect checks beforehand.
void MapPolylineRenderer::prepareRuns(double zoomScale) {
    if (zoomScale == runsZoom_ && !drawn_.empty()) return;
    runsZoom_ = zoomScale;
    drawn_.clear();
    runs_.clear();
    const auto& pts = polyline_->points();
    // Half a screen point in map points; at zoomScale 0.25 it is 2.
    const double minStep = 0.5 / zoomScale;
    drawn_.push_back(0);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const MapPoint& last = pts[drawn_.back()];
        const double dx = pts[i].x - last.x, dy = pts[i].y - last.y;
        // Measured from the last point kept, not the previous one, so many tiny steps add up until
        // one is drawn. The final point is kept however close it is, so the line ends where it
        // should.
        if (i + 1 < pts.size() && dx * dx + dy * dy < minStep * minStep) continue;
        drawn_.push_back(i);
    }
    constexpr std::size_t kRunSegments = 64;
    // Neighbouring runs share their border point, so no segment is lost between them: 100 drawn
    // points give runs 0 to 64 and 64 to 99.
    for (std::size_t first = 0; first + 1 < drawn_.size(); first += kRunSegments) {
        Run r{first, std::min(first + kRunSegments, drawn_.size() - 1), pts[drawn_[first]].x, pts[drawn_[first]].y,
              pts[drawn_[first]].x, pts[drawn_[first]].y};
        for (std::size_t k = first + 1; k <= r.last; ++k) {
            const MapPoint& q = pts[drawn_[k]];
            r.minX = std::min(r.minX, q.x);
            r.maxX = std::max(r.maxX, q.x);
            r.minY = std::min(r.minY, q.y);
            r.maxY = std::max(r.maxY, q.y);
        }
        runs_.push_back(r);
    }
}

void MapPolylineRenderer::drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas) {
    // The cutting below handles strokes alone, so a filled line goes through the general path.
    // With no stroke or no polyline that path draws nothing.
    if (fillColor() || !polyline_ || !strokeColor() || lineWidth() <= 0 || zoomScale <= 0) {
        MapOverlayPathRenderer::drawMapRect(mapRect, zoomScale, canvas);
        return;
    }
    const auto& pts = polyline_->points();
    if (pts.size() < 2 || mapRect.isNull()) return;
    // Cut in map points, before the drawing space: the cost follows what is visible.
    const double grow = strokeReachPoints() / zoomScale;
    const MapRect clip = mapRectInset(mapRect, grow, grow);
    const ui::Rect box{clip.minX(), clip.minY(), clip.size.width, clip.size.height};
    prepareRuns(zoomScale);
    ui::Path p;
    bool open = false;  // the path ends at the last point: the next segment continues its subpath
    for (const Run& r : runs_) {
        if (r.maxX < clip.minX() || r.minX > clip.maxX() || r.maxY < clip.minY() || r.minY > clip.maxY()) {
            // The skipped run breaks the line, so the next run must begin with its own moveTo.
            open = false;
            continue;
        }
        // open carries over from one run to the next, since a run starts at the point where the
        // previous one ended. The stroke thus gets a proper join there instead of two caps.
        for (std::size_t k = r.first + 1; k <= r.last; ++k)
            open = appendReaching(p, open, pts[drawn_[k - 1]], pts[drawn_[k]], zoomScale, box,
                                  [this](const MapPoint& q) { return pointForMapPoint(q); });
    }
    if (p.isEmpty()) return;
    canvas.save();
    applyStrokeProperties(canvas, zoomScale);
    strokePath(p, canvas);
    canvas.restore();
}

// Tells whether joining this line with others into one path leaves the picture unchanged. An
// opaque colour hides where strokes overlap, while a translucent one would blend once instead of
// twice. A round join looks the same as two round caps on one point.
bool MapPolylineRenderer::canStrokeTogether() const {
    const auto stroke = strokeColor();
    // Only this class: a subclass may draw its own way through the hooks.
    return typeid(*this) == typeid(MapPolylineRenderer) && polyline_ && polyline_->pointCount() == 2 && !fillColor() &&
           stroke && stroke->a >= 1 && lineWidth() > 0 && alpha() >= 1 && lineJoin() == ui::LineJoin::Round &&
           lineCap() == ui::LineCap::Round;
}

bool MapPolylineRenderer::strokesLike(const MapPolylineRenderer& other) const {
    // Colour and width are enough, because canStrokeTogether fixes the other properties and the
    // miter limit has no effect on round joins.
    return strokeColor() == other.strokeColor() && lineWidth() == other.lineWidth();
}

// Strokes many two-point lines as one path with the look of the first. The lines must pass
// canStrokeTogether and match under strokesLike: points 0 and 1 are read unchecked, and any other
// look would be lost.
void MapPolylineRenderer::strokeTogether(const std::vector<const MapPolylineRenderer*>& lines, const MapRect& mapRect,
                                         double zoomScale, ui::Canvas& canvas) {
    if (lines.empty() || mapRect.isNull() || zoomScale <= 0) return;
    const MapPolylineRenderer& look = *lines.front();
    const double grow = look.strokeReachPoints() / zoomScale;
    const MapRect clip = mapRectInset(mapRect, grow, grow);
    const ui::Rect box{clip.minX(), clip.minY(), clip.size.width, clip.size.height};
    const double minStep = 0.5 / zoomScale;
    // The points are used without a renderer's origin, so this canvas must be in plain map points,
    // unlike the one given to drawMapRect.
    const auto asPoint = [](const MapPoint& q) { return ui::Point{q.x, q.y}; };
    ui::Path p;
    bool open = false;       // the path ends at `end` (drawn, or left out as `pending`)
    MapPoint end{}, drawn{};  // the subpath's end; its last point drawn
    bool pending = false;
    const auto drawPending = [&] {
        if (pending) p.lineTo(asPoint(end));
        pending = false;
    };
    for (const MapPolylineRenderer* line : lines) {
        const MapPoint& a = line->polyline_->points()[0];
        const MapPoint& b = line->polyline_->points()[1];
        // Lines chain only when one starts exactly where the last ended; a nearly equal point
        // starts a new subpath.
        const bool goesOn = open && a.x == end.x && a.y == end.y;
        const double dx = b.x - drawn.x, dy = b.y - drawn.y;
        // Steps under half a screen point are held back, measured from the last point drawn. At
        // zoomScale 1, steps of 0.2 hold back the points at 0.2 and 0.4; the one at 0.6 is far
        // enough, so 0.4 is drawn and then 0.6.
        if (goesOn && box.contains({b.x, b.y}) && dx * dx + dy * dy < minStep * minStep) {
            end = b;
            pending = true;
            continue;
        }
        // Must come before appendReaching, which continues the subpath on the understanding that
        // it ends at a.
        drawPending();
        open = appendReaching(p, goesOn, a, b, zoomScale, box, asPoint);
        end = drawn = b;
    }
    // A chain that ended in held-back steps still gets its last point here.
    drawPending();
    if (p.isEmpty()) return;
    canvas.save();
    look.applyStrokeProperties(canvas, zoomScale);
    strokeInScreenPoints(canvas, p, look.lineWidth());
    canvas.restore();
}

}  // namespace geo
