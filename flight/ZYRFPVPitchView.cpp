/*
 * Places and colours the gimbal pitch marker. updateMoverHeight refuses a pitch outside the scale,
 * picks the image from the pitch, computes the marker's top edge with getYFromPitch and animates
 * only its y.
 */
#include "flight/ZYRFPVPitchView.h"

#include "fnd/ThreadCheck.h"
#include "ui/Image.h"

namespace {
// The platform's "override inherited options" bit: this move ignores any
// enclosing animation's settings.
constexpr unsigned kOverrideInheritedOptions = 1u << 9;
}  // namespace

void ZYRFPVPitchView::registerOutlets(ui::OutletRegistry& outlets) { outlets.outlet("fpvMover", fpvMover_); }

void ZYRFPVPitchView::awakeFromNib() {
    ZYRView::awakeFromNib();
    setAlpha(0.4);
}

const char* ZYRFPVPitchView::moverImageName(float pitch) {
    // The comparisons are strict: exactly 20 or -80 is not red, and exactly 5 or -5 is white.
    if (pitch > 20.f || pitch < -80.f) return "fpv_pitch_red_mover.png";
    if (pitch > -5.f && pitch < 5.f) return "fpv_pitch_yellow_mover.png";
    return "fpv_pitch_white_mover.png";
}

float ZYRFPVPitchView::getYFromPitch(float pitch) const {
    const float h = static_cast<float>(bounds().size.height);
    auto mover = fpvMover();
    const float m = mover ? static_cast<float>(mover->frame().size.height) : 0.f;
    return 0.29f * h + (kMaxPitch - pitch) / 120.f * 0.71f * h - m;
}

void ZYRFPVPitchView::updateMoverHeight(float pitch) {
    ZYR_ASSERT_MAIN_THREAD();
    // Written so that a value that is not a number is refused too.
    if (!(pitch <= kMaxPitch && pitch >= kMinPitch)) return;
    auto mover = fpvMover();
    if (!mover) return;
    mover->setImage(ui::Image::named(moverImageName(pitch)));
    const float y = getYFromPitch(pitch);
    // The animation block holds the marker weakly, so it doesn't prolong its life.
    std::weak_ptr<ui::ImageView> weak = mover;
    ui::View::animate(kMoveDuration, 0, kOverrideInheritedOptions, [weak, y] {
        auto v = weak.lock();
        if (!v) return;
        ui::Rect f = v->frame();
        f.origin.y = y;
        v->setFrame(f);
    });
}
