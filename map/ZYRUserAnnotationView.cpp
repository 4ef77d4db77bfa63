/*
 * Builds the pilot marker by placing a ZYRUserLocationView inside the annotation view; the content
 * pointer is null when its layout is missing.
 */
#include "map/ZYRUserAnnotationView.h"

#include "map/ZYRMarkerAnnotationView.h"

ZYRUserAnnotationView::ZYRUserAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation,
                                             std::string reuseIdentifier)
    : geo::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      userLocationView_(ZYRAddMarkerContent<ZYRUserLocationView>(*this)) {
    setDraggable(false);
}
