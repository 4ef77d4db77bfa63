#pragma once
// A ring that fills clockwise from the top with the progress (0 to 1): the
// tint colour for the done part over a track of the tick colour, the line
// inside the view's bounds. Draws only; touches pass through.

#include "ui/Color.h"
#include "ui/View.h"

namespace ui {

class CircularProgressView : public View {
public:
    CircularProgressView() : CircularProgressView(Rect{}) {}
    explicit CircularProgressView(const Rect& frame);
    std::string className() const override { return "CircularProgressView"; }

    float progress() const { return progress_; }
    // Clamped to 0..1.
    void setProgress(float p);
    Color tickColor() const { return tickColor_; }
    void setTickColor(Color c);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);

    bool drawsContent() const override { return true; }
    void drawRect(Canvas& canvas, const Rect& rect) override;

private:
    float progress_ = 0;
    Color tickColor_{0, 0, 0, 0.6};
    double lineWidth_ = 2;
};

}  // namespace ui
