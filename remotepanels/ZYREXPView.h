#pragma once
// One stick-sensitivity curve: y = x^k through (0.5, v) for the EXP value v,
// with the stick's position marked on it. Dragging moves the value (up by
// the view's height adds 1.0), a tap restores the default; the value stays
// within min … max in whole hundredths. Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Color.h"
#include "ui/GestureRecognizer.h"
#include "ui/Gestures.h"

class ZYREXPView;

class ZYREXPViewDelegate {
public:
    virtual ~ZYREXPViewDelegate() = default;
    // While the value moves, and when the pilot has chosen.
    virtual void didEXPViewExpValueChangeTo(ZYREXPView& view, float value) = 0;
    virtual void didEXPViewSelectEXPValue(ZYREXPView& view, float value) = 0;
};

class ZYREXPView : public ZYRView {
public:
    ZYREXPView();
    explicit ZYREXPView(const ui::Rect& frame);
    std::string className() const override { return "ZYREXPView"; }
    // Drawn in code: placed in a layout it loads none of its own.
    void didDecodeFromLayout() override {}

    float currentEXPValue() const { return currentEXPValue_; }
    // Limited to the range and taken down to whole hundredths; redraws on a change.
    void setCurrentEXPValue(float value);
    float currentRCPoint() const { return currentRCPoint_; }
    void setCurrentRCPoint(float point);
    float minEXPValue() const { return minEXPValue_; }
    void setMinEXPValue(float v) { minEXPValue_ = v; }
    float maxEXPValue() const { return maxEXPValue_; }
    void setMaxEXPValue(float v) { maxEXPValue_ = v; }
    float defaultEXPValue() const { return defaultEXPValue_; }
    void setDefaultEXPValue(float v) { defaultEXPValue_ = v; }
    void setDelegate(std::weak_ptr<ZYREXPViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The exponent of the value drawn.
    float exponent() const;
    // A point of the curve in a w × h rectangle (y down), as drawn.
    static ui::Point curvePoint(double w, double h, float k, double x);

    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }

    const std::shared_ptr<ui::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const { return tap_; }

private:
    void setUp();
    void handlePan(ui::GestureRecognizer& g);
    void handleTap();

    float currentEXPValue_ = 0.4f;
    float minEXPValue_ = 0.3f, maxEXPValue_ = 0.7f;
    float defaultEXPValue_ = 0.4f;
    float currentRCPoint_ = 0.5f;
    float lastEXPValue_ = 0.4f;
    ui::Color expCurveColor_;
    ui::Color expBounderColor_ = ui::Color::white();
    ui::Color rcLineColor_ = ui::Color::orange();
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    std::weak_ptr<ZYREXPViewDelegate> delegate_;
};
