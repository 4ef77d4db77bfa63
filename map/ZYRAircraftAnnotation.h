#pragma once
// The aircraft on the map: its coordinate (display coordinates), its heading
// in degrees and an optional title.

#include <memory>
#include <optional>
#include <string>

#include "map/ZYRAnnotation.h"

class ZYRAircraftAnnotation : public ZYRAnnotation {
public:
    static std::shared_ptr<ZYRAircraftAnnotation> annotationWithCoordinate(const geo::Coordinate& c, float heading) {
        auto a = ZYRAnnotation::annotationWithCoordinate<ZYRAircraftAnnotation>(c);
        a->setHeading(heading);
        return a;
    }
    float heading() const { return heading_; }
    void setHeading(float degrees) { heading_ = degrees; }
    std::string title() const override { return title_.value_or(std::string()); }
    void setAnnotationTitle(std::optional<std::string> t) { title_ = std::move(t); }

private:
    float heading_ = 0;
    std::optional<std::string> title_;
};
