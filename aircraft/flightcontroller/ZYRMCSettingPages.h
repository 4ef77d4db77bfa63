#pragma once
// What the gain, failsafe and sensors pages of the flight-controller settings
// panel share: the flight controller's connection notification and the
// footers' text size. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "ui/Geometry.h"
#include "ui/Label.h"

namespace ZYRMCPages {

inline constexpr double kFooterFontSize = 14;

// Whether a "ZYRDeviceConnectionNotification" reports the flight controller
// ("MC") connected or lost; nullopt for another device.
std::optional<bool> flightControllerConnected(const fnd::Notification& note);
// Calls `block` (on the main queue) with each connection change of the
// flight controller, for as long as the token lives.
[[nodiscard]] fnd::Observation observeFlightControllerConnection(std::function<void(bool connected)> block);

bool isPad();

// A footer's multi-line text: white at 0.76, the footers' text size.
std::shared_ptr<ui::Label> footerLabel(const ui::Rect& frame, const std::string& key);

}  // namespace ZYRMCPages
