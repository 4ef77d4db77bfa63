#pragma once
// The aircraft marker of the maps and of the attitude view's radar: the
// aircraft icon (`aircraft`) turned by the heading and the camera-direction
// wedge (`directionView`). Every rotation resets the layer's transform and
// sets a pure rotation about z (nothing accumulates); a positive angle turns
// clockwise on screen. Laid out by "ZYRAircraftView". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/ImageView.h"
#include "ui/View.h"

class ZYRAircraftView : public ZYRView {
public:
    ZYRAircraftView();
    explicit ZYRAircraftView(const ui::Rect& frame);
    std::string className() const override { return "ZYRAircraftView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Turn the aircraft icon and save the angle as the aircraft heading.
    void aircraftRotateWithAngle(float degrees);
    void aircraftRotateWithRads(float rads);
    // Turn the wedge to an absolute angle.
    void directionViewRotateWithAngle(float degrees);
    void directionViewRotateWithRads(float rads);
    // Turn the wedge to an angle relative to the saved aircraft heading.
    void directionViewRotateWithAgainstAngle(float degrees);
    void directionViewRotateWithAgainstRads(float rads);

    // The saved aircraft heading in radians (0 before the first turn).
    float savedHeading() const { return savedHeading_; }

    std::shared_ptr<ui::View> view() const { return view_.lock(); }
    std::shared_ptr<ui::ImageView> aircraft() const { return aircraft_.lock(); }
    std::shared_ptr<ui::ImageView> directionImage() const { return directionImage_.lock(); }
    std::shared_ptr<ui::View> directionView() const { return directionView_.lock(); }

private:
    std::weak_ptr<ui::View> view_;
    std::weak_ptr<ui::ImageView> aircraft_;
    std::weak_ptr<ui::ImageView> directionImage_;
    std::weak_ptr<ui::View> directionView_;
    float savedHeading_ = 0;
};
