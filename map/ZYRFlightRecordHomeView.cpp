/*
 * Plays both of the home marker's drops through one routine, animate(), which is given the
 * distances and the time. A shared flag goes up when a drop starts and is lowered by a single
 * completion; calls that come in between return at once.
 */
#include "map/ZYRFlightRecordHomeView.h"

#include "fnd/ThreadCheck.h"
#include "ui/Animation.h"

namespace {
constexpr const char* kHomeDropKey = "ZYRHomeDrop";
}

ZYRFlightRecordHomeView::ZYRFlightRecordHomeView() = default;
ZYRFlightRecordHomeView::~ZYRFlightRecordHomeView() = default;

void ZYRFlightRecordHomeView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("homeImageView", homeImageView_);
    r.outlet("shadowView", shadowView_);
}

void ZYRFlightRecordHomeView::dropAnimate() { animate(kDropRise, kDropShadowShift, kDropDuration); }

void ZYRFlightRecordHomeView::newAddAnimation() { animate(kNewAddRise, kNewAddShadowShift, kNewAddDuration); }

void ZYRFlightRecordHomeView::animate(double rise, double shift, double duration) {
    ZYR_ASSERT_MAIN_THREAD();
    if (*animating_) return;
    auto image = homeImageView();
    auto shadow = shadowView();
    // Must come before the flag is raised: with nothing to animate, no completion would ever lower
    // it.
    if (!image && !shadow) return;
    *animating_ = true;
    auto back = [duration](const std::shared_ptr<ui::View>& v, ui::Point from, ui::Animation::Completion done) {
        // The layer's own position is the end point and is not changed, so the view rests where
        // the layout put it once the animation is gone.
        const ui::Point to = v->layer()->position();
        auto a = ui::BasicAnimation::make("position", ui::AnimValue(from), ui::AnimValue(to), duration,
                                          ui::TimingFunction::easeIn());
        a->completion = std::move(done);
        v->layer()->addAnimation(a, kHomeDropKey);
    };
    // One completion ends the animation: the image's, or the shadow's when there is no image.
    auto done = [flag = std::weak_ptr<bool>(animating_)](bool) {
        // Once the view is gone there is no flag left to lower.
        if (auto f = flag.lock()) *f = false;
    };
    if (shadow) {
        const ui::Point p = shadow->layer()->position();
        back(shadow, {p.x + shift, p.y - shift}, image ? ui::Animation::Completion{} : ui::Animation::Completion(done));
    }
    if (image) {
        const ui::Point p = image->layer()->position();
        back(image, {p.x, p.y - rise}, done);
    }
}
