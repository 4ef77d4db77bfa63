#pragma once
// The gimbal pitch indicator at the edge of the live picture: a marker moves
// along a scale from +30° (its bottom edge at 29 % of the height) down to
// −90° (the bottom of the view), red near the ends, yellow near level.
// Dimmed to 0.4 after loading; the FPV screen raises it while the gimbal
// moves. Made from "ZYRFPVPitchView.json".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/ImageView.h"

class ZYRFPVPitchView : public ZYRView {
public:
    static constexpr float kMaxPitch = 30.f;
    static constexpr float kMinPitch = -90.f;
    static constexpr double kMoveDuration = 0.1;

    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRFPVPitchView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void awakeFromNib() override;

    // Degrees; outside [−90, 30] (or not a number) is ignored.
    void updateMoverHeight(float pitch);
    // The y of the marker's top edge for `pitch`, from the view's height.
    float getYFromPitch(float pitch) const;
    // The marker image's name for `pitch`.
    static const char* moverImageName(float pitch);

    std::shared_ptr<ui::ImageView> fpvMover() const { return fpvMover_.lock(); }

private:
    std::weak_ptr<ui::ImageView> fpvMover_;
};
