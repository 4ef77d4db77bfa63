#pragma once
// A polyline overlay that carries its own colour and width (routes,
// hand-drawn lines, the record screens' tracks). It draws nothing itself: a
// map's renderer factory makes a polyline renderer for it with
// rendererForPolyline, which takes the line's width and colour when set.

#include <memory>
#include <optional>
#include <vector>

#include "geo/MapOverlay.h"
#include "ui/Color.h"

class ZYRPolyline : public geo::MapPolyline {
public:
    explicit ZYRPolyline(const std::vector<geo::Coordinate>& coordinates) : geo::MapPolyline(coordinates) {}
    static std::shared_ptr<ZYRPolyline> polylineWithCoordinates(const geo::Coordinate* coordinates, std::size_t count);

    std::optional<ui::Color> strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<ui::Color> c) { strokeColor_ = c; }
    // Screen points; 0 at start.
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float w) { lineWidth_ = w; }

    // Widths up to this magnitude leave the renderer's own.
    static constexpr double kUnsetWidth = 0.001;

private:
    std::optional<ui::Color> strokeColor_;
    float lineWidth_ = 0;
};

// A renderer with the line's width when its magnitude exceeds 0.001 and its
// colour when set, the given defaults otherwise.
std::shared_ptr<geo::MapPolylineRenderer> rendererForPolyline(const std::shared_ptr<ZYRPolyline>& line,
                                                              ui::Color defaultColor, double defaultWidth);
