/*
 * Creates the aircraft marker as the annotation view's content at construction and keeps a pointer
 * through which callers can rotate it.
 */
#include "map/ZYRAircraftAnnotationView.h"

#include "map/ZYRMarkerAnnotationView.h"

ZYRAircraftAnnotationView::ZYRAircraftAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation,
                                                     std::string reuseIdentifier)
    : geo::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      aircraftView_(ZYRAddMarkerContent<ZYRAircraftView>(*this)) {}
