#pragma once
// One cell gauge of the battery panel: a vertical bar that fills with the
// cell's voltage between `minVoltage` (3.0 V) and `maxVoltage` (4.35 V),
// green above 3.5 V and red at or below. Main thread only.

#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Color.h"

class ZYRSingleBatteryVoltageView : public ZYRView {
public:
    static constexpr float kGreenAbove = 3.5f;

    ZYRSingleBatteryVoltageView();
    explicit ZYRSingleBatteryVoltageView(const ui::Rect& frame);
    std::string className() const override { return "ZYRSingleBatteryVoltageView"; }
    void awakeFromNib() override;

    float currentVoltage() const { return currentVoltage_; }
    // Limited to at most `maxVoltage`; green above 3.5 V, else red.
    void setCurrentVoltage(float volts);
    float maxVoltage() const { return maxVoltage_; }
    void setMaxVoltage(float volts);
    float minVoltage() const { return minVoltage_; }
    void setMinVoltage(float volts) { minVoltage_ = volts; }
    float marginX() const { return marginX_; }
    void setMarginX(float points);
    float marginY() const { return marginY_; }
    void setMarginY(float points);
    ui::Color voltageColor() const { return voltageColor_; }
    void setVoltageColor(ui::Color color);

    // The filled rectangle for the current voltage in a gauge of this size;
    // empty at or below `minVoltage` (a voltage under the scale draws nothing).
    ui::Rect fillRect(ui::Size size) const;
    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    void setUp();
    float currentVoltage_ = 3.0f, maxVoltage_ = 4.35f, minVoltage_ = 3.0f;
    float marginX_ = 3, marginY_ = 3;
    ui::Color voltageColor_ = ui::Color::green();
};
