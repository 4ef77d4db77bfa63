/*
 * Builds the photo marker's content once, in the constructor, through ZYRAddMarkerContent, and
 * binds its image view by name. The content may be null, so callers check it first.
 */
#include "recordscreens/ZYRFlightRecordAnnotations.h"

#include "map/ZYRMarkerAnnotationView.h"

void ZYRFlightRecordPhotoView::registerOutlets(ui::OutletRegistry& r) { r.outlet("photoImageView", photoImageView_); }

ZYRFlightRecordPhotoAnnotationView::ZYRFlightRecordPhotoAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation,
                                                                       std::string reuseIdentifier)
    : geo::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      flightRecordPhotoView_(ZYRAddMarkerContent<ZYRFlightRecordPhotoView>(*this)) {}
