/*
 * Draws concentric range rings about the view's centre. The setters store a value and ask for a
 * redraw; drawRect then takes the ring distances in metres from ringDistances and scales them so
 * that radarArea_ falls on half the view's width.
 */
#include "flight/ZYRAttitudeRadarScaleView.h"

#include <cmath>

#include "ui/Canvas.h"

ZYRAttitudeRadarScaleView::ZYRAttitudeRadarScaleView() { setDefaults(); }
ZYRAttitudeRadarScaleView::ZYRAttitudeRadarScaleView(const ui::Rect& frame) : ZYRView(frame) { setDefaults(); }

// Also run by awakeFromNib, so values set before then go back to these.
void ZYRAttitudeRadarScaleView::setDefaults() {
    radarArea_ = 400;
    scaleArea_ = 100;
    scaleNum_ = 3;
    distance_ = 0;
    setClipsToBounds(false);
    setBackgroundColor(ui::Color::clear());
    layer()->setNeedsDisplayOnBoundsChange(true);
    setNeedsDisplay();
}

void ZYRAttitudeRadarScaleView::setDistance(float metres) {
    distance_ = metres;
    setNeedsDisplay();
}
void ZYRAttitudeRadarScaleView::setRadarArea(float metres) {
    radarArea_ = metres;
    setNeedsDisplay();
}
void ZYRAttitudeRadarScaleView::setScaleArea(float metres) {
    scaleArea_ = metres;
    setNeedsDisplay();
}
void ZYRAttitudeRadarScaleView::setScaleNum(unsigned n) {
    scaleNum_ = n;
    setNeedsDisplay();
}

std::vector<float> ZYRAttitudeRadarScaleView::ringDistances() const {
    std::vector<float> rings;
    // A spacing that is not positive, or a distance that is not a number,
    // would never end the loop: no rings then.
    if (!(scaleArea_ > 0) || !(radarArea_ > 0) || !std::isfinite(distance_)) return rings;
    // From the full scale on, the first ring gives up the remainder: at 450 m with area 400 and
    // spacing 100 it is 100 - 50 = 50, so rings stand at 50, 150, 250 and 350. Nearer than 400 m
    // they stand at 100, 200, 300 and 400.
    float g = distance_ >= radarArea_ ? scaleArea_ - std::fmod(distance_, scaleArea_) : scaleArea_;
    for (; g <= radarArea_; g += scaleArea_) rings.push_back(g);
    return rings;
}

void ZYRAttitudeRadarScaleView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    const ui::Size s = bounds().size;
    canvas.setStrokeColor(ui::Color(1, 1, 1, 0.2));
    canvas.setLineWidth(1);
    for (float g : ringDistances()) {
        const double m = s.width / 2 * g / radarArea_;
        canvas.strokeEllipse({s.width / 2 - m, s.height / 2 - m, 2 * m, 2 * m});
    }
}
