#pragma once
// The aircraft marker on the map: a ZYRAircraftView from its layout.

#include <memory>
#include <string>

#include "geo/MapAnnotation.h"
#include "map/ZYRAircraftView.h"

class ZYRAircraftAnnotationView : public geo::MapAnnotationView {
public:
    ZYRAircraftAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "ZYRAircraftAnnotationView"; }
    const std::shared_ptr<ZYRAircraftView>& aircraftView() const { return aircraftView_; }

private:
    std::shared_ptr<ZYRAircraftView> aircraftView_;
};
