/*
 * Draws a time slider with a bar for the stretch just before the current time and round tags at
 * the start times of clips. Times in seconds become x offsets through timeToOffset, which the bar
 * and the tags share. The inner ZYRSimpleSlider takes the touches and reports through
 * valueChanged, which updates currentTime_, moves the bar and then informs the outer delegate.
 * Tags live in clipDic_ under the id that addTimeClip returns, and expendClip and removeClip take
 * that id. Instances should come from create, since setupUI builds the subviews.
 */
#include "editor/ZYRVETimeRangeSlider.h"

#include <algorithm>
#include <atomic>

namespace {
// Tag ids of every slider of the process; from 1, so that none reads as "every tag".
std::atomic<std::int32_t> nextTagId{1};
}  // namespace

ZYRVETimeRangeSliderTag::ZYRVETimeRangeSliderTag(std::shared_ptr<ZYRVEClipModel> clip)
    : ui::View(ui::Rect{0, 0, kSize, kSize}),
      clip_(std::move(clip)),
      normalColor_(ui::Color::white()),
      highlightedColor_(ZYRVETimeRangeSlider::indicatorColor()) {
    setUserInteractionEnabled(false);
    // Half the side as the radius makes the square view a circle.
    layer()->setCornerRadius(kSize / 2);
    layer()->setMasksToBounds(true);
    setBackgroundColor(normalColor_);
}

void ZYRVETimeRangeSliderTag::setSelected(bool selected) {
    selected_ = selected;
    setBackgroundColor(selected ? highlightedColor_ : normalColor_);
}

std::shared_ptr<ZYRVETimeRangeSlider> ZYRVETimeRangeSlider::create(const ui::Rect& frame) {
    auto slider = std::make_shared<ZYRVETimeRangeSlider>(frame);
    // Kept out of the constructor because setupUI calls self(), which needs a shared pointer
    // already owning the slider.
    slider->setupUI();
    return slider;
}

ZYRVETimeRangeSlider::ZYRVETimeRangeSlider(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    // Tags are centred on the top edge, so their upper half lies outside the bounds and would be
    // cut off by clipping.
    setClipsToBounds(false);
}

void ZYRVETimeRangeSlider::setupUI() {
    slider_ = ZYRSimpleSlider::create(frame());
    slider_->setSliderDelegate(std::static_pointer_cast<ZYRVETimeRangeSlider>(self()));
    slider_->setMaximumValue(duration_);
    slider_->setValue(currentTime_);
    // Added before the track so that the track is drawn over the slider.
    addSubview(slider_);
    cutIndicatorTrack_ = std::make_shared<ui::View>();
    cutIndicatorTrack_->setBackgroundColor(indicatorColor());
    cutIndicatorTrack_->setHidden(true);
    addSubview(cutIndicatorTrack_);
    setupUIFrame();
}

void ZYRVETimeRangeSlider::setupUIFrame() {
    if (!slider_) return;
    slider_->setFrame(bounds());
    // Without a positive duration there is no time scale, so the track keeps its last frame.
    if (duration_ > 0) {
        // The bar ends at the current time and starts cutIndicatorDuration_ earlier. At 2 s with a
        // 5 s cut the start would be -3, which timeToOffset clamps to 0, so the bar shortens
        // instead of leaving the slider on the left.
        float x0 = timeToOffset(currentTime_ - cutIndicatorDuration_);
        float x1 = currentTimeToOffset();
        double h = cutIndicatorTrackHeight_;
        cutIndicatorTrack_->setFrame({x0, 1 - h / 2, x1 - x0, h});
    }
}

void ZYRVETimeRangeSlider::setDuration(float duration) {
    if (duration == duration_) return;
    duration_ = duration;
    if (slider_) slider_->setMaximumValue(duration);
    setupUIFrame();
}

void ZYRVETimeRangeSlider::setCurrentTime(float time) {
    if (time == currentTime_) return;
    currentTime_ = time;
    if (slider_) slider_->setValue(time);
    setupUIFrame();
}

void ZYRVETimeRangeSlider::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    // The base class gets the frame in any case; only the layout of the subviews is skipped when
    // nothing changed.
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    setupUIFrame();
}

void ZYRVETimeRangeSlider::setShowCutIndicator(bool show) {
    if (show == showCutIndicator_ || !cutIndicatorTrack_) return;
    showCutIndicator_ = show;
    // Shown for both directions, because a hidden view could not be seen fading out. The alpha
    // starts at the opposite end, and the completion hides the track again once a fade out is
    // over.
    cutIndicatorTrack_->setHidden(false);
    cutIndicatorTrack_->setAlpha(show ? 0 : 1);
    setupUIFrame();
    std::weak_ptr<ui::View> weak = self();
    auto track = cutIndicatorTrack_;
    ui::View::animate(
        kFadeSeconds, [track, show] { track->setAlpha(show ? 1 : 0); },
        [weak, track, show](bool) {
            if (weak.expired()) return;
            track->setHidden(!show);
        });
}

std::shared_ptr<ui::View> ZYRVETimeRangeSlider::hitTest(ui::Point p, const ui::Event* event) {
    if (!slider_) return ui::View::hitTest(p, event);
    // Touches go to the inner slider in its own coordinates, so tags and track never intercept a
    // drag, even where they cover it.
    return slider_->hitTest(convertPointTo(p, slider_.get()), event);
}

float ZYRVETimeRangeSlider::timeToOffset(double seconds) const {
    // Guards the division below. With a duration of 60 and a width of 300, 20 s gives 100, while
    // 70 s is clamped to 60 and gives 300.
    if (duration_ == 0) return 0;
    double t = std::clamp(seconds, 0.0, double(std::max(duration_, 0.0f)));
    return float(t * frame().size.width / duration_);
}

ui::Point ZYRVETimeRangeSlider::tagCenter(const ZYRVETimeRangeSliderTag& tag) const {
    // A tag without a clip sits at the left end, as if its clip started at 0.
    return {timeToOffset(tag.clip() ? tag.clip()->clipStartTime() : 0), 0};
}

std::int32_t ZYRVETimeRangeSlider::addTimeClip(std::shared_ptr<ZYRVEClipModel> clip) {
    auto id = nextTagId.fetch_add(1);
    auto tag = std::make_shared<ZYRVETimeRangeSliderTag>(std::move(clip));
    auto center = tagCenter(*tag);
    tag->setCenter(center);
    // Starts with no size at its final centre, so the animation makes the tag grow in place.
    tag->setBounds({0, 0, 0, 0});
    addSubview(tag);
    clipDic_[id] = tag;
    ui::View::animate(kTagSeconds, [tag, center] {
        tag->setBounds({0, 0, ZYRVETimeRangeSliderTag::kSize, ZYRVETimeRangeSliderTag::kSize});
        tag->setCenter(center);
    });
    return id;
}

void ZYRVETimeRangeSlider::expendClip(std::int32_t tagId) {
    constexpr double kSize = ZYRVETimeRangeSliderTag::kSize;
    auto place = [this](const std::shared_ptr<ZYRVETimeRangeSliderTag>& tag, double size, bool selected) {
        // Computed afresh on each call, so a tag also moves to its place if its clip's start or
        // the duration has changed since.
        auto center = tagCenter(*tag);
        tag->setSelected(selected);
        ui::View::animate(kTagSeconds, [tag, center, size] {
            tag->setBounds({0, 0, size, size});
            tag->setCenter(center);
        });
    };
    // Zero or a negative id means no tag is chosen and brings all of them back to full size,
    // unselected. Real ids start at 1, so they never fall in here.
    if (tagId <= 0) {
        for (const auto& [id, tag] : clipDic_) place(tag, kSize, false);
        return;
    }
    auto chosen = clipDic_.find(tagId);
    if (chosen == clipDic_.end()) return;
    // With tags 4, 5 and 6, choosing 5 shrinks 4 and 6 to nothing and shows 5 at full size in the
    // highlight colour. The shrunken tags stay in clipDic_, ready to be restored. An unknown id
    // returned above, leaving all as it was.
    for (const auto& [id, tag] : clipDic_)
        if (id != tagId) place(tag, 0, false);
    place(chosen->second, kSize, true);
}

void ZYRVETimeRangeSlider::removeClip(std::int32_t tagId) {
    auto it = clipDic_.find(tagId);
    if (it == clipDic_.end()) return;
    auto tag = it->second;
    auto spot = tagCenter(*tag);
    // The completion holds the tag strongly, so it can still be taken off its superview, but the
    // slider only weakly, so a running animation does not keep it alive.
    std::weak_ptr<ui::View> weak = self();
    ui::View::animate(
        kTagSeconds, [tag, spot] { tag->setFrame({spot.x, 0, 0, 0}); },
        [weak, tag, tagId](bool) {
            auto self = std::static_pointer_cast<ZYRVETimeRangeSlider>(weak.lock());
            tag->removeFromSuperview();
            if (!self) return;
            auto found = self->clipDic_.find(tagId);
            // The entry leaves the map only when the animation is over; until then tag() still
            // finds it. Comparing the pointer makes sure that just this tag's entry is erased.
            if (found != self->clipDic_.end() && found->second == tag) self->clipDic_.erase(found);
        });
}

std::shared_ptr<ZYRVETimeRangeSliderTag> ZYRVETimeRangeSlider::tag(std::int32_t tagId) const {
    auto it = clipDic_.find(tagId);
    return it == clipDic_.end() ? nullptr : it->second;
}

void ZYRVETimeRangeSlider::valueChanged(float value, ZYRSimpleSlider&) {
    // Written directly and not through setCurrentTime, which would push the value back into the
    // slider it came from. State and track are updated first, so the delegate sees the new time if
    // it asks this slider.
    currentTime_ = value;
    setupUIFrame();
    auto delegate = timeRangeDelegate_.lock();
    if (delegate && delegate->respondsToValueChanged()) delegate->valueChanged(value, *this);
}
