#pragma once
// Shapes drawn over the tiles (overlays) and the renderers that draw them.
// The map draws overlays on the main thread into overlay tiles of 128 points
// per zoom scale and keeps those tiles until a renderer's
// setNeedsDisplayInMapRect dirties a part of them, which is drawn again with
// the canvas clipped to it (drawMapRect gets that part). A renderer draws in its own space:
// map points relative to the overlay's boundingMapRect origin
// (pointForMapPoint), the canvas scaled by the zoom scale (screen points per
// map point), so a width of w screen points is w / zoomScale there.

#include <memory>
#include <optional>
#include <vector>

#include "geo/Location.h"
#include "geo/MapMath.h"
#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/Path.h"

namespace geo {

class MapView;

class MapOverlay : public std::enable_shared_from_this<MapOverlay> {
public:
    virtual ~MapOverlay() = default;
    virtual Coordinate coordinate() const = 0;
    // What the overlay may cover; the map draws it only in tiles this meets.
    virtual MapRect boundingMapRect() const = 0;
    virtual bool intersectsMapRect(const MapRect& rect) const { return mapRectIntersects(boundingMapRect(), rect); }
};

class MapCircle : public MapOverlay {
public:
    MapCircle(Coordinate center, double radiusMeters);
    static std::shared_ptr<MapCircle> make(Coordinate center, double radiusMeters) {
        return std::make_shared<MapCircle>(center, radiusMeters);
    }
    Coordinate coordinate() const override { return center_; }
    double radius() const { return radius_; }
    MapRect boundingMapRect() const override { return bounds_; }
    // The disc itself, not only its bounding square, meets the rect.
    bool intersectsMapRect(const MapRect& rect) const override;

private:
    Coordinate center_;
    double radius_;
    MapRect bounds_;
};

class MapPolyline : public MapOverlay {
public:
    explicit MapPolyline(const std::vector<Coordinate>& coordinates);
    explicit MapPolyline(std::vector<MapPoint> points);
    static std::shared_ptr<MapPolyline> make(const std::vector<Coordinate>& coordinates) {
        return std::make_shared<MapPolyline>(coordinates);
    }
    const std::vector<MapPoint>& points() const { return points_; }
    std::size_t pointCount() const { return points_.size(); }
    std::vector<Coordinate> coordinates() const;
    // The middle of the bounding rect (a polyline has no point of its own).
    Coordinate coordinate() const override;
    MapRect boundingMapRect() const override { return bounds_; }

private:
    std::vector<MapPoint> points_;
    MapRect bounds_;
};

class MapOverlayRenderer : public std::enable_shared_from_this<MapOverlayRenderer> {
public:
    explicit MapOverlayRenderer(std::shared_ptr<MapOverlay> overlay);
    virtual ~MapOverlayRenderer();
    MapOverlayRenderer(const MapOverlayRenderer&) = delete;
    MapOverlayRenderer& operator=(const MapOverlayRenderer&) = delete;

    std::shared_ptr<MapOverlay> overlay() const { return overlay_; }

    // Draws the overlay's part inside `mapRect` (the tile being drawn) at
    // `zoomScale` screen points per map point. Main thread.
    virtual void drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas);
    virtual bool canDrawMapRect(const MapRect& mapRect, double zoomScale) {
        (void)mapRect; (void)zoomScale;
        return true;
    }
    // Marks the overlay tiles that meet the rect (all of the overlay's) for drawing again.
    void setNeedsDisplay();
    void setNeedsDisplayInMapRect(const MapRect& rect);
    void setNeedsDisplayInMapRect(const MapRect& rect, double zoomScale);

    // Between map points and the renderer's drawing space (see above).
    ui::Point pointForMapPoint(const MapPoint& p) const;
    MapPoint mapPointForPoint(ui::Point p) const;
    ui::Rect rectForMapRect(const MapRect& r) const;
    MapRect mapRectForRect(const ui::Rect& r) const;
    // Pixels per screen point of the tiles drawn (the screen's scale).
    double contentScaleFactor() const { return contentScale_; }
    double alpha() const { return alpha_; }
    void setAlpha(double a);

    // The map showing this renderer (set while the overlay is on it).
    MapView* mapView() const { return map_; }

    // Far out, the drawing space holds millions of map points per tile, more
    // than the rasteriser strokes reliably: these draw a path of the drawing
    // space in screen points (the width in screen points). The path
    // renderer's default hooks use them.
    static void fillInScreenPoints(ui::Canvas& canvas, const ui::Path& path);
    static void strokeInScreenPoints(ui::Canvas& canvas, const ui::Path& path, double widthPoints);

private:
    friend class MapView;
    std::shared_ptr<MapOverlay> overlay_;
    MapPoint origin_;
    double contentScale_ = 1;
    double alpha_ = 1;
    MapView* map_ = nullptr;
};

// A renderer that fills and strokes one path (created once, on demand).
class MapOverlayPathRenderer : public MapOverlayRenderer {
public:
    using MapOverlayRenderer::MapOverlayRenderer;

    std::optional<ui::Color> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<ui::Color> c);
    std::optional<ui::Color> strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<ui::Color> c);
    // In screen points.
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);
    ui::LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(ui::LineJoin j);
    ui::LineCap lineCap() const { return lineCap_; }
    void setLineCap(ui::LineCap c);
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double m);

    // The path in drawing space; createPath makes it when it is missing.
    const std::optional<ui::Path>& path();
    void setPath(std::optional<ui::Path> p) { path_ = std::move(p); }
    void invalidatePath();
    virtual void createPath() {}

    // Colour, width (lineWidth / zoomScale), join, cap and miter.
    void applyStrokeProperties(ui::Canvas& canvas, double zoomScale) const;
    void applyFillProperties(ui::Canvas& canvas, double zoomScale) const;
    // Hooks of drawMapRect; the fill runs first. The stroke is lineWidth()
    // screen points wide whatever the canvas' width (strokeInScreenPoints).
    virtual void fillPath(const ui::Path& path, ui::Canvas& canvas);
    virtual void strokePath(const ui::Path& path, ui::Canvas& canvas);

    // Fills with fillColor through fillPath, then strokes with strokeColor through strokePath.
    void drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas) override;

    // Screen points beyond a line's width by which the drawn rect is grown
    // before it is tested against a shape or a line is cut to it: the map's
    // clip reaches up to 1 point and a pixel past the rect, and antialiasing
    // a pixel past an edge.
    static constexpr double kEdgeRoomPoints = 4.0;
    // Screen points around the drawn rect within which a stroke can still
    // reach it: the line's half width, or a miter's tip, plus kEdgeRoomPoints.
    double strokeReachPoints() const;

private:
    std::optional<ui::Color> fillColor_, strokeColor_;
    double lineWidth_ = 0, miterLimit_ = 10;
    ui::LineJoin lineJoin_ = ui::LineJoin::Round;
    ui::LineCap lineCap_ = ui::LineCap::Round;
    std::optional<ui::Path> path_;
};

// Where a rect lies against a disc: wholly outside it, wholly inside, or across its edge.
enum class DiscSide { Outside, Inside, Across };
DiscSide mapRectSideOfDisc(const MapRect& rect, const MapPoint& centre, double radius);

class MapCircleRenderer : public MapOverlayPathRenderer {
public:
    explicit MapCircleRenderer(std::shared_ptr<MapCircle> circle);
    std::shared_ptr<MapCircle> circle() const { return circle_; }
    // The ellipse of the circle's bounding rect.
    void createPath() override;
    // A drawn rect (with room for the outline and the clip's edge, see
    // kEdgeRoomPoints) wholly outside the disc draws nothing, one wholly
    // inside it only fills itself (through fillPath, the outline does not
    // reach it): the same pixels for a fraction of the cost. A circle much
    // larger than the drawn rect gives the hooks only its part inside the
    // rect (a fine polygon, its outline's long chords in pieces like a
    // polyline's), so a small redraw costs little.
    void drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas) override;

private:
    std::shared_ptr<MapCircle> circle_;
};

class MapPolylineRenderer : public MapOverlayPathRenderer {
public:
    explicit MapPolylineRenderer(std::shared_ptr<MapPolyline> polyline);
    std::shared_ptr<MapPolyline> polyline() const { return polyline_; }
    void createPath() override;
    // Strokes only the segments that reach the drawn rect (grown by
    // strokeReachPoints), and of a long one only its pieces that reach it,
    // so a drawing costs what is visible, however far the points lie.
    void drawMapRect(const MapRect& mapRect, double zoomScale, ui::Canvas& canvas) override;

    // A plain opaque stroke with round caps and joins, no fill, of a line of
    // two points: strokes of such lines in one look cover the same pixels
    // whether stroked one by one or as one path (a route of many segments).
    bool canStrokeTogether() const;
    bool strokesLike(const MapPolylineRenderer& other) const;
    // Strokes what of `lines` (each canStrokeTogether, all strokesLike the
    // first) reaches `mapRect` as one path; `canvas` draws in map points
    // scaled by `zoomScale`. Where one line starts at the last one's end the
    // path goes on, and a point closer than half a screen point to the last
    // one drawn is left out (as drawMapRect leaves it out of a long line), so
    // a route of 200,000 segments zoomed out costs a few strokes, not 200,000.
    static void strokeTogether(const std::vector<const MapPolylineRenderer*>& lines, const MapRect& mapRect,
                               double zoomScale, ui::Canvas& canvas);

private:
    // The points drawn at one zoom (those closer than half a screen point to
    // the last drawn one left out) in runs with their bounds: a redraw of a
    // small rect visits only the runs that reach it, not every point of a long line.
    struct Run {
        std::size_t first, last;  // into drawn_, sharing `last` with the next run's `first`
        double minX, minY, maxX, maxY;
    };
    void prepareRuns(double zoomScale);

    std::shared_ptr<MapPolyline> polyline_;
    double runsZoom_ = 0;
    std::vector<std::size_t> drawn_;
    std::vector<Run> runs_;
};

}  // namespace geo
