/*
 * Makes polylines from a plain coordinate array and the renderers that draw them. A renderer takes
 * width and colour once, when made, so later changes to the line must also be set on it.
 */
#include "map/ZYRPolyline.h"

#include <cmath>

std::shared_ptr<ZYRPolyline> ZYRPolyline::polylineWithCoordinates(const geo::Coordinate* coordinates,
                                                                   std::size_t count) {
    std::vector<geo::Coordinate> list;
    // A null array gives an empty line, whatever the count.
    if (coordinates) list.assign(coordinates, coordinates + count);
    return std::make_shared<ZYRPolyline>(list);
}

std::shared_ptr<geo::MapPolylineRenderer> rendererForPolyline(const std::shared_ptr<ZYRPolyline>& line,
                                                              ui::Color defaultColor, double defaultWidth) {
    if (!line) return nullptr;
    auto renderer = std::make_shared<geo::MapPolylineRenderer>(line);
    renderer->setLineWidth(std::fabs(line->lineWidth()) > ZYRPolyline::kUnsetWidth ? line->lineWidth() : defaultWidth);
    renderer->setStrokeColor(line->strokeColor().value_or(defaultColor));
    return renderer;
}
