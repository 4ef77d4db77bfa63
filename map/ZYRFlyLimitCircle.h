#pragma once
// One fly-limit zone on the map: a circle at the display centre with the
// drawn radius, plus the zone as received. Plain values, set by the creator
// after making it; the renderer reads them at every draw.

#include <memory>

#include "geo/MapOverlay.h"

class ZYRFlyLimitCircle : public geo::MapCircle {
public:
    ZYRFlyLimitCircle(const geo::Coordinate& center, double radius) : geo::MapCircle(center, radius) {}
    static std::shared_ptr<ZYRFlyLimitCircle> circleWithCenterCoordinate(const geo::Coordinate& center,
                                                                         double radius) {
        return std::make_shared<ZYRFlyLimitCircle>(center, radius);
    }

    // The centre before conversion for display: recognises a zone again.
    geo::Coordinate realCoordinate() const { return realCoordinate_; }
    void setRealCoordinate(const geo::Coordinate& c) { realCoordinate_ = c; }
    // The zone itself, metres: the bar and the closed ring are sized from it.
    float innerRadius() const { return innerRadius_; }
    void setInnerRadius(float r) { innerRadius_ = r; }
    // As the aircraft reports it; 0 for table zones.
    float outerRadius() const { return outerRadius_; }
    void setOuterRadius(float r) { outerRadius_ = r; }
    // The zone the aircraft reports.
    bool isClosed() const { return isClosed_; }
    void setIsClosed(bool c) { isClosed_ = c; }

private:
    geo::Coordinate realCoordinate_ = geo::kInvalidCoordinate;
    float innerRadius_ = 0;
    float outerRadius_ = 0;
    bool isClosed_ = false;
};
