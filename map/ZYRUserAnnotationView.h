#pragma once
// The pilot marker on the map: a ZYRUserLocationView from its layout; never dragged.

#include <memory>
#include <string>

#include "geo/MapAnnotation.h"
#include "map/ZYRUserLocationView.h"

class ZYRUserAnnotationView : public geo::MapAnnotationView {
public:
    ZYRUserAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "ZYRUserAnnotationView"; }
    const std::shared_ptr<ZYRUserLocationView>& userLocationView() const { return userLocationView_; }

private:
    std::shared_ptr<ZYRUserLocationView> userLocationView_;
};
