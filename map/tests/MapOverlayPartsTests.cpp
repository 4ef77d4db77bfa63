// The map's overlays of the app drawn for real into bitmaps: the flown
// track's strokes (thinning at low zoom, the final point always joined, one
// segment however short), the fly-limit zone's outline, bar and ring with
// their alphas and sizes, the coloured polyline's renderer, and long lines
// stroked in pieces: a polyline to a point thousands of kilometres away and
// a huge circle drawn close in hand the stroke only the pieces near the
// drawn tile, and still draw the pixels of the whole line.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geo/MapMath.h"
#include "geo/MapOverlay.h"
#include "map/CrumbPath.h"
#include "map/CrumbPathRenderer.h"
#include "map/ZYRFlyLimitCircle.h"
#include "map/ZYRFlyLimitCircleView.h"
#include "map/ZYRPolyline.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace {

// Draws `mapRect` of the renderer's overlay at `zoomScale` into a bitmap of
// the rect's size in points (scale 1), the way the map sets up its canvas.
std::shared_ptr<ui::Image> render(geo::MapOverlayRenderer& r, const geo::MapRect& mapRect, double zoomScale) {
    ui::ImageContext ctx({mapRect.size.width * zoomScale, mapRect.size.height * zoomScale}, 1);
    auto& c = ctx.canvas();
    c.scale(zoomScale, zoomScale);
    const ui::Point o = r.pointForMapPoint(mapRect.origin);
    c.translate(-o.x, -o.y);
    r.drawMapRect(mapRect, zoomScale, c);
    return ctx.takeImage();
}

// The map point `metres` east of a coordinate's.
geo::MapPoint eastOf(const geo::Coordinate& c, double metres) {
    geo::MapPoint p = geo::mapPointForCoordinate(c);
    p.x += metres * geo::mapPointsPerMeterAtLatitude(c.latitude);
    return p;
}

TEST(CrumbPathRenderer, PathRules) {
    auto track = std::make_shared<CrumbPath>(geo::Coordinate{0.5, 0.5});
    CrumbPathRenderer r(track);
    const geo::MapPoint o = track->boundingMapRect().origin;
    auto pts = [&](std::initializer_list<double> xs) {
        std::vector<geo::MapPoint> v;
        for (double x : xs) v.push_back({o.x + 1000 + x, o.y + 1000});
        return v;
    };
    const geo::MapRect everywhere = geo::kMapRectWorld;
    // Fewer than two points: nothing.
    auto one = pts({0});
    EXPECT_FALSE(r.newPathForPoints(one.data(), 1, everywhere, 1.0f));
    // Two points: their one segment, however short, when it meets the clip rect.
    auto two = pts({0, 0.01});
    auto p = r.newPathForPoints(two.data(), 2, everywhere, 1.0f);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->elements().size(), 2u);
    EXPECT_FALSE(r.newPathForPoints(two.data(), 2, {{o.x, o.y}, {10, 10}}, 1.0f)) << "the segment misses the clip";
    // At zoom 1 (5 map points a step) the middle points 1-4 and 6 go; the final one is joined.
    auto row = pts({0, 1, 2, 3, 4, 5, 6, 7});
    p = r.newPathForPoints(row.data(), 8, everywhere, 1.0f);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->elements().size(), 3u) << "two segments, one subpath";
    EXPECT_EQ(p->elements()[0].op, ui::Path::Op::Move);
    EXPECT_DOUBLE_EQ(p->elements()[1].p[0].x, 1005);
    EXPECT_EQ(p->elements()[2].op, ui::Path::Op::Line);
    EXPECT_DOUBLE_EQ(p->elements()[2].p[0].x, 1007);
    // Closer in (zoom 10, half a map point a step) every point stays.
    p = r.newPathForPoints(row.data(), 8, everywhere, 10.0f);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->elements().size(), 8u);
    // A clip that misses the middle segments: a subpath on either side.
    p = r.newPathForPoints(row.data(), 8, {{o.x + 1000.5, o.y}, {0.1, 2000}}, 10.0f);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->elements().size(), 2u) << "only the first segment";
    // Out of the clip and back: a subpath on either side of the segment outside.
    auto detour = pts({0, 10, 10, 20, 20, 30});
    detour[2].y += 50;
    detour[3].y += 50;
    p = r.newPathForPoints(detour.data(), 6, {{o.x, o.y + 999}, {2000, 20}}, 10.0f);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->elements().size(), 6u);
    EXPECT_EQ(p->elements()[3].op, ui::Path::Op::Move);
    EXPECT_DOUBLE_EQ(p->elements()[3].p[0].y, 1050);
}

TEST(CrumbPathRenderer, DrawsLineWidthScreenPointsInItsColour) {
    const geo::Coordinate start{0.5, 0.5};
    auto track = std::make_shared<CrumbPath>(start);
    CrumbPathRenderer r(track);
    const geo::MapPoint a = geo::mapPointForCoordinate(start);
    const geo::MapPoint b = eastOf(start, 300);
    track->addCoordinate(geo::coordinateForMapPoint(b));
    const double zoom = 0.25;  // four map points a screen point
    const geo::MapRect rect{{a.x - 200, a.y - 200}, {b.x - a.x + 400, 400}};
    track->setLineWidth(8);
    track->setStrokColor(ui::Color(1, 1, 1));
    auto img = render(r, rect, zoom);
    const int midX = static_cast<int>((b.x - a.x) / 2 * zoom + 200 * zoom), midY = static_cast<int>(200 * zoom);
    EXPECT_GT(img->pixel(midX, midY).a, 0.9);
    EXPECT_GT(img->pixel(midX, midY + 3).a, 0.9) << "8 screen points wide";
    EXPECT_EQ(img->pixel(midX, midY + 5).a, 0.0);
    EXPECT_GT(img->pixel(midX, midY).g, 0.9);
}

struct Style {
    bool closed;
    float inner, outer;
    double strokeAlpha, lineWidth;
};

TEST(ZYRFlyLimitCircleView, OutlineFixedFromTheCircleAtCreation) {
    const Style styles[] = {
        {false, 8000, 0, 0.9, 5.0},     // a table zone
        {true, 5000, 8000, 0.4, 1.0},   // a reported zone with a wider outer radius
        {true, 8000, 8000, 0.4, 5.0},   // outer not beyond inner
        {false, 0, 0, 0.9, 5.0},        // no inner radius
    };
    for (const auto& s : styles) {
        auto c = ZYRFlyLimitCircle::circleWithCenterCoordinate({30, 120}, 8000);
        c->setIsClosed(s.closed);
        c->setInnerRadius(s.inner);
        c->setOuterRadius(s.outer);
        ZYRFlyLimitCircleView v(c);
        EXPECT_EQ(*v.fillColor(), ui::Color(1, 0, 0, 0.2));
        EXPECT_EQ(*v.strokeColor(), ui::Color(1, 0, 0, s.strokeAlpha)) << s.inner << " " << s.outer;
        EXPECT_EQ(v.lineWidth(), s.lineWidth);
        // Later changes leave the outline.
        c->setIsClosed(!s.closed);
        c->setOuterRadius(s.outer + 100000);
        EXPECT_EQ(*v.strokeColor(), ui::Color(1, 0, 0, s.strokeAlpha));
        EXPECT_EQ(v.lineWidth(), s.lineWidth);
    }
}

// Alpha of red over red: a over b.
double over(double a, double b) { return a + b * (1 - a); }

TEST(ZYRFlyLimitCircleView, BarAndRingSizesAndAlphas) {
    const geo::Coordinate centre{0, 30};
    const double radius = 1000;
    auto circle = ZYRFlyLimitCircle::circleWithCenterCoordinate(centre, radius);
    circle->setInnerRadius(static_cast<float>(radius));
    ZYRFlyLimitCircleView view(circle);
    const geo::MapRect bounds = circle->boundingMapRect();
    const double zoom = 200.0 / bounds.size.width;  // the circle 200 points across
    const double k = 100.0 / radius;                 // points per metre
    auto alphaAt = [&](double eastMetres, double southMetres) {
        const auto img = render(view, bounds, zoom);
        return img->pixel(static_cast<int>(100 + eastMetres * k), static_cast<int>(100 + southMetres * k)).a;
    };
    // A table zone: the bar of alpha 0.4 over the fill of 0.2, 4/3 r wide and r/4 high.
    EXPECT_NEAR(alphaAt(0, 0), over(0.4, 0.2), 0.02);
    EXPECT_NEAR(alphaAt(0.6 * radius, 0), over(0.4, 0.2), 0.02) << "inside the bar's 2/3 r half-width";
    EXPECT_NEAR(alphaAt(0.72 * radius, 0), 0.2, 0.02) << "beyond it";
    EXPECT_NEAR(alphaAt(0, 0.1 * radius), over(0.4, 0.2), 0.02);
    EXPECT_NEAR(alphaAt(0, 0.16 * radius), 0.2, 0.02) << "beyond the bar's r/8 half-height";
    EXPECT_NEAR(alphaAt(0, 0.5 * radius), 0.2, 0.02);

    // Closed, changed after the renderer was made: the bar of 0.7 and the ring's fill of 0.2.
    circle->setIsClosed(true);
    EXPECT_NEAR(alphaAt(0, 0), over(0.2, over(0.7, 0.2)), 0.02);
    EXPECT_NEAR(alphaAt(0, 0.5 * radius), over(0.2, 0.2), 0.02);
    // A smaller inner radius: the bar and the ring follow it.
    circle->setInnerRadius(static_cast<float>(radius / 2));
    EXPECT_NEAR(alphaAt(0, 0.7 * radius), 0.2, 0.02) << "outside the ring of r/2";
    EXPECT_NEAR(alphaAt(0.4 * radius, 0), over(0.2, 0.2), 0.02) << "inside the ring, beyond the bar of r/3";
    // No inner radius: neither bar nor ring.
    circle->setInnerRadius(0);
    EXPECT_NEAR(alphaAt(0, 0), 0.2, 0.02);
}

TEST(ZYRPolyline, CarriesItsStyleIntoItsRenderer) {
    const geo::Coordinate line[] = {{10, 10}, {10.01, 10.02}};
    auto p = ZYRPolyline::polylineWithCoordinates(line, 2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pointCount(), 2u);
    EXPECT_EQ(p->lineWidth(), 0.0f);
    EXPECT_FALSE(p->strokeColor());
    const ui::Color fallback(0, 0.5, 1);
    struct Case {
        float width;
        double drawn;
    } cases[] = {{0, 4}, {0.0005f, 4}, {-0.0005f, 4}, {3, 3}};
    for (const auto& c : cases) {
        p->setLineWidth(c.width);
        EXPECT_EQ(rendererForPolyline(p, fallback, 4)->lineWidth(), c.drawn) << c.width;
    }
    EXPECT_EQ(*rendererForPolyline(p, fallback, 4)->strokeColor(), fallback);
    p->setStrokeColor(ui::Color(1, 0, 0));
    EXPECT_EQ(*rendererForPolyline(p, fallback, 4)->strokeColor(), ui::Color(1, 0, 0));
    EXPECT_FALSE(rendererForPolyline(nullptr, fallback, 4));
}

}  // namespace

// ---- A dirtied part drawn again gives the pixels of the whole tile

namespace {

// Draws `part` of `tile` (at scale 2) the way the map draws a dirtied part of
// an overlay tile: the canvas clipped to the part grown by a point.
class PartialRedraw : public ::testing::Test {
protected:
    static constexpr double kScale = 2;

    std::shared_ptr<ui::Image> draw(geo::MapOverlayRenderer& r, const geo::MapRect& part) const {
        ui::ImageContext ctx({tile.size.width * zoom, tile.size.height * zoom}, kScale);
        auto& c = ctx.canvas();
        c.clipToRect(clipOf(part));
        c.scale(zoom, zoom);
        const ui::Point o = r.pointForMapPoint(tile.origin);
        c.translate(-o.x, -o.y);
        r.drawMapRect(part, zoom, c);
        return ctx.takeImage();
    }
    ui::Rect clipOf(const geo::MapRect& part) const {
        return ui::Rect{(part.origin.x - tile.origin.x) * zoom, (part.origin.y - tile.origin.y) * zoom,
                        part.size.width * zoom, part.size.height * zoom}
            .insetBy(-1, -1);
    }
    // A part `side` points square whose top left is (x, y) points into the tile.
    geo::MapRect part(double x, double y, double side = 24) const {
        return {{tile.origin.x + x / zoom, tile.origin.y + y / zoom}, {side / zoom, side / zoom}};
    }
    // Every pixel wholly inside each part's clip is the whole tile's; returns the inked ones.
    int expectSamePixels(geo::MapOverlayRenderer& r, const std::vector<geo::MapRect>& parts) const {
        const auto whole = draw(r, tile);
        int inked = 0;
        for (const auto& p : parts) {
            const auto again = draw(r, p);
            const ui::Rect clip = clipOf(p);
            for (int y = static_cast<int>(std::ceil(clip.minY() * kScale)); y < std::floor(clip.maxY() * kScale); ++y)
                for (int x = static_cast<int>(std::ceil(clip.minX() * kScale)); x < std::floor(clip.maxX() * kScale); ++x) {
                    const ui::Color a = whole->pixel(x, y), b = again->pixel(x, y);
                    if (a.a > 0) ++inked;
                    if (a == b) continue;
                    ADD_FAILURE() << "part at " << p.origin.x - tile.origin.x << ", " << p.origin.y - tile.origin.y
                                  << ": pixel " << x << ", " << y << " differs";
                    return inked;
                }
        }
        return inked;
    }

    // A white track `width` points wide from the map point returned, in a tile of 256 points at ten map points a point.
    std::shared_ptr<CrumbPath> whiteTrack(float width, geo::MapPoint& start) {
        const geo::Coordinate first{22.5, 113.9};
        auto track = std::make_shared<CrumbPath>(first);
        track->setLineWidth(width);
        track->setStrokColor(ui::Color(1, 1, 1));
        start = geo::mapPointForCoordinate(first);
        zoom = 0.1;
        tile = {{start.x - 200, start.y - 200}, {2560, 2560}};
        return track;
    }

    geo::MapRect tile;
    double zoom = 1;
};

// A zone 1000 m across drawn 400 points wide in a tile of 440 points around it.
struct ZoneTile : PartialRedraw {
    std::shared_ptr<ZYRFlyLimitCircle> zone = ZYRFlyLimitCircle::circleWithCenterCoordinate({22.5, 113.9}, 1000);
    ZoneTile() {
        const geo::MapRect b = zone->boundingMapRect();
        zoom = 400 / b.size.width;
        tile = geo::mapRectInset(b, 20 / zoom, 20 / zoom);
    }
    // Parts (top left in tile points; the centre at 220, 220, the outline 200 points out, the ring
    // of 600 m 120) that meet no outline: outside the disc, inside the ring, across the bar's end,
    // between the ring and the outline.
    std::vector<geo::MapRect> partsAwayFromTheOutlines() const {
        return {part(2, 2), part(410, 10, 20), part(200, 150), part(290, 195, 20), part(360, 205, 20)};
    }
};

TEST_F(ZoneTile, MapCircleRendererDrawsTheSamePixelsWhereItsShortcutsApply) {
    geo::MapCircleRenderer r(zone);
    r.setFillColor(ui::Color(1, 0, 0, 0.3));
    r.setStrokeColor(ui::Color(0, 0, 1, 0.8));
    r.setLineWidth(4);
    EXPECT_GT(expectSamePixels(r, partsAwayFromTheOutlines()), 0);
}

TEST_F(ZoneTile, ZYRFlyLimitCircleViewDrawsTheSamePixelsWhereItsShortcutsApply) {
    zone->setIsClosed(true);
    zone->setInnerRadius(600);
    zone->setOuterRadius(1000);
    ZYRFlyLimitCircleView r(zone);
    EXPECT_GT(expectSamePixels(r, partsAwayFromTheOutlines()), 0);
}

// A zigzag track 8 points wide crossing a tile of 256 points three times.
TEST_F(PartialRedraw, CrumbPathRendererDrawsTheSamePixelsForAnyPart) {
    geo::MapPoint s;
    auto track = whiteTrack(8, s);
    CrumbPathRenderer r(track);
    for (int i = 1; i <= 60; ++i) {  // legs of 20 points of about 40 map points each
        const int leg = (i - 1) / 20, step = (i - 1) % 20 + 1;
        const double x = leg % 2 == 0 ? step * 100.0 : (20 - step) * 100.0;
        track->addCoordinate(geo::coordinateForMapPoint({s.x + x, s.y + leg * 700.0 + step * 10.0}));
    }
    EXPECT_GT(expectSamePixels(r, {part(20, 20), part(60, 40, 40), part(100, 60), part(150, 100, 80), part(40, 180)}), 0);
}

// A long track growing between draws: the points kept are remembered in runs, and a part visits only
// the runs reaching it; legs of 1 to 7 points (some closer than the 5 points kept apart) cross the tile.
TEST_F(PartialRedraw, CrumbPathRendererDrawsTheSamePixelsAsTheTrackGrows) {
    geo::MapPoint s;
    auto track = whiteTrack(6, s);
    CrumbPathRenderer r(track);
    const std::vector<geo::MapRect> parts{part(10, 10), part(120, 30, 40), part(200, 120), part(30, 200, 50)};
    double x = 0, y = 0;
    for (int i = 1; i <= 500; ++i) {
        const double step = 10.0 * (i % 7 + 1);  // map points: 1 to 7 screen points
        x += (i / 40) % 2 == 0 ? step : -step;
        y += 4.0;
        track->addCoordinate(geo::coordinateForMapPoint({s.x + x, s.y + y}));
        if (i % 97 == 0) draw(r, part(100, 100));  // the runs kept so far, then grown
    }
    EXPECT_GT(expectSamePixels(r, parts), 0);
    // Against the path of every point walked through, stroked as the renderer strokes.
    ui::ImageContext ctx({tile.size.width * zoom, tile.size.height * zoom}, kScale);
    auto& c = ctx.canvas();
    c.scale(zoom, zoom);
    const ui::Point o = r.pointForMapPoint(tile.origin);
    c.translate(-o.x, -o.y);
    const double width = track->lineWidth() / zoom;
    track->lockForReading();
    auto path = r.newPathForPoints(track->points(), track->pointCount(), geo::mapRectInset(tile, width, width),
                                   static_cast<float>(zoom));
    track->unlockForReading();
    ASSERT_TRUE(path);
    c.setStrokeColor(ui::Color(1, 1, 1));
    c.setLineJoin(ui::LineJoin::Round);
    c.setLineCap(ui::LineCap::Round);
    c.setLineWidth(width);
    c.strokePath(*path);
    const auto a = draw(r, tile), b = ctx.takeImage();
    for (int py = 0; py < a->pixelHeight(); ++py)
        for (int px = 0; px < a->pixelWidth(); ++px)
            if (!(a->pixel(px, py) == b->pixel(px, py))) {
                ADD_FAILURE() << "pixel " << px << ", " << py << " differs";
                return;
            }
}

// Keeps the bounds of every path its hooks stroke (in screen points) and strokes it.
template <class Base>
struct StrokeSpy : Base {
    using Base::Base;
    void strokePath(const ui::Path& path, ui::Canvas& canvas) override {
        stroked = stroked.united(path.boundingBox());
        Base::strokePath(path, canvas);
    }
    ui::Rect stroked = ui::Rect::null();
};

// A tile of 128 points at level 20 (a map point a screen point) around `c`.
geo::MapRect tileAround(const geo::Coordinate& c) {
    const geo::MapPoint p = geo::mapPointForCoordinate(c);
    return {{std::floor(p.x) - 64, std::floor(p.y) - 64}, {128, 128}};
}

// What a stroke handed for a 128-point tile may span: the tile and a few
// pieces of a long line around it, thousands of points, not millions.
bool costsWhatIsVisible(const ui::Rect& stroked, const ui::Rect& tile) {
    const ui::Rect bound = tile.insetBy(-3000, -3000);
    return !stroked.isNull() && stroked.minX() >= bound.minX() && stroked.maxX() <= bound.maxX() &&
           stroked.minY() >= bound.minY() && stroked.maxY() <= bound.maxY();
}

TEST(MapPolylineRenderer, AFarWaypointsSegmentIsStrokedOnlyAcrossTheDrawnTile) {
    // From Bern to a point about 5,000 km east, drawn at the closest zoom around Bern.
    const geo::Coordinate near{46.948, 7.4474}, far{40.0, 70.0};
    auto line = geo::MapPolyline::make({near, far});
    StrokeSpy<geo::MapPolylineRenderer> r(line);
    r.setStrokeColor(ui::Color(0, 1, 0, 1));
    r.setLineWidth(6);
    const geo::MapRect tile = tileAround(near);
    auto img = render(r, tile, 1.0);
    EXPECT_TRUE(costsWhatIsVisible(r.stroked, r.rectForMapRect(tile)))
        << r.stroked.size.width << " × " << r.stroked.size.height << " points stroked for a 128-point tile";
    EXPECT_GT(img->pixel(64, 64).g, 0.9) << "the line leaves from the middle of the tile";
    EXPECT_GT(img->pixel(64, 64).a, 0.9);

    // On tiles it crosses (one where two pieces meet), the line draws what a short piece of it draws, uncut.
    const geo::MapPoint a = geo::mapPointForCoordinate(near), b = geo::mapPointForCoordinate(far);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const auto along = [&](double d) { return geo::MapPoint{a.x + (b.x - a.x) * d / length, a.y + (b.y - a.y) * d / length}; };
    struct Uncut : geo::MapPolylineRenderer {
        using geo::MapPolylineRenderer::MapPolylineRenderer;
        void drawMapRect(const geo::MapRect& m, double z, ui::Canvas& c) override { geo::MapOverlayPathRenderer::drawMapRect(m, z, c); }
    };
    const double seam = length / std::ceil(length / 1024);
    for (double d : {300.0, seam}) {
        SCOPED_TRACE(d);
        const geo::MapPoint on = along(d);
        const geo::MapRect crossed{{std::floor(on.x) - 64, std::floor(on.y) - 64}, {128, 128}};
        auto cut = render(r, crossed, 1.0);
        Uncut piece(std::make_shared<geo::MapPolyline>(std::vector<geo::MapPoint>{along(std::max(0.0, d - 500)), along(d + 500)}));
        piece.setStrokeColor(ui::Color(0, 1, 0, 1));
        piece.setLineWidth(6);
        auto reference = render(piece, crossed, 1.0);
        int lit = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const auto got = cut->pixel(x, y);
                ASSERT_NEAR(got.a, reference->pixel(x, y).a, 4.0 / 255) << x << "," << y;
                lit += got.a > 0.5;
            }
        EXPECT_GT(lit, 128 * 4) << "the line crosses the tile";
    }
}

TEST(MapCircleRenderer, AHugeCirclesOutlineIsStrokedOnlyAcrossTheDrawnTile) {
    // A zone of 5,000 km radius whose edge runs through the tile, at the closest zoom.
    const geo::Coordinate centre{10, 20};
    auto circle = geo::MapCircle::make(centre, 5.0e6);
    StrokeSpy<geo::MapCircleRenderer> r(circle);
    r.setStrokeColor(ui::Color(0, 0, 1, 1));
    r.setLineWidth(4);
    const geo::MapRect b = circle->boundingMapRect();
    const geo::MapRect tile{{std::floor(b.maxX()) - 64, std::floor(b.minY() + b.size.height / 2) - 64}, {128, 128}};
    auto img = render(r, tile, 1.0);
    EXPECT_TRUE(costsWhatIsVisible(r.stroked, r.rectForMapRect(tile)))
        << r.stroked.size.width << " × " << r.stroked.size.height << " points stroked for a 128-point tile";
    const double edge = b.maxX() - tile.minX();
    EXPECT_GT(img->pixel(int(edge) - 1, 64).a, 0.5) << "the outline crosses the tile at the disc's east";
    EXPECT_EQ(img->pixel(int(edge) - 10, 64).a, 0.0);
}

}  // namespace
