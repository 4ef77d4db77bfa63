/*
 * Keeps the value, its range and the drag distances together with the views that show them.
 * Changing the value, range or frame redraws at once; the remaining setters only store, and their
 * values are read at the next layout, drag or set-up. The drag state lives here between gesture
 * callbacks, and the delegate is held weakly.
 */
#pragma once
// A code-built horizontal slider with a two-speed drag: near the track the
// thumb follows the finger; far enough above or below it the thumb moves by
// a fraction of the finger's travel and narrows to a 1-point line.

#include <memory>

#include "ui/Gestures.h"
#include "ZYRWidget/ZYRView.h"

class ZYRSimpleSlider;

class ZYRSimpleSliderDelegate {
public:
    virtual ~ZYRSimpleSliderDelegate() = default;
    // Called for each movement and again at the end of a drag. The empty body lets a delegate
    // leave it out.
    virtual void valueChanged(float value, ZYRSimpleSlider& sender) { (void)value; (void)sender; }
};

class ZYRSimpleSlider : public ZYRView {
public:
    // initWithFrame: the slider and its track, thumb and touch area.
    static std::shared_ptr<ZYRSimpleSlider> create(const ui::Rect& frame);
    explicit ZYRSimpleSlider(const ui::Rect& frame);  // no subviews yet: use create()
    std::string className() const override { return "ZYRSimpleSlider"; }

    // Creates only the parts that are still missing, then adds them all and lays them out.
    void setupUI();
    void setupGestures();
    void setupUIFrame();
    float currentValueToFrame() const { return valueToFrame(value_); }
    // Both conversions give 0 when the range is empty or reversed.
    float valueToFrame(float v) const;
    float frameToValue(float x) const;
    // Narrows the thumb for the slow drag, or restores its normal width.
    void becameAccurate(bool accurate);
    void thumbPan(ui::PanGestureRecognizer& g);

    float minimumValue() const { return minimumValue_; }
    void setMinimumValue(float v);
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float v);
    float value() const { return value_; }
    void setValue(float v);
    void setFrame(const ui::Rect& frame) override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    float sliderTrackHight() const { return sliderTrackHight_; }
    // Shown at the next setupUIFrame().
    void setSliderTrackHight(float h) { sliderTrackHight_ = h; }
    float nonAccuratePanRange() const { return nonAccuratePanRange_; }
    void setNonAccuratePanRange(float r) { nonAccuratePanRange_ = r; }
    float accuratePanRange() const { return accuratePanRange_; }
    void setAccuratePanRange(float r) { accuratePanRange_ = r; }
    ui::Size thumbTouchSize() const { return thumbTouchSize_; }
    // Used when setupUI() creates the touch area; an existing one keeps its size.
    void setThumbTouchSize(ui::Size s) { thumbTouchSize_ = s; }
    const std::shared_ptr<ui::View>& leftTrackView() const { return leftTrackView_; }
    const std::shared_ptr<ui::View>& rightTrackView() const { return rightTrackView_; }
    const std::shared_ptr<ui::View>& thumbView() const { return thumbView_; }
    // Only stores the thumb; adding it to the slider and measuring its width is done in setupUI().
    void setThumbView(std::shared_ptr<ui::View> v) { thumbView_ = std::move(v); }
    const std::shared_ptr<ui::View>& thumbTouchView() const { return thumbTouchView_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGR() const { return panGR_; }
    float thumnOriginWidth() const { return thumnOriginWidth_; }
    bool isaccurateMoving() const { return isaccurateMoving_; }
    ui::Point accurateMoveStartPoint() const { return accurateMoveStartPoint_; }
    float changeStartValue() const { return changeStartValue_; }
    ui::Rect lastFrame() const { return lastFrame_; }
    std::shared_ptr<ZYRSimpleSliderDelegate> sliderDelegate() const { return sliderDelegate_.lock(); }
    void setSliderDelegate(std::weak_ptr<ZYRSimpleSliderDelegate> d) { sliderDelegate_ = std::move(d); }

private:
    float minimumValue_ = 0, maximumValue_ = 1.0f, value_ = 0.5f;
    float sliderTrackHight_ = 2.0f;
    // Vertical distance from the track, in points, within which the thumb follows the finger
    // directly.
    float nonAccuratePanRange_ = 50.0f;
    // Further distance over which the slow drag reaches its lowest speed, a tenth of the finger's.
    float accuratePanRange_ = 200.0f;
    ui::Size thumbTouchSize_{40, 40};
    std::shared_ptr<ui::View> leftTrackView_, rightTrackView_, thumbView_, thumbTouchView_;
    std::shared_ptr<ui::PanGestureRecognizer> panGR_;
    float thumnOriginWidth_ = 6;
    // True only during the slow part of a drag; it marks the moment of entry, when the start point
    // must be recorded.
    bool isaccurateMoving_ = false;
    ui::Point accurateMoveStartPoint_;
    // The value when the latest drag began.
    float changeStartValue_ = 0;
    // The last frame laid out for, so that setting the same frame again costs no layout.
    ui::Rect lastFrame_;
    std::weak_ptr<ZYRSimpleSliderDelegate> sliderDelegate_;
    // Keeps setFrame() from laying out parts that setupUI() has not finished adding.
    bool setUp_ = false;
};
