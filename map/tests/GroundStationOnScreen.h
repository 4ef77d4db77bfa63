#pragma once
// The full-size ground station the screen tests open: its map asks no tiles and
// finds no fly-limit zones, its controls show, and it looks at `area`.

#include <memory>
#include <vector>

#include "geo/Location.h"
#include "geo/MapMath.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/tests/NoTileProvider.h"

namespace maptest {

inline void prepareStation(ZYRGSController& gs, const geo::Coordinate& area) {
    gs.mapView()->mapView()->setTileProvider(std::make_shared<NoTiles>());
    gs.mapView()->setZoneSearch([](const geo::Coordinate&) { return std::vector<ZYRFlightLimitZone>{}; });
    gs.switchToGroundStation();
    gs.setControlsHidden(false, false);
    gs.mapView()->mapView()->setRegion({area, {0.02, 0.02}}, false);
}

}  // namespace maptest
