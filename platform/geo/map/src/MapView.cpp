#include "geo/MapView.h"

#include "ui/Gestures.h"

namespace geo {

struct MapView::Impl {
    MapRect visible = kMapRectWorld;
};

MapCamera MapCamera::lookingAt(Coordinate center, Coordinate eye, double altitude) {
    (void)eye;
    MapCamera c;
    c.centerCoordinate = center;
    c.altitude = altitude;
    return c;
}

MapView::MapView(const ui::Rect& frame, std::shared_ptr<TileProvider> tiles)
    : ui::View(frame), impl_(std::make_unique<Impl>()), tiles_(std::move(tiles)) {
    userLocation_ = std::make_shared<MapUserLocation>();
    tileView_ = ui::View::make<ui::View>(bounds());
    annotationLayer_ = ui::View::make<ui::View>(bounds());
    addSubview(tileView_);
    addSubview(annotationLayer_);
    pan_ = std::make_shared<ui::PanGestureRecognizer>();
    pinch_ = std::make_shared<ui::PinchGestureRecognizer>();
    doubleTap_ = std::make_shared<ui::TapGestureRecognizer>();
    tileView_->addGestureRecognizer(pan_);
    tileView_->addGestureRecognizer(pinch_);
    tileView_->addGestureRecognizer(doubleTap_);
}

MapView::~MapView() = default;

void MapView::setTileProvider(std::shared_ptr<TileProvider> tiles) { tiles_ = std::move(tiles); }
void MapView::setMapType(MapType type) { mapType_ = type; }
CoordinateRegion MapView::region() const { return regionForMapRect(impl_->visible); }
void MapView::setRegion(const CoordinateRegion& region, bool) { impl_->visible = mapRectForRegion(region); }
CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const { return region; }
Coordinate MapView::centerCoordinate() const { return region().center; }
void MapView::setCenterCoordinate(Coordinate, bool) {}
MapRect MapView::visibleMapRect() const { return impl_->visible; }
void MapView::setVisibleMapRect(const MapRect& rect, bool) { impl_->visible = rect; }
void MapView::setVisibleMapRect(const MapRect& rect, const ui::EdgeInsets&, bool) { impl_->visible = rect; }
MapRect MapView::mapRectThatFits(const MapRect& rect) const { return rect; }
MapRect MapView::mapRectThatFits(const MapRect& rect, const ui::EdgeInsets&) const { return rect; }
MapCamera MapView::camera() const { return {}; }
void MapView::setCamera(const MapCamera&, bool) {}
double MapView::zoomScale() const { return 1; }
double MapView::zoomLevel() const { return 20; }
ui::Point MapView::convertCoordinateToPoint(Coordinate, const ui::View*) const { return {}; }
Coordinate MapView::convertPointToCoordinate(ui::Point, const ui::View*) const { return kInvalidCoordinate; }
ui::Rect MapView::convertRegionToRect(const CoordinateRegion&, const ui::View*) const { return {}; }
CoordinateRegion MapView::convertRectToRegion(const ui::Rect&, const ui::View*) const { return {}; }
ui::Point MapView::pointForMapPoint(const MapPoint&) const { return {}; }
MapPoint MapView::mapPointForPoint(ui::Point) const { return {}; }
void MapView::setShowsUserLocation(bool show) { showsUserLocation_ = show; }
bool MapView::isUserLocationVisible() const { return false; }
void MapView::addAnnotation(const std::shared_ptr<MapAnnotation>& a) { annotations_.push_back(a); }
void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& as) {
    for (auto& a : as) addAnnotation(a);
}
void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>&) {}
void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>&) {}
std::vector<std::shared_ptr<MapAnnotation>> MapView::annotationsInMapRect(const MapRect&) const { return {}; }
std::shared_ptr<MapAnnotationView> MapView::viewForAnnotation(const MapAnnotation*) const { return nullptr; }
std::shared_ptr<MapAnnotationView> MapView::dequeueReusableAnnotationView(const std::string&) { return nullptr; }
void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>&, bool) {}
void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>&, bool) {}
std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const { return {}; }
void MapView::addOverlay(const std::shared_ptr<MapOverlay>&) {}
void MapView::addOverlays(const std::vector<std::shared_ptr<MapOverlay>>&) {}
void MapView::insertOverlay(const std::shared_ptr<MapOverlay>&, std::size_t) {}
void MapView::removeOverlay(const std::shared_ptr<MapOverlay>&) {}
void MapView::removeOverlays(const std::vector<std::shared_ptr<MapOverlay>>&) {}
std::vector<std::shared_ptr<MapOverlay>> MapView::overlays() const { return {}; }
std::shared_ptr<MapOverlayRenderer> MapView::rendererForOverlay(const MapOverlay*) const { return nullptr; }
std::size_t MapView::pendingTileCount() const { return 0; }
bool MapView::isFullyRendered() const { return false; }
std::size_t MapView::overlayTileCount() const { return 0; }
void MapView::layoutSubviews() { ui::View::layoutSubviews(); }
void MapView::setFrame(const ui::Rect& frame) { ui::View::setFrame(frame); }
void MapView::setBounds(const ui::Rect& bounds) { ui::View::setBounds(bounds); }
void MapView::didMoveToWindow() {}
void MapView::layoutMapContents() {}
void MapView::annotationDidMove(MapAnnotation&) {}
void MapView::overlayNeedsDisplay(MapOverlayRenderer&, const MapRect&) {}
void MapView::annotationViewDepthChanged(MapAnnotationView&) {}
void MapView::drawMap(ui::Canvas&, const ui::Rect&) {}

}  // namespace geo
