/*
 * Draws a power curve with a marker for the stick position and lets the user bend it by dragging
 * or tapping. Both constructors go through setUp, which connects the two gestures to handlers that
 * change the value only through setCurrentEXPValue. That method limits and rounds the value and
 * asks for a redraw, and drawRect then derives the exponent afresh from it. The handlers report
 * the stored value to the delegate, not the raw gesture result.
 */
#include "remotepanels/ZYREXPView.h"

#include <algorithm>
#include <cmath>

#include "ZYRWidget/ZYRUIKitText.h"
#include "remotepanels/ZYRRCPageRules.h"
#include "ui/Canvas.h"
#include "ui/Path.h"

ZYREXPView::ZYREXPView() { setUp(); }

ZYREXPView::ZYREXPView(const ui::Rect& frame) : ZYRView(frame) { setUp(); }

void ZYREXPView::setUp() {
    expCurveColor_ = UIColorZYRUIKit::zyrBrilliantBlueColor();
    setBackgroundColor(ui::Color::clear());
    // The view owns its recognisers, so `this` is safe in their actions.
    pan_ = std::make_shared<ui::PanGestureRecognizer>([this](ui::GestureRecognizer& g) { handlePan(g); });
    tap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { handleTap(); });
    addGestureRecognizer(pan_);
    addGestureRecognizer(tap_);
}

void ZYREXPView::setCurrentEXPValue(float value) {
    // The limits are applied only here, so a later change of minimum or maximum takes effect at
    // the next call.
    value = std::clamp(value, minEXPValue_, maxEXPValue_);
    // Whole hundredths with room for the binary representation (0.53 stays 0.53).
    const float rounded = static_cast<float>(zyrHundredths(value) * 0.01);
    if (rounded == currentEXPValue_) return;
    currentEXPValue_ = rounded;
    setNeedsDisplay();
}

void ZYREXPView::setCurrentRCPoint(float point) {
    currentRCPoint_ = point;
    setNeedsDisplay();
}

float ZYREXPView::exponent() const { return zyrExpExponent(currentEXPValue_); }

// The fraction x / w is raised to k and flipped, since y grows downwards: w = 100, h = 50, k = 2,
// x = 50 gives 0.25 and y = 37.5.
ui::Point ZYREXPView::curvePoint(double w, double h, float k, double x) {
    const float fraction = std::pow(static_cast<float>(x / w), k);
    return {x, h * (1 - static_cast<double>(fraction))};
}

void ZYREXPView::drawRect(ui::Canvas& canvas, const ui::Rect& rect) {
    const double w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0) return;
    const float k = exponent();
    canvas.setAntialias(true);
    canvas.setLineWidth(1);

    ui::Path curve;
    curve.moveTo({0, h});
    for (double x = 1; x < w; x += 1) curve.lineTo(curvePoint(w, h, k, x));
    canvas.setStrokeColor(expCurveColor_);
    canvas.strokePath(curve);

    const double p = currentRCPoint_;
    // With a width of 1 the stick position is already the fraction; only y is used, and x is
    // scaled by w separately.
    const ui::Point mark = curvePoint(1, h, k, p);
    const ui::Point top(w * p, mark.y);
    canvas.setStrokeColor(rcLineColor_);
    canvas.setFillColor(rcLineColor_);
    canvas.drawLine({w * p, h}, top);
    canvas.setStrokeColor(ui::Color::white());
    canvas.strokeEllipse(ui::Rect(top.x - 2, top.y - 2, 4, 4));

    canvas.setStrokeColor(expBounderColor_);
    canvas.drawLine({0, 0}, {0, h});
    canvas.drawLine({0, h}, {w, h});
}

void ZYREXPView::handlePan(ui::GestureRecognizer& g) {
    auto delegate = delegate_.lock();
    switch (g.state()) {
        // Kept for the whole drag because each translation counts from its start: 0.4 with a
        // height of 200 and dy = -20 gives 0.5.
        case ui::GestureState::Began: lastEXPValue_ = currentEXPValue_; break;
        case ui::GestureState::Changed: {
            const double height = bounds().height();
            if (height <= 0) return;
            const double dy = pan_->translationInView(this).y;
            setCurrentEXPValue(static_cast<float>(lastEXPValue_ - dy / height));
            if (delegate) delegate->didEXPViewExpValueChangeTo(*this, currentEXPValue_);
            break;
        }
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
            // A cancelled drag keeps its value and reports it as chosen.
            if (delegate) delegate->didEXPViewSelectEXPValue(*this, currentEXPValue_);
            break;
        default: break;
    }
}

void ZYREXPView::handleTap() {
    setCurrentEXPValue(defaultEXPValue_);
    if (auto delegate = delegate_.lock()) {
        delegate->didEXPViewExpValueChangeTo(*this, currentEXPValue_);
        delegate->didEXPViewSelectEXPValue(*this, currentEXPValue_);
    }
}
