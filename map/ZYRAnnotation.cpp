/*
 * Keeps an annotation and its background twin together: moves are passed on to the twin, and
 * destruction takes it off the map. The twin must exist and have a view before a link line can be
 * shown, because updateLinkView inserts the line there.
 */
#include "map/ZYRAnnotation.h"

#include "dispatch/Dispatch.h"
#include "map/ZYRAnnotationLinkView.h"

ZYRAnnotation::~ZYRAnnotation() {
    if (!backGroundAnnotation_ || mapView_.expired()) return;
    if (dispatch::mainQueue()->isCurrent()) {
        if (auto map = mapView_.lock()) map->removeAnnotation(backGroundAnnotation_);
        return;
    }
    // Off the main thread: never wait for it (it may be waiting for us). The
    // work holds the twin; the map only weakly, and is locked on the main thread.
    dispatch::asyncMain([twin = backGroundAnnotation_, weakMap = mapView_] {
        if (auto map = weakMap.lock()) map->removeAnnotation(twin);
    });
}

void ZYRAnnotation::setCoordinate(geo::Coordinate c) {
    geo::MapAnnotation::setCoordinate(c);
    if (backGroundAnnotation_) backGroundAnnotation_->setCoordinate(c);
}

void ZYRAnnotation::setCoordinate(const geo::Coordinate& c, bool animated) {
    // The qualified call stores the coordinate without the override above, which would already
    // move the twin without the animated flag.
    geo::MapAnnotation::setCoordinate(c);
    if (backGroundAnnotation_) backGroundAnnotation_->setCoordinate(c, animated);
}

void ZYRAnnotation::createBackgroundAnnotation() {
    if (backGroundAnnotation_) return;
    auto twin = std::make_shared<ZYRAnnotation>();
    twin->geo::MapAnnotation::setCoordinate(coordinate());
    twin->setIsBackgroundAnnotation(true);
    // The twin holds its owner weakly, since the owner holds the twin strongly and a cycle would
    // keep both alive.
    twin->owner_ = std::static_pointer_cast<ZYRAnnotation>(weak_from_this().lock());
    twin->setMapView(mapView_);
    // While the map adds the twin, backGroundAnnotation() still returns null.
    if (auto map = mapView_.lock()) map->addAnnotation(twin);
    backGroundAnnotation_ = std::move(twin);
}

void ZYRAnnotation::updateLinkView(std::shared_ptr<ZYRAnnotationLinkView> link) {
    if (link == linkToOtherView_) return;
    if (linkToOtherView_) linkToOtherView_->removeFromSuperview();
    if (link && backGroundAnnotation_) {
        // Without a twin view the link is stored but not inserted.
        if (auto twinView = backGroundAnnotation_->annotationView()) twinView->insertSubview(link, 0);
    }
    linkToOtherView_ = std::move(link);
}
