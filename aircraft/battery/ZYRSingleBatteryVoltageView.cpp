/*
 * Turns one voltage into a bar. The setters here store a value and ask for a redraw; drawRect then
 * takes the geometry from fillRect and the colour from voltageColor_. The colour is chosen when
 * the voltage is set, not while drawing, so one given through setVoltageColor holds until the next
 * voltage.
 */
#include "aircraft/battery/ZYRSingleBatteryVoltageView.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"
#include "ui/Layer.h"

ZYRSingleBatteryVoltageView::ZYRSingleBatteryVoltageView() { setUp(); }
ZYRSingleBatteryVoltageView::ZYRSingleBatteryVoltageView(const ui::Rect& frame) : ZYRView(frame) { setUp(); }

void ZYRSingleBatteryVoltageView::awakeFromNib() { setUp(); }

// Runs again from awakeFromNib, so values set before that go back to these defaults. Starting at
// the minimum voltage leaves the bar empty.
void ZYRSingleBatteryVoltageView::setUp() {
    layer()->setCornerRadius(5);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(ui::Color::rgb(171, 171, 171));
    setBackgroundColor(ui::Color::clear());
    voltageColor_ = ui::Color::green();
    currentVoltage_ = 3.0f;
    maxVoltage_ = 4.35f;
    minVoltage_ = 3.0f;
    marginX_ = marginY_ = 3;
    setNeedsDisplay();
}

void ZYRSingleBatteryVoltageView::setCurrentVoltage(float volts) {
    // A broken number from the record counts as no charge.
    if (std::isnan(volts)) volts = 0;
    currentVoltage_ = std::min(volts, maxVoltage_);
    voltageColor_ = currentVoltage_ > kGreenAbove ? ui::Color::green() : ui::Color::red();
    setNeedsDisplay();
}

void ZYRSingleBatteryVoltageView::setMaxVoltage(float volts) {
    maxVoltage_ = volts;
    setNeedsDisplay();
}

void ZYRSingleBatteryVoltageView::setMarginX(float points) {
    marginX_ = points;
    setNeedsDisplay();
}

void ZYRSingleBatteryVoltageView::setMarginY(float points) {
    marginY_ = points;
    setNeedsDisplay();
}

void ZYRSingleBatteryVoltageView::setVoltageColor(ui::Color color) {
    voltageColor_ = color;
    setNeedsDisplay();
}

ui::Rect ZYRSingleBatteryVoltageView::fillRect(ui::Size size) const {
    const double span = maxVoltage_ - minVoltage_;
    if (span <= 0 || currentVoltage_ <= minVoltage_) return {};
    const double inner = size.height - 2.0 * marginY_;
    // The bar grows upwards from the bottom margin. In a gauge 60 points high with margins of 3,
    // 3.675 V gives 0.675 * 54 / 1.35 = 27, with its top at 60 - 3 - 27 = 30.
    const double f = (currentVoltage_ - minVoltage_) * inner / span;
    if (f <= 0) return {};
    return {marginX_, size.height - marginY_ - f, size.width - 2.0 * marginX_, f};
}

void ZYRSingleBatteryVoltageView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    const ui::Rect r = fillRect(bounds().size);
    if (r.width() <= 0 || r.height() <= 0) return;
    canvas.fillRect(r, voltageColor_);
}
