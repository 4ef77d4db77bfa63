#pragma once
// The map: Web Mercator tiles from a TileProvider, overlays drawn into
// overlay tiles, annotation views on top, on the UI layer. No rotation or
// pitch. Region changes and their animations run on fnd::Clock (main run
// loop timers); each change reports regionWillChange and regionDidChange
// once: a change that starts while another one runs (an animation, a
// gesture, a did-change not yet delivered) joins it.
//
// Subviews: [0] the tile view, which shows tiles and overlays and holds the
// pan, pinch and double-tap recognisers (they may be moved to another view
// and back and still drive the map); inside it, the holder of the
// annotation views.

#include <memory>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "geo/MapAnnotation.h"
#include "geo/MapMath.h"
#include "geo/MapOverlay.h"
#include "geo/TileProvider.h"
#include "ui/View.h"

namespace ui {
class GestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class TapGestureRecognizer;
}  // namespace ui

namespace geo {

// tan 15°: the camera sees 30° of the visible height.
inline constexpr double kMapCameraTanHalfFieldOfView = 0.2679491924311227;

struct MapCamera {
    Coordinate centerCoordinate = kInvalidCoordinate;
    // Metres: visible height in metres × 0.5 / tan 15°.
    double altitude = 0;
    double heading = 0;  // always 0 here (no rotation)
    double pitch = 0;    // always 0 here (no pitch)
    // Looking straight down on `center`; the eye only gives the heading, which the map ignores.
    static MapCamera lookingAt(Coordinate center, Coordinate eye, double altitude);
};

class MapView;

// All calls on the main thread. Defaults do nothing / give nothing.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // Null: the map's own view for the user location, no view for anything else.
    virtual std::shared_ptr<MapAnnotationView> viewForAnnotation(MapView&, const std::shared_ptr<MapAnnotation>&) {
        return nullptr;
    }
    // Null: the overlay is not drawn.
    virtual std::shared_ptr<MapOverlayRenderer> rendererForOverlay(MapView&, const std::shared_ptr<MapOverlay>&) {
        return nullptr;
    }
    // After the map's layout pass made new views for annotations (already placed).
    virtual void didAddAnnotationViews(MapView&, const std::vector<std::shared_ptr<MapAnnotationView>>&) {}
    virtual void regionWillChange(MapView&, bool animated) { (void)animated; }
    virtual void regionDidChange(MapView&, bool animated) { (void)animated; }
    virtual void didUpdateUserLocation(MapView&, MapUserLocation&) {}
    virtual void didFailToLocateUser(MapView&, const fnd::Error&) {}
    virtual void willStartRenderingMap(MapView&) {}
    // Every visible tile at its zoom is drawn or has failed: fullyRendered is
    // true when each came from a source or the cache (Tile::complete).
    virtual void didFinishRenderingMap(MapView&, bool fullyRendered) { (void)fullyRendered; }
    virtual void didSelectAnnotationView(MapView&, MapAnnotationView&) {}
    virtual void didDeselectAnnotationView(MapView&, MapAnnotationView&) {}
    virtual void didChangeDragState(MapView&, MapAnnotationView&, AnnotationDragState newState,
                                    AnnotationDragState oldState) {
        (void)newState; (void)oldState;
    }
};

class MapView : public ui::View {
public:
    // A null provider draws the background only (the application passes
    // defaultTileProvider()).
    explicit MapView(const ui::Rect& frame = {}, std::shared_ptr<TileProvider> tiles = nullptr);
    ~MapView() override;
    std::string className() const override { return "MapView"; }

    void setDelegate(std::weak_ptr<MapViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<TileProvider> tileProvider() const { return tiles_; }
    void setTileProvider(std::shared_ptr<TileProvider> tiles);

    // ---- Type and switches
    MapType mapType() const { return mapType_; }
    void setMapType(MapType type);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool e) { zoomEnabled_ = e; }
    // Kept for the callers; the map never rotates nor pitches.
    bool isRotateEnabled() const { return false; }
    void setRotateEnabled(bool) {}
    bool isPitchEnabled() const { return false; }
    void setPitchEnabled(bool) {}

    // ---- Where the map looks
    CoordinateRegion region() const;
    void setRegion(const CoordinateRegion& region, bool animated);
    // The region adjusted to the view's aspect and to zoom levels between the
    // whole world's width (about 1.6 for a 765-point view) and 20. A region
    // with an invalid centre comes back with a NaN centre.
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;
    Coordinate centerCoordinate() const;
    void setCenterCoordinate(Coordinate c, bool animated);
    MapRect visibleMapRect() const;
    void setVisibleMapRect(const MapRect& rect, bool animated);
    // So that `rect` shows inside the bounds less the padding.
    void setVisibleMapRect(const MapRect& rect, const ui::EdgeInsets& edgePadding, bool animated);
    MapRect mapRectThatFits(const MapRect& rect) const;
    MapRect mapRectThatFits(const MapRect& rect, const ui::EdgeInsets& edgePadding) const;
    MapCamera camera() const;
    void setCamera(const MapCamera& camera, bool animated = false);
    // Screen points per map point (bounds width / visible map rect width).
    double zoomScale() const;
    // 20 − log2(map points per screen point).
    double zoomLevel() const;
    // A region change (animation, gesture or pending did-change) is under way.
    bool isRegionChanging() const { return changing_; }

    // ---- Conversions (any view of the same window or tree; null: this map)
    ui::Point convertCoordinateToPoint(Coordinate c, const ui::View* toView) const;
    Coordinate convertPointToCoordinate(ui::Point p, const ui::View* fromView) const;
    ui::Rect convertRegionToRect(const CoordinateRegion& region, const ui::View* toView) const;
    CoordinateRegion convertRectToRegion(const ui::Rect& rect, const ui::View* fromView) const;
    ui::Point pointForMapPoint(const MapPoint& p) const;  // in the map's bounds
    MapPoint mapPointForPoint(ui::Point p) const;

    // ---- User location (geo::LocationManager)
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool show);
    const std::shared_ptr<MapUserLocation>& userLocation() const { return userLocation_; }
    // Shown, with a fix, inside the visible rect.
    bool isUserLocationVisible() const;

    // ---- Annotations
    void addAnnotation(const std::shared_ptr<MapAnnotation>& a);
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& as);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& a);
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& as);
    // In the order added; the user location among them while it is shown.
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return annotations_; }
    std::vector<std::shared_ptr<MapAnnotation>> annotationsInMapRect(const MapRect& rect) const;
    // The view shown for it now, or null (not made yet, or off screen).
    std::shared_ptr<MapAnnotationView> viewForAnnotation(const MapAnnotation* a) const;
    std::shared_ptr<MapAnnotationView> dequeueReusableAnnotationView(const std::string& reuseIdentifier);
    void selectAnnotation(const std::shared_ptr<MapAnnotation>& a, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation>& a, bool animated);
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    // The holder of the annotation views (in the tile view).
    const std::shared_ptr<ui::View>& annotationContainer() const { return annotationLayer_; }

    // ---- Overlays (drawn in order, the last on top)
    void addOverlay(const std::shared_ptr<MapOverlay>& o);
    void addOverlays(const std::vector<std::shared_ptr<MapOverlay>>& os);
    void insertOverlay(const std::shared_ptr<MapOverlay>& o, std::size_t index);
    void removeOverlay(const std::shared_ptr<MapOverlay>& o);
    void removeOverlays(const std::vector<std::shared_ptr<MapOverlay>>& os);
    std::vector<std::shared_ptr<MapOverlay>> overlays() const;
    // The renderer the delegate gave for it (asked when it was added).
    std::shared_ptr<MapOverlayRenderer> rendererForOverlay(const MapOverlay* o) const;

    // ---- Gestures (on the tile view, subview 0; a draggable annotation view
    // is dragged by a pan of its own, which moves its annotation)
    const std::shared_ptr<ui::View>& tileView() const { return tileView_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<ui::PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& doubleTapGestureRecognizer() const { return doubleTap_; }

    // ---- Rendering
    // Places the annotation views, makes the missing ones near the visible
    // rect (asking the delegate, then didAddAnnotationViews), queues the far
    // ones for reuse and requests the visible tiles, now. The map runs it on
    // the main queue after every change, so a subclass whose layoutSubviews
    // does nothing still shows its annotations.
    void layoutMapContents();
    // Visible tiles still waiting for their provider.
    std::size_t pendingTileCount() const;
    // Whether every visible tile at its zoom arrived complete.
    bool isFullyRendered() const;
    // Overlay tiles kept (a bound applies), for tests and benches.
    std::size_t overlayTileCount() const;
    // Strokes and renderer draws into overlay tiles so far (a run of lines
    // stroked together counts once), for tests and benches.
    std::size_t overlayDrawCount() const;
    // Duration of animated region changes, seconds.
    static constexpr double kAnimationDuration = 0.3;

    // ui::View
    void layoutSubviews() override;
    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;
    void didMoveToWindow() override;

    // ---- For the map's own parts (annotations, renderers, the tile view)
    void annotationDidMove(MapAnnotation& a);
    void overlayNeedsDisplay(MapOverlayRenderer& r, const MapRect& rect);
    void annotationViewDepthChanged(MapAnnotationView& v);
    // Draws tiles and overlays of the visible rect into `canvas` (the tile view's bounds).
    void drawMap(ui::Canvas& canvas, const ui::Rect& dirty);

private:
    // After the bounds changed from `old`: the visible region re-fitted, the markers placed again.
    void resized(ui::Size old);
    // What a removed annotation leaves behind: its map, its selection, its view.
    void forgetAnnotation(const std::shared_ptr<MapAnnotation>& a);

    struct Impl;
    std::unique_ptr<Impl> impl_;

    std::weak_ptr<MapViewDelegate> delegate_;
    std::shared_ptr<TileProvider> tiles_;
    MapType mapType_ = MapType::Standard;
    bool scrollEnabled_ = true, zoomEnabled_ = true, showsUserLocation_ = false, changing_ = false;
    std::shared_ptr<MapUserLocation> userLocation_;
    std::vector<std::shared_ptr<MapAnnotation>> annotations_;
    std::shared_ptr<ui::View> tileView_, annotationLayer_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::shared_ptr<ui::PinchGestureRecognizer> pinch_;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTap_;
};

}  // namespace geo
