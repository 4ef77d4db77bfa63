/*
 * Turns a value between min_ and max_ into a thumb position on a track and back again.
 * thumbRectForBounds() goes from value to position for drawing and grabbing, and valueForX()
 * undoes it while a touch drags; the two must change together or the thumb leaves the finger.
 * Changing a limit pulls value_ back into the range. Values set in code send no event, while
 * dragging reports each change if continuous_ is set and otherwise the net change at the end.
 */
#include "ui/Slider.h"

#include <algorithm>

#include "ui/Canvas.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {
constexpr double kThumbSize = 28;
constexpr double kTrackHeight = 2;
}

Slider::Slider() { layer()->setNeedsDisplayOnBoundsChange(true); }
Slider::Slider(const Rect& frame) : Slider() { setFrame(frame); }

void Slider::setValue(double v, bool) {
    // std::clamp needs its low bound not to exceed its high one; the inner max() holds that for
    // any pair of limits.
    v = std::clamp(v, min_, std::max(min_, max_));
    if (v == value_) return;
    value_ = v;
    setNeedsDisplay();
}

void Slider::setMinimumValue(double v) {
    min_ = v;
    // A minimum above the maximum pushes the maximum along: from 0 to 1, a minimum of 5 gives 5 to
    // 5 and value 5. Set a value after its limits, or it is clamped to the old ones.
    if (max_ < min_) max_ = min_;
    value_ = std::clamp(value_, min_, max_);
    setNeedsDisplay();
}

void Slider::setMaximumValue(double v) {
    max_ = v;
    // The mirror case: a maximum below the minimum pulls the minimum down.
    if (min_ > max_) min_ = max_;
    value_ = std::clamp(value_, min_, max_);
    setNeedsDisplay();
}

ImagePtr Slider::lookup(const std::map<unsigned, ImagePtr>& m, unsigned state) {
    // The exact state first, then Normal, then null, which makes the drawing code use plain
    // shapes.
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    it = m.find(ControlStateNormal);
    return it != m.end() ? it->second : nullptr;
}

void Slider::setThumbImage(ImagePtr image, unsigned state) {
    // A null image erases the entry instead of storing it; a stored null would be found first and
    // hide the Normal image.
    if (image) thumbs_[state] = std::move(image); else thumbs_.erase(state);
    setNeedsDisplay();
}
ImagePtr Slider::thumbImageForState(unsigned state) const { return lookup(thumbs_, state); }
void Slider::setMinimumTrackImage(ImagePtr image, unsigned state) {
    if (image) minTracks_[state] = std::move(image); else minTracks_.erase(state);
    setNeedsDisplay();
}
ImagePtr Slider::minimumTrackImageForState(unsigned state) const { return lookup(minTracks_, state); }
void Slider::setMaximumTrackImage(ImagePtr image, unsigned state) {
    if (image) maxTracks_[state] = std::move(image); else maxTracks_.erase(state);
    setNeedsDisplay();
}
ImagePtr Slider::maximumTrackImageForState(unsigned state) const { return lookup(maxTracks_, state); }

Size Slider::thumbSize() const {
    if (ImagePtr t = currentThumbImage()) return t->size();
    return {kThumbSize, kThumbSize};
}

Rect Slider::trackRectForBounds(const Rect& b) const {
    double h = kTrackHeight;
    // One height serves both halves of the track: the minimum image decides, then the maximum
    // image, then the plain 2 points.
    if (ImagePtr t = minimumTrackImageForState(state())) h = t->size().height;
    else if (ImagePtr t2 = maximumTrackImageForState(state())) h = t2->size().height;
    return {b.origin.x, b.origin.y + (b.size.height - h) / 2, b.size.width, h};
}

Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, double v) const {
    Size ts = thumbSize();
    double range = max_ - min_;
    // An empty range puts the thumb at the left end and avoids dividing by zero.
    double f = range > 0 ? (std::clamp(v, min_, max_) - min_) / range : 0;
    // The thumb stays within the track, so it travels the track's width less its own: on 128
    // points a 28 point thumb at a quarter has x = 25 and its centre at 39.
    double x = track.origin.x + (track.size.width - ts.width) * f;
    return {x, b.origin.y + (b.size.height - ts.height) / 2, ts.width, ts.height};
}

double Slider::valueForX(double x) const {
    Rect b = bounds();
    Rect track = trackRectForBounds(b);
    double travel = track.size.width - thumbSize().width;
    // A track no wider than the thumb has no positions to tell apart.
    if (travel <= 0) return min_;
    // x is where the thumb's centre should be, hence the half thumb: 39 gives (39 - 14) / 100 =
    // 0.25 again. Beyond the ends the value stops at the limit.
    double f = std::clamp((x - track.origin.x - thumbSize().width / 2) / travel, 0.0, 1.0);
    return min_ + f * (max_ - min_);
}

// Takes the touch only on the thumb or within 10 points of it, so a 28 point thumb answers over 48
// points.
bool Slider::beginTracking(const Touch& touch, const Event* event) {
    Control::beginTracking(touch, event);
    Rect b = bounds();
    Rect thumb = thumbRectForBounds(b, trackRectForBounds(b), value_);
    Point p = touch.locationInView(this);
    // The thumb is grabbed where it was touched; a touch beside it does not jump it.
    if (!thumb.insetBy(-10, -10).contains(p)) return false;
    // A thumb centred at 39 and touched at 45 gives 6, which continueTracking() takes off each
    // position so the first move does not jump.
    grabOffset_ = p.x - thumb.midX();
    valueAtStart_ = value_;
    setHighlighted(true);
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event* event) {
    Control::continueTracking(touch, event);
    Point p = touch.locationInView(this);
    double v = valueForX(p.x - grabOffset_);
    // No redraw and no event while the finger moves without changing the value, as it does past
    // the ends.
    if (v != value_) {
        value_ = v;
        setNeedsDisplay();
        if (continuous_) sendActionsForControlEvents(ControlEventValueChanged, event);
    }
    return true;
}

void Slider::endTracking(const Touch* touch, const Event* event) {
    Control::endTracking(touch, event);
    setHighlighted(false);
    // Dragging away and back to the starting value reports nothing.
    if (!continuous_ && value_ != valueAtStart_) sendActionsForControlEvents(ControlEventValueChanged, event);
}

void Slider::cancelTracking(const Event* event) {
    Control::cancelTracking(event);
    setHighlighted(false);
    // A cancelled drag keeps the value it reached, so the change is reported as at a normal end.
    if (!continuous_ && value_ != valueAtStart_) sendActionsForControlEvents(ControlEventValueChanged, event);
}

Size Slider::sizeThatFits(Size size) const {
    // Takes whatever width is offered, but not less than the thumb.
    return {std::max(size.width, thumbSize().width), std::max(thumbSize().height, 31.0)};
}

void Slider::drawRect(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    Rect track = trackRectForBounds(b);
    Rect thumb = thumbRectForBounds(b, track, value_);
    // The two track parts meet under the thumb's centre.
    double split = thumb.midX();
    Rect minR{track.origin.x, track.origin.y, std::max(0.0, split - track.origin.x), track.size.height};
    Rect maxR{split, track.origin.y, std::max(0.0, track.maxX() - split), track.size.height};
    unsigned s = state();
    double alpha = isEnabled() ? 1 : 0.5;
    if (ImagePtr mi = minimumTrackImageForState(s)) canvas.drawImage(*mi, minR, alpha);
    else canvas.fillRect(minR, minTint_.value_or(tintColor()).withAlpha(alpha * minTint_.value_or(tintColor()).a));
    if (ImagePtr ma = maximumTrackImageForState(s)) canvas.drawImage(*ma, maxR, alpha);
    else canvas.fillRect(maxR, maxTint_.value_or(Color::rgb(183, 183, 183)));
    if (ImagePtr t = currentThumbImage()) {
        canvas.drawImage(*t, thumb, alpha);
    } else {
        // Keeps the shadow from reaching later drawing.
        canvas.save();
        canvas.setShadow({0, 2}, 3, Color::black().withAlpha(0.25));
        canvas.setFillColor(thumbTint_.value_or(Color::white()));
        canvas.fillEllipse(thumb.insetBy(1, 1));
        canvas.restore();
    }
}

// ---- Layout properties

const LayoutPropertyTable& Slider::layoutProperties() {
    static const LayoutPropertyTable table =
        LayoutProperties<Slider>(Control::layoutProperties())
            .add("minimumValue", &Slider::setMinimumValue)
            .add("maximumValue", &Slider::setMaximumValue)
            .add<double>("value", [](Slider& s, double d) { s.setValue(d); })
            .add("continuous", &Slider::setContinuous)
            .add("minimumTrackTintColor", &Slider::setMinimumTrackTintColor)
            .add("maximumTrackTintColor", &Slider::setMaximumTrackTintColor)
            .add("thumbTintColor", &Slider::setThumbTintColor)
            .add<ImagePtr>("thumbImage", [](Slider& s, ImagePtr i) { s.setThumbImage(i); })
            .add<ImagePtr>("minimumTrackImage", [](Slider& s, ImagePtr i) { s.setMinimumTrackImage(i); })
            .add<ImagePtr>("maximumTrackImage", [](Slider& s, ImagePtr i) { s.setMaximumTrackImage(i); })
            .table();
    return table;
}

}  // namespace ui
