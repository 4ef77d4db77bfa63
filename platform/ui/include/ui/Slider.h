/*
 * Declares a control that keeps one number within a range and paints itself from that number. Its
 * look comes from three image maps keyed by control state, with three optional tints beside them.
 * The geometry queries are const and take the bounds as an argument. The tracking overrides run as
 * a sequence over one drag, so whatever they must remember between calls lives in the private
 * fields.
 */
#pragma once
// A horizontal slider: a value between a minimum and a maximum, a thumb with
// an image per state, minimum and maximum track images (cap-inset images
// stretch) or tint colours. Value-changed events while dragging (continuous)
// or once at the end.

#include <map>

#include "ui/Control.h"
#include "ui/Image.h"

namespace ui {

class Slider : public Control {
public:
    Slider();
    explicit Slider(const Rect& frame);
    std::string className() const override { return "Slider"; }
    static const LayoutPropertyTable& layoutProperties();

    double value() const { return value_; }
    // Clamped to [minimum, maximum]; no event.
    void setValue(double v) { setValue(v, false); }
    // The one-argument overload forwards here with animated set to false, so both forms share one
    // path.
    void setValue(double v, bool animated);
    double minimumValue() const { return min_; }
    void setMinimumValue(double v);
    double maximumValue() const { return max_; }
    void setMaximumValue(double v);
    bool isContinuous() const { return continuous_; }
    // Only stores the flag; the tint setters below also ask for a redraw because they change what
    // is painted.
    void setContinuous(bool c) { continuous_ = c; }

    void setThumbImage(ImagePtr image, unsigned state = ControlStateNormal);
    ImagePtr thumbImageForState(unsigned state) const;
    // Looks up with the state at the time of the call, so do not hold on to the result across a
    // state change.
    ImagePtr currentThumbImage() const { return thumbImageForState(state()); }
    void setMinimumTrackImage(ImagePtr image, unsigned state = ControlStateNormal);
    ImagePtr minimumTrackImageForState(unsigned state) const;
    void setMaximumTrackImage(ImagePtr image, unsigned state = ControlStateNormal);
    ImagePtr maximumTrackImageForState(unsigned state) const;
    std::optional<Color> minimumTrackTintColor() const { return minTint_; }
    void setMinimumTrackTintColor(std::optional<Color> c) { minTint_ = c; setNeedsDisplay(); }
    std::optional<Color> maximumTrackTintColor() const { return maxTint_; }
    void setMaximumTrackTintColor(std::optional<Color> c) { maxTint_ = c; setNeedsDisplay(); }
    std::optional<Color> thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<Color> c) { thumbTint_ = c; setNeedsDisplay(); }

    // Geometry as the platform gives it.
    Rect trackRectForBounds(const Rect& bounds) const;
    // The track and the value are arguments, so a caller can ask where the thumb would stand for a
    // value other than value_.
    Rect thumbRectForBounds(const Rect& bounds, const Rect& trackRect, double value) const;
    Size thumbSize() const;

    bool beginTracking(const Touch& touch, const Event* event) override;
    bool continueTracking(const Touch& touch, const Event* event) override;
    // The touch is a pointer here but a reference in the two calls above, so check it for null
    // before use.
    void endTracking(const Touch* touch, const Event* event) override;
    void cancelTracking(const Event* event) override;

    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    static ImagePtr lookup(const std::map<unsigned, ImagePtr>& m, unsigned state);
    double valueForX(double x) const;
    // The defaults already satisfy the clamp: 0 lies within 0 to 1.
    double min_ = 0, max_ = 1, value_ = 0;
    bool continuous_ = true;
    double grabOffset_ = 0;
    double valueAtStart_ = 0;
    std::map<unsigned, ImagePtr> thumbs_, minTracks_, maxTracks_;
    std::optional<Color> minTint_, maxTint_, thumbTint_;
};

}  // namespace ui
