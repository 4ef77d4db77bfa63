#pragma once
// The base of every annotation of the app's maps. Besides its coordinate it
// keeps the view that shows it, the map it is on, the waypoint number and
// selection state, and a hidden background twin at the same coordinate that
// the map places beneath every marker and that carries the link lines drawn
// from this annotation, so link lines always lie under the markers. Main
// thread, except that an annotation may be released on any thread: its twin
// then leaves the map on the main queue, later (never a wait on the main
// thread, which may itself be waiting for that thread).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "geo/MapAnnotation.h"
#include "geo/MapView.h"

class ZYRAnnotationLinkView;

class ZYRAnnotation : public geo::MapAnnotation {
public:
    ZYRAnnotation() = default;
    ~ZYRAnnotation() override;

    // A new annotation of the class asked for, at the coordinate.
    template <class T = ZYRAnnotation>
    static std::shared_ptr<T> annotationWithCoordinate(const geo::Coordinate& c) {
        auto a = std::make_shared<T>();
        a->setCoordinate(c);
        return a;
    }

    // Also moves the twin.
    void setCoordinate(geo::Coordinate c) override;
    // Stores the coordinate and passes it and the flag on to the twin; subclasses may animate.
    virtual void setCoordinate(const geo::Coordinate& c, bool animated);

    // Makes the twin once (later calls keep the first) and puts it on the map when the map still exists.
    void createBackgroundAnnotation();
    // A different view replaces the current one (removed from its superview)
    // as the bottommost subview of the twin's view; the same view again changes nothing.
    void updateLinkView(std::shared_ptr<ZYRAnnotationLinkView> link);

    const geo::MapAnnotation* thinnedWith() const override { return owner_.lock().get(); }
    bool isBackgroundAnnotation() const { return isBackgroundAnnotation_; }
    void setIsBackgroundAnnotation(bool b) { isBackgroundAnnotation_ = b; }
    // The waypoint's number (its position from 1); none when the annotation is no waypoint.
    std::optional<std::uint32_t> index() const { return index_; }
    void setIndex(std::optional<std::uint32_t> i) { index_ = i; }
    // 0 normal, 1 selected (for deletion), 2 edited.
    std::uint32_t indicatorType() const { return indicatorType_; }
    void setIndicatorType(std::uint32_t t) { indicatorType_ = t; }
    std::shared_ptr<geo::MapAnnotationView> annotationView() const { return annotationView_.lock(); }
    void setAnnotationView(std::weak_ptr<geo::MapAnnotationView> v) { annotationView_ = std::move(v); }
    const std::shared_ptr<ZYRAnnotationLinkView>& linkToOtherView() const { return linkToOtherView_; }
    void setLinkToOtherView(std::shared_ptr<ZYRAnnotationLinkView> v) { linkToOtherView_ = std::move(v); }
    const std::shared_ptr<ZYRAnnotation>& backGroundAnnotation() const { return backGroundAnnotation_; }
    void setBackGroundAnnotation(std::shared_ptr<ZYRAnnotation> a) { backGroundAnnotation_ = std::move(a); }
    std::shared_ptr<geo::MapView> mapView() const { return mapView_.lock(); }
    void setMapView(std::weak_ptr<geo::MapView> m) { mapView_ = std::move(m); }

private:
    bool isBackgroundAnnotation_ = false;
    std::optional<std::uint32_t> index_;
    std::uint32_t indicatorType_ = 0;
    std::weak_ptr<geo::MapAnnotationView> annotationView_;
    std::shared_ptr<ZYRAnnotationLinkView> linkToOtherView_;
    std::shared_ptr<ZYRAnnotation> backGroundAnnotation_;
    std::weak_ptr<ZYRAnnotation> owner_;  // of a twin
    std::weak_ptr<geo::MapView> mapView_;
};
