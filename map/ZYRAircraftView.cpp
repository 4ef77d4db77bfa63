/*
 * Turns the aircraft icon and the direction wedge by replacing the transform of their layers. The
 * degree methods convert and forward to the radian ones, which assert the main thread. The icon's
 * last angle is kept as the base for relative wedge turns, so turn the icon first: a later icon
 * turn does not move the wedge.
 */
#include "map/ZYRAircraftView.h"

#include <numbers>

#include "fnd/ThreadCheck.h"

namespace {
// Degrees to radians in double precision, narrowed to float.
float aircraftRadians(float degrees) { return static_cast<float>(degrees / 180.0 * std::numbers::pi); }
// The outlets are weak, so a view that is not connected or already gone is skipped.
void aircraftRotateLayer(const std::shared_ptr<ui::View>& v, float rads) {
    if (v) v->layer()->setAffineTransform(ui::AffineTransform::rotation(rads));
}
}  // namespace

ZYRAircraftView::ZYRAircraftView() = default;
ZYRAircraftView::ZYRAircraftView(const ui::Rect& frame) : ZYRView(frame) {}

void ZYRAircraftView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("aircraft", aircraft_);
    r.outlet("directionImage", directionImage_);
    r.outlet("directionView", directionView_);
}

void ZYRAircraftView::aircraftRotateWithAngle(float degrees) { aircraftRotateWithRads(aircraftRadians(degrees)); }

void ZYRAircraftView::aircraftRotateWithRads(float rads) {
    ZYR_ASSERT_MAIN_THREAD();
    savedHeading_ = rads;
    aircraftRotateLayer(aircraft(), rads);
}

void ZYRAircraftView::directionViewRotateWithAngle(float degrees) {
    directionViewRotateWithRads(aircraftRadians(degrees));
}

void ZYRAircraftView::directionViewRotateWithRads(float rads) {
    ZYR_ASSERT_MAIN_THREAD();
    aircraftRotateLayer(directionView(), rads);
}

void ZYRAircraftView::directionViewRotateWithAgainstAngle(float degrees) {
    directionViewRotateWithAgainstRads(aircraftRadians(degrees));
}

void ZYRAircraftView::directionViewRotateWithAgainstRads(float rads) {
    // With a saved heading of 30 degrees, a relative 45 puts the wedge at 75.
    directionViewRotateWithRads(rads + savedHeading_);
}
