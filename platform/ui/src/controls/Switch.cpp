/*
 * Draws an on/off switch of fixed size and changes it by a tap or by dragging the knob. on_ is the
 * settled state and knob_ the drawn position from 0 to 1, which differ only during a drag. User
 * changes go through userChange(), which sends the event that setOn() alone does not.
 */
#include "ui/Switch.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"
#include "ui/Path.h"
#include "ui/LayoutProperties.h"

namespace ui {

Switch::Switch() {
    View::setFrame({0, 0, kWidth, kHeight});
    layer()->setNeedsDisplayOnBoundsChange(true);
}

Switch::Switch(const Rect& frame) : Switch() { setFrame(frame); }

// The switch keeps its own size; only the origin of a frame is taken.
void Switch::setFrame(const Rect& frame) { View::setFrame({frame.origin.x, frame.origin.y, kWidth, kHeight}); }

void Switch::setOn(bool on, bool) {
    on_ = on;
    knob_ = on ? 1 : 0;
    setNeedsDisplay();
}

void Switch::userChange(bool on) {
    // Compared before setOn() overwrites on_.
    bool changed = on != on_;
    setOn(on, true);
    if (changed) sendActionsForControlEvents(ControlEventValueChanged);
}

bool Switch::beginTracking(const Touch& touch, const Event* event) {
    Control::beginTracking(touch, event);
    startX_ = touch.locationInView(this).x;
    moved_ = false;
    setHighlighted(true);
    return true;
}

bool Switch::continueTracking(const Touch& touch, const Event* event) {
    Control::continueTracking(touch, event);
    double dx = touch.locationInView(this).x - startX_;
    // Up to 3 points still count as a tap; once passed, the touch stays a drag even if it comes
    // back.
    if (std::abs(dx) > 3) moved_ = true;
    if (moved_) {
        double travel = kWidth - kHeight;
        // Measured from the settled state: from off, half the travel gives 0.5, which
        // endTracking() does not count as on.
        knob_ = std::clamp((on_ ? 1.0 : 0.0) + dx / travel, 0.0, 1.0);
        setNeedsDisplay();
    }
    return true;
}

void Switch::endTracking(const Touch* touch, const Event* event) {
    Control::endTracking(touch, event);
    setHighlighted(false);
    if (moved_) {
        userChange(knob_ > 0.5);
    } else if (isTouchInside()) {
        userChange(!on_);
    }
}

void Switch::cancelTracking(const Event* event) {
    Control::cancelTracking(event);
    setHighlighted(false);
    // Puts a half dragged knob back without an event.
    setOn(on_, true);
}

void Switch::drawRect(Canvas& canvas, const Rect&) {
    Rect b{0, 0, kWidth, kHeight};
    double r = kHeight / 2;
    Color off = Color::rgb(229, 229, 234);
    Color onC = onTint_.value_or(Color::rgb(76, 217, 100));
    Color track = off.lerp(onC, knob_);
    canvas.save();
    if (!isEnabled()) canvas.setAlpha(0.5);
    canvas.setFillColor(track);
    canvas.fillPath(Path::roundedRect(b.insetBy(0.5, 0.5), r - 0.5));
    double x = (kWidth - kHeight) * knob_;
    Rect knob{x + 1.5, 1.5, kHeight - 3, kHeight - 3};
    // Set after the track is filled, so only the knob casts a shadow.
    canvas.setShadow({0, 2}, 3, Color::black().withAlpha(0.25));
    canvas.setFillColor(thumbTint_.value_or(Color::white()));
    canvas.fillEllipse(knob);
    canvas.restore();
}

// ---- Layout properties

const LayoutPropertyTable& Switch::layoutProperties() {
    static const LayoutPropertyTable table =
        LayoutProperties<Switch>(Control::layoutProperties())
            .add<bool>("on", [](Switch& s, bool on) { s.setOn(on); })
            .add("onTintColor", &Switch::setOnTintColor)
            .add("thumbTintColor", &Switch::setThumbTintColor)
            .table();
    return table;
}

}  // namespace ui
