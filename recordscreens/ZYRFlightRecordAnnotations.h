#pragma once
// The replay map's markers: the home point and the places where photos were
// taken (annotations with a title), the photo marker's view and its content
// (a ZYRFlightRecordPhotoView from its layout). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "geo/MapAnnotation.h"
#include "map/ZYRAnnotation.h"
#include "ui/ImageView.h"

// An annotation whose title is a field of its own, empty at creation.
template <class Self>
class ZYRFlightRecordTitledAnnotation : public ZYRAnnotation {
public:
    // The heading is ignored: these markers do not turn.
    static std::shared_ptr<Self> annotationWithCoordinate(const geo::Coordinate& c, float heading = 0) {
        (void)heading;
        return ZYRAnnotation::annotationWithCoordinate<Self>(c);
    }
    const std::optional<std::string>& annotationTitle() const { return annotationTitle_; }
    void setAnnotationTitle(std::optional<std::string> t) { annotationTitle_ = std::move(t); }
    std::string title() const override { return annotationTitle_.value_or(std::string()); }

private:
    std::optional<std::string> annotationTitle_;
};

class ZYRFlightRecordHomeAnnotation : public ZYRFlightRecordTitledAnnotation<ZYRFlightRecordHomeAnnotation> {};
class ZYRFlightRecordPhotoAnnotation : public ZYRFlightRecordTitledAnnotation<ZYRFlightRecordPhotoAnnotation> {};

// The photo marker's content, laid out by "ZYRFlightRecordPhotoView".
class ZYRFlightRecordPhotoView : public ZYRView {
public:
    std::string className() const override { return "ZYRFlightRecordPhotoView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    std::shared_ptr<ui::ImageView> photoImageView() const { return photoImageView_.lock(); }

private:
    std::weak_ptr<ui::ImageView> photoImageView_;
};

// The photo marker on the map: its content as its only subview, at the content's size.
class ZYRFlightRecordPhotoAnnotationView : public geo::MapAnnotationView {
public:
    ZYRFlightRecordPhotoAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "ZYRFlightRecordPhotoAnnotationView"; }
    // Null when its layout could not be loaded (the marker is then empty).
    const std::shared_ptr<ZYRFlightRecordPhotoView>& flightRecordPhotoView() const { return flightRecordPhotoView_; }

private:
    std::shared_ptr<ZYRFlightRecordPhotoView> flightRecordPhotoView_;
};
