#pragma once
// The map every map widget embeds: a zoom level in the style of web map tiles
// (level 20 is one map point per point of the view's width) and the clamp the
// widgets run at the end of every region change, which keeps the camera at
// 400 m or higher and lifts it 10 m whenever the level exceeds 18.999.

#include <memory>
#include <string>

#include "geo/MapView.h"

class ZYRCustomsMapView : public geo::MapView {
public:
    explicit ZYRCustomsMapView(const ui::Rect& frame = {}, std::shared_ptr<geo::TileProvider> tiles = nullptr);
    std::string className() const override { return "ZYRCustomsMapView"; }

    // Limits the zoom-level setters to 19 on satellite and hybrid maps.
    bool protectZoomLevel() const { return protectZoomLevel_; }
    void setProtectZoomLevel(bool p) { protectZoomLevel_ = p; }

    // 20 − log2(visible map width / bounds width), the scale in single precision.
    double getZoomLevel() const;
    // Below 400 m the camera goes to 401 m; above level 18.999 it goes 10 m higher. Both may run.
    void checkAndResetZoomScale();
    // The visible rect of that level round the current region's centre.
    void setZoomLevel(int level, bool animated);
    // The region of that level round the coordinate, at the visible rect's aspect.
    geo::CoordinateRegion coordinateRegionForZoomLevel(int level, const geo::Coordinate& center) const;
    // The level a region's longitude span gives across the view's width.
    double getFineZoomLevelForRegion(const geo::CoordinateRegion& region) const;
    static double longitudeToPixelSpaceX(double longitude);
    // Runs none of the map's own layout: the map lays out its contents itself.
    void layoutSubviews() override {}

    static constexpr double kMinimumAltitude = 400.0;
    static constexpr double kResetAltitude = 401.0;
    static constexpr double kMaximumZoomLevel = 18.999;
    static constexpr double kZoomLevelStepMetres = 10.0;

private:
    // The visible rect of `level` round `center` (map point).
    geo::MapRect mapRectForZoomLevel(int level, const geo::MapPoint& center) const;
    bool protectZoomLevel_ = false;
};
