#pragma once
// The circular sector of an iPad speed gauge: a grey sweep from the bottom
// through the left and the top to the right, the value's part in colour and
// what lies above 60 % of the full scale in red.

#include <string>

#include "ui/Color.h"
#include "ui/View.h"

// The angles (radians, clockwise on screen) of one drawing.
struct ZYRIndicateSectorArcs {
    double start = 0;     // pi / 2
    double end = 0;       // the end of the sweep
    double valueEnd = 0;  // the value arc ends here
    bool hasExcess = false;
    double excessStart = 0;  // red from here to valueEnd
};

class ZYRIndicateSectorView : public ui::View {
public:
    static constexpr double kSweep = 4.11238898038469;  // 3 pi / 2 - 0.6
    explicit ZYRIndicateSectorView(const ui::Rect& frame = {});
    std::string className() const override { return "ZYRIndicateSectorView"; }

    int indicateSectorViewTypeInSectorView() const { return type_; }
    void setIndicateSectorViewTypeInSectorView(int t) { type_ = t; }
    float currentValue() const { return currentValue_; }
    void setCurrentValue(float v) { currentValue_ = v; }
    float lineWidth() const { return lineWidth_; }
    ui::Color backColor() const { return backColor_; }
    ui::Color progressColor() const { return progressColor_; }
    ui::Color endlessColor() const { return endlessColor_; }

    // 5 m/s for type 0 (vertical), 25 m/s for type 1.
    static double fullScaleForType(int type);
    static ZYRIndicateSectorArcs arcsForValue(float value, int type);

    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    int type_ = 0;
    float currentValue_ = 0;
    float lineWidth_ = 3;
    ui::Color backColor_;
    ui::Color progressColor_;
    ui::Color endlessColor_;
};
