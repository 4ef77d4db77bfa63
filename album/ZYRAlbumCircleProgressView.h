#pragma once
// A ring that fills clockwise from the top with the progress (0 to 1): the
// tint colour for the done part over a track of the tick colour.

#include "ui/Color.h"
#include "ui/View.h"

class ZYRAlbumCircleProgressView : public ui::View {
public:
    explicit ZYRAlbumCircleProgressView(const ui::Rect& frame);
    std::string className() const override { return "ZYRAlbumCircleProgressView"; }

    float progress() const { return progress_; }
    void setProgress(float p);
    ui::Color tickColor() const { return tickColor_; }
    void setTickColor(ui::Color c);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);

    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    float progress_ = 0;
    ui::Color tickColor_{0, 0, 0, 0.6};
    double lineWidth_ = 2;
};
