#pragma once
// The transparent view over the map that draws a dragged waypoint's two
// temporary segments: previous waypoint, dragged point, next waypoint, in
// this view's coordinates; (-1, -1) marks a missing neighbour, which joins
// the others directly. Main thread.

#include <array>
#include <cstdint>

#include "ui/View.h"

class ZYRDraggableOverlayView : public ui::View {
public:
    struct OverlayPoint {
        float x = -1, y = -1;
    };
    explicit ZYRDraggableOverlayView(const ui::Rect& frame = {});
    std::string className() const override { return "ZYRDraggableOverlayView"; }

    // The map writes these, then redraws the view.
    std::array<OverlayPoint, 3>& points() { return points_; }
    std::uint32_t pointCount() const { return static_cast<std::uint32_t>(points_.size()); }
    void setPoint(std::size_t i, ui::Point p);
    void clearPoint(std::size_t i);

    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    std::array<OverlayPoint, 3> points_{};
};
