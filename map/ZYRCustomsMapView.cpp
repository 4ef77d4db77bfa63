/*
 * Converts between the width of map a view shows and a logarithmic zoom level, and backs the
 * camera off when it comes too close. Reading a level starts from the visible rect; setting one
 * goes the other way through mapRectForZoomLevel, which setZoomLevel and
 * coordinateRegionForZoomLevel share. One level down doubles the map width shown.
 */
#include "map/ZYRCustomsMapView.h"

#include <cmath>

namespace {
constexpr double kReferenceZoomLevel = 20.0;
constexpr double kProtectedZoomLevel = 19.0;
constexpr double kMercatorOffset = 268435456.0;
constexpr double kMercatorRadius = 85445659.44705395;
constexpr double kZoomPi = 3.141592653589793;
}  // namespace

ZYRCustomsMapView::ZYRCustomsMapView(const ui::Rect& frame, std::shared_ptr<geo::TileProvider> tiles)
    : geo::MapView(frame, std::move(tiles)) {}

double ZYRCustomsMapView::getZoomLevel() const {
    const double width = bounds().size.width;
    // Negated so that a NaN width is caught along with zero, before the division.
    if (!(width > 0)) return kReferenceZoomLevel;
    const float zoomScale = static_cast<float>(visibleMapRect().size.width / width);
    // 1600 map points across a 400-point view is a scale of 4, so the level is 20 − 2 = 18.
    return kReferenceZoomLevel - std::log2(static_cast<double>(zoomScale));
}

void ZYRCustomsMapView::checkAndResetZoomScale() {
    const float level = static_cast<float>(getZoomLevel());
    geo::MapCamera cam = camera();
    if (cam.altitude < kMinimumAltitude) {
        cam.altitude = kResetAltitude;
        setCamera(cam);
    }
    // The level dates from before the reset, so a camera at 350 m and level 19.2 is sent to 401 m
    // and then 10 m above the altitude read back.
    if (level > kMaximumZoomLevel) {
        cam = camera();
        cam.altitude = static_cast<float>(cam.altitude) + kZoomLevelStepMetres;
        setCamera(cam);
    }
}

geo::MapRect ZYRCustomsMapView::mapRectForZoomLevel(int level, const geo::MapPoint& center) const {
    double l = level;
    if (l > kProtectedZoomLevel && mapType() != geo::MapType::Standard && protectZoomLevel_) l = kProtectedZoomLevel;
    const geo::MapRect visible = visibleMapRect();
    const double width = std::exp2(kReferenceZoomLevel - l) * bounds().size.width;
    // With no visible height yet the rect becomes a square.
    const double aspect = visible.size.height > 0 ? visible.size.width / visible.size.height : 1.0;
    const double height = width / aspect;
    return {{center.x - width / 2, center.y - height / 2}, {width, height}};
}

void ZYRCustomsMapView::setZoomLevel(int level, bool animated) {
    setVisibleMapRect(mapRectForZoomLevel(level, geo::mapPointForCoordinate(region().center)), animated);
}

geo::CoordinateRegion ZYRCustomsMapView::coordinateRegionForZoomLevel(int level, const geo::Coordinate& center) const {
    return geo::regionForMapRect(mapRectForZoomLevel(level, geo::mapPointForCoordinate(center)));
}

double ZYRCustomsMapView::longitudeToPixelSpaceX(double longitude) {
    return std::round(kMercatorOffset + kMercatorRadius * longitude * kZoomPi / 180.0);
}

double ZYRCustomsMapView::getFineZoomLevelForRegion(const geo::CoordinateRegion& region) const {
    const double lon = region.center.longitude;
    // Only the western half is measured, hence the doubling below. A 360° span round longitude 0
    // gives 2 × 268435456; across 512 points that is 2^20, level 0.
    const double span = longitudeToPixelSpaceX(lon) - longitudeToPixelSpaceX(lon - region.span.longitudeDelta / 2);
    return kReferenceZoomLevel - std::log2(2.0 * span / bounds().size.width);
}
