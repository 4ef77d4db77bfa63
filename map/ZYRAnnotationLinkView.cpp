/*
 * Measures the span between two annotations in the map's own points and builds a rotated layer of
 * that length inside a view of that size. The signed span, both annotation views and the style are
 * remembered, so that sameAs can compare a later request without building anything.
 */
#include "map/ZYRAnnotationLinkView.h"

#include <cmath>

namespace {
constexpr double kLinkPi = 3.141592653589793;
}  // namespace

// Takes the angle from the absolute differences, then uses the signs to choose the quadrant. From
// (0, 0) to (10, 10) t is π/4 and the result 5π/4, the direction from p2 back to p1; for a line
// turned about its centre that half turn makes no difference. Equal points give 0.
double ZYRAnnotationLinkView::angleFor(ui::Point p1, ui::Point p2) {
    const double dx = p1.x - p2.x, dy = p1.y - p2.y;
    const double t = std::atan2(std::fabs(dy), std::fabs(dx));
    if (p1.x >= p2.x) return p1.y >= p2.y ? t : 2 * kLinkPi - t;
    return p1.y >= p2.y ? kLinkPi - t : kLinkPi + t;
}

std::shared_ptr<ZYRAnnotationLinkView> ZYRAnnotationLinkView::create(const std::shared_ptr<ZYRAnnotation>& first,
                                                                     const std::shared_ptr<ZYRAnnotation>& other,
                                                                     ui::Color color, float lineWidth,
                                                                     const std::shared_ptr<geo::MapView>& mapView) {
    if (!first || !other || !mapView) return nullptr;
    if (!geo::isValid(first->coordinate()) || !geo::isValid(other->coordinate())) return nullptr;
    if (!first->annotationView() || !other->annotationView()) return nullptr;

    auto view = std::make_shared<ZYRAnnotationLinkView>();
    view->strokColor_ = color;
    view->lineWidth_ = lineWidth;
    view->mapView_ = mapView;

    const ui::Point p1 = mapView->convertCoordinateToPoint(first->coordinate(), mapView.get());
    const ui::Point p2 = mapView->convertCoordinateToPoint(other->coordinate(), mapView.get());
    const double dx = p1.x - p2.x, dy = p1.y - p2.y;
    view->span_ = {dx, dy};
    view->firstView_ = first->annotationView();
    view->otherView_ = other->annotationView();
    view->setBounds({{0, 0}, {std::fabs(dx), std::fabs(dy)}});
    view->setCenter({-dx / 2, -dy / 2});
    view->setUserInteractionEnabled(false);

    auto line = std::make_shared<ui::Layer>();
    line->setBounds({{0, 0}, {std::hypot(dx, dy), static_cast<double>(lineWidth)}});
    line->setPosition({std::fabs(dx) / 2, std::fabs(dy) / 2});
    line->setBorderColor(color);
    // The borders grow inwards from both long edges and meet in the middle: a width of 4 gets two
    // borders of 2.
    line->setBorderWidth(lineWidth / 2.0);
    line->setShouldRasterize(true);
    view->angle_ = angleFor(p1, p2);
    line->setAffineTransform(ui::AffineTransform::rotation(view->angle_));
    view->layer()->addSublayer(line);
    view->line_ = std::move(line);
    return view;
}

bool ZYRAnnotationLinkView::sameAs(const std::shared_ptr<ZYRAnnotation>& first,
                                   const std::shared_ptr<ZYRAnnotation>& other, ui::Color color, float lineWidth,
                                   const std::shared_ptr<geo::MapView>& mapView) const {
    if (!first || !other || !mapView || mapView != mapView_.lock()) return false;
    if (!(color == strokColor_) || lineWidth != lineWidth_) return false;
    if (!geo::isValid(first->coordinate()) || !geo::isValid(other->coordinate())) return false;
    const auto fv = first->annotationView(), ov = other->annotationView();
    // A remembered view that has gone locks to null and cannot match a live one.
    if (!fv || !ov || fv != firstView_.lock() || ov != otherView_.lock()) return false;
    const ui::Point p1 = mapView->convertCoordinateToPoint(first->coordinate(), mapView.get());
    const ui::Point p2 = mapView->convertCoordinateToPoint(other->coordinate(), mapView.get());
    // Compares the span, not the positions, so a pan that shifts both points equally keeps the
    // link. The test is exact: a rounding difference counts as a change.
    return p1.x - p2.x == span_.x && p1.y - p2.y == span_.y;
}
