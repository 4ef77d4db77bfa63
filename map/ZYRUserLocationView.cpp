/*
 * Ties the pilot marker's layout to weakly held views, turns its arrow and swaps its dot. A call
 * made while the view is missing does nothing and is not remembered, so the layout must be
 * connected first.
 */
#include "map/ZYRUserLocationView.h"

#include <numbers>

#include "fnd/ThreadCheck.h"
#include "ui/Image.h"

ZYRUserLocationView::ZYRUserLocationView() = default;

void ZYRUserLocationView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("directionView", directionView_);
    r.outlet("directionImageView", directionImageView_);
    r.outlet("locationImageView", locationImageView_);
}

void ZYRUserLocationView::directionViewRotateWithAngle(float degrees) {
    // 90 degrees becomes 90 / 180 × π, about 1.571 radians.
    directionViewRotateWithRads(static_cast<float>(degrees / 180.0 * std::numbers::pi));
}

void ZYRUserLocationView::directionViewRotateWithRads(float rads) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto v = directionView()) v->layer()->setAffineTransform(ui::AffineTransform::rotation(rads));
}

void ZYRUserLocationView::setValidate(bool valid) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto v = locationImageView()) v->setImage(ui::Image::named(valid ? kZYRUserAnnotationImage : kZYRUserAnnotationImageInvalid));
}
