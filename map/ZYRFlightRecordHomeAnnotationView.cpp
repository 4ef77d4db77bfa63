/*
 * Builds the marker's content in the initialiser list, after the base it is attached to, and then
 * sets its layer's depth if there is any content.
 */
#include "map/ZYRFlightRecordHomeAnnotationView.h"

#include "map/ZYRMarkerAnnotationView.h"

ZYRFlightRecordHomeAnnotationView::ZYRFlightRecordHomeAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation,
                                                                     std::string reuseIdentifier)
    : geo::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      flightRecordHomeView_(ZYRAddMarkerContent<ZYRFlightRecordHomeView>(*this)) {
    if (flightRecordHomeView_) flightRecordHomeView_->layer()->setZPosition(kHomeMarkerDepth);
}
