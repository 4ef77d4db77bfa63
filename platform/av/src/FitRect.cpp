#include "av/FitRect.h"

#include <cmath>

namespace av {

ui::Rect aspectFitRect(const ui::Size& aspectRatio, const ui::Rect& boundingRect) {
    const ui::Rect box = boundingRect.standardized();
    const double w = aspectRatio.width, h = aspectRatio.height;
    const bool usable = std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && !box.isNull() &&
                        box.width() > 0 && box.height() > 0;
    if (!usable) return {box.isNull() ? ui::Point() : box.center(), ui::Size()};
    // Cross-multiplied, so that a shape equal to the box's keeps both sides
    // exactly rather than one of them off by a rounding.
    ui::Size fitted;
    if (w * box.height() >= h * box.width())
        fitted = {box.width(), box.width() * h / w};
    else
        fitted = {box.height() * w / h, box.height()};
    return {box.midX() - fitted.width / 2, box.midY() - fitted.height / 2, fitted.width, fitted.height};
}

}  // namespace av
