#pragma once
// The pilot on the map (the remote controller's or the phone's position) with
// the heading its arrow shows, degrees.

#include <memory>

#include "map/ZYRAnnotation.h"

class ZYRUserAnnotation : public ZYRAnnotation {
public:
    static std::shared_ptr<ZYRUserAnnotation> annotationWithCoordinate(const geo::Coordinate& c, float heading) {
        auto a = ZYRAnnotation::annotationWithCoordinate<ZYRUserAnnotation>(c);
        a->setHeading(heading);
        return a;
    }
    float heading() const { return heading_; }
    void setHeading(float degrees) { heading_ = degrees; }

private:
    float heading_ = 0;
};
