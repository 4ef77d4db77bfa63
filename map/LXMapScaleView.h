#pragma once
// The scale bar over a map: a bar of a round length (1, 2 or 5 times a power
// of ten) in metres and kilometres or feet and miles, "0" at its left end and
// the length and unit over its right end, in one of six places of its
// superview. It sizes itself: the owner gives the longest width, the place,
// the padding, the style and the units, and calls update after every region
// change. Setting its frame only sets the longest width.

#include <memory>
#include <optional>
#include <string>

#include "geo/MapView.h"
#include "ui/Label.h"
#include "ZYRWidget/ZYRView.h"

class LXMapScaleView : public ZYRView {
public:
    // The first scale bar among the superview's (or the map's) subviews, or a new one in it.
    static std::shared_ptr<LXMapScaleView> mapScaleForMapView(const std::shared_ptr<geo::MapView>& map,
                                                              const std::shared_ptr<ui::View>& superView);
    static std::shared_ptr<LXMapScaleView> mapScaleForMapView(const std::shared_ptr<geo::MapView>& map);
    // initWithMapView:superView: / initWithMapView: (superView null: the map itself).
    static std::shared_ptr<LXMapScaleView> create(const std::shared_ptr<geo::MapView>& map,
                                                  const std::shared_ptr<ui::View>& superView = nullptr);
    LXMapScaleView();
    std::string className() const override { return "LXMapScaleView"; }

    // The bar's value, unit and length from the map's scale; lays out.
    void update();

    bool isMetric() const { return metric_; }
    void setMetric(bool metric);
    // 0 bar with end ticks, 1 chequered, 2 ruler; others draw nothing.
    int style() const { return style_; }
    void setStyle(int style);
    // 0 top left, 1 top centre, 2 top right, 3 bottom left, 4 bottom centre, 5 bottom right; others as 3.
    int position() const { return position_; }
    void setPosition(int position);
    ui::EdgeInsets padding() const { return padding_; }
    void setPadding(const ui::EdgeInsets& p) { padding_ = p; }
    float maxWidth() const { return maxWidth_; }
    // Ignored below 80 or when unchanged.
    void setMaxWidth(float w);
    float scaleWidth() const { return scaleWidth_; }
    // Held weakly: the bar may sit inside the map it measures.
    std::shared_ptr<geo::MapView> mapView() const { return mapView_.lock(); }

    const std::shared_ptr<ui::Label>& zeroLabel() const { return zeroLabel_; }
    const std::shared_ptr<ui::Label>& maxLabel() const { return maxLabel_; }
    const std::shared_ptr<ui::Label>& unitLabel() const { return unitLabel_; }

    // The bar for a distance: the largest step not above it, its unit, and
    // the bar's length for `longest` points (none when the distance is at or
    // beyond the table's last step). Metric 2000 m and more read in km; a
    // distance below the first step shows the first step, the bar at most `longest`.
    struct Scale {
        int value = 0;
        std::string unit;
        std::optional<float> width;
    };
    static Scale scaleFor(float metres, float longest, bool metric);

    // ui::View: only the width is kept (as the longest width).
    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;
    void setAlpha(double a) override;
    void layoutSubviews() override;
    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

    static constexpr float kMinimumMaxWidth = 80;
    static constexpr float kLabelRoom = 40;

private:
    std::weak_ptr<geo::MapView> mapView_;
    std::shared_ptr<ui::Label> zeroLabel_, maxLabel_, unitLabel_;
    float scaleWidth_ = 0;
    bool metric_ = true;
    int style_ = 0;
    int position_ = 3;
    float maxWidth_ = 160;
    ui::EdgeInsets padding_{10, 10, 10, 10};
};
