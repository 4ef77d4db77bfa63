/*
 * Works out, from plain values and without touching a view, where the flight container's small
 * widget sits, whether it shows and how it folds. The functions keep no state; widgetFrame builds
 * on widgetY.
 */
#include "flight/ZYRFlightContainerModel.h"

#include <algorithm>

namespace ZYRFlightContainerModel {

ui::Rect smallContainerFrame(const ui::Rect& o) {
    return {o.origin.x + 1, o.origin.y + 1, o.size.width - 2, o.size.height - 2};
}

std::optional<int> cameraWorkModeFrom(bool valid, std::uint64_t value, bool simulatorIsOn) {
    if (!valid) return std::nullopt;
    // The simulator plays back nothing: its playback mode is not the camera's.
    if (value == kCameraModePlayback && simulatorIsOn) return std::nullopt;
    // The mode is one byte on the wire; a wider value is not a mode.
    if (value > 0xFF) return std::nullopt;
    return static_cast<int>(value);
}

bool isWidgetShown(int cameraWorkMode, unsigned type, bool isPad, bool sidePanelOpen) {
    if (cameraWorkMode == kCameraModePlayback || cameraWorkMode == kCameraModeDownload) return false;
    if (!isPad && type == kTypeFPV && sidePanelOpen) return false;
    return true;
}

// For a 100 x 80 widget and a 20 x 20 button the shift is (40, 30), which takes the widget's
// centre (50, 40) to (90, 70), the button's centre in the corner. An empty container gets the
// identity, avoiding a division by zero.
ui::AffineTransform foldTransform(ui::Size widget, ui::Size button, ui::Size container) {
    if (container.width <= 0 || container.height <= 0) return ui::AffineTransform::identity();
    return ui::AffineTransform::translation((widget.width - button.width) / 2, (widget.height - button.height) / 2)
        .scaled(button.width / container.width, button.height / container.height);
}

double widgetY(const ui::Rect& o, bool bottomControlsHidden) {
    return bottomControlsHidden ? o.origin.y : o.origin.y - kBottomControlsRise;
}

ui::Rect widgetFrame(const ui::Rect& o, bool bottomControlsHidden, const ui::Rect& scaleBar) {
    ui::Rect f = o;
    f.origin.y = widgetY(o, bottomControlsHidden);
    if (bottomControlsHidden || scaleBar.isEmpty() || !f.intersects(scaleBar)) return f;
    const double x = scaleBar.minX() - kScaleBarClearance - f.width();
    // A bar starting at 120 and a widget 110 wide give x = 6. A negative x leaves the widget in
    // place, and min keeps it from moving right.
    if (x >= 0) f.origin.x = std::min(f.origin.x, x);
    return f;
}

}  // namespace ZYRFlightContainerModel
