#pragma once
// The home marker's content: an "H" marker (`homeImageView`) over its shadow
// (`shadowView`) that drops into place when the home point moves (0.2 s) and
// falls from high up when the marker is new on the map (0.4 s). A second
// animation while one runs is ignored. Laid out by "ZYRFlightRecordHomeView".
// Main thread only; the animations run on fnd::Clock.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/ImageView.h"

class ZYRFlightRecordHomeView : public ZYRView {
public:
    static constexpr double kDropDuration = 0.2, kDropRise = 50, kDropShadowShift = 20;
    static constexpr double kNewAddDuration = 0.4, kNewAddRise = 500, kNewAddShadowShift = 300;

    ZYRFlightRecordHomeView();
    ~ZYRFlightRecordHomeView() override;
    std::string className() const override { return "ZYRFlightRecordHomeView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    void dropAnimate();
    void newAddAnimation();
    bool isAnimating() const { return *animating_; }

    std::shared_ptr<ui::ImageView> homeImageView() const { return homeImageView_.lock(); }
    std::shared_ptr<ui::ImageView> shadowView() const { return shadowView_.lock(); }

private:
    // The image rises by `rise`, the shadow moves `shift` right and up; both come back in `duration`.
    void animate(double rise, double shift, double duration);

    std::weak_ptr<ui::ImageView> homeImageView_;
    std::weak_ptr<ui::ImageView> shadowView_;
    // Shared with the animation's completion, which may outlive the view.
    std::shared_ptr<bool> animating_ = std::make_shared<bool>(false);
};
