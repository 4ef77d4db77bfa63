#pragma once
// The map calls of the replay screen: the real map view
// (ZYRFlightRecordMapView) implements them, and the replay tests put a
// recording fake in its place. Coordinates are WGS-84 degrees; the map
// converts them for display.

#include <cstddef>

#include "geo/Location.h"
#include "ui/Color.h"

struct RecordDetailRegion;

class ZYRFlightRecordReplayMap {
public:
    virtual ~ZYRFlightRecordReplayMap() = default;
    virtual void setupDefaults(const RecordDetailRegion& region) = 0;
    virtual void setupTraceLine(const geo::Coordinate* coordinates, std::size_t count, const ui::Color& color,
                                float lineWidth, bool removable) = 0;
    virtual void removeTraceLine() = 0;
    virtual void setupPhotoLocation(const geo::Coordinate& coordinate) = 0;
    // False when the converted point is invalid (no marker).
    virtual bool setupHomeLocation(const geo::Coordinate& coordinate) = 0;
    // False when the converted point is invalid (the aircraft stays).
    virtual bool updateAircraftLocation(const geo::Coordinate& coordinate, float heading,
                                        float gimbalYawOppositeDrone) = 0;
    virtual void addAircraftLineWithCoordinate(const geo::Coordinate& coordinate) = 0;
    virtual void clearAircraftLine() = 0;
    virtual void setMapControlViewHidden(bool hidden) = 0;
    // The map takes the region that fits this one (framing the whole track).
    virtual void showRegion(const RecordDetailRegion& region) = 0;
};
