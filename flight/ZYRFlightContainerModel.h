#pragma once
// The flight screen container's plain rules, without views: the small
// container's frame inside the widget, which "Camera_Mode" values it takes,
// when the widget shows, the fold's transform and the widget's height over
// the ground station's bottom controls.

#include <cstdint>
#include <optional>

#include "ui/Geometry.h"

namespace ZYRFlightContainerModel {

// Which content is full screen: the live view (the map in the widget) or the ground station.
inline constexpr unsigned kTypeFPV = 0;
inline constexpr unsigned kTypeGroundStation = 1;
// Camera work modes that hide the widget.
inline constexpr int kCameraModePlayback = 2;
inline constexpr int kCameraModeDownload = 6;
// How far the widget rises while the ground station's bottom controls show.
inline constexpr double kBottomControlsRise = 118.0;
// The gap the raised widget keeps to the scale bar it moves aside for.
inline constexpr double kScaleBarClearance = 4.0;

// The small container: the widget's frame inset by 1 point, so the widget's frame shows around it.
ui::Rect smallContainerFrame(const ui::Rect& originalSmallViewFrame);

// The new work mode from a "Camera_Mode" value, or none: an invalid value,
// or playback while the simulator runs, leaves the mode as it is.
std::optional<int> cameraWorkModeFrom(bool valid, std::uint64_t value, bool simulatorIsOn);

// The widget shows unless the camera plays back or downloads; on phones, with
// the live view full screen, an open side panel (capture settings, or the
// advanced exposure panel, which reaches down to the widget on every phone)
// hides it too, so that no panel opens behind it.
bool isWidgetShown(int cameraWorkMode, unsigned type, bool isPad, bool sidePanelOpen);

// The small container shrinking into the widget's control button in the
// bottom-right corner: a translation, then a scale to the button's size.
ui::AffineTransform foldTransform(ui::Size widget, ui::Size controlButton, ui::Size container);

// The widget's y over the ground station's bottom controls.
double widgetY(const ui::Rect& originalSmallViewFrame, bool bottomControlsHidden);

// The widget's frame over the bottom controls: risen by widgetY, keeping its x, unless that covers the
// scale bar at its widest (`scaleBar`, empty when none shows): the 320-point-high phones' scale bar stands
// where the risen widget does, so there the widget also moves left, clear of it, never past the left edge.
ui::Rect widgetFrame(const ui::Rect& originalSmallViewFrame, bool bottomControlsHidden, const ui::Rect& scaleBar);

}  // namespace ZYRFlightContainerModel
