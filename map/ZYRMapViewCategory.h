#pragma once
// The map operations every map of the app shares (the map's ZYR category):
// a region setter that survives coordinates the map cannot fit, zoom to fit
// all annotations, and the camera altitude that shows a region. Main thread.

#include <functional>

#include "geo/MapView.h"
#include "ui/Geometry.h"

// An invalid centre calls the handler (when given) and leaves the map as it
// is; a region the map cannot fit is shown as its centre with no span.
void setRegion(geo::MapView& map, const geo::CoordinateRegion& region, bool animated,
               const std::function<void()>& invalidCoordinateHandler);
// Every annotation's map point in the visible rect, inside the padding; nothing without annotations.
void zoomToFitAnnotationsAnimated(geo::MapView& map, bool animated, const ui::EdgeInsets& edgePadding = {});
// Metres: the region's larger extent (north-south against east-west, across
// the 180° meridian where it crosses it) × 0.5 / tan 15°. The viewport is not used.
double determineAltitudeForCoordinateRegion(const geo::CoordinateRegion& region, ui::Size viewport = {});
