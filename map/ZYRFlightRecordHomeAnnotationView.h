#pragma once
// The home marker on the map: a ZYRFlightRecordHomeView from its layout, its
// layer at depth 100.

#include <memory>
#include <string>

#include "geo/MapAnnotation.h"
#include "map/ZYRFlightRecordHomeView.h"

class ZYRFlightRecordHomeAnnotationView : public geo::MapAnnotationView {
public:
    static constexpr double kHomeMarkerDepth = 100.0;
    ZYRFlightRecordHomeAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "ZYRFlightRecordHomeAnnotationView"; }
    const std::shared_ptr<ZYRFlightRecordHomeView>& flightRecordHomeView() const { return flightRecordHomeView_; }

private:
    std::shared_ptr<ZYRFlightRecordHomeView> flightRecordHomeView_;
};
