#pragma once
// The radar's range rings: rings every `scaleArea` metres on a `radarArea`
// scale; beyond the scale they shift inward with the distance.

#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"

class ZYRAttitudeRadarScaleView : public ZYRView {
public:
    ZYRAttitudeRadarScaleView();
    explicit ZYRAttitudeRadarScaleView(const ui::Rect& frame);
    std::string className() const override { return "ZYRAttitudeRadarScaleView"; }
    void awakeFromNib() override { setDefaults(); }

    float distance() const { return distance_; }
    void setDistance(float metres);
    float radarArea() const { return radarArea_; }
    void setRadarArea(float metres);
    float scaleArea() const { return scaleArea_; }
    void setScaleArea(float metres);
    unsigned scaleNum() const { return scaleNum_; }
    void setScaleNum(unsigned n);

    // The distances (metres on the scale) at which rings stand.
    std::vector<float> ringDistances() const;

    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    void setDefaults();
    float distance_ = 0;
    float radarArea_ = 400;
    float scaleArea_ = 100;
    unsigned scaleNum_ = 3;
};
